#include "macro/funcs/ClientDataSet.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <optional>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/NumberHelpers.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/NumberText.h"
#include "platform/xml/XmlDom.h"

namespace {

// The tag and version that open the binary form. After them: int32 field count, then per field
// its name (counted bytes, UTF-8), a byte with its TFieldType and an int32 width; then an int32
// record count and per record and field a byte 0 (null) or 1 followed by the value: counted
// UTF-8 bytes for text, int16 / int32 / int64 for the integer kinds, a double for reals and
// date-times, int64 currency units, a byte for booleans.
constexpr std::string_view kBinaryTag = "VqDataSet";
constexpr int32_t kBinaryVersion = 1;
constexpr const char* kWrongFileType = "错误的文件类型";

[[noreturn]] void Fail(const std::string& message) { throw Exception(message); }

std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out;
  while (!names.empty()) {
    size_t semi = names.find(';');
    std::string_view part = names.substr(0, semi);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) out.emplace_back(part);
    if (semi == std::string_view::npos) break;
    names.remove_prefix(semi + 1);
  }
  return out;
}

bool SameValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return VarCompare(a, b) == TVariantRelationship::vrEqual;
}

int CompareValues(const Variant& a, const Variant& b) {
  switch (VarCompare(a, b)) {
    case TVariantRelationship::vrLessThan: return -1;
    case TVariantRelationship::vrGreaterThan: return 1;
    default: return 0;
  }
}

// -- Text forms of the XML file -----------------------------------------------------------------

struct TTypeName {
  TFieldType Type;
  std::string_view Name;
  std::string_view SubType;
};
constexpr TTypeName kTypeNames[] = {
    {TFieldType::ftString, "string", ""},   {TFieldType::ftSmallint, "i2", ""},
    {TFieldType::ftInteger, "i4", ""},      {TFieldType::ftLargeint, "i8", ""},
    {TFieldType::ftCurrency, "r8", "Money"}, {TFieldType::ftFloat, "r8", ""},
    {TFieldType::ftBoolean, "boolean", ""}, {TFieldType::ftDate, "date", ""},
    {TFieldType::ftTime, "time", ""},       {TFieldType::ftDateTime, "dateTime", ""},
};

const TTypeName& TypeNameOf(TFieldType type) {
  for (const TTypeName& t : kTypeNames)
    if (t.Type == type) return t;
  return kTypeNames[0];
}

std::optional<TFieldType> TypeOfName(std::string_view name, std::string_view subType) {
  if (name == "string.uni") return TFieldType::ftString;
  for (const TTypeName& t : kTypeNames)
    if (t.Name == name && (t.SubType.empty() || t.SubType == subType)) return t.Type;
  return std::nullopt;
}

bool IsKnownType(uint8_t type) {
  return type >= static_cast<uint8_t>(TFieldType::ftString) &&
         type <= static_cast<uint8_t>(TFieldType::ftDateTime);
}

std::string DateText(const platform::DateParts& p) {
  return ZeroPadInt(p.year, 4) + ZeroPadInt(p.month, 2) + ZeroPadInt(p.day, 2);
}

std::string TimeText(const platform::DateParts& p) {
  return ZeroPadInt(p.hour, 2) + ":" + ZeroPadInt(p.minute, 2) + ":" + ZeroPadInt(p.second, 2) + ZeroPadInt(p.msec, 3);
}

// The shortest text that reads back as the same double.
std::string RealText(double value) {
  std::string text = platform::FloatToStr(value);
  if (platform::TryStrToFloat(text) != value) text = platform::FloatToStrPrec(value, 17);
  return text;
}

