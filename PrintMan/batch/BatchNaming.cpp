#include "PrintMan/batch/BatchNaming.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>

#include "PrintMan/reports/UserDefPrintTable.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/com/ComCreate.h"
#include "platform/files/AppPaths.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/text/UnicodeCase.h"
#include "print/devices/ExcelServer.h"
#include "sheetserver/ExcelFileIntf.h"

namespace fs = std::filesystem;

namespace {


bool ContainsNoCase(const std::vector<std::string>& list, std::string_view name) {
  for (const std::string& item : list)
    if (platform::SameTextAscii(item, name)) return true;
  return false;
}

// Raises unless `path` lies inside `base` (both full paths).
void CheckInside(const std::string& base, const std::string& path) {
  const fs::path b = fs::path(base).lexically_normal();
  const fs::path p = fs::path(path).lexically_normal();
  auto bi = b.begin(), pi = p.begin();
  for (; bi != b.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // the trailing separator of a folder
    if (pi == p.end() || *bi != *pi) throw Exception(kPathOutsideBase + path);
  }
}

std::string WithoutTrailingSlash(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

void TBatchNaming::Clear() {
  FSheetNames.clear();
  FSheetKeys.clear();
  FTitles.clear();
  FRivals.clear();
  FCuts.clear();
  FDirNames.clear();
  FFileNames.clear();
  FHistDoc = nullptr;
  FHistDir.clear();
}

// -- Sheets -----------------------------------------------------------------------------------

std::string TDocTitle::Text() const { return (Parent.empty() ? Name : Parent + "－" + Name) + Number; }

std::string TBatchNaming::SanitizeSheetName(std::string_view text, int32_t rightLen) {
  excel_server::TSheetNameRules rules;
  rules.RemoveBlanks = true;
  rules.RightLen = rightLen;
  return excel_server::CleanSheetName(text, std::vector<std::string>{}, rules);
}

std::string TBatchNaming::MakeSheetNameUnique(std::string_view name) const {
  excel_server::TSheetNameRules rules;
  rules.RemoveBlanks = true;
  rules.CounterSuffix = true;
  return excel_server::CleanSheetName(name, [this](std::string_view taken) { return SheetNameTaken(taken); }, rules);
}

bool TBatchNaming::SheetNameTaken(std::string_view name) const {
  return FSheetKeys.count(platform::UpperText(name)) > 0;
}

void TBatchNaming::AddSheetName(std::string name) {
  FSheetKeys.insert(platform::UpperText(name));
  FSheetNames.push_back(std::move(name));
}

const TDoc* TBatchNaming::ParentDoc(const TDoc* doc) {
  if (!doc || !doc->Parent()) return nullptr;
  const TAllDoc& project = *doc->Parent();
  for (int32_t i = project.IndexOfDoc(doc) - 1; i >= 0; --i)
    if (const TDoc* d = project.DocByIndex(i); d && d->Level < doc->Level) return d;
  return nullptr;
}

std::string TBatchNaming::ParentDocName(const TDoc* doc) {
  const TDoc* parent = ParentDoc(doc);
  return parent ? parent->Head.Name : std::string();
}

TDocTitles TBatchNaming::OutlineTitles(const std::vector<const TDoc*>& docs) {
  auto nameOf = [](const TDoc* d) { return d ? d->Head.Name : std::string(); };
  std::map<std::string, int32_t> named;
  for (const TDoc* d : docs) ++named[nameOf(d)];
  TDocTitles titles;
  std::map<std::string, int32_t> given;
  for (const TDoc* d : docs) {
    TDocTitle title{{}, nameOf(d), {}};
    if (named[title.Name] > 1) title.Parent = ParentDocName(d);
    if (const int32_t n = ++given[title.Text()]; n > 1) title.Number = "（" + std::to_string(n) + "）";
    titles.emplace(d, std::move(title));
  }
  return titles;
}

int32_t TBatchNaming::DocNumber(const TDoc* doc) {
  if (!doc || !doc->Parent()) return 0;
  return doc->Parent()->IndexOfDoc(doc) + 1;
}

std::string TBatchNaming::ReportDisplayName(const TBatchRow& row, bool withProject) {
  const std::string docName = row.Doc ? row.Doc->Head.Name : std::string();
  if (!withProject) return std::to_string(DocNumber(row.Doc)) + row.ReportName;
  const std::string parent = ParentDocName(row.Doc);
  if (parent != kSingleProjectWord) return row.ReportName + parent + "【" + docName + "】";
  return row.ReportName + "【" + docName + "】";
}

std::string TBatchNaming::GetSheetName(const TBatchRow& row, bool withProject, IBatchMacroHost* host) {
  return GetSheetName(row, withProject, host, {});
}

std::string TBatchNaming::GetSheetName(const TBatchRow& row, bool withProject, IBatchMacroHost* host,
                                       const std::string& form) {
  const std::string docName = row.Doc ? row.Doc->Head.Name : std::string();
  std::string name;
  if (host && host->HasFunction(kSheetNameMacro)) {
    Variant result;
    std::vector<Variant> args{Variant(docName), Variant(row.ReportName), Variant(DocNumber(row.Doc)),
                              Variant(withProject)};
    if (host->CallFunc(kSheetNameMacro, args, result)) name = result.AsString();
  } else if (withProject && FTitles.count(row.Doc)) {
    name = LabelledName(row, form.empty() ? row.ReportName : form);
  } else {
    name = ReportDisplayName(row, withProject);
  }
  if (name.empty())
    name = withProject ? row.ReportName + "_" + docName : row.ReportName + std::to_string(DocNumber(row.Doc));
  name = SanitizeSheetName(name, SheetNameRightLen);
  if (SheetNameTaken(name)) name = MakeSheetNameUnique(name);
  AddSheetName(name);
  return name;
}

namespace {

using TChars = std::vector<std::string>;

// The characters of a text that a sheet name keeps (no blanks, none of : \\ / ? * [ ]), each
// a UTF-8 character of its own.
TChars SheetNameChars(std::string_view text) {
  TChars chars;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t c = platform::NextCodePoint(text, i);
    const bool refused = std::u32string_view(U":\\/?*[]").find(c) != std::u32string_view::npos;
    if (c > ' ' && c != 0x7F && c <= 0x10FFFF && !refused) chars.emplace_back(text.substr(at, i - at));
  }
  return chars;
}

// The UTF-16 units of characters [from, to): what a sheet name's length counts.
size_t Units(const TChars& chars, size_t from, size_t to) {
  size_t units = 0;
  for (size_t k = from; k < to; ++k) units += chars[k].size() == 4 ? 2 : 1;
  return units;
}

std::string Joined(const TChars& chars, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) out += chars[k];
  return out;
}

bool IsOpeningBracket(const std::string& c) { return c == "（" || c == "【" || c == "《" || c == "("; }

}  // namespace

