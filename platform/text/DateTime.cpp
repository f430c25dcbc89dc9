#include "platform/text/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace platform {
namespace {

constexpr int64_t kMsecPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t kDateDelta = 693594;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 0001-01-01 counted from 1 for that day.
int64_t DayNumber(int year, int month, int day) {
  int64_t y = year - 1;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day;
}

void SplitDayNumber(int64_t dayNumber, int& year, int& month, int& day) {
  // Gregorian cycle arithmetic on days since 0001-01-01 (0-based).
  int64_t t = dayNumber - 1;
  int64_t y = 1;
  int64_t n400 = t / 146097;
  t %= 146097;
  int64_t n100 = t / 36524;
  if (n100 == 4) n100 = 3;
  t -= n100 * 36524;
  int64_t n4 = t / 1461;
  t %= 1461;
  int64_t n1 = t / 365;
  if (n1 == 4) n1 = 3;
  t -= n1 * 365;
  y += n400 * 400 + n100 * 100 + n4 * 4 + n1;
  year = static_cast<int>(y);
  month = 1;
  while (t >= DaysInMonth(year, month)) {
    t -= DaysInMonth(year, month);
    ++month;
  }
  day = static_cast<int>(t) + 1;
}

bool ReadNumber(std::string_view& s, int& out, int maxDigits) {
  int digits = 0;
  int value = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9' && digits < maxDigits) {
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  out = value;
  return digits > 0;
}

bool ReadTime(std::string_view& s, int& h, int& m, int& sec, int& ms) {
  sec = ms = 0;
  if (!ReadNumber(s, h, 2) || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  if (!ReadNumber(s, m, 2)) return false;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (!ReadNumber(s, sec, 2)) return false;
    if (!s.empty() && s.front() == '.') {
      s.remove_prefix(1);
      std::string_view before = s;
      if (!ReadNumber(s, ms, 3)) return false;
      for (size_t n = before.size() - s.size(); n < 3; ++n) ms *= 10;
    }
  }
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) noexcept {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) noexcept {
  if (!IsValidDate(year, month, day)) return std::nullopt;
  return static_cast<double>(DayNumber(year, month, day) - kDateDelta);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec) noexcept {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
      msec < 0 || msec >= 1000)
    return std::nullopt;
  return ((hour * 3600 + minute * 60 + second) * 1000.0 + msec) / kMsecPerDay;
}

DateParts DecodeDateTime(TDateTime value) noexcept {
  DateParts p;
  if (!std::isfinite(value) || std::fabs(value) > 3e6) return p;
  double whole = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - whole) * kMsecPerDay);
  int64_t days = static_cast<int64_t>(whole);
  if (ms >= kMsecPerDay) {  // rounding reached the next day
    ms -= kMsecPerDay;
    days += value < 0 ? -1 : 1;
  }
  int64_t dayNumber = days + kDateDelta;
  if (dayNumber < 1) dayNumber = 1;
  SplitDayNumber(dayNumber, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

TDateTime EncodeDateTime(const DateParts& p) noexcept {
  double date = TryEncodeDate(p.year, p.month, p.day).value_or(0);
  double time = TryEncodeTime(p.hour, p.minute, p.second, p.msec).value_or(0);
  // Before 1899-12-30 the time still adds to the absolute value.
  return date < 0 ? date - time : date + time;
}

TDateTime Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  localtime_r(&tv.tv_sec, &local);
  DateParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
              local.tm_min,         local.tm_sec,     static_cast<int>(tv.tv_usec / 1000)};
  return EncodeDateTime(p);
}

TDateTime Today() { return std::trunc(Now()); }

namespace {

std::string DateText(const DateParts& p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-%d-%d", p.year, p.month, p.day);
  return buf;
}

std::string TimeText(const DateParts& p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return buf;
}

}  // namespace

std::string DateToStr(TDateTime value) { return DateText(DecodeDateTime(value)); }

std::string TimeToStr(TDateTime value) { return TimeText(DecodeDateTime(value)); }

std::string DateTimeToStr(TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0) return DateText(p);
  return DateText(p) + ' ' + TimeText(p);
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  int h = 0, mi = 0, s = 0, ms = 0;
  std::string_view probe = text;
  int first = 0;
  if (ReadNumber(probe, first, 4) && !probe.empty() && probe.front() == ':') {
    std::string_view t = text;
    if (!ReadTime(t, h, mi, s, ms) || !t.empty()) return std::nullopt;
    return TryEncodeTime(h, mi, s, ms);
  }

  int y = 0, mo = 0, d = 0;
  std::string_view rest = text;
  if (!ReadNumber(rest, y, 4) || rest.empty()) return std::nullopt;
  char sep = rest.front();
  if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
  rest.remove_prefix(1);
  if (!ReadNumber(rest, mo, 2) || rest.empty() || rest.front() != sep) return std::nullopt;
  rest.remove_prefix(1);
  if (!ReadNumber(rest, d, 2)) return std::nullopt;
  auto date = TryEncodeDate(y, mo, d);
  if (!date) return std::nullopt;
  if (rest.empty()) return date;
  if (static_cast<unsigned char>(rest.front()) > 32 && rest.front() != 'T') return std::nullopt;
  while (!rest.empty() && (static_cast<unsigned char>(rest.front()) <= 32 || rest.front() == 'T'))
    rest.remove_prefix(1);
  if (!ReadTime(rest, h, mi, s, ms) || !rest.empty()) return std::nullopt;
  auto time = TryEncodeTime(h, mi, s, ms);
  if (!time) return std::nullopt;
  return *date < 0 ? *date - *time : *date + *time;
}

}  // namespace platform
