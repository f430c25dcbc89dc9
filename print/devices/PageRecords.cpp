#include "print/devices/PageRecords.h"

#include <algorithm>

#include "base/core/records/XmlValues.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/DateTime.h"
#include "platform/text/NumberText.h"
#include "print/devices/PrintDevice.h"

// -- TFontEx ----------------------------------------------------------------------------------

namespace {

struct StyleLetter {
  uint8_t bit;
  char letter;
};
constexpr StyleLetter kStyleLetters[] = {
    {fsBold, 'B'}, {fsItalic, 'I'}, {fsUnderline, 'U'}, {fsStrikeOut, 'S'}};

}  // namespace

std::string FontStyleToLetters(uint8_t style) {
  std::string text;
  for (const StyleLetter& s : kStyleLetters)
    if (style & s.bit) text += s.letter;
  return text;
}

uint8_t FontStyleFromLetters(std::string_view text) {
  uint8_t style = 0;
  for (const StyleLetter& s : kStyleLetters)
    if (text.find(s.letter) != std::string_view::npos) style |= s.bit;
  return style;
}

void TFontEx::XMLDecode(platform::XmlNode e) {
  TFieldRecord::XMLDecode(e);
  FontStyle = FontStyleFromLetters(XmlReadAttr(e, "FontStyle"));
}

void TFontEx::XMLEnCode(platform::XmlNode e) const {
  TFieldRecord::XMLEnCode(e);
  XmlWriteAttr(e, "FontStyle", FontStyleToLetters(FontStyle));
}

// -- TPageHeadFootBase ------------------------------------------------------------------------

namespace {

std::string Key(std::string_view prefix, std::string_view name) {
  std::string key(prefix);
  key += name;
  return key;
}

constexpr std::string_view kRecordDefaultFontName = "宋体";
constexpr int32_t kDefaultFontSize = 9;
constexpr int32_t kDefaultHeadFootPos = 100;

}  // namespace

void TPageHeadFootBase::LoadFromInf(TSettingsStore& ini, std::string_view section,
                                    std::string_view prefix) {
  Enabled = ini.ReadBoolean(section, Key(prefix, "Enabled"), false);
  Pos = ini.ReadInteger(section, Key(prefix, "Pos"), kDefaultHeadFootPos);
  LineType = ini.ReadInteger(section, Key(prefix, "LineType"), 0);
  Left = ini.ReadString(section, Key(prefix, "Left"), "");
  Mid = ini.ReadString(section, Key(prefix, "Mid"), "");
  Right = ini.ReadString(section, Key(prefix, "Right"), "");
  FontLeft.FontName = ini.ReadString(section, Key(prefix, "FontLName"), kRecordDefaultFontName);
  FontLeft.FontSize = ini.ReadInteger(section, Key(prefix, "FontLSize"), kDefaultFontSize);
  FontMid.FontName = ini.ReadString(section, Key(prefix, "FontMName"), kRecordDefaultFontName);
  FontMid.FontSize = ini.ReadInteger(section, Key(prefix, "FontMSize"), kDefaultFontSize);
  FontRight.FontName = ini.ReadString(section, Key(prefix, "FontRName"), kRecordDefaultFontName);
  FontRight.FontSize = ini.ReadInteger(section, Key(prefix, "FontRSize"), kDefaultFontSize);
  ImageFileLeft = ini.ReadString(section, Key(prefix, "ImageFileL"), "");
  ImageFileMid = ini.ReadString(section, Key(prefix, "ImageFileM"), "");
  ImageFileRight = ini.ReadString(section, Key(prefix, "ImageFileR"), "");
}

void TPageHeadFootBase::WriteToInf(TSettingsStore& ini, std::string_view section,
                                   std::string_view prefix) {
  ini.WriteBoolean(section, Key(prefix, "Enabled"), Enabled);
  ini.WriteInteger(section, Key(prefix, "Pos"), Pos);
  ini.WriteInteger(section, Key(prefix, "LineType"), LineType);
  ini.WriteString(section, Key(prefix, "Left"), Left);
  ini.WriteString(section, Key(prefix, "Mid"), Mid);
  ini.WriteString(section, Key(prefix, "Right"), Right);
  ini.WriteString(section, Key(prefix, "FontLName"), FontLeft.FontName);
  ini.WriteInteger(section, Key(prefix, "FontLSize"), FontLeft.FontSize);
  ini.WriteString(section, Key(prefix, "FontMName"), FontMid.FontName);
  ini.WriteInteger(section, Key(prefix, "FontMSize"), FontMid.FontSize);
  ini.WriteString(section, Key(prefix, "FontRName"), FontRight.FontName);
  ini.WriteInteger(section, Key(prefix, "FontRSize"), FontRight.FontSize);
  ini.WriteString(section, Key(prefix, "ImageFileL"), ImageFileLeft);
  ini.WriteString(section, Key(prefix, "ImageFileM"), ImageFileMid);
  ini.WriteString(section, Key(prefix, "ImageFileR"), ImageFileRight);
}