void TBatchNaming::SetTitles(TDocTitles titles) {
  FTitles.clear();
  FRivals.clear();
  FCuts.clear();
  for (const auto& [doc, title] : titles) {
    const TChars number = SheetNameChars(title.Number);
    FTitles[doc] = {SheetNameChars(title.Parent), SheetNameChars(title.Name), Joined(number, 0, number.size())};
  }
}

namespace {

// The cuts of `chars` within `units` (its beginning and end around «…»): as much of the
// beginning as fits beside each length of the end, from none of the end up; down to none of the
// beginning where `headless`, else at least one character. A cut never ends its beginning on an
// opening bracket.
std::vector<TBatchNaming::TShown> CutsWithin(const TChars& chars, size_t units, bool headless) {
  std::vector<TBatchNaming::TShown> cuts;
  for (size_t tail = 0; tail + 1 < chars.size(); ++tail) {
    const size_t tailUnits = Units(chars, chars.size() - tail, chars.size());
    if (tailUnits + (headless ? 1 : 2) > units) break;
    size_t keep = 0, used = tailUnits + 1;
    while (keep + tail < chars.size() && used + Units(chars, keep, keep + 1) <= units) {
      used += Units(chars, keep, keep + 1);
      ++keep;
    }
    while (keep > 1 && IsOpeningBracket(chars[keep - 1])) --keep;
    if ((keep == 0 && (!headless || tail == 0)) || keep + tail >= chars.size()) continue;
    cuts.push_back({TBatchNaming::TShown::Cut, keep, tail});
  }
  return cuts;
}

size_t Width(const TChars& chars, TBatchNaming::TShown s) {
  if (s.Kind == TBatchNaming::TShown::None) return 0;
  if (s.Kind == TBatchNaming::TShown::All) return Units(chars, 0, chars.size());
  return Units(chars, 0, s.Head) + 1 + Units(chars, chars.size() - s.Tail, chars.size());
}

std::string Shown(const TChars& chars, TBatchNaming::TShown s) {
  if (s.Kind == TBatchNaming::TShown::None) return {};
  if (s.Kind == TBatchNaming::TShown::All) return Joined(chars, 0, chars.size());
  return Joined(chars, 0, s.Head) + "…" + Joined(chars, chars.size() - s.Tail, chars.size());
}

}  // namespace

