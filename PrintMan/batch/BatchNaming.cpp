#include "PrintMan/batch/BatchNaming.h"

#include <algorithm>
#include <filesystem>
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
  FDirNames.clear();
  FFileNames.clear();
  FHistDoc = nullptr;
  FHistDir.clear();
}

// -- Sheets -----------------------------------------------------------------------------------

std::string TBatchNaming::SanitizeSheetName(std::string_view text, int32_t rightLen) {
  excel_server::TSheetNameRules rules;
  rules.RemoveBlanks = true;
  rules.RightLen = rightLen;
  return excel_server::CleanSheetName(text, {}, rules);
}

std::string TBatchNaming::MakeSheetNameUnique(std::string_view name) const {
  excel_server::TSheetNameRules rules;
  rules.RemoveBlanks = true;
  rules.CounterSuffix = true;
  return excel_server::CleanSheetName(name, FSheetNames, rules);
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

std::map<const TDoc*, std::string> TBatchNaming::OutlineTitles(const std::vector<const TDoc*>& docs) {
  auto nameOf = [](const TDoc* d) { return d ? d->Head.Name : std::string(); };
  std::map<std::string, int32_t> named;
  for (const TDoc* d : docs) ++named[nameOf(d)];
  std::map<const TDoc*, std::string> titles;
  std::map<std::string, int32_t> given;
  for (const TDoc* d : docs) {
    std::string title = nameOf(d);
    if (named[title] > 1)
      if (const std::string parent = ParentDocName(d); !parent.empty()) title = parent + "－" + title;
    if (const int32_t n = ++given[title]; n > 1) title += "（" + std::to_string(n) + "）";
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
  return GetSheetName(row, withProject, host, {}, {});
}

std::string TBatchNaming::GetSheetName(const TBatchRow& row, bool withProject, IBatchMacroHost* host,
                                       const std::string& form, const std::string& title) {
  const std::string docName = row.Doc ? row.Doc->Head.Name : std::string();
  std::string name;
  if (host && host->HasFunction(kSheetNameMacro)) {
    Variant result;
    std::vector<Variant> args{Variant(docName), Variant(row.ReportName), Variant(DocNumber(row.Doc)),
                              Variant(withProject)};
    if (host->CallFunc(kSheetNameMacro, args, result)) name = result.AsString();
  } else if (withProject && !title.empty()) {
    name = LabelledName(row, form.empty() ? row.ReportName : form, title);
  } else {
    name = ReportDisplayName(row, withProject);
  }
  if (name.empty())
    name = withProject ? row.ReportName + "_" + docName : row.ReportName + std::to_string(DocNumber(row.Doc));
  name = SanitizeSheetName(name, SheetNameRightLen);
  if (ContainsNoCase(FSheetNames, name)) name = MakeSheetNameUnique(name);
  FSheetNames.push_back(name);
  return name;
}

namespace {

// The characters of a text that a sheet name keeps (no blanks, none of : \\ / ? * [ ]), each
// a UTF-8 character of its own.
std::vector<std::string> SheetNameChars(std::string_view text) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = std::min<size_t>(c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2, text.size() - i);
    if (c > ' ' && c != 0x7F && std::string_view(":\\/?*[]").find(text[i]) == std::string_view::npos)
      chars.emplace_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

std::string Joined(const std::vector<std::string>& chars, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) out += chars[k];
  return out;
}

}  // namespace

// The characters at the end of a title that number it as a twin, «（2）»; 0 for none.
size_t TwinMarkChars(const std::vector<std::string>& chars) {
  if (chars.size() < 3 || chars.back() != "）") return 0;
  size_t k = chars.size() - 1;
  while (k > 0 && chars[k - 1].size() == 1 && chars[k - 1][0] >= '0' && chars[k - 1][0] <= '9') --k;
  return k < chars.size() - 1 && k > 0 && chars[k - 1] == "（" ? chars.size() - k + 1 : 0;
}

// The form and the title, "表-08【1#实训楼－建筑与装饰工程】". A title too long for a sheet name
// is cut at its end, the form kept whole («表-01【某职业技术学院实训楼及配套…】»), and so is the
// outline's number of a twin («…装饰工程…（2）】»); where another sheet has that name, the cut
// keeps more of the title's last characters, as few as make the name its own. The cut never
// ends on an opening bracket. Only a form too long for any title gives the display name.
std::string TBatchNaming::LabelledName(const TBatchRow& row, const std::string& form, const std::string& title) const {
  const std::vector<std::string> label = SheetNameChars(form), chars = SheetNameChars(title);
  const std::string head = Joined(label, 0, label.size()) + "【";
  const size_t room = label.size() + 2 < kMaxSheetNameChars ? kMaxSheetNameChars - label.size() - 2 : 0;
  if (!chars.empty() && chars.size() <= room) return head + Joined(chars, 0, chars.size()) + "】";
  const size_t mark = TwinMarkChars(chars);
  if (chars.empty() || room < mark + 2) return ReportDisplayName(row, true);
  std::string name;
  for (size_t tail = mark; tail + 2 <= room; ++tail) {
    size_t kept = room - 1 - tail;
    while (kept > 1 && (chars[kept - 1] == "（" || chars[kept - 1] == "【" || chars[kept - 1] == "《")) --kept;
    name = head + Joined(chars, 0, kept) + "…" + Joined(chars, chars.size() - tail, chars.size()) + "】";
    if (!ContainsNoCase(FSheetNames, name)) break;
  }
  return name;
}

std::map<const TDoc*, std::string> TBatchNaming::ProjectTitles(const std::vector<const TDoc*>& docs) {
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
  std::map<const TDoc*, std::string> titles = OutlineTitles(all);
  std::map<const TDoc*, std::string> wanted;
  for (const TDoc* d : docs)
    if (const auto title = titles.find(d); title != titles.end()) wanted.insert(*title);
  return wanted;
}

std::map<const TDoc*, std::string> TBatchNaming::RowTitles(const std::vector<TBatchRow>& rows) {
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
    throw Exception(WithSystemReason("不能创建文件夹：" + folder, error));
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
