// TSysUtils: the text forms of values in the parameters of service requests. Texts that do
// not convert read as 0 (or empty); GUIDs and dates that do not convert raise EConvertError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DateTime.h"
#include "platform/objects/Guid.h"
#include "base/core/streams/Streams.h"

class TSysUtils {
public:
  static std::string ToString(int32_t value);
  static std::string ToString(int64_t value);
  static std::string ToString(uint32_t value);
  static std::string ToString(uint16_t value);
  static std::string ToString(uint8_t value);
  // "TRUE" / "FALSE".
  static std::string ToString(bool value);
  static std::string ToString(std::string_view value);
  static std::string ToString(const char* value) { return ToString(std::string_view(value)); }
  // General form, 15 significant digits, "." as separator.
  static std::string ToString(double value);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  static std::string ToString(const TGUID& value);
  // Standard base64.
  static std::string ToString(const TBytes& value);
  // A string list: standard base64 of its lines (each ended by CR LF) in UTF-8.
  static std::string ToString(const std::vector<std::string>& lines);
  // Arrays: items joined by ","; with `withCount` the count comes first.
  static std::string ToString(const std::vector<double>& value, bool withCount);
  static std::string ToString(const std::vector<uint16_t>& value, bool withCount);
  static std::string ToString(const std::vector<int32_t>& value, bool withCount);
  // Text arrays: (the count and) the items joined by line feeds, as standard base64 of UTF-8.
  static std::string ToString(const std::vector<std::string>& value, bool withCount);

  static void FromString(std::string_view text, int32_t& value);
  static void FromString(std::string_view text, int64_t& value);
  static void FromString(std::string_view text, uint32_t& value);
  static void FromString(std::string_view text, uint16_t& value);
  static void FromString(std::string_view text, uint8_t& value);
  // True for "TRUE", "T" or "是" in any letter case.
  static void FromString(std::string_view text, bool& value);
  static void FromString(std::string_view text, std::string& value);
  static void FromString(std::string_view text, double& value);
  // With or without braces; the empty text gives the all-zero GUID.
  static void FromString(std::string_view text, TGUID& value);
  static void FromString(std::string_view text, TBytes& value);
  static void FromString(std::string_view text, std::vector<std::string>& lines);
  // With `withCount` the first part is the count (missing items 0 or empty; a negative or
  // absurd count raises Exception "数据格式错误" with a line break and the text); without it
  // every part is an item.
  static void FromString(std::string_view text, std::vector<double>& value, bool withCount);
  static void FromString(std::string_view text, std::vector<uint16_t>& value, bool withCount);
  static void FromString(std::string_view text, std::vector<int32_t>& value, bool withCount);
  static void FromString(std::string_view text, std::vector<std::string>& value, bool withCount);

  // Date-times: "yyyy-M-d hh:mm:ss", the date alone at midnight.
  static std::string ToStringEx(TDateTime value);
  static void FromStringEx(std::string_view text, TDateTime& value);
};