// The ways to show a title in `room`, in the order they are tried: whole; the parent's name
// cut (its beginning kept, then more and more of its end, down to its end alone), the own name
// whole; the parent left out; only then the own name cut, its beginning kept and more and more
// of its end, alone where it does not fit whole, and beside each cut of the parent's name in a
// third of the room where the two do not fit. A twin's number stays whole in every one.
std::vector<TBatchNaming::TCut> TBatchNaming::CutsOf(const TTitleChars& title, size_t room) {
  const TChars &parent = title.Parent, &own = title.Name;
  const TShown all{TShown::All}, none{TShown::None};
  const size_t ownUnits = Width(own, all) + platform::Utf16UnitCount(title.Number);
  std::vector<TCut> cuts;
  auto add = [&](TShown p, TShown n) {
    const std::string joint = p.Kind == TShown::None ? "" : "－";
    cuts.push_back({p, n, Shown(parent, p) + joint + Shown(own, n) + title.Number});
  };
  if (parent.empty()) {
    if (ownUnits <= room) add(none, all);
  } else {
    if (Width(parent, all) + 1 + ownUnits <= room) add(all, all);
    if (ownUnits + 3 <= room)
      for (TShown p : CutsWithin(parent, room - ownUnits - 1, true)) add(p, all);
    if (ownUnits <= room) add(none, all);
  }
  std::vector<TShown> parents;
  if (ownUnits > room) parents.push_back(none);
  if (!parent.empty() && ownUnits + 3 > room) {
    const size_t share = room / 3;
    if (Width(parent, all) <= share) parents.push_back(all);
    else
      for (TShown p : CutsWithin(parent, share, true)) parents.push_back(p);
  }
  for (TShown p : parents) {
    const size_t taken = Width(parent, p) + (p.Kind == TShown::None ? 0 : 1) + ownUnits - Width(own, all);
    if (taken + 2 <= room)
      for (TShown n : CutsWithin(own, room - taken, false)) add(p, n);
  }
  return cuts;
}

// The documents whose titles a name of `doc` could read as: every name shows the own name's
// first character (or all of it) and the twin's number, so only titles that share both.
const std::vector<const TBatchNaming::TTitleChars*>& TBatchNaming::RivalsOf(const TDoc* doc) {
  auto [rivals, first] = FRivals.try_emplace(doc);
  if (first) {
    const TTitleChars& mine = FTitles.at(doc);
    for (const auto& [other, theirs] : FTitles)
      if (other != doc && theirs.Number == mine.Number && !theirs.Name.empty() && theirs.Name[0] == mine.Name[0])
        rivals->second.push_back(&theirs);
  }
  return rivals->second;
}