std::string CurrencyText(int64_t units) {
  bool negative = units < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string text = std::to_string(magnitude / 10000);
  if (uint64_t frac = magnitude % 10000) {
    std::string digits = ZeroPadInt(static_cast<int>(frac), 4);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return negative ? "-" + text : text;
}

std::string ValueText(const Variant& value, TFieldType type) {
  switch (type) {
    case TFieldType::ftString: return value.AsString();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return std::to_string(value.AsInt64());
    case TFieldType::ftFloat: return RealText(value.AsDouble());
    case TFieldType::ftCurrency: return CurrencyText(value.AsCurrencyUnits());
    case TFieldType::ftBoolean: return value.AsBoolean() ? "TRUE" : "FALSE";
    case TFieldType::ftDate: return DateText(platform::DecodeDateTime(value.AsDateTime()));
    case TFieldType::ftTime: return TimeText(platform::DecodeDateTime(value.AsDateTime()));
    case TFieldType::ftDateTime: {
      platform::DateParts p = platform::DecodeDateTime(value.AsDateTime());
      return DateText(p) + "T" + TimeText(p);
    }
  }
  return {};
}

// Reads `count` decimal digits at `pos`; nullopt when they are not all digits.
std::optional<int> ReadZeroPadInt(std::string_view text, size_t pos, size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<TDateTime> ParseDate(std::string_view text) {
  auto y = ReadZeroPadInt(text, 0, 4), m = ReadZeroPadInt(text, 4, 2), d = ReadZeroPadInt(text, 6, 2);
  if (!y || !m || !d) return std::nullopt;
  return platform::TryEncodeDate(*y, *m, *d);
}

// "hh:mm:ss" with an optional "mmm" (or ".mmm") after the seconds.
std::optional<TDateTime> ParseTime(std::string_view text) {
  auto h = ReadZeroPadInt(text, 0, 2), mi = ReadZeroPadInt(text, 3, 2), s = ReadZeroPadInt(text, 6, 2);
  if (!h || !mi || !s || text[2] != ':' || text[5] != ':') return std::nullopt;
  std::string_view rest = text.substr(8);
  if (!rest.empty() && rest[0] == '.') rest.remove_prefix(1);
  std::optional<int> ms = 0;
  if (!rest.empty()) ms = rest.size() == 3 ? ReadZeroPadInt(rest, 0, 3) : std::nullopt;
  if (!ms) return std::nullopt;
  return platform::TryEncodeTime(*h, *mi, *s, *ms);
}

std::optional<TDateTime> ParseDateTime(std::string_view text) {
  auto date = ParseDate(text.substr(0, 8));
  if (!date) return std::nullopt;
  if (text.size() == 8) return date;
  if (text[8] != 'T') return std::nullopt;
  auto time = ParseTime(text.substr(9));
  if (!time) return std::nullopt;
  return *date + (*date < 0 ? -*time : *time);
}

// The value of an attribute text for a field of `type`; nullopt when it does not read.
std::optional<Variant> ParseValue(std::string_view text, TFieldType type) {
  switch (type) {
    case TFieldType::ftString: return Variant(text);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      auto n = platform::TryStrToInt64(text);
      if (!n) return std::nullopt;
      if (type == TFieldType::ftSmallint && (*n < INT16_MIN || *n > INT16_MAX)) return std::nullopt;
      if (type == TFieldType::ftInteger && (*n < INT32_MIN || *n > INT32_MAX)) return std::nullopt;
      return FieldValueOfType(Variant(*n), type);
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      auto x = platform::TryStrToFloat(text);
      if (!x) return std::nullopt;
      return FieldValueOfType(Variant(*x), type);
    }
    case TFieldType::ftBoolean:
      if (platform::SameTextAscii(text, "TRUE")) return Variant(true);
      if (platform::SameTextAscii(text, "FALSE")) return Variant(false);
      return std::nullopt;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      auto t = type == TFieldType::ftDate ? ParseDate(text)
               : type == TFieldType::ftTime ? ParseTime(text)
                                             : ParseDateTime(text);
      if (!t) t = platform::TryStrToDateTime(text);
      if (!t) return std::nullopt;
      return FieldValueOfType(Variant::FromDate(*t), type);
    }
  }
  return std::nullopt;
}