// -- TPageInfoBase ----------------------------------------------------------------------------

TPageInfoBase::TPageInfoBase() { SetMinVersion(kPageInfoVersion); }

void TPageInfoBase::LoadFromStream(TStream& s) {
  TPageInfoBase read;
  read.AssignFrom(this);
  read.TFieldRecord::LoadFromStream(s);
  // The older layout's byte says landscape.
  if (read.LoadVersion() < kPageInfoVersion) read.IsPortrait = !read.IsPortrait;
  SwapContent(read);
}

void TPageInfoBase::Clear() {
  TFieldRecord::Clear();
  IsPortrait = true;
}

// -- TDataBindDef -----------------------------------------------------------------------------

// -- TTransPrnStr -----------------------------------------------------------------------------

TTransPrnStr::TTransPrnStr(std::string_view /*transTable*/) {}

std::string TTransPrnStr::RemoveBareLF(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) continue;
    out += text[i];
  }
  return out;
}

void ReplacePrnField(std::string& text, std::string_view name, std::string_view value) {
  std::string field = "%";
  field += name;
  field += '%';
  size_t at = text.find(field);
  if (at != std::string::npos) text.replace(at, field.size(), value);
}

std::string ExpandPrnPlaceholders(std::string text, const std::vector<std::string>& pairs,
                                  const TPrnPlaceholderValues& values, IPageFieldDevice* fields) {
  if (fields) text = fields->LiteralText(text);
  for (const std::string& line : pairs) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const std::string_view name = std::string_view(line).substr(0, eq), value = std::string_view(line).substr(eq + 1);
    ReplacePrnField(text, name, fields ? fields->LiteralText(value) : std::string(value));
  }
  const int32_t total = values.DefaultTotalPage > 0 ? values.DefaultTotalPage : values.PageCount;
  const platform::DateParts d = platform::DecodeDateTime(values.Date);
  // The page's own numbers, or the fields of a device that numbers each printed page itself.
  auto page = [&](int32_t base) {
    return fields ? fields->PageNumberField(base) : std::to_string(values.PageNum + base);
  };
  const std::string count = fields ? fields->PageCountField() : std::to_string(values.PageCount);
  const std::string totalText = fields && values.DefaultTotalPage <= 0 ? count : std::to_string(total);
  ReplacePrnField(text, "页", page(0) + "/" + totalText);
  ReplacePrnField(text, "页码", page(values.PageNumBase));
  ReplacePrnField(text, "总页数", totalText);
  ReplacePrnField(text, "原页码", page(0));
  ReplacePrnField(text, "原总页数", count);
  ReplacePrnField(text, "年", ZeroPadInt(d.year, 4));
  ReplacePrnField(text, "月", ZeroPadInt(d.month, 2));
  ReplacePrnField(text, "日", ZeroPadInt(d.day, 2));
  ReplacePrnField(text, "时间", platform::TimeToStr(values.Time));
  return text;
}

void TTransPrnStr::ReplaceField(std::string& text, std::string_view name, std::string_view value) {
  ReplacePrnField(text, name, value);
}

std::string TTransPrnStr::TransStr(std::string_view source) {
  if (source.empty()) return {};
  TPrnPlaceholderValues values;
  values.PageNum = FPageNum;
  values.PageCount = FPageCount;
  values.PageNumBase = FPageNumBase;
  values.DefaultTotalPage = FDefaultTotalPage;
  // The print date: the stored text when it reads as a date ("yyyy-M-d"), else today.
  values.Date = platform::Today();
  if (!FSysPrintDate.empty())
    if (auto parsed = platform::TryStrToDateTime(FSysPrintDate)) values.Date = *parsed;
  values.Time = CurrentTime();
  return AfterTrans(ExpandPrnPlaceholders(std::string(source), FTransTable, values));
}

std::string TTransPrnStr::GetTransTable() {
  std::string text;
  for (const std::string& line : FTransTable) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TTransPrnStr::SetTransTable(std::string_view text) { FTransTable = SplitLines(text); }

std::string TTransPrnStr::AfterTrans(std::string text) { return text; }

TDateTime TTransPrnStr::CurrentTime() { return platform::Now(); }