// A name shown cut reads as every text that begins with its head and ends with its tail and is
// longer than both; shown whole, only as itself; left out, as anything.
bool TBatchNaming::OthersRead(const TDoc* doc, const TTitleChars& title, const TCut& cut) {
  auto reads = [](TShown shown, const TChars& mine, const TChars& theirs) {
    switch (shown.Kind) {
      case TShown::None: return true;
      case TShown::All: return theirs == mine;
      case TShown::Cut:
        return theirs.size() > shown.Head + shown.Tail &&
               std::equal(mine.begin(), mine.begin() + shown.Head, theirs.begin()) &&
               std::equal(mine.end() - shown.Tail, mine.end(), theirs.end() - shown.Tail);
    }
    return true;
  };
  for (const TTitleChars* theirs : RivalsOf(doc)) {
    if (!reads(cut.Name, title.Name, theirs->Name)) continue;
    const bool parentRead = !theirs->Parent.empty() && reads(cut.Parent, title.Parent, theirs->Parent);
    if (cut.Parent.Kind == TShown::None || parentRead) return true;
  }
  return false;
}

// The label and the title, "表-08【1#实训楼－建筑与装饰工程】", whole or cut as CutsOf tries it:
// the first that is no other sheet's and that no other document's title reads as is taken;
// failing that the first that is no other sheet's, or else the first of all (which the caller
// numbers). Only a label too long for any title gives the display name.
std::string TBatchNaming::LabelledName(const TBatchRow& row, const std::string& form) {
  const TTitleChars& title = FTitles.at(row.Doc);
  const TChars label = SheetNameChars(form);
  const size_t labelUnits = Units(label, 0, label.size());
  const size_t room = labelUnits + 2 < kMaxSheetNameChars ? kMaxSheetNameChars - labelUnits - 2 : 0;
  if (title.Name.empty() || room < platform::Utf16UnitCount(title.Number) + 2)
    return ReportDisplayName(row, true);
  auto [found, first] = FCuts.try_emplace({row.Doc, room});
  TCuts& cuts = found->second;
  if (first) {
    cuts.Cuts = CutsOf(title, room);
    cuts.Distinct.assign(cuts.Cuts.size(), -1);
  }
  const std::string head = Joined(label, 0, label.size()) + "【";
  std::string firstFree;
  for (size_t k = 0; k < cuts.Cuts.size(); ++k) {
    std::string name = head + cuts.Cuts[k].Text + "】";
    if (SheetNameTaken(name)) continue;
    if (cuts.Distinct[k] < 0) cuts.Distinct[k] = OthersRead(row.Doc, title, cuts.Cuts[k]) ? 0 : 1;
    if (cuts.Distinct[k] == 1) return name;
    if (firstFree.empty()) firstFree = std::move(name);
  }
  if (!firstFree.empty() || cuts.Cuts.empty()) return firstFree.empty() ? ReportDisplayName(row, true) : firstFree;
  return head + cuts.Cuts[0].Text + "】";
}

TDocTitles TBatchNaming::ProjectTitles(const std::vector<const TDoc*>& docs) {
  // Every document of the projects `docs` belong to, in each project's order; a document
  // without a project stands for itself.
  std::vector<const TDoc*> all;
  std::set<const TAllDoc*> projects;
  for (const TDoc* d : docs) {
    if (!d || !d->Parent()) {
      all.push_back(d);
    } else if (projects.insert(d->Parent()).second) {
      for (int32_t i = 0; i < d->Parent()->Count(); ++i) all.push_back(d->Parent()->DocByIndex(i));
    }
  }
  TDocTitles titles = OutlineTitles(all);
  TDocTitles wanted;
  for (const TDoc* d : docs)
    if (const auto title = titles.find(d); title != titles.end()) wanted.insert(*title);
  return wanted;
}

TDocTitles TBatchNaming::RowTitles(const std::vector<TBatchRow>& rows) {
  std::vector<const TDoc*> docs;
  for (const TBatchRow& row : rows)
    for (const TDoc* d = row.Doc; d; d = ParentDoc(d))
      if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
  return ProjectTitles(docs);
}