// Whether a field name can stand as an attribute name of a row.
bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  auto start = [](unsigned char c) { return c >= 0x80 || c == '_' || std::isalpha(c); };
  if (!start(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!start(c) && !std::isdigit(c) && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

Variant FieldValueOfType(const Variant& value, TFieldType type) {
  if (value.IsEmpty() || value.IsNull()) return Variant::Null();
  switch (type) {
    case TFieldType::ftString: return Variant(value.AsString());
    case TFieldType::ftSmallint: {
      int32_t n = value.AsInteger();
      if (n < INT16_MIN || n > INT16_MAX)
        throw EConvertError("Value " + std::to_string(n) + " is out of the range of a 16-bit field");
      return Variant::FromSmallint(static_cast<int16_t>(n));
    }
    case TFieldType::ftInteger: return Variant(value.AsInteger());
    case TFieldType::ftLargeint: return Variant(value.AsInt64());
    case TFieldType::ftFloat: return Variant(value.AsDouble());
    case TFieldType::ftCurrency: return Variant::FromCurrencyUnits(value.AsCurrencyUnits());
    case TFieldType::ftBoolean: return Variant(value.AsBoolean());
    case TFieldType::ftDate: return Variant::FromDate(std::trunc(value.AsDateTime()));
    case TFieldType::ftTime: {
      double whole;
      return Variant::FromDate(std::fabs(std::modf(value.AsDateTime(), &whole)));
    }
    case TFieldType::ftDateTime: return Variant::FromDate(value.AsDateTime());
  }
  return Variant::Null();
}

// -- Structure and state ------------------------------------------------------------------------

void TClientDataSet::AddFieldDef(std::string_view name, TFieldType type, int32_t size) {
  if (Active()) Fail("Cannot change the fields of an open dataset");
  if (name.empty()) Fail("A field needs a name");
  if (FindField(name) >= 0) Fail("Duplicate field name '" + std::string(name) + "'");
  if (static_cast<int32_t>(FFields.size()) >= kMaxFields) Fail("Too many fields");
  FFields.push_back({std::string(name), type, type == TFieldType::ftString ? std::max(size, 0) : 0});
  for (TRow& row : FRows) row.Values.push_back(Variant::Null());
}

int32_t TClientDataSet::FindField(std::string_view name) const noexcept {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (platform::SameTextAscii(FFields[i].Name, name)) return static_cast<int32_t>(i);
  return -1;
}

void TClientDataSet::Open() {
  if (Active()) return;
  FState = TDataSetState::dsBrowse;
  FCur = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
}

void TClientDataSet::Close() {
  FBuffer.clear();
  FState = TDataSetState::dsInactive;
  FCur = -1;
}

void TClientDataSet::CheckActive() const {
  if (!Active()) Fail("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::CheckCanModify() const {
  if (FReadOnly) Fail("Cannot modify a read-only dataset");
}

void TClientDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) Post();
}

// -- Navigation ---------------------------------------------------------------------------------

int32_t TClientDataSet::RecordCount() const {
  CheckActive();
  return static_cast<int32_t>(FRows.size());
}

int32_t TClientDataSet::RecNo() const {
  CheckActive();
  return FState == TDataSetState::dsInsert ? 0 : FCur + 1;
}

bool TClientDataSet::Eof() const {
  CheckActive();
  return FEof;
}

bool TClientDataSet::Bof() const {
  CheckActive();
  return FBof;
}

void TClientDataSet::MoveTo(int32_t index) {
  FCur = index;
  FBof = FEof = false;
}

void TClientDataSet::First() {
  CheckBrowseMode();
  FCur = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
}

void TClientDataSet::Last() {
  CheckBrowseMode();
  FCur = static_cast<int32_t>(FRows.size()) - 1;
  FEof = true;
  FBof = FRows.empty();
}

void TClientDataSet::Next() {
  CheckBrowseMode();
  if (FCur + 1 >= static_cast<int32_t>(FRows.size())) {
    FEof = true;
    if (FRows.empty()) FBof = true;
    return;
  }
  MoveTo(FCur + 1);
}

void TClientDataSet::Prior() {
  CheckBrowseMode();
  if (FCur <= 0) {
    FBof = true;
    if (FRows.empty()) FEof = true;
    return;
  }
  MoveTo(FCur - 1);
}

// -- Editing ------------------------------------------------------------------------------------

void TClientDataSet::Edit() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return;
  CheckCanModify();
  if (FCur < 0) {
    Append();
    return;
  }
  FBuffer = FRows[static_cast<size_t>(FCur)].Values;
  FState = TDataSetState::dsEdit;
}

void TClientDataSet::Append() {
  CheckBrowseMode();
  CheckCanModify();
  FBuffer.assign(FFields.size(), Variant::Null());
  FState = TDataSetState::dsInsert;
}

