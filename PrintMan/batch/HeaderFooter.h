// The page header, page footer and table-line texts a batch puts on every report: ten settings
// kept as "key=value" lines in the attribute list of a report definition record, each value the
// CP936 text packed by EnCodeDataStr (compressed when longer than 1024 bytes). Here are reading
// and writing them, the text a macro button inserts, and applying them to a print table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TPrintTableBase;
class TPrnPageAllRec;

// The ten settings in dialog order: page header, page footer (left, centre, right), the line
// above the table body and the line below it (left, right).
enum THeaderFooterKey : int {
  hfPhLeft, hfPhCenter, hfPhRight,
  hfPfLeft, hfPfCenter, hfPfRight,
  hfPtLeft, hfPtRight,
  hfPbLeft, hfPbRight,
  hfKeyCount
};
// ORDER THeaderFooterKey
inline constexpr std::array<std::string_view, hfKeyCount> kHeaderFooterKeys = {
    "PH_LEFT", "PH_CENTER", "PH_RIGHT", "PF_LEFT", "PF_CENTER", "PF_RIGHT",
    "PT_LEFT", "PT_RIGHT",  "PB_LEFT",  "PB_RIGHT"};
static_assert(kHeaderFooterKeys.size() == hfKeyCount);

// The texts the macro buttons insert.
inline constexpr std::string_view kMacroPageNo = "第%页码%页";            // 连续页码
inline constexpr std::string_view kMacroPageTotal = "共%总页数%页";       // 总页码
inline constexpr std::string_view kMacroDate = "%年%年%月%月%日%日";       // 日期
inline constexpr std::string_view kMacroTime = "%时间%";                   // 时间
inline constexpr std::string_view kMacroBatchTotal = "共%连续总页数%页";  // 连续总页码
inline constexpr std::string_view kMacroOwnPageNo = "第%原页码%页";       // 本表页码

// The ten decoded texts of one definition.
using THeaderFooterTexts = std::array<std::string, hfKeyCount>;

// The stored form of a text: empty for empty; else its CP936 bytes through EnCodeDataStr
// without key, compressed when longer than 1024 bytes.
std::string EncodeHeaderFooterValue(std::string_view text);
// The text of a stored value; raises Exception (the reader's message) when it does not decode.
std::string DecodeHeaderFooterValue(std::string_view stored);

// The decoded text under `key` in the "key=value" lines (keys ignore ASCII case); empty when
// the key is missing.
std::string ReadHeaderFooter(const std::vector<std::string>& attribs, std::string_view key);
// Stores `text` encoded under `key`, replacing that key's line or appending one; an empty text
// removes the key's line.
void WriteHeaderFooter(std::vector<std::string>& attribs, std::string_view key, std::string_view text);
THeaderFooterTexts ReadHeaderFooters(const std::vector<std::string>& attribs);
void WriteHeaderFooters(std::vector<std::string>& attribs, const THeaderFooterTexts& texts);

// What a macro button inserts at the caret of a memo holding `memo`: the macro unchanged when
// the memo is empty or ends in a blank, else a blank and the macro. The date macro (`isDate`)
// also gets the blank in an empty memo.
std::string MacroInsertText(std::string_view memo, std::string_view macro, bool isDate);

// Puts the texts on the table: page header and footer into its three header and footer
// texts, the table lines through SetTopDef1/2 and SetBotDef1/2. Empty texts are skipped, so
// the table keeps its own.
void ApplyHeaderFooter(TPrintTableBase& table, const THeaderFooterTexts& texts);
// The page-wide record of a run: the table-line texts, "_@_NoDefine_@_" for an empty one,
// and the no-page-split flag.
void FillPageAll(TPrnPageAllRec& pageAll, const THeaderFooterTexts& texts, bool excelNoSplit);
