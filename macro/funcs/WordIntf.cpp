// The Word functions of the advanced interpreter: every operation is a late-bound call of the
// Word object model by member name.
#include "macro/funcs/WordIntf.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "base/core/services/UiServices.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/Macro.h"
#include "platform/com/ComCreate.h"
#include "platform/com/DispatchCall.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"

using platform::com::DispCall;
using platform::com::DispGet;
using platform::com::DispPut;

namespace {

constexpr std::string_view kWordProgID = "Word.Application";
// Word's value for "save the changes" of Close.
constexpr int32_t kSaveChanges = -1;

Variant I(int32_t v) { return Variant(v); }
Variant S(const std::string& v) { return Variant(v); }

bool DocxFileExists(const std::string& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::string_view TrimView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string Upper(std::string_view text) { return platform::UpperCaseAscii(text); }

std::vector<std::string> ArrayLines(TMacro& macro, const std::string& name) {
  std::vector<std::string> lines;
  if (TVarList* list = macro.FindArray(name))
    for (const Variant& v : *list) lines.push_back(v.IsEmpty() ? std::string() : v.AsString());
  return lines;
}

// Names compare upper-cased (ASCII letters only), so they are hashed the same way.
size_t FoldHash(std::string_view s) noexcept {
  size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(platform::UpperAscii(c))) * 1099511628211ull;
  return h;
}

// The list lines of a field fill, split once: the key (the name trimmed; compared ignoring the
// case of ASCII letters) and the value of each line, and the lines of each key in list order.
// Keys and values are views into the list it was made from, which must outlive it.
class TFieldList {
public:
  explicit TFieldList(const std::vector<std::string>& values) {
    size_t n = values.size();
    FKeys.reserve(n);
    FValues.reserve(n);
    size_t slots = 16;
    while (slots < 2 * n) slots *= 2;
    FSlots.assign(slots, kNone);
    std::vector<uint32_t> group(n);
    for (const std::string& line : values) {
      std::string_view all(line);
      size_t eq = all.find('=');
      std::string_view key = TrimView(all.substr(0, eq));
      uint32_t& slot = FSlots[SlotOf(key)];
      if (slot == kNone) {
        slot = static_cast<uint32_t>(FGroupLine.size());
        FGroupLine.push_back(static_cast<uint32_t>(FKeys.size()));
        FStarts.push_back(0);
      }
      ++FStarts[slot];
      group[FKeys.size()] = slot;
      FKeys.push_back(key);
      FValues.push_back(eq == std::string_view::npos ? std::string_view() : all.substr(eq + 1));
    }
    // Lines counted per group become where each group's lines begin.
    uint32_t sum = 0;
    for (uint32_t& start : FStarts) sum += std::exchange(start, sum);
    FStarts.push_back(sum);
    std::vector<uint32_t> at(FStarts.begin(), FStarts.end() - 1);
    FLines.resize(n);
    for (size_t i = 0; i < n; ++i) FLines[at[group[i]]++] = static_cast<uint32_t>(i);
  }
  TFieldList(const TFieldList&) = delete;
  TFieldList& operator=(const TFieldList&) = delete;

  size_t Count() const noexcept { return FKeys.size(); }
  std::string_view Key(size_t line) const noexcept { return FKeys[line]; }
  std::string_view Value(size_t line) const noexcept { return FValues[line]; }
  // The first line from `from` on whose key is `name` (trimmed); Count() when none.
  size_t FirstFrom(std::string_view name, size_t from) const {
    uint32_t g = FSlots[SlotOf(name)];
    if (g == kNone) return Count();
    auto b = FLines.begin() + FStarts[g], e = FLines.begin() + FStarts[g + 1];
    auto it = std::lower_bound(b, e, from);
    return it == e ? Count() : *it;
  }

private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The slot of a key's group in the open-addressed table (kNone in it: the key is new).
  size_t SlotOf(std::string_view key) const noexcept {
    size_t mask = FSlots.size() - 1;
    for (size_t i = FoldHash(key) & mask;; i = (i + 1) & mask)
      if (FSlots[i] == kNone || platform::SameTextAscii(FKeys[FGroupLine[FSlots[i]]], key)) return i;
  }