void TClientDataSet::Post() {
  CheckActive();
  if (FState == TDataSetState::dsBrowse) return;
  CheckCanModify();
  TRow row;
  if (FState == TDataSetState::dsEdit) {
    row.Seq = FRows[static_cast<size_t>(FCur)].Seq;
    FRows.erase(FRows.begin() + FCur);
  } else {
    row.Seq = FNextSeq++;
  }
  row.Values = std::move(FBuffer);
  FBuffer.clear();
  // A record keeps its place in the order records were added in, or goes where the index puts
  // it (after records with equal keys).
  size_t place = SortedPlace(row);
  FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(place), std::move(row));
  FState = TDataSetState::dsBrowse;
  MoveTo(static_cast<int32_t>(place));
}

void TClientDataSet::Cancel() {
  CheckActive();
  FBuffer.clear();
  FState = TDataSetState::dsBrowse;
  if (FCur < 0) FBof = FEof = true;
}

void TClientDataSet::Delete() {
  CheckActive();
  CheckCanModify();
  if (FState == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  Cancel();
  if (FCur < 0) Fail("Cannot perform this operation on an empty dataset");
  FRows.erase(FRows.begin() + FCur);
  if (FRows.empty()) {
    FCur = -1;
    FBof = FEof = true;
    return;
  }
  MoveTo(std::min(FCur, static_cast<int32_t>(FRows.size()) - 1));
}

void TClientDataSet::EmptyDataSet() {
  CheckCanModify();
  FBuffer.clear();
  FRows.clear();
  if (Active()) FState = TDataSetState::dsBrowse;
  FCur = -1;
  FBof = FEof = true;
}

const std::vector<Variant>* TClientDataSet::CurrentValues() const noexcept {
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return &FBuffer;
  if (FCur < 0) return nullptr;
  return &FRows[static_cast<size_t>(FCur)].Values;
}

Variant TClientDataSet::FieldValue(int32_t index) const {
  CheckActive();
  if (index < 0 || index >= static_cast<int32_t>(FFields.size())) Fail("Field index out of range");
  const std::vector<Variant>* values = CurrentValues();
  return values ? (*values)[static_cast<size_t>(index)] : Variant::Null();
}

void TClientDataSet::SetFieldValue(int32_t index, const Variant& value) {
  CheckActive();
  CheckCanModify();
  if (index < 0 || index >= static_cast<int32_t>(FFields.size())) Fail("Field index out of range");
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
    Fail("Dataset not in edit or insert mode");
  FBuffer[static_cast<size_t>(index)] = FieldValueOfType(value, FFields[static_cast<size_t>(index)].DataType);
}

// -- Searching and order ------------------------------------------------------------------------

std::vector<int32_t> TClientDataSet::FieldList(std::string_view names) const {
  std::vector<int32_t> fields;
  for (const std::string& name : SplitNames(names)) {
    int32_t index = FindField(name);
    if (index < 0) Fail("Field '" + name + "' not found");
    fields.push_back(index);
  }
  return fields;
}

bool TClientDataSet::Locate(std::string_view fieldNames, const std::vector<Variant>& values) {
  CheckBrowseMode();
  std::vector<int32_t> fields = FieldList(fieldNames);
  if (fields.empty()) Fail("Locate needs at least one field");
  if (fields.size() != values.size())
    Fail("Locate on " + std::to_string(fields.size()) + " fields needs as many values");
  std::vector<Variant> wanted;
  for (size_t i = 0; i < fields.size(); ++i)
    wanted.push_back(FieldValueOfType(values[i], FFields[static_cast<size_t>(fields[i])].DataType));
  for (size_t r = 0; r < FRows.size(); ++r) {
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i)
      match = SameValue(FRows[r].Values[static_cast<size_t>(fields[i])], wanted[i]);
    if (match) {
      MoveTo(static_cast<int32_t>(r));
      return true;
    }
  }
  return false;
}

bool TClientDataSet::RowLess(const TRow& a, const TRow& b) const {
  for (int32_t field : FIndexFields)
    if (int c = CompareValues(a.Values[static_cast<size_t>(field)], b.Values[static_cast<size_t>(field)]))
      return c < 0;
  return a.Seq < b.Seq;
}