namespace {

// "表-08", "封-2", "表-12-1": a form's number as the standard writes it.
bool IsFormNumber(std::string_view text) {
  const std::string_view prefixes[] = {"表-", "封-", "扉-"};
  const auto prefix = std::find_if(std::begin(prefixes), std::end(prefixes),
                                   [&](std::string_view p) { return text.starts_with(p); });
  if (prefix == std::end(prefixes)) return false;
  text.remove_prefix(prefix->size());
  if (text.empty()) return false;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '-' && digit) digit = false;
    else return false;
  }
  return digit;
}

}  // namespace

std::string TBatchNaming::SheetLabelOf(const TPrintTableBase& table) {
  const auto* report = dynamic_cast<const printman::TUserDefPrintTable*>(&table);
  printman::TUserDefReportBase* templ = report ? report->TempTable() : nullptr;
  if (!templ) return {};
  if (templ->Memo.starts_with(printman::kShortNameKey)) return TrimStr(templ->Memo.substr(printman::kShortNameKey.size()));
  for (int32_t r = templ->GetRowCount(); r >= 1; --r) {
    const printman::TCellRowRpt* row = templ->RowRpt(r);
    if (!row || row->PageType != printman::tptBottom) continue;
    for (int32_t c = 1; c <= templ->GetColCount(); ++c)
      if (const std::string text = TrimStr(templ->GetCellValue(c, r)); IsFormNumber(text)) return text;
  }
  return {};
}

// -- Folders and files --------------------------------------------------------------------------

std::string TBatchNaming::SanitizeFileName(std::string_view text) {
  static const std::pair<char, const char*> kWide[] = {{'\\', "＼"}, {'/', "／"}, {':', "："}, {'*', "＊"},
                                                       {'?', "？"},  {'<', "＜"}, {'>', "＞"}, {'|', "｜"}};
  std::string out;
  for (char c : TrimStr(text)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    const char* wide = nullptr;
    for (const auto& [from, to] : kWide)
      if (c == from) wide = to;
    if (wide)
      out += wide;
    else
      out += c;
  }
  if (out.empty() || out == "." || out == "..") return "_";
  if (out.size() > kMaxFileNameBytes) {
    // Whole characters up to the room «…» leaves.
    size_t keep = kMaxFileNameBytes - std::string_view("…").size();
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out = out.substr(0, keep) + "…";
  }
  return out;
}

// A folder name already handed out gets "-1", "-2", ... : each counter is tried until the
// folder is new (a search by substring would hand a second "A" after "A-1" the name "A-1"
// again).
std::string TBatchNaming::ReportFolder(const std::string& base, const TBatchRow& row) {
  const std::string root = ExpandDirName(base);
  std::string folder;
  if (row.PrintTblType == 2) {
    folder = root;
  } else if (row.Doc && row.Doc == FHistDoc) {
    folder = FHistDir;
  } else {
    std::string relative;
    if (const std::string parent = ParentDocName(row.Doc); !parent.empty())
      relative = SanitizeFileName(parent) + "/";
    relative += SanitizeFileName(row.Doc ? row.Doc->Head.Name : std::string());
    folder = ExpandDirName(root + relative);
    if (ContainsNoCase(FDirNames, folder)) {
      const std::string stem = WithoutTrailingSlash(folder);
      for (int k = 1;; ++k) {
        std::string candidate = stem + "-" + std::to_string(k) + "/";
        if (!ContainsNoCase(FDirNames, candidate)) {
          folder = std::move(candidate);
          break;
        }
      }
    }
    FDirNames.push_back(folder);
    FHistDoc = row.Doc;
    FHistDir = folder;
  }
  CheckInside(root, folder);
  if (fs::is_directory(folder)) return folder;
  if (const int error = platform::MakeFolder(folder))
    throw Exception(WithSystemReason(kCannotMakeFolder + folder, error));
  return folder;
}