  std::vector<std::string_view> FKeys, FValues;  // by line
  std::vector<uint32_t> FSlots;      // group numbers, hashed by key; at most half full
  std::vector<uint32_t> FGroupLine;  // the first line of each group
  std::vector<uint32_t> FStarts;     // where each group's lines begin in FLines (one past the last)
  std::vector<uint32_t> FLines;      // line numbers by group, in list order
};

// The name of the marker «<#» at p, the first «#>» after it, in `s`; false when it has no end.
bool MarkerAt(std::string_view s, size_t p, size_t& q, std::string_view& name) {
  q = s.find("#>", p + 2);
  if (q == std::string_view::npos) return false;
  name = TrimView(s.substr(p + 2, q - p - 2));
  return true;
}

// One line of the fill over a paragraph text: every «<#name#>» whose trimmed name is the key
// (ignoring case) gets the value. The scan goes through the markers in order and continues
// after each value put in, so a value holding its own marker ends (scanning it again would
// replace that marker for ever); the markers a value brings meet the later lines.
void FillLine(std::string& s, std::string_view key, std::string_view value) {
  size_t from = 0, p, q;
  std::string_view name;
  while ((p = s.find("<#", from)) != std::string::npos) {
    from = p + 2;
    if (!MarkerAt(s, p, q, name) || !platform::SameTextAscii(name, key)) continue;
    s.replace(p, q + 2 - p, value);
    from = p + value.size();
  }
}

// The field fill of one paragraph text: the lines in list order. A line whose key names no
// marker of the text changes nothing, so only the lines of the names present are run (a value
// may bring new markers for later lines).
std::string FillText(std::string s, const TFieldList& fields) {
  size_t next = 0;
  for (;;) {
    size_t best = fields.Count(), q;
    std::string_view name;
    for (size_t p = s.find("<#"); p != std::string::npos && MarkerAt(s, p, q, name); p = s.find("<#", p + 2))
      best = std::min(best, fields.FirstFrom(name, next));
    if (best == fields.Count()) return s;
    FillLine(s, fields.Key(best), fields.Value(best));
    next = best + 1;
  }
}

// The pieces of a text made of the characters 13 and 7 (Word's end-of-cell mark).
constexpr std::string_view kCellEnd = "\r\a";
constexpr std::string_view kChineseNumbers = "一二三四五六七八九十";

bool TestChineseNum(const std::string& text) {
  std::u16string t = platform::Utf8ToUtf16(text);
  size_t b = 0;
  while (b < t.size() && t[b] <= u' ') ++b;
  t.erase(0, b);
  if (t.empty()) return false;
  std::u16string digits = platform::Utf8ToUtf16(kChineseNumbers);
  return digits.find(t.substr(0, 2)) != std::u16string::npos;
}

int32_t TestPreSpace(const std::string& text, int32_t divisor) {
  int32_t n = 0;
  while (n < static_cast<int32_t>(text.size()) && text[n] == ' ') ++n;
  return divisor == 0 ? 0 : n / divisor;  // a zero divisor gives 0
}

struct TWordCall {
  TWordDocIntf& Doc;
  TMacro& Macro;
  TWordIntf* Word;
};

using TWordFuncEntry = TMacroFuncEntry<TWordCall>;
using TArgs = TVarList;

int32_t Int(const TArgs& a, size_t i) { return a[i].AsInteger(); }
std::string Str(const TArgs& a, size_t i) { return a[i].IsEmpty() ? std::string() : a[i].AsString(); }
bool Bool(const TArgs& a, size_t i) { return a[i].AsBoolean(); }
double Num(const TArgs& a, size_t i) { return a[i].AsDouble(); }

const TWordFuncEntry kDocFuncs[] = {
    {"WORDPUTPICTURE", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.PutPicture(Int(a, 0), Int(a, 1), Str(a, 2))); }},
    {"WORDPUTSTR", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.PutStr(Int(a, 0), Str(a, 1))); }},
    {"WORDINSERTSTR", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.InsertStr(Int(a, 0), Int(a, 1), Str(a, 2))); }},
    {"WORDFILLBYNAME", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Doc.FillByName(ArrayLines(c.Macro, Str(a, 0))));
     }},
    {"WORDFILLPARA", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Doc.Fillpara(ArrayLines(c.Macro, Str(a, 0)), Int(a, 1)));
     }},
    {"WORDSETSELRANGEBYPARA", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.SetSelRangeByPara(Int(a, 0), Int(a, 1))); }},
    {"WORDSETSELRANGEBYPOS", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.SetSelRangeByPos(Int(a, 0), Int(a, 1))); }},
    {"WORDGOTOMARKBOOK", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.GotoMarkBook(Str(a, 0))); }},
    {"WORDGETCURPOS", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.GetCurPos()); }},
    {"WORDDOCSAVE", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.Save()); }},
    {"WORDDOCCLOSE", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.Close()); }},
    {"WORDCLEARDATA", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.ClearData()); }},
    {"WORDADDFROMDOC", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(a[0].IsObject() ? c.Doc.AddFromDoc(a[0], Bool(a, 1)) : c.Doc.AddFromDocFile(Str(a, 0), Bool(a, 1)));
     }},
    {"WORDGETTITLEMB", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = c.Doc.GetTitleMb(Int(a, 0)); }},
    {"WORDSETTITLEMB", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.SetTitleMb(a[0])); }},
    {"WORDSETTITLESTYLE", 7, 7, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Doc.SetTitleStyle(Int(a, 0), Int(a, 1), Int(a, 2), Num(a, 3), Num(a, 4), Int(a, 5), Str(a, 6)));
     }},
    {"WORDGETOUTLINECOUNT", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.GetOutLineCount(a[0])); }},
    {"WORDGETSECTIONCOUNT", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.GetSectionCount()); }},
    {"WORDGETPARACOUNT", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.GetParaCount()); }},
    {"WORDSETFONT", 5, 5, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Doc.SetFont(a[0], Str(a, 1), Str(a, 2), Int(a, 3), Int(a, 4)));
     }},
    {"WORDSETHEADER", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = c.Doc.SetHeader(Int(a, 0), Str(a, 1), Int(a, 2), false); }},
    {"WORDFOOTER", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = c.Doc.SetHeader(Int(a, 0), Str(a, 1), Int(a, 2), true); }},
    {"WORDSETPAGENUM", 4, 4, [](TWordCall& c, TArgs& a, Variant& v) { v = c.Doc.SetPageNum(Str(a, 0), Str(a, 1), Int(a, 2), Int(a, 3)); }},
    {"WORDSETPARASTYLE", 9, 9, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Doc.SetParaStyle(Int(a, 0), Num(a, 1), Num(a, 2), Num(a, 3), Int(a, 4), Num(a, 5), Num(a, 6),
                                      Num(a, 7), Bool(a, 8)));
     }},
    {"WORDSAVEFILE", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.SaveFile(Str(a, 0))); }},
    {"WORDGETTABLECOUNT", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Doc.GetTableCount()); }},
    {"WORDGETCELLSTR", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.GetCellStr(Int(a, 0), Int(a, 1), Int(a, 2))); }},
    {"WORDSETCELLSTR", 4, 4, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.SetCellStr(Int(a, 0), Int(a, 1), Int(a, 2), Str(a, 3));
       v = Variant(true);
     }},
    {"WORDGETTABLEROWCOUNT", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.GetRowCount(Int(a, 0))); }},
    {"WORDGETTABLECOLCOUNT", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.GetTableColCount(Int(a, 0))); }},
    {"WORDAPPENDROW", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.AppendRow(Int(a, 0));
       v = I(0);
     }},
    {"DELETECRLF", 1, 1, [](TWordCall&, TArgs& a, Variant& v) {
       std::string t = Str(a, 0);
       if (size_t at = t.find(kCellEnd); at != std::string::npos) t.erase(at, kCellEnd.size());
       v = Variant(t);
     }},
    {"TESTCHINESENUM", 1, 1, [](TWordCall&, TArgs& a, Variant& v) { v = Variant(TestChineseNum(Str(a, 0))); }},
    {"TESTPRESPACE", 2, 2, [](TWordCall&, TArgs& a, Variant& v) { v = Variant(TestPreSpace(Str(a, 0), Int(a, 1))); }},
    {"WORDTABLECOPY", 1, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCopy(Int(a, 0), a.size() > 1 && Bool(a, 1), false);
       v = I(0);
     }},
    {"WORDTABLECOPY2", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCopy2(Int(a, 0), Int(a, 1));
       v = I(0);
     }},
    {"WORDTABLECUT", 1, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCopy(Int(a, 0), a.size() > 1 && Bool(a, 1), true);
       v = I(0);
     }},
    {"WORDTABLECUT2", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCut2(Int(a, 0), Int(a, 1));
       v = I(0);
     }},
    {"WORDTABLEPASTEAFTER", 1, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TablePasteAfter(Int(a, 0), a.size() > 1 && Bool(a, 1));
       v = I(0);
     }},
    {"WORDTABLEDELETE", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableDelete(Int(a, 0), Int(a, 1));
       v = I(0);
     }},
    {"WORDTABLECELLMERGE", 5, 5, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCellMerge(Int(a, 0), Int(a, 1), Int(a, 2), Int(a, 3), Int(a, 4));
       v = I(0);
     }},
    {"WORDTABLECELLDELETE", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.TableCellDelete(Int(a, 0), Int(a, 1), Int(a, 2));
       v = I(0);
     }},
    {"WORDFINDREPLACE", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.FindReplace(Str(a, 0), Str(a, 1));
       v = I(0);
     }},
    {"WORDFINDREPLACEONCE", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.FIndReplaceOnce(Str(a, 0), Str(a, 1));
       v = I(0);
     }},
    {"WORDINSERTTABLE", 3, 3, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.TableInsert(Int(a, 0), Int(a, 1), Int(a, 2))); }},
    {"WORDINSERTTABLE", 4, 4, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Doc.TableInsert(Int(a, 1), Int(a, 2), Int(a, 3))); }},
    {"WORDTABLENUMBYID", 1, 1, [](TWordCall& c, TArgs&, Variant& v) { v = I(c.Doc.HasDoc() ? 0 : -1); }},
    {"WORDINSERTFILE", 2, 2, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.InsertFile(Int(a, 0), Str(a, 1));
       v = Variant(true);
     }},
    {"WORDAPPENDFILE", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) {
       c.Doc.AppendFile(Str(a, 0));
       v = Variant(true);
     }},
};

