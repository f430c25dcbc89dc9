#include "base/core/records/XmlValues.h"

#include <limits>

#include "platform/text/Base64.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/text/NumberText.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "platform/objects/Variant.h"

using namespace value_text;

// -- Value texts ----------------------------------------------------------------------------

namespace value_text {

namespace {
// How many items a counted text may claim beyond the ones it holds (they read as 0 or empty).
constexpr size_t kMissingItemsAllowed = 65536;
constexpr const char* kDataFormatError = "数据格式错误";
}  // namespace

std::string AdjustLineBreaks(std::string_view text) {
  if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string DateTimeToText(TDateTime value) { return platform::DateTimeToStr(value); }

TDateTime TextToDateTime(std::string_view text) {
  auto v = platform::TryStrToDateTime(text);
  if (!v) throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return *v;
}

int64_t TextToInt64(std::string_view text) noexcept { return platform::TryStrToInt64(text).value_or(0); }

double TextToFloat(std::string_view text) noexcept { return platform::TryStrToFloat(text).value_or(0.0); }

std::vector<std::string_view> SplitCounted(std::string_view text, char separator, size_t& count,
                                           std::string_view errorText) {
  size_t cut = text.find(separator);
  std::string_view head = text.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  int64_t claimed = TextToInt64(head);
  std::vector<std::string_view> items;
  // Items are cut only while text remains, and never more than claimed.
  for (size_t start = 0; start < rest.size() && claimed > 0 &&
                         items.size() < static_cast<uint64_t>(claimed);) {
    size_t end = rest.find(separator, start);
    if (end == std::string_view::npos) end = rest.size();
    items.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  if (claimed < 0 || static_cast<uint64_t>(claimed) > items.size() + kMissingItemsAllowed)
    throw Exception(std::string(kDataFormatError) + "\r\n" + std::string(errorText));
  count = static_cast<size_t>(claimed);
  return items;
}

}  // namespace value_text

namespace {

bool WriteDefaults() { return PacketSwitches.XmlNoDefault; }

// The text after the count of a counted array text, shown when the count is refused.
std::string_view RestAfterCount(std::string_view text, char separator) {
  size_t cut = text.find(separator);
  return cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
}

// Appends the element `name` holding `text`.
void AddText(XmlNode node, std::string_view name, std::string_view text) {
  node.AppendElement(name).SetText(text);
}

// The text of the child `name`, which is removed; false when there is none.
bool TakeChildText(XmlNode node, std::string_view name, std::string& text) {
  XmlNode child = node.FindChildNoCase(name);
  if (!child) return false;
  text = child.Text();
  node.RemoveChild(child);
  return true;
}

std::string TakeChildTextOrEmpty(XmlNode node, std::string_view name) {
  std::string text;
  TakeChildText(node, name, text);
  return text;
}

void WriteIntText(XmlNode node, std::string_view name, int64_t value) {
  if (value != 0 || WriteDefaults()) AddText(node, name, platform::IntToStr(value));
}

const char* BoolText(bool v) { return v ? "TRUE" : "FALSE"; }

// -- Variants ---------------------------------------------------------------------------------

struct VariantText {
  const char* type;
  std::string text;
};

// The value's text, or the empty text for the kinds that have none (null, objects, arrays).
std::string SafeText(const Variant& v) {
  try {
    return v.AsString();
  } catch (const Exception&) {
    return {};
  }
}

VariantText VariantToText(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varLongWord: return {"int", platform::IntToStr(v.AsInt64())};
    case varByte:
    case varWord: return {"word", platform::IntToStr(v.AsInt64())};
    case varInt64: return {"int64", platform::IntToStr(v.AsInt64())};
    case varSingle:
    case varDouble:
    case varCurrency: return {"double", platform::FloatToStr(v.AsDouble())};
    case varDate: return {"date", DateTimeToText(v.AsDateTime())};
    case varOleStr:
    case varString: return {"string", RemoveCtrlChars(v.AsString())};
    case varBoolean: return {"boolean", BoolText(v.AsBoolean())};
    default: return {"unknow", RemoveCtrlChars(SafeText(v))};
  }
}

Variant TextToVariant(std::string_view type, const std::string& text) {
  if (type == "int") return Variant(static_cast<int32_t>(TextToInt64(text)));
  if (type == "word") return Variant::FromWord(static_cast<uint16_t>(TextToInt64(text)));
  if (type == "int64") return Variant(TextToInt64(text));
  if (type == "double") {
    auto d = platform::TryStrToFloat(text);
    if (!d) throw EConvertError("'" + text + "' is not a valid floating point value");
    return Variant(*d);
  }
  if (type == "date") return Variant::FromDate(TextToDateTime(text));
  if (type == "boolean") return Variant(StrToBoolEx(text));
  return Variant(text);
}

// The variant an array item node stands for.
Variant NodeToVariant(XmlNode item) {
  if (item.IsElement()) return TextToVariant(item.AttributeValue("type"), item.Text());
  return Variant(std::string(item.Value()));
}

}  // namespace

// -- Document helpers -----------------------------------------------------------------------

XmlDocument NewXMLDocument() { return XmlDocument(); }

XmlNode XmlAddChild(XmlNode node, std::string_view name) { return node.AppendElement(name); }

XmlNode XmlFindChild(XmlNode node, std::string_view name) { return node.FindChildNoCase(name); }

void DeclareUtf8OrGb2312(XmlNode node, std::string_view encoding) {
  if (platform::SameTextAscii(encoding, "UTF-8") || platform::SameTextAscii(encoding, "gb2312"))
    platform::ReplaceXmlDeclaration(node, encoding);
  else
    platform::RemoveXmlDeclaration(node);
}

// Walks the tree with an explicit stack, so a deep document cannot exhaust the call stack.
void XmlFormat(XmlNode element, std::string_view indent) {
  struct Level {
    XmlNode element;
    std::string indent;
  };
  std::vector<Level> pending{{element, std::string(indent)}};
  while (!pending.empty()) {
    Level level = std::move(pending.back());
    pending.pop_back();
    std::string inner = level.indent + "\t";
    bool hadElements = false;
    for (XmlNode c = level.element.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      hadElements = true;
      level.element.InsertChildBefore(platform::XmlNodeType::Text, "\r\n" + inner, c);
      pending.push_back({c, inner});
    }
    if (hadElements) level.element.AppendChild(platform::XmlNodeType::Text, "\r\n" + level.indent);
  }
}

// -- Child element values -------------------------------------------------------------------

void XmlWriteStr(XmlNode node, std::string_view name, std::string_view value) {
  if (!value.empty() || WriteDefaults()) AddText(node, name, RemoveCtrlChars(value));
}

void XmlReadStr(XmlNode node, std::string_view name, std::string& value) {
  value = AdjustLineBreaks(TakeChildTextOrEmpty(node, name));
}

void XmlWriteInt(XmlNode node, std::string_view name, int32_t value) { WriteIntText(node, name, value); }
void XmlReadInt(XmlNode node, std::string_view name, int32_t& value) {
  value = static_cast<int32_t>(TextToInt64(TakeChildTextOrEmpty(node, name)));
}
void XmlWriteByte(XmlNode node, std::string_view name, uint8_t value) { WriteIntText(node, name, value); }
void XmlReadByte(XmlNode node, std::string_view name, uint8_t& value) {
  value = static_cast<uint8_t>(TextToInt64(TakeChildTextOrEmpty(node, name)));
}
void XmlWriteWord(XmlNode node, std::string_view name, uint16_t value) { WriteIntText(node, name, value); }
void XmlReadWord(XmlNode node, std::string_view name, uint16_t& value) {
  value = static_cast<uint16_t>(TextToInt64(TakeChildTextOrEmpty(node, name)));
}
void XmlWriteCardinal(XmlNode node, std::string_view name, uint32_t value) {
  WriteIntText(node, name, value);
}
void XmlReadCardinal(XmlNode node, std::string_view name, uint32_t& value) {
  value = static_cast<uint32_t>(TextToInt64(TakeChildTextOrEmpty(node, name)));
}
void XmlWriteInt64(XmlNode node, std::string_view name, int64_t value) { WriteIntText(node, name, value); }
void XmlReadInt64(XmlNode node, std::string_view name, int64_t& value) {
  value = TextToInt64(TakeChildTextOrEmpty(node, name));
}

void XmlWriteFloat(XmlNode node, std::string_view name, double value) {
  if (value != 0 || WriteDefaults()) AddText(node, name, platform::FloatToStr(value));
}
void XmlReadFloat(XmlNode node, std::string_view name, double& value) {
  value = TextToFloat(TakeChildTextOrEmpty(node, name));
}

void XmlWriteDateTime(XmlNode node, std::string_view name, TDateTime value) {
  if (value != 0 || WriteDefaults()) AddText(node, name, DateTimeToText(value));
}
void XmlReadDateTime(XmlNode node, std::string_view name, TDateTime& value) {
  std::string text;
  if (TakeChildText(node, name, text) && !text.empty()) value = TextToDateTime(text);
}

void XmlWriteBool(XmlNode node, std::string_view name, bool value) {
  if (value || WriteDefaults()) AddText(node, name, BoolText(value));
}
void XmlReadBool(XmlNode node, std::string_view name, bool& value) {
  value = StrToBoolEx(TakeChildTextOrEmpty(node, name));
}

void XmlWriteStrings(XmlNode node, std::string_view name, const std::vector<std::string>& value) {
  std::string text = JoinLines(value);
  if (!text.empty() || WriteDefaults())
    AddText(node, name, platform::Base64Encode(platform::Utf8ToCp936(text), true));
}
void XmlReadStrings(XmlNode node, std::string_view name, std::vector<std::string>& value) {
  value = SplitLines(platform::Cp936ToUtf8(platform::Base64Decode(TakeChildTextOrEmpty(node, name))));
}

void XmlWriteBytes(XmlNode node, std::string_view name, const TBytes& value) {
  if (!value.empty() || WriteDefaults()) AddText(node, name, BytesToBase64(value));
}
void XmlReadBytes(XmlNode node, std::string_view name, TBytes& value) {
  platform::Base64Decode(TakeChildTextOrEmpty(node, name), value);
}

void XmlWriteIntArray(XmlNode node, std::string_view name, const std::vector<int32_t>& value) {
  std::string text = std::to_string(value.size());
  for (int32_t v : value) {
    text += ',';
    text += std::to_string(v);
  }
  AddText(node, name, text);
}
void XmlReadIntArray(XmlNode node, std::string_view name, std::vector<int32_t>& value) {
  std::string text = TakeChildTextOrEmpty(node, name);
  size_t count = 0;
  std::vector<std::string_view> items = SplitCounted(text, ',', count, RestAfterCount(text, ','));
  std::vector<int32_t> result(count, 0);
  for (size_t i = 0; i < items.size(); ++i) result[i] = static_cast<int32_t>(TextToInt64(items[i]));
  value = std::move(result);
}

void XmlWriteStrArray(XmlNode node, std::string_view name, const std::vector<std::string>& value) {
  std::string text = std::to_string(value.size());
  for (const std::string& v : value) {
    text += '\n';
    text += v;
  }
  AddText(node, name, platform::Base64Encode(platform::Utf8ToCp936(text), true));
}
void XmlReadStrArray(XmlNode node, std::string_view name, std::vector<std::string>& value) {
  std::string text =
      platform::Cp936ToUtf8(platform::Base64Decode(TakeChildTextOrEmpty(node, name)));
  size_t count = 0;
  std::vector<std::string_view> items = SplitCounted(text, '\n', count, RestAfterCount(text, '\n'));
  std::vector<std::string> result(count);
  for (size_t i = 0; i < items.size(); ++i) result[i] = items[i];
  value = std::move(result);
}

void XmlWriteVariant(XmlNode node, std::string_view name, const Variant& value) {
  if (value.IsEmpty()) return;
  VariantText vt = VariantToText(value);
  XmlNode child = node.AppendElement(name);
  child.SetText(vt.text);
  child.SetAttribute("type", vt.type);
}
void XmlReadVariant(XmlNode node, std::string_view name, Variant& value) {
  value = Variant();
  XmlNode child = node.FindChildNoCase(name);
  if (!child) return;
  value = TextToVariant(child.AttributeValue("type"), child.Text());
  node.RemoveChild(child);
}

void XmlWriteVariantArray(XmlNode node, std::string_view name, const Variant& value) {
  XmlNode container = node.AppendElement(name);
  if (!value.IsArray()) return;
  int32_t low = value.ArrayLowBound(), high = value.ArrayHighBound();
  for (int32_t i = low; i <= high; ++i)
    XmlWriteVariant(container, "V" + std::to_string(i - low), value.GetElement(i));
}
void XmlReadVariantArray(XmlNode node, std::string_view name, Variant& value) {
  XmlNode container = node.FindChildNoCase(name);
  std::vector<Variant> items;
  for (XmlNode c = container.FirstChild(); c; c = c.NextSibling()) items.push_back(NodeToVariant(c));
  Variant result = Variant::CreateArray(0, static_cast<int32_t>(items.size()) - 1, varVariant);
  for (size_t i = 0; i < items.size(); ++i) result.SetElement(static_cast<int32_t>(i), items[i]);
  value = std::move(result);
}

// -- Attributes -------------------------------------------------------------------------------

namespace {
void SetAttrIf(XmlNode node, std::string_view name, bool write, std::string_view text) {
  if (write || WriteDefaults()) node.SetAttribute(name, text);
}
}  // namespace

void XmlWriteAttr(XmlNode node, std::string_view name, std::string_view value) {
  SetAttrIf(node, name, !value.empty(), RemoveCtrlChars(value));
}
std::string XmlReadAttr(XmlNode node, std::string_view name) {
  return AdjustLineBreaks(node.AttributeValue(name));
}
void XmlReadAttr(XmlNode node, std::string_view name, std::string& value) {
  value = XmlReadAttr(node, name);
}
void XmlWriteAttrInt(XmlNode node, std::string_view name, int32_t value) {
  SetAttrIf(node, name, value != 0, platform::IntToStr(value));
}
void XmlReadAttrInt(XmlNode node, std::string_view name, int32_t& value) {
  value = static_cast<int32_t>(TextToInt64(node.AttributeValue(name)));
}
void XmlWriteAttrByte(XmlNode node, std::string_view name, uint8_t value) {
  SetAttrIf(node, name, value != 0, platform::IntToStr(value));
}
void XmlReadAttrByte(XmlNode node, std::string_view name, uint8_t& value) {
  value = static_cast<uint8_t>(TextToInt64(node.AttributeValue(name)));
}
void XmlWriteAttrWord(XmlNode node, std::string_view name, uint16_t value) {
  SetAttrIf(node, name, value != 0, platform::IntToStr(value));
}
void XmlReadAttrWord(XmlNode node, std::string_view name, uint16_t& value) {
  value = static_cast<uint16_t>(TextToInt64(node.AttributeValue(name)));
}
void XmlWriteAttrInt64(XmlNode node, std::string_view name, int64_t value) {
  SetAttrIf(node, name, value != 0, platform::IntToStr(value));
}
void XmlReadAttrInt64(XmlNode node, std::string_view name, int64_t& value) {
  value = TextToInt64(node.AttributeValue(name));
}
void XmlWriteAttrFloat(XmlNode node, std::string_view name, double value) {
  SetAttrIf(node, name, value != 0, platform::FloatToStr(value));
}
void XmlReadAttrFloat(XmlNode node, std::string_view name, double& value) {
  value = TextToFloat(node.AttributeValue(name));
}
void XmlWriteAttrBool(XmlNode node, std::string_view name, bool value) {
  SetAttrIf(node, name, value, BoolText(value));
}
void XmlReadAttrBool(XmlNode node, std::string_view name, bool& value) {
  value = StrToBoolEx(node.AttributeValue(name));
}
void XmlWriteAttrBytes(XmlNode node, std::string_view name, const TBytes& value) {
  SetAttrIf(node, name, !value.empty(), platform::Base64Encode(value.data(), value.size(), false));
}
void XmlReadAttrBytes(XmlNode node, std::string_view name, TBytes& value) {
  platform::Base64Decode(node.AttributeValue(name), value);
}
void XmlWriteAttrDateTime(XmlNode node, std::string_view name, TDateTime value) {
  if (value != 0) node.SetAttribute(name, DateTimeToText(value));
}
void XmlReadAttrDateTime(XmlNode node, std::string_view name, TDateTime& value) {
  std::string_view text = node.AttributeValue(name);
  if (!text.empty()) value = TextToDateTime(text);
}

// -- The element's own text -----------------------------------------------------------------

void XmlSetNodeStr(XmlNode node, std::string_view value) {
  if (!value.empty() || WriteDefaults()) node.SetText(RemoveCtrlChars(value));
}
std::string XmlGetNodeStr(XmlNode node) { return AdjustLineBreaks(node.Text()); }
void XmlSetNodeInt(XmlNode node, int32_t value) {
  if (value != 0 || WriteDefaults()) node.SetText(platform::IntToStr(value));
}
int32_t XmlGetNodeInt(XmlNode node) { return static_cast<int32_t>(TextToInt64(node.Text())); }
int64_t XmlGetNodeInt64(XmlNode node) { return TextToInt64(node.Text()); }
void XmlSetNodeFloat(XmlNode node, double value) {
  if (value != 0 || WriteDefaults()) node.SetText(platform::FloatToStr(value));
}
double XmlGetNodeFloat(XmlNode node) { return TextToFloat(node.Text()); }
void XmlSetNodeBool(XmlNode node, bool value) {
  if (value || WriteDefaults()) node.SetText(BoolText(value));
}
bool XmlGetNodeBool(XmlNode node) { return StrToBoolEx(node.Text()); }

// -- Base64 -----------------------------------------------------------------------------------

std::string BytesToBase64(const TBytes& bytes) {
  return platform::Base64Encode(bytes.data(), bytes.size(), true);
}
TBytes Base64ToBytes(std::string_view text) {
  TBytes bytes;
  platform::Base64Decode(text, bytes);
  return bytes;
}
std::string AnsiToBase64(std::string_view bytes) { return platform::Base64Encode(bytes, true); }
std::string Base64ToAnsi(std::string_view text) { return platform::Base64Decode(text); }
std::string StreamToBase64(TMemoryStream& stream) { return platform::Base64Encode(stream.View(), true); }
void Base64ToStream(std::string_view text, TMemoryStream& stream) {
  std::string bytes = platform::Base64Decode(text);
  stream.Clear();
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
}
std::string StrToBase64Utf8(std::string_view text) { return platform::Base64Encode(text, true); }
std::string Base64Utf8ToStr(std::string_view text) { return platform::Base64Decode(text); }
