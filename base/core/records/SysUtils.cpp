#include "base/core/records/SysUtils.h"

#include "platform/text/Base64.h"
#include "platform/text/NumberText.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"

using namespace value_text;

namespace {

template <class T, class Format>
std::string JoinArray(const std::vector<T>& value, bool withCount, char separator, Format format) {
  std::string text = withCount ? std::to_string(value.size()) : std::string();
  bool first = !withCount;
  for (const T& v : value) {
    if (!first) text += separator;
    first = false;
    text += format(v);
  }
  return text;
}

std::vector<std::string_view> SplitAll(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

template <class T, class Parse>
void SplitArray(std::string_view text, std::vector<T>& value, bool withCount, char separator, Parse parse) {
  size_t count = 0;
  std::vector<std::string_view> parts =
      withCount ? SplitCounted(text, separator, count, text) : SplitAll(text, separator);
  if (!withCount) count = parts.size();
  std::vector<T> result(count, T{});
  for (size_t i = 0; i < parts.size(); ++i) result[i] = parse(parts[i]);
  value = std::move(result);
}

}  // namespace

std::string TSysUtils::ToString(int32_t value) { return platform::IntToStr(value); }
std::string TSysUtils::ToString(int64_t value) { return platform::IntToStr(value); }
std::string TSysUtils::ToString(uint32_t value) { return platform::IntToStr(value); }
std::string TSysUtils::ToString(uint16_t value) { return platform::IntToStr(value); }
std::string TSysUtils::ToString(uint8_t value) { return platform::IntToStr(value); }
std::string TSysUtils::ToString(bool value) { return value ? "TRUE" : "FALSE"; }
std::string TSysUtils::ToString(std::string_view value) { return std::string(value); }
std::string TSysUtils::ToString(double value) { return platform::FloatToStr(value); }
std::string TSysUtils::ToString(const TGUID& value) { return platform::GuidToString(value); }
std::string TSysUtils::ToString(const TBytes& value) {
  return platform::Base64Encode(value.data(), value.size(), true);
}
std::string TSysUtils::ToString(const std::vector<std::string>& lines) {
  return platform::Base64Encode(JoinLines(lines), true);
}
std::string TSysUtils::ToString(const std::vector<double>& value, bool withCount) {
  return JoinArray(value, withCount, ',', [](double v) { return platform::FloatToStr(v); });
}
std::string TSysUtils::ToString(const std::vector<uint16_t>& value, bool withCount) {
  return JoinArray(value, withCount, ',', [](uint16_t v) { return std::to_string(v); });
}
std::string TSysUtils::ToString(const std::vector<int32_t>& value, bool withCount) {
  return JoinArray(value, withCount, ',', [](int32_t v) { return std::to_string(v); });
}
std::string TSysUtils::ToString(const std::vector<std::string>& value, bool withCount) {
  return platform::Base64Encode(
      JoinArray(value, withCount, '\n', [](const std::string& v) -> const std::string& { return v; }), true);
}

void TSysUtils::FromString(std::string_view text, int32_t& value) {
  value = platform::TryStrToInt(text).value_or(0);
}
void TSysUtils::FromString(std::string_view text, int64_t& value) { value = TextToInt64(text); }
void TSysUtils::FromString(std::string_view text, uint32_t& value) {
  value = static_cast<uint32_t>(TextToInt64(text));
}
void TSysUtils::FromString(std::string_view text, uint16_t& value) {
  value = static_cast<uint16_t>(TextToInt64(text));
}
void TSysUtils::FromString(std::string_view text, uint8_t& value) {
  value = static_cast<uint8_t>(TextToInt64(text));
}
void TSysUtils::FromString(std::string_view text, bool& value) { value = StrToBoolEx(text); }
void TSysUtils::FromString(std::string_view text, std::string& value) { value = text; }
void TSysUtils::FromString(std::string_view text, double& value) { value = TextToFloat(text); }
void TSysUtils::FromString(std::string_view text, TGUID& value) {
  if (text.empty()) {
    value = platform::kNullGuid;
    return;
  }
  auto guid = platform::StringToGuid(text);
  if (!guid) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
  value = *guid;
}
void TSysUtils::FromString(std::string_view text, TBytes& value) { platform::Base64Decode(text, value); }
void TSysUtils::FromString(std::string_view text, std::vector<std::string>& lines) {
  lines = SplitLines(platform::Base64Decode(text));
}
void TSysUtils::FromString(std::string_view text, std::vector<double>& value, bool withCount) {
  SplitArray(text, value, withCount, ',', TextToFloat);
}
void TSysUtils::FromString(std::string_view text, std::vector<uint16_t>& value, bool withCount) {
  SplitArray(text, value, withCount, ',', [](std::string_view p) { return static_cast<uint16_t>(TextToInt64(p)); });
}
void TSysUtils::FromString(std::string_view text, std::vector<int32_t>& value, bool withCount) {
  SplitArray(text, value, withCount, ',', [](std::string_view p) { return static_cast<int32_t>(TextToInt64(p)); });
}
void TSysUtils::FromString(std::string_view text, std::vector<std::string>& value, bool withCount) {
  std::string decoded = platform::Base64Decode(text);
  SplitArray(decoded, value, withCount, '\n', [](std::string_view p) { return std::string(p); });
}

std::string TSysUtils::ToStringEx(TDateTime value) { return DateTimeToText(value); }
void TSysUtils::FromStringEx(std::string_view text, TDateTime& value) { value = TextToDateTime(text); }