const TWordFuncEntry kAppFuncs[] = {
    {"WORDOPENFILE", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Word->OpenFile(Str(a, 0))); }},
    {"WORDVISIBLE", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) {
       v = Variant(c.Word->Visible());
       c.Word->SetVisible(Bool(a, 0));
     }},
    {"WORDNEWFILE", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->NewFile()); }},
    {"WORDSETWORKDOC", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Word->SetWorkDoc(Str(a, 0))); }},
    {"WORDQUIT", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->Quit()); }},
    {"WORDCLOSEDOC", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->CloseCurDoc()); }},
    {"WORDCLOSEDOC", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Word->CloseDoc(Str(a, 0))); }},
    {"WORDCLOSECURDOC", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->CloseCurDoc()); }},
    {"WORDSAVECURDOC", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->SaveCurDoc()); }},
    {"WORDSAVEALLDOC", 0, 0, [](TWordCall& c, TArgs&, Variant& v) { v = Variant(c.Word->SaveAllDoc()); }},
    {"WORDSAVEDOCAS", 1, 1, [](TWordCall& c, TArgs& a, Variant& v) { v = Variant(c.Word->SaveAsDoc(Str(a, 0))); }},
};

const TMacroFuncTable<TWordCall>& DocTable() {
  static const TMacroFuncTable<TWordCall> table{std::span<const TWordFuncEntry>(kDocFuncs)};
  return table;
}

const TMacroFuncTable<TWordCall>& AppTable() {
  static const TMacroFuncTable<TWordCall> table{std::span<const TWordFuncEntry>(kAppFuncs)};
  return table;
}

}  // namespace