size_t TClientDataSet::SortedPlace(const TRow& row) const {
  auto it = std::upper_bound(FRows.begin(), FRows.end(), row,
                             [this](const TRow& a, const TRow& b) { return RowLess(a, b); });
  return static_cast<size_t>(it - FRows.begin());
}

// Sorts the records by the index (by the order they were added in without one); the current
// record stays current.
void TClientDataSet::Reorder() {
  uint64_t current = FCur >= 0 ? FRows[static_cast<size_t>(FCur)].Seq : 0;
  std::stable_sort(FRows.begin(), FRows.end(), [this](const TRow& a, const TRow& b) { return RowLess(a, b); });
  if (FCur < 0) return;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Seq == current) FCur = static_cast<int32_t>(i);
}

void TClientDataSet::SetIndexFieldNames(std::string_view names) {
  std::vector<int32_t> fields = FieldList(names);
  if (Active()) CheckBrowseMode();
  FIndexFields = std::move(fields);
  FIndexNames = std::string(names);
  Reorder();
}

bool TClientDataSet::FindKey(const std::vector<Variant>& keys) {
  CheckBrowseMode();
  if (FIndexFields.empty()) Fail("No index field names are set");
  if (keys.empty() || keys.size() > FIndexFields.size()) Fail("FindKey needs one key per index field");
  std::vector<Variant> wanted;
  for (size_t i = 0; i < keys.size(); ++i)
    wanted.push_back(FieldValueOfType(keys[i], FFields[static_cast<size_t>(FIndexFields[i])].DataType));
  auto compare = [&](const TRow& row) {
    for (size_t i = 0; i < wanted.size(); ++i)
      if (int c = CompareValues(row.Values[static_cast<size_t>(FIndexFields[i])], wanted[i])) return c;
    return 0;
  };
  auto it = std::partition_point(FRows.begin(), FRows.end(), [&](const TRow& row) { return compare(row) < 0; });
  if (it == FRows.end() || compare(*it) != 0) return false;
  MoveTo(static_cast<int32_t>(it - FRows.begin()));
  return true;
}

// -- Files --------------------------------------------------------------------------------------

namespace {

void ReadBinary(std::string_view bytes, TClientDataSet& target) {
  TReadOnlyMemoryStream s(bytes);
  std::string tag;
  StreamReadAnsiStr(s, tag);
  if (tag != kBinaryTag) Fail(kWrongFileType);
  int32_t version = 0, fieldCount = 0, rowCount = 0;
  StreamReadInt(s, version);
  if (version != kBinaryVersion) Fail("Unsupported data packet version " + std::to_string(version));
  StreamReadInt(s, fieldCount);
  if (fieldCount < 0 || fieldCount > TClientDataSet::kMaxFields) Fail("Bad field count " + std::to_string(fieldCount));
  for (int32_t i = 0; i < fieldCount; ++i) {
    std::string name;
    uint8_t type = 0;
    int32_t size = 0;
    StreamReadAnsiStr(s, name);
    StreamReadByte(s, type);
    StreamReadInt(s, size);
    if (!IsKnownType(type)) Fail("Field '" + name + "' has an unknown type " + std::to_string(type));
    target.AddFieldDef(name, static_cast<TFieldType>(type), size);
  }
  StreamReadInt(s, rowCount);
  // Every value takes at least its flag byte, so the count cannot pass what remains.
  if (rowCount < 0 || (fieldCount == 0 && rowCount != 0) ||
      (fieldCount > 0 && rowCount > s.Remaining() / fieldCount))
    Fail("Bad record count " + std::to_string(rowCount));
  target.Open();
  const auto& fields = target.FieldDefs();
  for (int32_t r = 0; r < rowCount; ++r) {
    target.Append();
    for (int32_t f = 0; f < fieldCount; ++f) {
      uint8_t present = 0;
      StreamReadByte(s, present);
      if (present == 0) continue;
      if (present != 1) Fail("Damaged record " + std::to_string(r + 1));
      Variant value;
      switch (fields[static_cast<size_t>(f)].DataType) {
        case TFieldType::ftString: {
          std::string text;
          StreamReadAnsiStr(s, text);
          value = Variant(std::move(text));
          break;
        }
        case TFieldType::ftSmallint: {
          uint16_t n = 0;
          StreamReadWord(s, n);
          value = Variant::FromSmallint(static_cast<int16_t>(n));
          break;
        }
        case TFieldType::ftInteger: {
          int32_t n = 0;
          StreamReadInt(s, n);
          value = Variant(n);
          break;
        }
        case TFieldType::ftLargeint:
        case TFieldType::ftCurrency: {
          int64_t n = 0;
          StreamReadInt64(s, n);
          value = fields[static_cast<size_t>(f)].DataType == TFieldType::ftCurrency ? Variant::FromCurrencyUnits(n)
                                                                                     : Variant(n);
          break;
        }
        case TFieldType::ftFloat: {
          double x = 0;
          StreamReadDouble(s, x);
          value = Variant(x);
          break;
        }
        case TFieldType::ftBoolean: {
          bool b = false;
          StreamReadBool(s, b);
          value = Variant(b);
          break;
        }
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
          double x = 0;
          StreamReadDouble(s, x);
          if (!std::isfinite(x)) Fail("Damaged date in record " + std::to_string(r + 1));
          value = Variant::FromDate(x);
          break;
        }
      }
      target.SetFieldValue(f, value);
    }
    target.Post();
  }
  if (s.Remaining() != 0) Fail("Data after the last record");
}

