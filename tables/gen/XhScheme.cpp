#include "tables/gen/XhScheme.h"

#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/ChsNumerals.h"
#include "base/core/text/TextHelpers.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileLookup.h"

const std::array<std::string_view, kXhStyleCount> XhStyleCaptions = {
    "壹,贰,叁,肆,…", "一, 二, 三, …", "1, 2, 3, … ", "１,２,３,…",     "A, B, C, …",
    "a, b, c, …",      "甲乙…壬癸",     "子丑…戌亥",  "I, II, III, …Ⅺ,Ⅻ", "i, ii, iii, …ⅸ,ⅹ",
    "⑴,⑵,…⒆,⒇",       "⒈,⒉,…⒚,⒛",     "①,②…⑩",     "Α,Β,Γ…Ω",          "α,β,γ…ω",
    "墨岚软件股份有限公司", "(无)"};

namespace {

// The characters of a style that counts through a fixed table, one UTF-8 text each.
template <size_t N>
using TCharTable = std::array<std::string_view, N>;

constexpr TCharTable<10> kFullDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
constexpr TCharTable<10> kStems = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr TCharTable<12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
constexpr TCharTable<12> kRomanUpper = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ", "Ⅴ", "Ⅵ", "Ⅶ", "Ⅷ", "Ⅸ", "Ⅹ", "Ⅺ", "Ⅻ"};
constexpr TCharTable<10> kRomanLower = {"ⅰ", "ⅱ", "ⅲ", "ⅳ", "ⅴ", "ⅵ", "ⅶ", "ⅷ", "ⅸ", "ⅹ"};
constexpr TCharTable<20> kParenNumbers = {"⑴", "⑵", "⑶", "⑷", "⑸", "⑹", "⑺", "⑻", "⑼", "⑽",
                                          "⑾", "⑿", "⒀", "⒁", "⒂", "⒃", "⒄", "⒅", "⒆", "⒇"};
constexpr TCharTable<20> kDotNumbers = {"⒈", "⒉", "⒊", "⒋", "⒌", "⒍", "⒎", "⒏", "⒐", "⒑",
                                        "⒒", "⒓", "⒔", "⒕", "⒖", "⒗", "⒘", "⒙", "⒚", "⒛"};
constexpr TCharTable<10> kCircled = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};
constexpr TCharTable<24> kGreekUpper = {"Α", "Β", "Γ", "Δ", "Ε", "Ζ", "Η", "Θ", "Ι", "Κ", "Λ", "Μ",
                                        "Ν", "Ξ", "Ο", "Π", "Ρ", "Σ", "Τ", "Υ", "Φ", "Χ", "Ψ", "Ω"};
constexpr TCharTable<24> kGreekLower = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                                        "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
constexpr TCharTable<10> kCompany = {"墨", "岚", "软", "件", "股", "份", "有", "限", "公", "司"};

// Character n (from 1) of the table; decimal past its end.
template <size_t N>
std::string NthChar(const TCharTable<N>& table, int64_t n) {
  if (n > static_cast<int64_t>(N)) return std::to_string(n);
  return std::string(table[static_cast<size_t>(n - 1)]);
}

// Bijective numbering over the table's letters: 1 is the first, N the last, N + 1 two firsts.
template <size_t N>
std::string Bijective(const TCharTable<N>& table, int64_t n) {
  std::vector<std::string_view> digits;
  while (n > 0) {
    --n;
    digits.push_back(table[static_cast<size_t>(n % static_cast<int64_t>(N))]);
    n /= static_cast<int64_t>(N);
  }
  std::string text;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) text += *it;
  return text;
}

constexpr TCharTable<26> Letters(char first) {
  TCharTable<26> table{};
  constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < 26; ++i) table[i] = (first == 'A' ? kUpper : kLower).substr(i, 1);
  return table;
}

constexpr TCharTable<26> kUpperLetters = Letters('A');
constexpr TCharTable<26> kLowerLetters = Letters('a');

std::string FullWidthDecimal(int64_t n) {
  std::string digits = std::to_string(n);
  std::string text;
  for (char c : digits) text += c == '-' ? std::string("-") : std::string(kFullDigits[static_cast<size_t>(c - '0')]);
  return text;
}

bool AllZeros(std::string_view text) { return !text.empty() && text.find_first_not_of('0') == std::string_view::npos; }

}  // namespace

std::string RenderXhNumber(int32_t style, int64_t n) {
  if (style == 3) return FullWidthDecimal(n);
  if (style == kXhStyleDecimal || style < 0 || style >= kXhStyleCount) return std::to_string(n);
  if (n < 1) return {};
  switch (style) {
    case 0: return IntToChsNumUpper(n, 1);
    case 1: return IntToChsNum(n, 1);
    case 4: return Bijective(kUpperLetters, n);
    case 5: return Bijective(kLowerLetters, n);
    case 6: return NthChar(kStems, n);
    case 7: return NthChar(kBranches, n);
    case 8: return NthChar(kRomanUpper, n);
    case 9: return NthChar(kRomanLower, n);
    case 10: return NthChar(kParenNumbers, n);
    case 11: return NthChar(kDotNumbers, n);
    case 12: return NthChar(kCircled, n);
    case 13: return Bijective(kGreekUpper, n);
    case 14: return Bijective(kGreekLower, n);
    case 15: return std::string(kCompany[static_cast<size_t>((n - 1) % 10)]);
    default: return {};  // style 16: no number
  }
}

// -- TxhEditRec ---------------------------------------------------------------------------------

TxhEditRec::TxhEditRec() = default;

void TxhEditRec::Clear() {
  TFieldRecord::Clear();
  Deep = 1;
  xhStyle = kXhStyleDecimal;
  Contain = true;
  ReStart = true;
}