// -- TWordDocIntf -------------------------------------------------------------------------------

bool TWordDocIntf::ExpGetFunc(TMacro& sender, const std::string& funName, TVarList& para, Variant& value) {
  TWordCall call{*this, sender, nullptr};
  return DocTable().Call(call, funName, para, value);
}

void TWordDocIntf::SetWordDoc(const Variant& doc) {
  FWordDoc = doc;
  if (HasDoc()) {
    DispCall(FWordDoc, "Activate");
    FWordVersion = "Unknow";
  }
}

Variant TWordDocIntf::Range(int32_t start, int32_t end) { return DispCall(FWordDoc, "Range", {I(start), I(end)}); }

Variant TWordDocIntf::Paragraph(int32_t index) {
  return DispCall(DispGet(FWordDoc, "Paragraphs"), "Item", {I(index)});
}

bool TWordDocIntf::PutPicture(int32_t left, int32_t top, const std::string& file) {
  if (!HasDoc()) return false;
  DispCall(DispGet(FWordDoc, "Shapes"), "AddPicture", {S(file), Variant(false), Variant(true), I(left), I(top)});
  return true;
}

bool TWordDocIntf::PutStr(int32_t pos, const std::string& text) {
  if (!HasDoc()) return false;
  DispPut(Range(pos, pos), "Text", S(text));
  return true;
}

bool TWordDocIntf::InsertStr(int32_t para, int32_t offset, const std::string& text) {
  if (!HasDoc()) return false;
  if (para < 1 || para > GetParaCount()) return false;
  int32_t p = DispGet(DispGet(Paragraph(para), "Range"), "Start").AsInteger() + offset;
  Variant r = DispCall(FWordDoc, "Range", {I(p)});
  DispPut(r, "End", I(p));
  DispPut(r, "Text", S(text));
  return true;
}

// Every treated paragraph's text is written back, changed or not.
static void FillParagraph(const Variant& paragraphs, int32_t index, const TFieldList& fields) {
  Variant range = DispGet(DispCall(paragraphs, "Item", {I(index)}), "Range");
  std::string s = DispGet(range, "Text").AsString();
  DispPut(range, "Text", Variant(FillText(std::move(s), fields)));
}

bool TWordDocIntf::FillByName(const std::vector<std::string>& values) {
  if (!HasDoc()) return false;
  TFieldList fields(values);
  Variant paragraphs = DispGet(FWordDoc, "Paragraphs");
  int32_t count = DispGet(paragraphs, "Count").AsInteger();
  for (int32_t i = 1; i <= count; ++i) FillParagraph(paragraphs, i, fields);
  return true;
}

bool TWordDocIntf::Fillpara(const std::vector<std::string>& values, int32_t para) {
  if (!HasDoc()) return false;
  if (para >= 1 && para <= GetParaCount()) FillParagraph(DispGet(FWordDoc, "Paragraphs"), para, TFieldList(values));
  return true;
}

bool TWordDocIntf::SetSelRangeByPara(int32_t first, int32_t count) {
  if (!HasDoc()) return false;
  int32_t n = GetParaCount();
  if (first >= 1 && first <= n) {
    int32_t last = std::min(first + count - 1, n);
    last = std::max(last, first);
    int32_t start = DispGet(DispGet(Paragraph(first), "Range"), "Start").AsInteger();
    int32_t end = DispGet(DispGet(Paragraph(last), "Range"), "End").AsInteger();
    FSelRange = Range(start, end);
  }
  if (FSelRange.AsObject()) DispCall(FSelRange, "Select");
  return true;
}

bool TWordDocIntf::SetSelRangeByPos(int32_t first, int32_t count) {
  if (!HasDoc()) return false;
  int32_t e = DispGet(DispCall(FWordDoc, "Range"), "End").AsInteger();
  if (first >= 1 && first <= e) {
    int32_t last = first + count - 1;
    FSelRange = Range(first - 1, last < e ? last : e);
  }
  if (FSelRange.AsObject()) DispCall(FSelRange, "Select");
  return true;
}

bool TWordDocIntf::GotoMarkBook(const std::string& name) {
  if (!HasDoc()) return false;
  Variant marks = DispGet(FWordDoc, "Bookmarks");
  if (!DispCall(marks, "Exists", {S(name)}).AsBoolean()) return false;
  DispCall(DispCall(marks, "Item", {S(name)}), "Select");
  return true;
}

int32_t TWordDocIntf::GetCurPos() {
  if (!HasDoc()) return 0;
  return DispGet(DispGet(DispGet(DispGet(FWordDoc, "ActiveWindow"), "Selection"), "Range"), "Start").AsInteger();
}

int32_t TWordDocIntf::GetParaCount() {
  if (!HasDoc()) return 0;
  return DispGet(DispGet(FWordDoc, "Paragraphs"), "Count").AsInteger();
}

bool TWordDocIntf::SetFont(const Variant& object, const std::string& name, const std::string& style, int32_t size,
                           int32_t color) {
  if (!object.AsObject()) return false;
  Variant font = DispGet(object, "Font");
  if (!name.empty()) DispPut(font, "Name", S(name));
  if (size != -1) DispPut(font, "Size", I(size));
  if (style.find("BOLD") != std::string::npos) DispPut(font, "Bold", Variant(true));
  if (style.find("ITALIC") != std::string::npos) DispPut(font, "Italic", Variant(true));
  if (style.find("UNDERLINE") != std::string::npos) DispPut(font, "UnderLine", Variant(true));
  if (style.find("STRIKETHROUGH") != std::string::npos) DispPut(font, "StrikeThrough", Variant(true));
  if (color != -1) DispPut(font, "Color", I(color));
  return true;
}