std::string TBatchNaming::ReportFileName(const std::string& folder, const TBatchRow& row) {
  const std::string dir = IncludeBackslash(folder);
  const std::string stem = dir + SanitizeFileName(RemoveBlanks(row.ReportName));
  std::string name = stem + ".Xls";
  for (int k = 1; ContainsNoCase(FFileNames, name); ++k) name = stem + "_" + std::to_string(k) + ".Xls";
  CheckInside(dir, name);
  FFileNames.push_back(name);
  return name;
}

// -- Contents sheet -----------------------------------------------------------------------------

namespace {

constexpr int32_t kCentre = -4108;
constexpr int32_t kLeft = -4131;
constexpr int32_t kUnderline = 8;
constexpr int32_t kBlue = 16711680;
constexpr const char* kSong = "宋体";

// 'name' with inner quotes doubled, then "!B1".
std::string SheetLink(const std::string& sheet) {
  std::string quoted = "'";
  for (char c : sheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'!B1";
}

std::set<std::string> SheetsOf(IExcelFile& xls) {
  int32_t count = 0;
  excel_server::Check(xls.get_SheetCount(&count));
  std::set<std::string> sheets;
  for (int32_t i = 0; i < count; ++i) {
    std::string sheet;
    excel_server::Check(xls.get_SheetNames(i, &sheet));
    sheets.insert(std::move(sheet));
  }
  return sheets;
}

}  // namespace

void WriteContentsSheet(IExcelFile& xls, const std::vector<printman::TIndexRec>& index) {
  using excel_server::Check;
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (FAILED(xls.SelectSheetNum(0, &ok)) || ok == VARIANT_FALSE) return;
  Check(xls.put_ColWidths(1, 2));
  Check(xls.put_RowHeights(1, 40));
  Check(xls.PutStr(1, 2, "目  录", VARIANT_FALSE, kCentre, kCentre));
  Check(xls.SetCellFont(1, 2, kSong, 16, VARIANT_TRUE, kCentre, kCentre));
  Check(xls.SetMergeCell(1, 2, 1, 3));
  Check(xls.put_RowHeights(2, 30));
  const std::pair<const char*, double> heads[] = {{"序号", 6}, {"报表名称", 60}};
  for (int32_t c = 0; c < 2; ++c) {
    Check(xls.put_ColWidths(c + 2, heads[c].second));
    Check(xls.PutStr(2, c + 2, heads[c].first, VARIANT_TRUE, kCentre, kCentre));
    Check(xls.SetCellFont(2, c + 2, kSong, 10, VARIANT_TRUE, kCentre, kCentre));
  }
  ComPtr<IExcelFile4> links = platform::com::QueryAs<IExcelFile4>(&xls);
  const std::set<std::string> sheets = SheetsOf(xls);
  int32_t row = 2;
  for (size_t i = 0; i < index.size(); ++i) {
    ++row;
    const printman::TIndexRec& entry = index[i];
    Check(xls.put_RowHeights(row, 18));
    Check(xls.PutStr(row, 2, std::to_string(i + 1), VARIANT_FALSE, kCentre, kCentre));
    Check(xls.SetCellFont(row, 2, kSong, 10, VARIANT_FALSE, kCentre, kCentre));
    Check(xls.PutStr(row, 3, entry.Name, VARIANT_FALSE, kLeft, kCentre));
    Check(xls.SetCellFont(row, 3, kSong, 10, VARIANT_FALSE, kLeft, kCentre));
    if (links && !entry.SheetName.empty() && sheets.count(entry.SheetName)) {
      Check(links->put_AsHyperlink(row, 3, SheetLink(entry.SheetName)));
      Check(links->SetCellFontEx(row, 3, kSong, 10, kUnderline, kBlue, -1));
    }
  }
  Check(xls.SetRangeBorder(2, 2, row, 3, 2, 2, 2, 2, 1, 1, VARIANT_TRUE));
  Check(xls.InitPageSetup(0, 30, 10, 30, 20, 100));
}