std::string TxhEditRec::GetXH(int64_t n) const {
  const bool decimal = xhStyle == kXhStyleDecimal || xhStyle == 3;
  if (n < 1 && !decimal) return {};
  std::string number = RenderXhNumber(xhStyle, n);
  if (AllZeros(PreFix)) {
    const size_t width = PreFix.size();
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    return number + SufFix;
  }
  return PreFix + number + SufFix;
}

// -- TAutoxhEdit --------------------------------------------------------------------------------

TAutoxhEdit::TAutoxhEdit() {
  SetNewRecordClass<TxhEditRec>();
  CreateDefault();
}

void TAutoxhEdit::XMLEnCode(platform::XmlNode element) const {
  XmlWriteStr(element, "SchemeName", SchemeName);
  XmlWriteAttrBool(element, "AutoIndent", AutoIndent);
  TNorDataList::XMLEnCode(element);
}

void TAutoxhEdit::CreateDefault() {
  Clear();
  for (int32_t level = 1; level <= kXhLevels; ++level) {
    auto rec = std::make_unique<TxhEditRec>();
    rec->Deep = level;
    if (level > 1) rec->PreFix = ".";
    AddItem(std::move(rec));
  }
  SchemeName = "1.1.1.1";
  AutoIndent = true;
}

TxhEditRec* TAutoxhEdit::Level(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return ItemAs<TxhEditRec>(i);
}

std::string TAutoxhEdit::GetCurHandleXh(std::string_view parentXh, int32_t curIndex, int32_t allIndex,
                                        int32_t curDeep) const {
  const int32_t level = curDeep < 1 ? 1 : curDeep;
  std::string text;
  if (Count() > 0) {
    const TxhEditRec* entry = Level(level < Count() ? level - 1 : Count() - 1);
    if (entry) text = entry->GetXH(entry->ReStart ? allIndex : curIndex);
    if (entry && entry->Contain) text.insert(0, parentXh);
  } else {
    text = std::to_string(curIndex);
    if (!parentXh.empty()) text = std::string(parentXh) + "." + text;
  }
  if (AutoIndent && level > 1) text = std::string(static_cast<size_t>(level - 1), ' ') + TrimLeftStr(text);
  return text;
}

// -- TsmManLst ----------------------------------------------------------------------------------

TsmManLst::TsmManLst() { SetNewRecordClass<TAutoxhEdit>(); }

// -- The saved schemes --------------------------------------------------------------------------

std::string XhSavedMessage(std::string_view name) {
  return "自动编号方案“" + std::string(name) + "”定义保存成功！";
}

std::string XhDeleteQuestion(std::string_view name) {
  return "确定删除当前方案【" + std::string(name) + "】？删除后不可恢复！";
}

std::string TSavedXhSchemes::UserFile() {
  return platform::XdgDataHome() + "/Velmoran/" + platform::ProgramName() + "/" + std::string(kXhPlanFile);
}

TSavedXhSchemes::TSavedXhSchemes() {
  FSysPlanCount = RegSysIni().ReadInteger("user", "XHPlanCnt", 3);
  FDeveloper = RegSysIni().ReadString("system", "develope", "0") == "1";
  std::error_code ec;
  FSourceFile = UserFile();
  if (!std::filesystem::is_regular_file(FSourceFile, ec))
    FSourceFile = platform::ResolvePathNoCase(SysDir().System() + std::string(kXhPlanFile)).string();
  // A file that cannot be read shows no scheme; nothing is reported.
  try {
    if (std::filesystem::is_regular_file(FSourceFile, ec)) FList.LoadFromXMLFile(FSourceFile);
  } catch (const std::exception&) {
    FList.Clear();
  }
  for (int32_t i = FList.Count() - 1; i >= 0; --i)
    if (!FList.Scheme(i)) FList.Delete(i);
  if (FList.Count() < FSysPlanCount) FSysPlanCount = FList.Count();
}

std::string TSavedXhSchemes::Name(int32_t i) const {
  const TAutoxhEdit* scheme = i >= 0 && i < FList.Count() ? FList.Scheme(i) : nullptr;
  return scheme ? scheme->SchemeName : std::string();
}

int32_t TSavedXhSchemes::IndexOf(std::string_view name) const {
  for (int32_t i = 0; i < FList.Count(); ++i)
    if (FList.Scheme(i)->SchemeName == name) return i;
  return -1;
}

bool TSavedXhSchemes::Write() {
  try {
    const std::string file = UserFile();
    if (!platform::ForceDirectories(std::filesystem::path(file).parent_path().string())) return false;
    FList.SaveToXMLFile(file);
    FSourceFile = file;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TSavedXhSchemes::TResult TSavedXhSchemes::Save(std::string_view name, const TAutoxhEdit& scheme, int32_t& index) {
  std::string trimmed = TrimStr(name);
  if (trimmed.empty()) trimmed = kXhUnnamed;
  index = IndexOf(trimmed);
  if (index >= 0 && !Editable(index)) {
    index = -1;
    return TResult::Refused;
  }
  if (index < 0) index = FList.AddItem(std::make_unique<TAutoxhEdit>());
  TAutoxhEdit* target = FList.Scheme(index);
  target->AssignFrom(&scheme);
  target->SchemeName = trimmed;
  return Write() ? TResult::Saved : TResult::Failed;
}

TSavedXhSchemes::TResult TSavedXhSchemes::Delete(int32_t i) {
  if (i < 0 || i >= FList.Count() || !Editable(i)) return TResult::Refused;
  FList.Delete(i);
  return Write() ? TResult::Saved : TResult::Failed;
}