bool TWordDocIntf::SetParaStyle(int32_t para, double left, double right, double firstLine, int32_t align,
                                double before, double after, double line, bool pageBreak) {
  if (!HasDoc()) return false;
  if (para < 1 || para > GetParaCount()) return false;
  Variant p = Paragraph(para);
  if (left != -1) DispPut(p, "LeftIndent", Variant(left));
  if (right != -1) DispPut(p, "RightIndent", Variant(right));
  if (firstLine != -1) DispPut(p, "FirstLineIndent", Variant(firstLine));
  if (align != -1) DispPut(p, "AlignMent", I(align));
  if (before != -1) DispPut(p, "SpaceBefore", Variant(before));
  if (after != -1) DispPut(p, "SpaceAfter", Variant(after));
  if (line != -1) DispPut(p, "LineSpacing", Variant(line));
  DispPut(p, "PageBreakBefore", Variant(pageBreak));
  return true;
}

bool TWordDocIntf::Save() {
  if (!HasDoc()) return false;
  DispCall(FWordDoc, "Save");
  return true;
}

bool TWordDocIntf::SaveFile(const std::string& file) {
  if (!HasDoc()) return false;
  DispCall(FWordDoc, "SaveAs", {S(file)});
  return true;
}

bool TWordDocIntf::Close() {
  if (!HasDoc()) return false;
  DispCall(FWordDoc, "Close", {I(kSaveChanges)});
  return true;
}

bool TWordDocIntf::ClearData() {
  if (!HasDoc()) return false;
  DispCall(DispCall(FWordDoc, "Range"), "Delete");
  return true;
}

// Each search goes on after the text just replaced, so a replacement that contains the search
// text cannot make it loop; an empty search text does nothing.
void TWordDocIntf::FindReplace(const std::string& search, const std::string& replacement) {
  if (!HasDoc() || search.empty()) return;
  Variant r = DispGet(FWordDoc, "Content");
  for (;;) {
    Variant find = DispGet(r, "Find");
    DispPut(find, "Text", S(search));
    DispPut(find, "Forward", Variant(true));
    if (!DispCall(find, "Execute").AsBoolean()) break;
    DispPut(r, "Text", S(replacement));
    int32_t after = DispGet(r, "End").AsInteger();
    r = DispGet(FWordDoc, "Content");
    DispPut(r, "Start", I(after));
  }
}

void TWordDocIntf::FIndReplaceOnce(const std::string& search, const std::string& replacement) {
  if (!HasDoc()) return;
  Variant r = DispGet(FWordDoc, "Content");
  Variant find = DispGet(r, "Find");
  DispPut(find, "Text", S(search));
  DispPut(find, "Forward", Variant(true));
  if (DispCall(find, "Execute").AsBoolean()) DispPut(r, "Text", S(replacement));
}

bool TWordDocIntf::AddFromDoc(const Variant& doc, bool newbl) {
  if (!doc.AsObject() || !HasDoc()) return false;
  if (!newbl) DispCall(DispGet(FWordDoc, "Sections"), "Add");
  DispCall(doc, "Select");
  DispCall(DispCall(doc, "Range"), "Copy");
  Variant sections = DispGet(FWordDoc, "Sections");
  int32_t n = DispGet(sections, "Count").AsInteger();
  DispCall(DispGet(DispCall(sections, "Item", {I(n)}), "Range"), "Paste");
  return true;
}

bool TWordDocIntf::AddFromDocFile(const std::string& file, bool newbl) {
  if (!HasDoc()) return false;
  Variant sections = DispGet(FWordDoc, "Sections");
  if (!newbl) DispCall(sections, "Add");
  int32_t n = DispGet(sections, "Count").AsInteger();
  DispCall(DispGet(DispCall(sections, "Item", {I(n)}), "Range"), "InsertFile", {S(file)});
  // A file marks itself as landscape with the bookmark HORZNAME.
  bool landscape = ExistsMarkBook("HORZNAME");
  SetSectionDirect(n, landscape ? 1 : 0);
  DeleteMarkBook("HORZNAME");
  DeleteLastWord();
  return true;
}

bool TWordDocIntf::ExistsMarkBook(const std::string& name) {
  return DispCall(DispGet(FWordDoc, "Bookmarks"), "Exists", {S(name)}).AsBoolean();
}

void TWordDocIntf::DeleteMarkBook(const std::string& name) {
  if (ExistsMarkBook(name)) DispCall(DispCall(DispGet(FWordDoc, "Bookmarks"), "Item", {S(name)}), "Delete");
}

void TWordDocIntf::SetSectionDirect(int32_t index, int32_t direct) {
  Variant section = DispCall(DispGet(FWordDoc, "Sections"), "Item", {I(index)});
  DispPut(DispGet(section, "PageSetup"), "Orientation", I(direct));
}

void TWordDocIntf::InsertFile(int32_t pos, const std::string& file) {
  if (!HasDoc() || !DocxFileExists(file)) return;
  DispCall(Range(pos, pos), "InsertFile", {S(file)});
}