void ReadXml(std::string_view bytes, TClientDataSet& target) {
  platform::XmlDocument doc;
  doc.LoadBytes(bytes);
  platform::XmlNode root = doc.DocumentElement();
  if (!root || root.Name() != "DATAPACKET") Fail(kWrongFileType);
  platform::XmlNode fields = root.FindChild("METADATA").FindChild("FIELDS");
  if (!fields) Fail("The data packet has no field list");
  for (platform::XmlNode f = fields.FirstChild(); f; f = f.NextSibling()) {
    if (!f.IsElement() || f.Name() != "FIELD") continue;
    std::string name(f.AttributeValue("attrname"));
    auto type = TypeOfName(f.AttributeValue("fieldtype"), f.AttributeValue("SUBTYPE"));
    if (!type) Fail("Field '" + name + "' has an unknown type '" + std::string(f.AttributeValue("fieldtype")) + "'");
    int32_t width = platform::TryStrToInt(f.AttributeValue("WIDTH")).value_or(0);
    target.AddFieldDef(name, *type, width);
  }
  target.Open();
  const auto& defs = target.FieldDefs();
  int32_t rowNumber = 0;
  for (platform::XmlNode row = root.FindChild("ROWDATA").FirstChild(); row; row = row.NextSibling()) {
    if (!row.IsElement() || row.Name() != "ROW") continue;
    ++rowNumber;
    target.Append();
    for (platform::XmlAttribute a = row.FirstAttribute(); a; a = a.Next()) {
      int32_t index = target.FindField(a.Name());
      if (index < 0) continue;  // row bookkeeping such as RowState
      const TFieldDef& def = defs[static_cast<size_t>(index)];
      auto value = ParseValue(a.Value(), def.DataType);
      if (!value)
        Fail("Record " + std::to_string(rowNumber) + ": '" + std::string(a.Value()) + "' is no value for field '" +
             def.Name + "'");
      target.SetFieldValue(index, *value);
    }
    target.Post();
  }
}

bool LooksLikeXml(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

}  // namespace

void TClientDataSet::LoadFromBytes(std::string_view bytes) {
  TClientDataSet loaded;
  if (LooksLikeXml(bytes)) ReadXml(bytes, loaded);
  else ReadBinary(bytes, loaded);
  AdoptFrom(loaded);
}

void TClientDataSet::AdoptFrom(TClientDataSet& loaded) {
  Close();
  FFields = std::move(loaded.FFields);
  FRows = std::move(loaded.FRows);
  FNextSeq = loaded.FNextSeq;
  FIndexFields.clear();
  bool indexKept = true;
  for (const std::string& name : SplitNames(FIndexNames)) {
    int32_t index = FindField(name);
    if (index < 0) indexKept = false;
    else FIndexFields.push_back(index);
  }
  if (!indexKept) {
    FIndexFields.clear();
    FIndexNames.clear();
  }
  Reorder();
  Open();
}

