// Date-time values as the system stores them: a real counting days since 1899-12-30, the
// fraction being the time of day. Texts use "yyyy-M-d" and "hh:mm:ss", never the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using TDateTime = double;

namespace platform {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// True for a valid Gregorian date between years 1 and 9999.
bool IsValidDate(int year, int month, int day) noexcept;

// Days since 1899-12-30 of a valid date; nullopt otherwise.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day) noexcept;

// The fraction of a day for a valid time (hour < 24, minute and second < 60, msec < 1000).
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec) noexcept;

// Date and time of a value; the time is rounded to the millisecond, and a negative value keeps
// its date in the whole part and its time in the absolute fraction, as the platform reads it.
DateParts DecodeDateTime(TDateTime value) noexcept;

// The value of the parts (which must be valid).
TDateTime EncodeDateTime(const DateParts& parts) noexcept;

// The current local date and time; Today() is its date alone.
TDateTime Now();
TDateTime Today();

// "yyyy-M-d" followed by a blank and "hh:mm:ss"; the date alone at exactly midnight.
std::string DateTimeToStr(TDateTime value);

// "yyyy-M-d".
std::string DateToStr(TDateTime value);

// "hh:mm:ss".
std::string TimeToStr(TDateTime value);

// Reads "yyyy-M-d", optionally followed by blanks and "h:m" or "h:m:s" (or "h:m:s.zzz"); "/" or
// "." may separate the date's parts. A time alone ("h:m[:s]") gives a value on day 0.
std::optional<TDateTime> TryStrToDateTime(std::string_view text);

}  // namespace platform