void TWordDocIntf::AppendFile(const std::string& file) {
  if (!HasDoc() || !DocxFileExists(file)) return;
  int32_t e = DispGet(DispCall(FWordDoc, "Range"), "End").AsInteger() - 1;
  DispCall(DispCall(FWordDoc, "Range", {I(e)}), "InsertFile", {S(file)});
  DeleteLastWord();
}

void TWordDocIntf::DeleteLastWord() {
  Variant r = DispCall(FWordDoc, "Range");
  int32_t end = DispGet(r, "End").AsInteger();
  DispPut(r, "Start", I(end));
  DispPut(r, "End", I(end));
  DispCall(r, "Delete");
}

int32_t TWordDocIntf::GetSectionCount() {
  if (!HasDoc()) return 0;
  return DispGet(DispGet(FWordDoc, "Sections"), "Count").AsInteger();
}

Variant TWordDocIntf::SetHeader(int32_t section, const std::string& text, int32_t align, bool footer) {
  if (!HasDoc()) return {};
  Variant sections = DispGet(FWordDoc, "Sections");
  if (section < 1 || section > DispGet(sections, "Count").AsInteger()) return {};
  Variant hf = DispCall(DispGet(DispCall(sections, "Item", {I(section)}), footer ? "Footers" : "Headers"), "Item", {I(1)});
  Variant h = DispGet(hf, "Range");
  DispPut(h, "Text", S(text));
  if (align != -1) DispPut(DispCall(DispGet(h, "Paragraphs"), "Item", {I(1)}), "AlignMent", I(align));
  return h;
}

// The page number's extent in a header's or footer's text, from its first "PAGE": the field
// around it when the text carries field marks (code and result), else the paragraph holding it.
static std::pair<size_t, size_t> PageNumberExtent(const std::u16string& t, size_t page) {
  size_t begin = t.rfind(u'\x13', page);
  if (begin != std::u16string::npos) {
    int depth = 0;
    for (size_t i = begin; i < t.size(); ++i) {
      if (t[i] == u'\x13') ++depth;
      else if (t[i] == u'\x15' && --depth == 0) {
        if (i > page) return {begin, i + 1};
        break;
      }
    }
  }
  size_t from = t.rfind(u'\r', page);
  from = from == std::u16string::npos ? 0 : from + 1;
  size_t to = t.find(u'\r', page);
  return {from, to == std::u16string::npos ? t.size() : to};
}

// The header (place 0) or footer (place 1) of the first section gets a page number aligned as
// asked, with the texts before and after it around that one number; the result is the range of
// the whole line. Writing the first paragraph's text back as plain text would copy the number.
Variant TWordDocIntf::SetPageNum(const std::string& before, const std::string& after, int32_t align, int32_t place) {
  if (!HasDoc() || (place != 0 && place != 1)) return {};
  Variant first = DispCall(DispGet(FWordDoc, "Sections"), "Item", {I(1)});
  Variant hf = DispCall(DispGet(first, place == 0 ? "Headers" : "Footers"), "Item", {I(1)});
  DispCall(DispGet(hf, "PageNumbers"), "Add", {I(align)});
  std::u16string t = platform::Utf8ToUtf16(DispGet(DispGet(hf, "Range"), "Text").AsString());
  size_t page = t.find(u"PAGE");
  if (page == std::u16string::npos) return {};
  auto [from, to] = PageNumberExtent(t, page);
  auto insertAt = [&hf](size_t at, const std::string& text) {
    Variant r = DispGet(hf, "Range");
    DispPut(r, "Start", I(static_cast<int32_t>(at)));
    DispPut(r, "End", I(static_cast<int32_t>(at)));
    DispPut(r, "Text", S(text));
  };
  size_t afterLength = platform::Utf8ToUtf16(after).size(), beforeLength = platform::Utf8ToUtf16(before).size();
  insertAt(to, after);
  insertAt(from, before);
  Variant r = DispGet(hf, "Range");
  DispPut(r, "Start", I(static_cast<int32_t>(from)));
  DispPut(r, "End", I(static_cast<int32_t>(to + beforeLength + afterLength)));
  return r;
}

Variant TWordDocIntf::GetTitleMb(int32_t index) {
  if (!HasDoc()) return {};
  Variant templates = DispGet(FWordDoc, "ListTemplates");
  if (index < 1 || index > DispGet(templates, "Count").AsInteger()) return {};
  return DispCall(templates, "Item", {I(index)});
}

bool TWordDocIntf::SetTitleMb(const Variant& tmpl) {
  if (!tmpl.AsObject() || !HasDoc()) return false;
  Variant lists = DispGet(FWordDoc, "Lists");
  int32_t n = DispGet(lists, "Count").AsInteger();
  for (int32_t i = 1; i <= n - 1; ++i) DispCall(DispCall(lists, "Item", {I(i)}), "ApplyListTemplate", {tmpl});
  return true;
}

bool TWordDocIntf::SetTitleStyle(int32_t index, int32_t level, int32_t numberStyle, double numberPos, double textPos,
                                 int32_t align, const std::string& format) {
  Variant t = GetTitleMb(index);
  if (!t.AsObject()) return false;
  Variant levels = DispGet(t, "ListLevels");
  if (level < 1 || level > DispGet(levels, "Count").AsInteger()) return false;
  Variant l = DispCall(levels, "Item", {I(level)});
  if (numberStyle != -1) DispPut(l, "NumberStyle", I(numberStyle));
  if (numberPos != -1) DispPut(l, "NumberPosition", Variant(numberPos));
  if (textPos != -1) DispPut(l, "TextPosition", Variant(textPos));
  if (!format.empty()) DispPut(l, "NumberFormat", S(format));
  if (align != -1) DispPut(l, "AlignMent", I(align));
  return true;
}