void TClientDataSet::LoadFromFile(const std::string& fileName) {
  auto bytes = platform::ReadWholeFile(platform::ResolvePathNoCase(fileName).string());
  if (!bytes) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  LoadFromBytes(*bytes);
}

std::string TClientDataSet::SaveToBytes(TDataPacketFormat format) {
  if (Active()) CheckBrowseMode();
  // Records are written in the order they were added in; the index is not part of the file.
  std::vector<const TRow*> rows;
  rows.reserve(FRows.size());
  for (const TRow& row : FRows) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const TRow* a, const TRow* b) { return a->Seq < b->Seq; });

  if (format == TDataPacketFormat::dfBinary) {
    TMemoryStream s;
    StreamWriteAnsiStr(s, kBinaryTag);
    StreamWriteInt(s, kBinaryVersion);
    StreamWriteInt(s, static_cast<int32_t>(FFields.size()));
    for (const TFieldDef& f : FFields) {
      StreamWriteAnsiStr(s, f.Name);
      StreamWriteByte(s, static_cast<uint8_t>(f.DataType));
      StreamWriteInt(s, f.Size);
    }
    StreamWriteInt(s, static_cast<int32_t>(rows.size()));
    for (const TRow* row : rows)
      for (size_t f = 0; f < FFields.size(); ++f) {
        const Variant& v = row->Values[f];
        StreamWriteByte(s, v.IsNull() ? 0 : 1);
        if (v.IsNull()) continue;
        switch (FFields[f].DataType) {
          case TFieldType::ftString: StreamWriteAnsiStr(s, v.AsString()); break;
          case TFieldType::ftSmallint: StreamWriteWord(s, static_cast<uint16_t>(v.AsInteger())); break;
          case TFieldType::ftInteger: StreamWriteInt(s, v.AsInteger()); break;
          case TFieldType::ftLargeint: StreamWriteInt64(s, v.AsInt64()); break;
          case TFieldType::ftCurrency: StreamWriteInt64(s, v.AsCurrencyUnits()); break;
          case TFieldType::ftFloat: StreamWriteDouble(s, v.AsDouble()); break;
          case TFieldType::ftBoolean: StreamWriteBool(s, v.AsBoolean()); break;
          case TFieldType::ftDate:
          case TFieldType::ftTime:
          case TFieldType::ftDateTime: StreamWriteDouble(s, v.AsDateTime()); break;
        }
      }
    return std::string(s.View());
  }

  platform::XmlDocument doc;
  platform::XmlNode root = doc.Node().AppendElement("DATAPACKET");
  root.SetAttribute("Version", "2.0");
  platform::XmlNode fields = root.AppendElement("METADATA").AppendElement("FIELDS");
  for (const TFieldDef& f : FFields) {
    if (!IsXmlName(f.Name)) Fail("Field name '" + f.Name + "' cannot be written as XML");
    platform::XmlNode node = fields.AppendElement("FIELD");
    const TTypeName& type = TypeNameOf(f.DataType);
    node.SetAttribute("attrname", f.Name);
    node.SetAttribute("fieldtype", type.Name);
    if (!type.SubType.empty()) node.SetAttribute("SUBTYPE", type.SubType);
    if (f.DataType == TFieldType::ftString && f.Size > 0) node.SetAttribute("WIDTH", std::to_string(f.Size));
  }
  platform::XmlNode data = root.AppendElement("ROWDATA");
  for (const TRow* row : rows) {
    platform::XmlNode node = data.AppendElement("ROW");
    for (size_t f = 0; f < FFields.size(); ++f)
      if (!row->Values[f].IsNull()) node.SetAttribute(FFields[f].Name, ValueText(row->Values[f], FFields[f].DataType));
  }
  platform::ReplaceXmlDeclaration(root, "UTF-8");
  return doc.Bytes();
}

void TClientDataSet::SaveToFile(const std::string& fileName, TDataPacketFormat format) {
  std::string bytes = SaveToBytes(format);
  std::string path = platform::ResolvePathNoCase(fileName).string();
  if (!platform::WriteFileAtomic(path, bytes)) throw EFOpenError("Cannot create file \"" + fileName + "\"");
}
