#include "PrintMan/batch/HeaderFooter.h"

#include "PrintMan/reports/ReportItems.h"
#include "base/core/crypto/EnDataPacket.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "print/tables/PrintTableBase.h"

namespace {

// The value part of the line when it is `key`=..., else nothing.
const std::string* FindLine(const std::vector<std::string>& attribs, std::string_view key, size_t& index) {
  for (index = 0; index < attribs.size(); ++index) {
    const std::string& line = attribs[index];
    if (line.size() > key.size() && line[key.size()] == '=' &&
        platform::SameTextAscii(std::string_view(line).substr(0, key.size()), key))
      return &line;
  }
  return nullptr;
}

}  // namespace

std::string EncodeHeaderFooterValue(std::string_view text) {
  if (text.empty()) return {};
  return EnCodeDataStr("", platform::Utf8ToCp936(text), true);
}

std::string DecodeHeaderFooterValue(std::string_view stored) {
  if (stored.empty()) return {};
  return platform::Cp936ToUtf8(DeCodeDataStr("", stored));
}

std::string ReadHeaderFooter(const std::vector<std::string>& attribs, std::string_view key) {
  size_t index = 0;
  const std::string* line = FindLine(attribs, key, index);
  return line ? DecodeHeaderFooterValue(std::string_view(*line).substr(key.size() + 1)) : std::string();
}

void WriteHeaderFooter(std::vector<std::string>& attribs, std::string_view key, std::string_view text) {
  size_t index = 0;
  const bool found = FindLine(attribs, key, index) != nullptr;
  if (text.empty()) {
    if (found) attribs.erase(attribs.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  std::string line = std::string(key) + "=" + EncodeHeaderFooterValue(text);
  if (found)
    attribs[index] = std::move(line);
  else
    attribs.push_back(std::move(line));
}

THeaderFooterTexts ReadHeaderFooters(const std::vector<std::string>& attribs) {
  THeaderFooterTexts texts;
  for (int k = 0; k < hfKeyCount; ++k) texts[k] = ReadHeaderFooter(attribs, kHeaderFooterKeys[k]);
  return texts;
}

void WriteHeaderFooters(std::vector<std::string>& attribs, const THeaderFooterTexts& texts) {
  for (int k = 0; k < hfKeyCount; ++k) WriteHeaderFooter(attribs, kHeaderFooterKeys[k], texts[k]);
}

std::string MacroInsertText(std::string_view memo, std::string_view macro, bool isDate) {
  const bool endsInBlank = !memo.empty() && memo.back() == ' ';
  if (endsInBlank || (memo.empty() && !isDate)) return std::string(macro);
  return " " + std::string(macro);
}

void ApplyHeaderFooter(TPrintTableBase& table, const THeaderFooterTexts& t) {
  auto pick = [](const std::string& text, const std::string& own) { return text.empty() ? own : text; };
  table.SetHeaderDefs(pick(t[hfPhLeft], table.HeaderDef1()), pick(t[hfPhCenter], table.HeaderDef2()),
                      pick(t[hfPhRight], table.HeaderDef3()));
  table.SetFooterDefs(pick(t[hfPfLeft], table.FooterDef1()), pick(t[hfPfCenter], table.FooterDef2()),
                      pick(t[hfPfRight], table.FooterDef3()));
  if (!t[hfPtLeft].empty()) table.SetTopDef1(t[hfPtLeft]);
  if (!t[hfPtRight].empty()) table.SetTopDef2(t[hfPtRight]);
  if (!t[hfPbLeft].empty()) table.SetBotDef1(t[hfPbLeft]);
  if (!t[hfPbRight].empty()) table.SetBotDef2(t[hfPbRight]);
}

void FillPageAll(TPrnPageAllRec& pageAll, const THeaderFooterTexts& t, bool excelNoSplit) {
  auto orNone = [](const std::string& text) { return text.empty() ? std::string(kPrnNoDefine) : text; };
  pageAll.TopDef1 = orNone(t[hfPtLeft]);
  pageAll.Topdef2 = orNone(t[hfPtRight]);
  pageAll.Botdef1 = orNone(t[hfPbLeft]);
  pageAll.Botdef2 = orNone(t[hfPbRight]);
  pageAll.ExlNoSpltPage = excelNoSplit;
}