int32_t TWordDocIntf::GetOutLineCount(const Variant& tmpl) {
  if (!tmpl.AsObject()) return 0;
  return DispGet(DispGet(tmpl, "ListLevels"), "Count").AsInteger();
}

int32_t TWordDocIntf::GetTableCount() {
  if (!HasDoc()) return 0;
  return DispGet(DispGet(FWordDoc, "Tables"), "Count").AsInteger();
}

bool TWordDocIntf::ValidTable(int32_t table) { return HasDoc() && table >= 1 && table <= GetTableCount(); }

static Variant TableItem(const Variant& doc, int32_t table) {
  return DispCall(DispGet(doc, "Tables"), "Item", {Variant(table)});
}

int32_t TWordDocIntf::TableEnd(int32_t table) {
  return DispGet(DispGet(TableItem(FWordDoc, table), "Range"), "End").AsInteger();
}

std::string TWordDocIntf::GetCellStr(int32_t table, int32_t row, int32_t col) {
  if (!ValidTable(table)) return {};
  return DispGet(DispGet(DispCall(TableItem(FWordDoc, table), "Cell", {I(row), I(col)}), "Range"), "Text").AsString();
}

void TWordDocIntf::SetCellStr(int32_t table, int32_t row, int32_t col, const std::string& text) {
  if (!ValidTable(table)) return;
  Variant cell = DispCall(TableItem(FWordDoc, table), "Cell", {I(row), I(col)});
  DispPut(DispGet(cell, "Range"), "Text", S(Trim(text)));
}

int32_t TWordDocIntf::GetRowCount(int32_t table) {
  if (!ValidTable(table)) return 0;
  return DispGet(DispGet(TableItem(FWordDoc, table), "Rows"), "Count").AsInteger();
}

int32_t TWordDocIntf::GetTableColCount(int32_t table) {
  if (!ValidTable(table)) return 0;
  return DispGet(DispGet(TableItem(FWordDoc, table), "Columns"), "Count").AsInteger();
}

void TWordDocIntf::AppendRow(int32_t table) {
  if (ValidTable(table)) DispCall(DispGet(TableItem(FWordDoc, table), "Rows"), "Add");
}

void TWordDocIntf::TableCopy(int32_t table, bool allPage, bool cut) {
  if (!ValidTable(table)) return;
  Variant whole = DispCall(FWordDoc, "Range");
  int32_t start = DispGet(whole, "Start").AsInteger();
  int32_t end = allPage ? DispGet(whole, "End").AsInteger() : TableEnd(table);
  DispCall(Range(start, end), "Select");
  DispCall(Range(start, end), cut ? "Cut" : "Copy");
}

void TWordDocIntf::TableCopy2(int32_t first, int32_t last) {
  if (!ValidTable(first) || !ValidTable(last)) return;
  Variant r = Range(TableEnd(first), TableEnd(last));
  DispCall(r, "Select");
  DispCall(r, "Copy");
}

void TWordDocIntf::TableCut2(int32_t first, int32_t last) {
  if (!ValidTable(first) || !ValidTable(last)) return;
  Variant r = Range(TableEnd(first), TableEnd(last) - 1);
  DispCall(r, "Select");
  DispCall(r, "Cut");
}

void TWordDocIntf::PasteAtEnd() {
  int32_t e = DispGet(DispCall(FWordDoc, "Range"), "End").AsInteger() - 1;
  DispCall(DispCall(FWordDoc, "Range", {I(e)}), "Paste");
}

void TWordDocIntf::TablePasteAfter(int32_t table, bool allPage) {
  if (!HasDoc()) return;
  if (GetTableCount() == 0) {
    PasteAtEnd();
    return;
  }
  if (!ValidTable(table)) return;
  if (allPage) PasteAtEnd();
  else DispCall(DispCall(FWordDoc, "Range", {I(TableEnd(table))}), "Paste");
}

void TWordDocIntf::TableDelete(int32_t first, int32_t last) {
  if (!ValidTable(first) || !ValidTable(last)) return;
  DispCall(Range(TableEnd(first), TableEnd(last) + 1), "Delete");
}

void TWordDocIntf::TableCellMerge(int32_t table, int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  if (!ValidTable(table)) return;
  Variant t = TableItem(FWordDoc, table);
  int32_t s = DispGet(DispGet(DispCall(t, "Cell", {I(row1), I(col1)}), "Range"), "Start").AsInteger();
  int32_t e = DispGet(DispGet(DispCall(t, "Cell", {I(row2), I(col2)}), "Range"), "End").AsInteger();
  DispCall(Range(s, e), "Merge");
}

void TWordDocIntf::TableCellDelete(int32_t table, int32_t firstRow, int32_t lastRow) {
  if (!ValidTable(table)) return;
  Variant t = TableItem(FWordDoc, table);
  int32_t c = DispGet(DispGet(t, "Columns"), "Count").AsInteger();
  if (lastRow < firstRow) return;
  for (int32_t i = 0; i < lastRow - firstRow + 1; ++i)
    for (int32_t j = c; j >= 1; --j) DispCall(DispCall(t, "Cell", {I(firstRow), I(j)}), "Delete");
}

int32_t TWordDocIntf::TableInsert(int32_t pos, int32_t rows, int32_t cols) {
  if (!HasDoc()) return -1;
  DispCall(DispGet(FWordDoc, "Tables"), "Add", {Range(pos, pos), I(rows), I(cols)});
  return 0;
}

// -- TWordIntf ----------------------------------------------------------------------------------

TWordIntf::TWordIntf() {
  FWord = Variant::FromObject(platform::com::CreateOleObject(kWordProgID).Get());
}

TWordIntf::TWordIntf(const std::string& wordFile) {
  if (!DocxFileExists(wordFile)) {
    OpenFile(wordFile);  // the warning box
    return;
  }
  FWord = Variant::FromObject(platform::com::CreateOleObject(kWordProgID).Get());
  OpenFile(wordFile);
}

TWordIntf::~TWordIntf() = default;

bool TWordIntf::ExpGetFunc(TMacro& sender, const std::string& funName, TVarList& para, Variant& value) {
  if (FWorkDoc.ExpGetFunc(sender, funName, para, value)) return true;
  TWordCall call{FWorkDoc, sender, this};
  return AppTable().Call(call, funName, para, value);
}

void TWordIntf::SetVisible(bool visible) {
  if (Connected()) DispPut(FWord, "Visible", Variant(visible));
  FVisible = visible;
}

void TWordIntf::SetWord(const Variant& word) {
  FWord = word;
  if (Connected()) {
    Variant docs = DispGet(FWord, "Documents");
    if (DispGet(docs, "Count").AsInteger() > 0) FWorkDoc.SetWordDoc(DispCall(docs, "Item", {I(1)}));
  }
}

bool TWordIntf::OpenFile(const std::string& file) {
  if (!DocxFileExists(file)) {
    MessageBoxService()->MessageBox("文件[" + file + "]不存在！", std::string(TMacro::kDefaultMsgTitle),
                                    TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return false;
  }
  if (!Connected()) return false;
  FWorkDoc.SetWordDoc(DispCall(DispGet(FWord, "Documents"), "Open", {S(file)}));
  return true;
}

bool TWordIntf::NewFile() {
  if (!Connected()) return false;
  FWorkDoc.SetWordDoc(DispCall(DispGet(FWord, "Documents"), "Add"));
  return true;
}

bool TWordIntf::SetWorkDoc(const std::string& name) {
  if (!Connected()) return false;
  Variant docs = DispGet(FWord, "Documents");
  int32_t count = DispGet(docs, "Count").AsInteger();
  for (int32_t k = 1; k <= count; ++k) {
    Variant d = DispCall(docs, "Item", {I(k)});
    if (Upper(DispGet(d, "Name").AsString()) == Upper(name)) {
      FWorkDoc.SetWordDoc(d);
      return true;
    }
  }
  return false;
}

bool TWordIntf::Quit() {
  if (!Connected()) return false;
  DispCall(FWord, "Quit");
  return true;
}

void TWordIntf::CloseAt(int32_t k, int32_t a, bool isWorking) {
  Variant docs = DispGet(FWord, "Documents");
  DispCall(DispCall(docs, "Item", {I(k)}), "Close", {I(kSaveChanges)});
  if (isWorking) {
    Variant next;
    if (k < a) next = DispCall(docs, "Item", {I(k)});
    else if (a > 1) next = DispCall(docs, "Item", {I(k - 1)});
    FWorkDoc.SetWordDoc(next);
  } else if (FWorkDoc.HasDoc()) {
    DispCall(FWorkDoc.WordDoc(), "Activate");
  }
}

bool TWordIntf::CloseDoc(const std::string& name) {
  if (!Connected()) return false;
  Variant docs = DispGet(FWord, "Documents");
  int32_t a = DispGet(docs, "Count").AsInteger();
  std::string working = FWorkDoc.HasDoc() ? Upper(DispGet(FWorkDoc.WordDoc(), "Name").AsString()) : std::string();
  for (int32_t k = 1; k <= a; ++k) {
    std::string docName = Upper(DispGet(DispCall(docs, "Item", {I(k)}), "Name").AsString());
    if (docName == Upper(name)) {
      CloseAt(k, a, Upper(name) == working);
      return true;
    }
  }
  return false;
}

bool TWordIntf::CloseCurDoc() {
  if (!FWorkDoc.HasDoc() || !Connected()) return false;
  Variant docs = DispGet(FWord, "Documents");
  int32_t a = DispGet(docs, "Count").AsInteger();
  std::string working = Upper(DispGet(FWorkDoc.WordDoc(), "Name").AsString());
  for (int32_t k = 1; k <= a; ++k) {
    if (Upper(DispGet(DispCall(docs, "Item", {I(k)}), "Name").AsString()) == working) {
      CloseAt(k, a, true);
      return true;
    }
  }
  return true;
}

bool TWordIntf::SaveCurDoc() {
  if (!FWorkDoc.HasDoc()) return false;
  DispCall(FWorkDoc.WordDoc(), "Save");
  return true;
}

bool TWordIntf::SaveAllDoc() {
  if (!Connected()) return false;
  DispCall(DispGet(FWord, "Documents"), "Save", {Variant(true)});
  return true;
}

bool TWordIntf::SaveAsDoc(const std::string& file) {
  if (!Connected()) return false;
  DispCall(FWorkDoc.WordDoc(), "SaveAs", {S(file)});
  return true;
}
