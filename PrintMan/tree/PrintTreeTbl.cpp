/*
 * Builds and runs the tree in which reports are picked for printing. FormReportList copies the
 * shipped and private report catalogues into one flat list of rows, where level and row type alone
 * say what is a group, a folder or a report. Checking, drawing, menu commands and saving all work
 * on that list, and the two bottom-up walks depend on its order. Rows share one context holding
 * the current group, while the group index itself is kept for the whole process. Changes are
 * announced by messages to the dialog and to the table of chosen reports, and private groups and
 * folder order are saved separately.
 */
#include "PrintMan/tree/PrintTreeTbl.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/tree/PrintTreeDocRows_p.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "doc/model/Doc.h"
#include "platform/files/AppPaths.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/xml/XmlDom.h"
#include "platform/gfx/Canvas.h"
#include "print/tables/PrintTableBase.h"
#include "tables/grid/GridView.h"

using platform::LowerCaseAscii;
using platform::SameTextAscii;

namespace fs = std::filesystem;

namespace {

// Colours hold red in the lowest byte, as kRed shows: 0xF4AA66 is red 0x66, green 0xAA, blue 0xF4,
// a light blue. An RGB value copied from elsewhere must have its outer bytes swapped.
constexpr TColor kCurFont = 0xFFFFFF;
constexpr TColor kCurBack = 0xF4AA66;
constexpr TColor kCurDisabledFont = 0xC0C0C0;
constexpr TColor kDisabledFont = 0xFF9933;
constexpr TColor kCheckedBack = 0xD2FFD2;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGrey = 0x808080;

constexpr int32_t kSeparatorHeight = 3;
constexpr int32_t kGroupRowHeight = 20;
constexpr int32_t kRowHeight = 18;

constexpr const char* kLogAction = "打印管理树";
constexpr const char* kNewCategory = "我的分类";

// A separator is known by its caption, not by its row type, so a report whose name equals
// kSplitCaption is drawn and treated as a separator.
bool IsSeparator(const TPrintTreeTblRec& rec) { return rec.ReportName == kSplitCaption; }
bool IsFolder(const TStrRec& rec) { return rec.rtype == dtTotal; }
bool IsReport(const TStrRec& rec) { return rec.rtype == dtData; }

// The item a folder's order file keeps for a row.
std::unique_ptr<TReportItem> OrderItemOf(const TPrintTreeTblRec& rec) {
  auto item = std::make_unique<TReportItem>();
  item->Caption = rec.ReportName;
  // Just the file name is kept, without its directory, because the order file lies in the folder
  // it describes.
  item->ReportFile = PathFileName(rec.FileName);
  // Function reports have no file that could identify them, so their definition and table go into
  // the item; for the other kinds the caption and file name are enough.
  if (rec.ReportDataType() == rptFunc) {
    item->PrintDef = rec.PrintDef;
    item->PrintDefEx = rec.PrintDefEx;
    item->XgTable = rec.RefTable;
    item->HzTable = rec.PrintTblType == kPrintTblSummary;
    item->SubHzTable = rec.PrintTblType == kPrintTblSubSummary;
  }
  return item;
}

std::string ReadFileBytes(const std::string& path) {
  std::error_code ec;
  // A missing file, a directory and an empty file all give an empty string, so callers cannot tell
  // them apart.
  if (!fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The order file of a report folder as it is read: the user's copy of a shipped folder's file
// when there is one (ReportFileInUse).
std::string OrderFileInUse(const std::string& folder) {
  return ReportFileInUse(platform::ResolvePathNoCase(folder + kPrintReportsDefFile).string());
}

// Writes a folder's order file unless it holds those bytes already. A shipped folder's file is
// written as the user's copy (UserReportFile), never in the installation. A folder that cannot
// be written and a failed write are logged, not raised (the dialog is closing).
void WriteIfChanged(const std::string& folder, const std::string& bytes) {
  // The comparison is with the file in use, which may be the shipped one, so an unchanged order
  // does not create a user copy. With no file at all and empty bytes both sides are equal and
  // nothing is written.
  if (ReadFileBytes(OrderFileInUse(folder)) == bytes) return;
  const std::string path = UserReportFile(platform::ResolvePathNoCase(folder + kPrintReportsDefFile).string());
  const std::string target = fs::path(path).parent_path().string();
  // A folder nobody may write is read-only even for a user the system lets write anyway.
  struct stat info {};
  // Cleared so that an old error is not reported below. The mode test sets no errno itself, and
  // EACCES stands in when the value is still 0.
  errno = 0;
  // The order matters: the directory is created before it is tested. The mask 0222 covers the
  // write bits of owner, group and others: mode 0555 gives 0 and is refused, mode 0755 gives 0200
  // and passes.
  if (!platform::ForceDirectories(target) || ::access(target.c_str(), W_OK) != 0 || ::stat(target.c_str(), &info) != 0 ||
      (info.st_mode & 0222) == 0) {
    TLogUtils::Warn("", kLogAction, WithSystemReason("目录不可写: " + target, errno ? errno : EACCES));
    return;
  }
  // A damaged copy the listing passed over is kept for a look, not replaced.
  if (ComPtr<IDesignReport> design = WindsorContainer().Resolve<IDesignReport>())
    for (const TDamagedCopy& damaged : design->DamagedCopies())
      if (damaged.File == path) try {
          PutUserCopyAside(path);
        } catch (const std::exception& e) {
          TLogUtils::Warn("", kLogAction, e.what());
        }
  if (!platform::WriteFileAtomic(path, bytes)) {
    // Taken before the message is built, since building strings and logging may change errno.
    const int error = errno;
    TLogUtils::Error("", kLogAction, WithSystemReason("保存文件失败: " + path, error));
  }
}

std::string TreeFolderWithSlash(const std::string& folder) { return IncludeBackslash(platform::ToLocalPath(folder)); }

// The system reports of the open bid file's data type: the shipped set keeps one folder per data
// type below the report root, named as the pre-check names the type (the header's Jjlx), and a
// type without a folder of its own gets the folder of the type 其它 (8). The root itself when it
// holds neither, or when no bid file was pre-checked.
std::string DataTypeReportRoot(const std::string& root) {
  const TPrjInfoMgr& header = PrjInfoMgr();
  if (header.FileName.empty()) return root;
  // The type's own folder is tried first and the fallback second. The name is appended directly,
  // so root must already end with a separator.
  for (const std::string& name : {DataTypeName(header.Jjlx), DataTypeName("8")}) {
    std::error_code ec;
    if (!name.empty() && fs::is_directory(root + name, ec)) return IncludeBackslash(root + name);
  }
  return root;
}

}  // namespace

// One value for the process: each tree opens on the group the one before it showed last.
static int32_t& ProcessReportGroup() {
  // A static inside the function is set up on first use, so the value does not depend on the order
  // in which globals are initialised.
  static int32_t group = 0;
  return group;
}
int32_t SelectedReportGroup() { return ProcessReportGroup(); }
void SetSelectedReportGroup(int32_t index) { ProcessReportGroup() = index; }

// Defined here so that the class declaration can do with a forward declaration of the holder.
struct TPrintTreeTbl::TPrintManagerRef {
  ComPtr<IPrintManager> Manager;
};

// -- Creation -----------------------------------------------------------------------------------

TPrintTreeTbl::TPrintTreeTbl(TDoc* doc)
    : TAdvStrtbl(doc), FPrintManager(std::make_unique<TPrintManagerRef>()),
      FContext(std::make_shared<TReportTreeContext>()) {
  Filter = "打印管理树数据文件[*.PrintTreeTbl]|*.PrintTreeTbl";
  DefaultExt = ".PrintTreeTbl";
  Head.FileID = ".PrintTreeTbl";
  Head.Version = 101;
  Head.Name = "打印管理树";
  TableName = kPrintTreeName;
  SetTableType(kTableType);
  FRecs->SetNewRecordClass<TPrintTreeTblRec>();
  // The hidden number column comes first, so the report name is column 1, the one named as the
  // expand column. OnDrawCell, the hit test and the width fitting all go by that column; adding a
  // field before it means changing SetExpandCol too.
  AddField(6, "序号", "", tdaMid)->SetShow(dsHide);
  AddField(100, "报表名称", "", tdaLeft);
  SetExpandCol(1);
  SetHasCheckBox(true);
  SetVirtualLine(false);
  SetExpandIndex(-1);
  SetCloseIndex(-1);
  SetNoChildIndex(-1);
  LoadColorDef();
  SetHintStyle(THintStyle::hsRow);
  SetStatusSetBit(0, true);
  SetEnMultiSelect(false);
  // A new tree starts on the group shown last; FormReportList corrects the index later if the list
  // has become shorter.
  FContext->CurGroupIndex = SelectedReportGroup();
  // The service is optional. Without it PrintManager() is null and SaveUserGrpToXml turns to
  // PrivateReportFolderOf for the folder.
  if (WindsorContainer().HasService<IPrintManager>())
    FPrintManager->Manager = WindsorContainer().Resolve<IPrintManager>();
}

// Defaulted here and not in the class, because unique_ptr needs the complete TPrintManagerRef to
// delete it.
TPrintTreeTbl::~TPrintTreeTbl() = default;

TObject* TPrintTreeTbl::CreateInstance(TObject* owner) { return new TPrintTreeTbl(ObjectAs<TDoc>(owner)); }

ComPtr<IPrintManager> TPrintTreeTbl::PrintManager() const { return FPrintManager->Manager; }

// The class can run under other table names; the popup menu and Delete use this test to offer
// group editing in the selection tree alone.
bool TPrintTreeTbl::IsSelectionTree() const { return SameTextAscii(TableName, kPrintTreeName); }

std::unique_ptr<TStrRec> TPrintTreeTbl::NewRecord() {
  auto rec = std::make_unique<TPrintTreeTblRec>();
  // Every row must carry the tree's shared context. Code that creates rows without this method
  // sets it by hand, as FormReportList, NewCategory and AddToGroup do.
  rec->TreeContext = FContext;
  return rec;
}

TDataList* TPrintTreeTbl::recs() const {
  // A view made by SetData takes precedence over the tree's own records, and the row methods then
  // see the rows of that view.
  return FRowsView ? FRowsView.get() : FRecs.get();
}

void TPrintTreeTbl::SetData(TDataPacket* value) {
  // The view is replaced before the base class takes the data, so that recs() already answers the
  // new rows while the base works. A null view puts the tree back on FRecs.
  FRowsView = printtree::ReportRowsView(value);
  TAdvStrtbl::SetData(value);
  Renumber();
  Redraw();
}

TPrintTreeTblRec* TPrintTreeTbl::TreeRec(int32_t i) const { return ObjectAs<TPrintTreeTblRec>(RecByIndex(i)); }

void TPrintTreeTbl::Renumber() {
  ReSetLineNum();
  RowsChanged();
}

void TPrintTreeTbl::Redraw() { FormView(); }

void TPrintTreeTbl::ReCalcTable() { Renumber(); }

void TPrintTreeTbl::SetViewTitle() {
  TAdvStrtbl::SetViewTitle();
  SetFixCols(0, 0, false);
  if (IGridView* grid = ShowGrid()) {
    grid->SetDefaultRowHeight(kRowHeight);
    grid->SetRowHeights(0, -1);
  }
}

// -- Notifications --------------------------------------------------------------------------------

void TPrintTreeTbl::PostToDialog(int32_t msg, intptr_t p2, intptr_t p1Override) {
  // Zero is a valid override; a negative value means that PrintType is sent as the first
  // parameter.
  PostMessageToForm(msg, p1Override >= 0 ? p1Override : PrintType, p2);
}

// AfterTogCheckBoxStatus sends the number of checked reports, 1 or 0 for the new state, and the
// row. ApplyFastSelectDef sends the length of the saved list, 1 and no row, so a receiver must
// cope with a null object.
void TPrintTreeTbl::SendSelChanged(intptr_t p1, intptr_t p2, TObject* obj) {
  TDocMessage message;
  message.msg = PTM_SELCHANGED;
  message.p1 = p1;
  message.p2 = p2;
  message.obj = obj;
  SendMsgTo(kPrintRptsTblType, message);
}

// -- Catalogue list -----------------------------------------------------------------------------

int32_t TPrintTreeTbl::CatalogueImage(const TPrintTreeTblRec& rec) {
  if (IsSeparator(rec)) return -1;
  const bool user = SameTextAscii(fs::path(rec.FileName).extension().string(), ".uRpt");
  // Tested before the print type, so a row with neither table nor file gets image 0 whatever its
  // type. NewCategory gives its new folder the same image.
  if (rec.RefTable.empty() && rec.FileName.empty()) return 0;
  // The extension selects the second number of each pair, in any letter case: a summary table in
  // x.uRpt gets 12, one in another file or without a file gets 1.
  if (rec.PrintTblType == kPrintTblSummary) return user ? 12 : 1;
  if (rec.PrintTblType == kPrintTblSubSummary) return user ? 16 : 15;
  return user ? 11 : 2;
}

bool TPrintTreeTbl::DocHasTable(TDoc* doc, std::string_view tableName) {
  if (!doc) return false;
  // The table names are collected once and kept as an attribute of the document, so the many calls
  // made for one catalogue do not walk the pages each time. Later calls answer from that
  // attribute, not from the pages.
  std::string names = doc->GetAttrib("TableNames");
  if (names.empty()) {
    for (int32_t i = 0; i < doc->PageCount(); ++i)
      if (TDataPageBase* page = doc->GetTable(i)) names += page->TableName + ",";
    doc->SetAttrib("TableNames", names);
  }
  // Commas on both sides force a whole-name match: in ",AB,C," the key ",C," is found and ",A," is
  // not. Letter case counts, and an empty table name gives ",,", which does not match a list of
  // non-empty names.
  const std::string key = "," + std::string(tableName) + ",";
  return ("," + names).find(key) != std::string::npos;
}

void TPrintTreeTbl::FormReportList(TDoc* doc, IReportGroupList* listBox) {
  // The list box holds pointers to the group rows, so it is emptied together with them and before
  // any new row is made.
  List().ClearItems();
  if (listBox) listBox->Clear();
  UserGroups.clear();
  FUnreadableLists.clear();
  int32_t group = -1;
  // The system catalogue comes first and the group counter runs on into the private one: with
  // three system groups (0 to 2) the first private group is 3. GroupIndex therefore equals the
  // position in the list box.
  for (int32_t owner : {kOwnerSystem, kOwnerPrivate}) {
    ComPtr<IDesignReport> design = WindsorContainer().Resolve<IDesignReport>();
    if (!design) break;
    std::string root = design->GetRootPath(owner, doc);
    if (owner == kOwnerSystem) root = DataTypeReportRoot(root);
    const std::vector<TPrintTreeTblRec*>& listed = design->GetDsgReports(root, owner);
    // Only TDesignReport knows which report lists could not be read; another implementation of the
    // interface adds nothing to FUnreadableLists.
    if (const auto* catalogue = dynamic_cast<const TDesignReport*>(design.Get()))
      FUnreadableLists.insert(FUnreadableLists.end(), catalogue->UnreadableReportLists().begin(),
                              catalogue->UnreadableReportLists().end());
    for (const TPrintTreeTblRec* source : listed) {
      // The catalogue keeps its own records. The tree works on copies, so checks, levels and
      // images can change without touching them.
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->AssignFrom(source);
      rec->TreeContext = FContext;
      // Folders are total rows, separators space rows, everything else a report.
      const TReportDataType kind = rec->ReportDataType();
      rec->rtype = kind == rptMenu ? dtTotal : kind == rptSplit ? dtSpace : dtData;
      // Level 0 starts a new group, and the rows after it carry its index until the next one.
      if (rec->deep == 0) {
        ++group;
        rec->IsGroup = true;
        rec->GroupType = owner;
        // The raw pointer stays valid after the record is moved into the list below, because the
        // move passes on ownership and not the object.
        if (listBox) listBox->AddItem(rec->ReportName, rec.get());
        if (owner == kOwnerPrivate) UserGroups.push_back(rec->ReportName);
      } else {
        rec->GroupType = owner;
      }
      rec->Doc = doc;
      // Availability is judged against the tree's own parent document, while rec->Doc keeps the
      // document passed in. SetRecEnabledStatus judges again when another document is chosen.
      rec->Enabled = DocHasTable(ParentDoc(), rec->RefTable);
      rec->ImageIndex = CatalogueImage(*rec);
      rec->GroupIndex = group;
      List().Add(std::move(rec));
    }
  }
  if (listBox) {
    const int32_t h = listBox->ItemHeight();
    // With an item height of 20 the two heights are 80 and 200 for 3 groups, and 80 and 300 for
    // 15.
    listBox->SetHeights(h * 4, h * std::max<int32_t>(10, listBox->Count()));
    int32_t index = SelectedReportGroup();
    // The remembered index may come from a longer catalogue. The index is read back from the box
    // afterwards, so the value stored is the one the box accepted.
    if (index < 0 || index >= listBox->Count()) index = 0;
    listBox->SetItemIndex(index);
    SetSelectedReportGroup(listBox->ItemIndex());
  }
  FContext->CurGroupIndex = SelectedReportGroup();
  Renumber();
  // Each group opens with its first folder expanded.
  bool firstAfterGroup = false;
  // Only closing is done here: in a group with folders A, B and C, the first keeps the state it
  // came with, and B and C are toggled if they are expanded. A level-1 folder before any group row
  // is closed too.
  for (int32_t i = 0; i < RecCount(); ++i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec) continue;
    if (rec->IsGroup) {
      firstAfterGroup = true;
    } else if (rec->deep == 1 && IsFolder(*rec)) {
      if (!firstAfterGroup && rec->status == dsExpand) TogExpandStatus(rec);
      firstAfterGroup = false;
    }
  }
  Redraw();
}

// Summary tables stay enabled whatever the document holds. With a null document DocHasTable
// answers false, so they are the only rows left enabled.
void TPrintTreeTbl::SetRecEnabledStatus(TDoc* refDoc) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i))
      rec->Enabled = rec->PrintTblType == kPrintTblSummary || DocHasTable(refDoc, rec->RefTable);
  Redraw();
}

// Walks from the last row to the first: folders take the count of checked reports below them,
// groups the count inside the group; reports before the first group are not counted.
int32_t TPrintTreeTbl::GetSelectCnt() {
  // c[d] counts the checked reports below the next folder of level d found further up; run counts
  // the whole group. Read upwards: a checked report at level 3 gives c[2]=1, its folder at level 2
  // takes 1 and passes it to c[1], a checked report at level 2 makes c[1]=2, and the folder at
  // level 1 shows 2. The group also shows 2, from run.
  std::array<int32_t, kMaxLevels> c{};
  int32_t run = 0, total = 0;
  for (int32_t i = RecCount() - 1; i >= 0; --i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec) continue;
    // Keeps the array index in range; rows with a level beyond the last one are counted at the
    // last.
    const int32_t d = std::clamp<int32_t>(rec->deep, 0, kMaxLevels - 1);
    if (rec->IsGroup) {
      rec->SelNum = run;
      total += run;
      run = 0;
    } else if (IsFolder(*rec)) {
      rec->SelNum = c[d];
      if (d > 0) c[d - 1] += c[d];
      // This level and the deeper ones start again at 0, or the folder further up would count
      // these reports as its own.
      std::fill(c.begin() + d, c.end(), 0);
    } else if (IsReport(*rec) && rec->CheckBox) {
      if (d > 0) c[d - 1] += 1;
      ++run;
    }
  }
  Redraw();
  return total;
}

// -- Saved selections -----------------------------------------------------------------------------

TPrintTreeTblRec* TPrintTreeTbl::FindRecByMcFun(std::string_view rptName, std::string_view funName) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i); rec && SameTextAscii(rec->ReportName, rptName) &&
                                            SameTextAscii(rec->PrintDef, funName))
      return rec;
  return nullptr;
}

TPrintTreeTblRec* TPrintTreeTbl::FindRecByFileName(const TPrintTreeTblRec& souRec) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i); rec && SameTextAscii(rec->FileName, souRec.FileName)) return rec;
  return nullptr;
}

// The row FindRecByMcFun and FindRecByFileName answer (the first of its key, ASCII letters in
// any case), found through hash tables instead of a walk over the rows for every saved record.
class TPrintTreeTbl::TRowIndex {
public:
  // Holds plain pointers to the rows as they are now, so an index must not outlive an insertion or
  // deletion. The callers build one for a single pass and drop it.
  explicit TRowIndex(const TPrintTreeTbl& tree) {
    const auto n = static_cast<size_t>(tree.RecCount());
    FByName.reserve(n);
    FByFile.reserve(n);
    for (int32_t i = 0; i < tree.RecCount(); ++i)
      if (TPrintTreeTblRec* rec = tree.TreeRec(i)) {
        // try_emplace leaves an existing entry alone, so with duplicate keys the first row in tree
        // order wins, as in the linear searches.
        FByName.try_emplace(NameKey(rec->ReportName, rec->PrintDef), rec);
        FByFile.try_emplace(LowerCaseAscii(rec->FileName), rec);
      }
  }
  TPrintTreeTblRec* ByName(std::string_view rptName, std::string_view funName) const {
    const auto it = FByName.find(NameKey(rptName, funName));
    return it == FByName.end() ? nullptr : it->second;
  }
  TPrintTreeTblRec* ByFile(std::string_view fileName) const {
    const auto it = FByFile.find(LowerCaseAscii(fileName));
    return it == FByFile.end() ? nullptr : it->second;
  }
  // The saved record's row (by file name or by name and function); none when it counts not:
  // a saved record counts when it is checked or names a definition other than the default.
  TPrintTreeTblRec* Saved(const TPrintTreeTblRec& saved) const {
    // An unchecked record with a definition of its own counts too, so that the chosen definition
    // is not lost; an unchecked record with an empty or default definition is passed over.
    const bool counts = saved.CheckBox || (!saved.PrintDefEx.empty() && saved.PrintDefEx != kDefaultPrintDef);
    if (!counts) return nullptr;
    return saved.FileName.empty() ? ByName(saved.ReportName, saved.PrintDef) : ByFile(saved.FileName);
  }

private:
  // The name's length first keeps the two parts apart whatever they hold.
  static std::string NameKey(std::string_view rptName, std::string_view funName) {
    // Without the length, "ab" with "c" and "a" with "bc" would both be "abc"; with it they are
    // "2:abc" and "1:abc".
    return std::to_string(rptName.size()) + ':' + LowerCaseAscii(rptName) + LowerCaseAscii(funName);
  }

  std::unordered_map<std::string, TPrintTreeTblRec*> FByName;
  std::unordered_map<std::string, TPrintTreeTblRec*> FByFile;
};

void TPrintTreeTbl::ApplyFastSelectDef(const TDataList& list) {
  // This replaces the selection, so every row is unchecked before the saved ones are set.
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i)) rec->CheckBox = false;
  const TRowIndex index(*this);
  for (TDataPacket* item : list) {
    const auto* saved = ObjectAs<TPrintTreeTblRec>(item);
    if (!saved) continue;
    if (TPrintTreeTblRec* row = index.Saved(*saved)) {
      // Each matched row is checked, even if its saved record was listed just for its definition.
      // InitPrintDefsBy differs here and copies the saved check mark.
      row->CheckBox = true;
      row->PrintDefEx = saved->PrintDefEx;
    }
  }
  if (list.Count() > 0) SendSelChanged(list.Count(), 1, nullptr);
  Redraw();
}

// Rows without a saved record keep their state, as nothing is cleared first. No message is sent
// and nothing is redrawn; ApplyUserDef adds the redraw.
void TPrintTreeTbl::InitPrintDefsBy(const TDataList& defRecs) {
  const TRowIndex index(*this);
  for (TDataPacket* item : defRecs) {
    const auto* saved = ObjectAs<TPrintTreeTblRec>(item);
    if (!saved) continue;
    if (TPrintTreeTblRec* row = index.Saved(*saved)) {
      row->CheckBox = saved->CheckBox;
      row->PrintDefEx = saved->PrintDefEx;
    }
  }
}

void TPrintTreeTbl::ApplyUserDef(const TDataList& defRecs) {
  InitPrintDefsBy(defRecs);
  Redraw();
}

bool TPrintTreeTbl::GetHaveChanged(const TDataList& preDefRecs) {
  std::error_code ec;
  const TRowIndex index(*this);
  for (TDataPacket* item : preDefRecs) {
    const auto* saved = ObjectAs<TPrintTreeTblRec>(item);
    if (!saved) continue;
    TPrintTreeTblRec* row = nullptr;
    // A record is looked up by file only while that file exists under one of its two paths.
    // Otherwise the name and function are used, if it has a function, and failing that it has no
    // row.
    if (!saved->FileName.empty() &&
        (fs::exists(platform::ToLocalPath(saved->FileNameEx()), ec) || fs::exists(platform::ToLocalPath(saved->FileName), ec)))
      row = index.ByFile(saved->FileName);
    else if (!saved->PrintDef.empty())
      row = index.ByName(saved->ReportName, saved->PrintDef);
    // With a row, the check marks are compared. Without one, only a record saved as checked counts
    // as a change: an unchecked report that has gone alters nothing.
    if (row ? row->CheckBox != saved->CheckBox : saved->CheckBox) return true;
  }
  return false;
}

bool TPrintTreeTbl::EnableMoveUp() {
  // Without a current row the index is -1 and the test fails before CurRec is used. The neighbour
  // must be a report too, so a report cannot change places with a folder, separator or group row.
  const int32_t at = CurRec ? RecIndex(CurRec) : -1;
  return at > 0 && IsReport(*CurRec) && IsReport(*RecByIndex(at - 1));
}

bool TPrintTreeTbl::EnableMoveDown() {
  // The mirror of EnableMoveUp; the bound at + 1 < RecCount() is tested before the row below is
  // fetched.
  const int32_t at = CurRec ? RecIndex(CurRec) : -1;
  return at >= 0 && at + 1 < RecCount() && IsReport(*CurRec) && IsReport(*RecByIndex(at + 1));
}

// -- Saving ---------------------------------------------------------------------------------------

// Walks from the last row to the first with one item list per level: a folder writes the list
// of its level (its children in display order) and hands its own item to the level above.
// Levels outside 0..14 and rows at level 10 or deeper are left out.
void TPrintTreeTbl::SaveReportListAndOrder() {
  std::array<TReportItems, kOrderLevels> lists;
  auto pushFront = [](TReportItems& list, std::unique_ptr<TReportItem> item) { list.Insert(0, std::move(item)); };
  // For group (0), folder (1), R1 (2), R2 (2) the walk meets R2 and R1 first and inserts each at
  // the front, so lists[1] is R1, R2 in display order. The folder writes that list and puts itself
  // into lists[0], which the group then writes.
  for (int32_t i = RecCount() - 1; i >= 0; --i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec || rec->deep < 0 || rec->deep >= kOrderLevels) continue;
    const int32_t d = rec->deep;
    if (IsFolder(*rec) || rec->IsGroup) {
      std::error_code ec;
      const std::string folder = TreeFolderWithSlash(rec->RootDir);
      // A row whose directory does not exist writes nothing, but still passes its item up, so it
      // keeps its place in the order file of its parent.
      if (!folder.empty() && fs::is_directory(folder, ec)) {
        try {
          // The bytes of the file in use go into the merge, so the new file is made from the old
          // one and the tree's order together. An exception is logged for this folder and the walk
          // goes on with the rest.
          WriteIfChanged(folder, MergedReportListFile(lists[d], ReadFileBytes(OrderFileInUse(folder))));
        } catch (const std::exception& e) {
          TLogUtils::Error("", kLogAction, folder + ": " + e.what());
        }
      }
      // Cleared even when nothing was written; otherwise the next folder of this level further up
      // would take over these children.
      lists[d].ClearItems();
      if (d > 0) pushFront(lists[d - 1], OrderItemOf(*rec));
    } else if (d >= 1) {
      pushFront(lists[d - 1], OrderItemOf(*rec));
    }
  }
}

// Collects the rows below each private group row into a group of its own.
void TPrintTreeTbl::SaveUserGrpToXml() {
  TPrintReportDef groups;
  TReportGroup* current = nullptr;
  for (int32_t i = 0; i < RecCount(); ++i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec) continue;
    if (rec->IsGroup) {
      // Reset at every group row, so the rows below a system group find no current group and are
      // skipped.
      current = nullptr;
      if (rec->GroupType == kOwnerPrivate) {
        auto group = std::make_unique<TReportGroup>();
        group->Caption = rec->ReportName;
        current = group.get();
        groups.Add(std::move(group));
      }
      continue;
    }
    if (!current) continue;
    auto item = std::make_unique<TReportItem>();
    item->Caption = rec->ReportName;
    // The group stores its rows as one flat sequence; their order and this level are what keeps
    // the folder structure.
    item->Deep = rec->deep;
    item->PrintDef = rec->PrintDef;
    item->PrintDefEx = rec->PrintDefEx;
    item->XgTable = rec->RefTable;
    item->HzTable = rec->PrintTblType == kPrintTblSummary;
    item->SubHzTable = rec->PrintTblType == kPrintTblSubSummary;
    current->Items.Add(std::move(item));
  }
  ComPtr<IPrintManager> manager = PrintManager();
  // With neither a print manager nor a private folder function there is nowhere to save, which is
  // logged. Once a folder is known, failures are thrown so that the caller learns of them.
  if (!manager && !PrivateReportFolderOf) {
    TLogUtils::Error("", kLogAction, std::string("没有个人报表目录，未保存: ") + kPrintReportsDefFile);
    return;
  }
  const std::string folder =
      TreeFolderWithSlash(manager ? manager->GetCmdCfgDirectory(kOwnerPrivate) : PrivateReportFolderOf());
  const std::string file = folder + kPrintReportsDefFile;
  // MakeFolder answers 0 on success and otherwise the system error number, which goes into the
  // message.
  if (const int made = platform::MakeFolder(folder))
    throw Exception(WithSystemReason("报表分类保存失败: 无法创建目录 " + folder, made));
  platform::XmlDocument document;
  document.LoadText(groups.XMLText());
  // EIO stands in when the write failed without setting errno, so that the message still has a
  // reason.
  if (!platform::WriteFileAtomic(file, document.Bytes()))
    throw Exception(WithSystemReason("报表分类保存失败: " + file, errno ? errno : EIO));
}

// -- User groups ----------------------------------------------------------------------------------

void TPrintTreeTbl::MenuPopup(TTablePopupMenu* sender) {
  TAdvStrtbl::MenuPopup(sender);
  if (!sender) return;
  // In a tree under another table name every item is hidden, including those the base class has
  // just added.
  if (!IsSelectionTree()) {
    sender->Items.ForEach([](TTableMenuItem& item) { item.Visible = false; });
    return;
  }
  // Each pair holds two tags: the first finds the submenu again at the next popup, the second is
  // given to its entries and tells PopMenuClick what to do.
  for (auto [menuTag, command] : {std::pair{PTC_ADDTOGROUPMENU, PTC_ADDTOGROUP}, std::pair{PTC_ADDCHECKEDMENU, PTC_ADDCHECKED}}) {
    TTableMenuItem* sub = sender->Items.FindByTag(menuTag);
    if (!sub) {
      auto fresh = std::make_unique<TTableMenuItem>();
      fresh->Tag = menuTag;
      fresh->Caption = menuTag == PTC_ADDTOGROUPMENU ? "添加到分类" : "添加勾选报表到分类";
      sub = sender->Items.Add(std::move(fresh));
    }
    while (sub->Count() > 0) sub->Remove(sub->Item(0));
    // The entries are built again at each popup because UserGroups changes when the catalogue is
    // formed anew. The caption is the group's name and serves as the argument of the command.
    for (const std::string& name : UserGroups) {
      auto item = std::make_unique<TTableMenuItem>();
      item->Caption = name;
      item->ImageIndex = 3;
      item->Tag = command;
      item->OnClick = [this](TTableMenuItem* clicked) { PopMenuClick(clicked); };
      sub->Add(std::move(item));
    }
    sub->Enabled = sub->Count() > 0;
  }
  const auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec);
  const bool inUserGroup = cur && cur->GroupType == kOwnerPrivate;
  // These items are created once and found by tag afterwards; later popups only refresh their
  // enabled state from the current row.
  for (int32_t tag : {PTC_APPENDPTB, PTC_DELETE, PTC_NEWCATEGORY}) {
    TTableMenuItem* item = sender->Items.FindByTag(tag);
    if (!item) {
      auto fresh = std::make_unique<TTableMenuItem>();
      fresh->Tag = tag;
      fresh->Caption = tag == PTC_DELETE ? "删除" : tag == PTC_NEWCATEGORY ? "新建分类" : "添加打印表";
      fresh->OnClick = [this](TTableMenuItem* clicked) { PopMenuClick(clicked); };
      item = sender->Items.Add(std::move(fresh));
    }
    item->Enabled = inUserGroup;
  }
  // Appending print-table files builds tables and adds no row: it is not offered.
  if (TTableMenuItem* item = sender->Items.FindByTag(PTC_APPENDPTB)) item->Visible = false;
}

void TPrintTreeTbl::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  switch (sender->Tag) {
    case PTC_NEWCATEGORY:
      SetChanged(true);
      NewCategory();
      break;
    case PTC_ADDTOGROUP:
    case PTC_ADDCHECKED:
      SetChanged(true);
      // The caption of the clicked entry is the group name. The tag decides between the current
      // report alone and all checked reports of the selected group.
      AddToGroup(sender->Caption, sender->Tag == PTC_ADDCHECKED);
      break;
    case PTC_DELETE:
      SetChanged(true);
      DeleteUserRow();
      break;
    case PTC_APPENDPTB:
      // Not offered: it built the chosen print tables only to free them again.
      break;
    default:
      TAdvStrtbl::PopMenuClick(sender);
  }
}

void TPrintTreeTbl::NewCategory() {
  auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec);
  if (!cur || cur->GroupType != kOwnerPrivate) return;
  const int32_t at = RecIndex(cur);
  const int32_t level = cur->deep;
  auto rec = std::make_unique<TPrintTreeTblRec>();
  rec->TreeContext = FContext;
  rec->ReportName = kNewCategory;
  rec->deep = level;
  rec->rtype = dtTotal;
  rec->ImageIndex = 0;
  rec->PrintTblType = kPrintTblOrdinary;
  rec->GroupType = kOwnerPrivate;
  rec->GroupIndex = cur->GroupIndex;
  rec->IsGroup = false;
  // The category takes the index of the current row and pushes it down by one, which is why the
  // loop below starts at at + 1.
  InsertRec(at, std::move(rec));
  // The rows from the current one up to the next group row or the next row above that level
  // move below the new category. Each goes one level deeper, so sub-folders keep their
  // children (setting them all to one level would cut the rows out of their folders).
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TPrintTreeTblRec* row = TreeRec(i);
    // With the current row R at level 1, followed by folder F (1), S inside it (2) and a group
    // row, the category is at level 1, R and F go to 2 and S to 3, and the group row ends the
    // loop.
    if (!row || row->IsGroup || row->deep < level) break;
    row->deep = std::min(row->deep + 1, kMaxLevels - 1);
  }
  UserRptChanged = true;
  Renumber();
  Redraw();
}

// The target is the user's group row (or level-1 folder) of that name, the last one when there
// are several; copies go in before the next group row. A report already in the group (same
// name and table) is not added twice.
void TPrintTreeTbl::AddToGroup(const std::string& groupName, bool checkedOfSelectedGroup) {
  int32_t target = -1;
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i); rec && rec->GroupType == kOwnerPrivate &&
                                            (rec->IsGroup || rec->deep == 1) &&
                                            SameTextAscii(rec->ReportName, groupName))
      target = i;
  if (target < 0) return;
  const int32_t groupIndex = TreeRec(target)->GroupIndex;

  // Gathered before anything is inserted, so the copies added below cannot become sources
  // themselves. Pointers are kept because insertions shift the row indexes.
  std::vector<TPrintTreeTblRec*> sources;
  if (checkedOfSelectedGroup) {
    for (int32_t i = 0; i < RecCount(); ++i)
      if (TPrintTreeTblRec* rec = TreeRec(i); rec && !rec->IsGroup && IsReport(*rec) && rec->CheckBox &&
                                              rec->GroupIndex == FContext->CurGroupIndex)
        sources.push_back(rec);
  } else if (auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec); cur && IsReport(*cur)) {
    sources.push_back(cur);
  }

  std::string duplicates;
  int32_t added = 0;
  for (TPrintTreeTblRec* source : sources) {
    // Scanned anew for each source, so copies just added are seen: of two checked reports with the
    // same name and table the second counts as a duplicate. Where the scan stops, at the next
    // group row or the end of the list, the copy is inserted.
    int32_t end = target + 1;
    bool present = false;
    for (; end < RecCount(); ++end) {
      TPrintTreeTblRec* rec = TreeRec(end);
      if (!rec || rec->IsGroup) break;
      if (IsReport(*rec) && SameTextAscii(rec->ReportName, source->ReportName) &&
          SameTextAscii(rec->RefTable, source->RefTable))
        present = true;
    }
    if (present) {
      duplicates += source->ReportName + "\r\n";
      // A single report is reported at once; for checked reports the names are collected and shown
      // in one message after the loop.
      if (!checkedOfSelectedGroup)
        WarningBoxService()->ShowWarningMsg("报表 “" + source->ReportName + "” 在【" + groupName + "】中已经存在！", 0);
      continue;
    }
    auto copy = std::make_unique<TPrintTreeTblRec>();
    copy->AssignFrom(source);
    copy->TreeContext = FContext;
    // The copy starts unchecked, so the same report is not selected twice and GetSelectCnt does
    // not count it again.
    copy->CheckBox = false;
    copy->GroupType = kOwnerPrivate;
    // The copy lies at level 1, whatever folder depth the source had in its own group.
    copy->deep = 1;
    copy->GroupIndex = groupIndex;
    copy->ImageIndex = source->ImageIndex;
    InsertRec(end, std::move(copy));
    ++added;
  }
  if (checkedOfSelectedGroup) {
    std::string text;
    if (!duplicates.empty()) text = "报表 “" + duplicates + "” 在【" + groupName + "】中已经存在！\r\n\r\n";
    text += "共完成“" + std::to_string(added) + "张”报表的添加。";
    WarningBoxService()->ShowWarningMsg(text, 0);
  }
  if (added > 0) {
    UserRptChanged = true;
    Renumber();
    Redraw();
  }
}

void TPrintTreeTbl::DeleteUserRow() {
  auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec);
  if (!cur || cur->GroupType != kOwnerPrivate) return;
  if (MessageBoxService()->MessageBox("确定需要删除“" + cur->ReportName + "” 吗？", kCaptionConfirm,
                                      TMsgDlgButtons::mbYesNo, TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return;
  // The base method is named explicitly: a plain Delete() would call the override below, which
  // calls DeleteUserRow again without end.
  if (TAdvStrtbl::Delete()) UserRptChanged = true;
}

// Rows are added only by the catalogue and the group commands.
bool TPrintTreeTbl::AppendLine() { return false; }

bool TPrintTreeTbl::Delete() {
  auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec);
  if (!cur || cur->GroupType != kOwnerPrivate || !IsSelectionTree()) return false;
  DeleteUserRow();
  return true;
}

bool TPrintTreeTbl::UpdataCell(int row, int col, const std::string& text) {
  TStrRec* rec = GetRowRec(row);
  // The old value is copied before the base class writes the cell. Comparing the two means that
  // confirming an edit without a change does not mark the user's groups as changed.
  const std::string before = rec ? rec->GetValue(TransDisplayCol(col)) : std::string();
  const bool done = TAdvStrtbl::UpdataCell(row, col, text);
  if (done && rec && rec->GetValue(TransDisplayCol(col)) != before) UserRptChanged = true;
  return done;
}

// -- Display --------------------------------------------------------------------------------------

bool TPrintTreeTbl::EnDrawCheckBox(const TStrRec* rec) {
  const auto* r = ObjectAs<TPrintTreeTblRec>(rec);
  // A report needs a table or a file behind it to get a check box; folders, groups and separators
  // get none.
  return r && IsReport(*r) && !IsSeparator(*r) && (!r->RefTable.empty() || !r->FileName.empty());
}

std::string TPrintTreeTbl::GetDisplayData(int row, int col) {
  // The name of a separator is only its marker and must not appear as text.
  if (auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(row)); rec && IsSeparator(*rec)) return {};
  return TAdvStrtbl::GetDisplayData(row, col);
}

bool TPrintTreeTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(row));
  if (!rec) return TAdvStrtbl::GetDisplayColor(row, col, font, back);
  font = kBlack;
  back = kWhite;
  // The current row's colours win over the checked background, so its check shows only in the box.
  // Elsewhere both apply: a disabled, checked report has the disabled font on the checked
  // background.
  const bool disabledReport = IsReport(*rec) && !rec->Enabled;
  if (row == CurRow()) {
    font = disabledReport ? kCurDisabledFont : kCurFont;
    back = kCurBack;
  } else {
    if (disabledReport) font = kDisabledFont;
    if (rec->CheckBox) back = kCheckedBack;
  }
  return true;
}

int32_t TPrintTreeTbl::TreeHitWidth(const TPrintTreeTblRec* rec) const {
  if (!rec) return 0;
  // The width from the cell's left edge in which a click belongs to the tree and not to the name:
  // at level 2 with an image 16 wide it is 2 * kTreeLevelWidth + 16 + kCheckBoxWidth + 4.
  // OnMouseLeftDown relies on it, so it must follow any change in how the indent, image and box
  // are laid out.
  int32_t width = kTreeLevelWidth * rec->deep;
  if (rec->ImageIndex >= 0 && FImageList) width += FImageList->Width;
  if (HasCheckBox()) width += kCheckBoxWidth;
  return width + 4;
}

void TPrintTreeTbl::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  try {
    auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(Row));
    IGridView* grid = ShowGrid();
    if (rec && grid) {
      const int32_t height = IsSeparator(*rec) ? kSeparatorHeight : rec->IsGroup ? kGroupRowHeight : kRowHeight;
      // Row heights are set while painting, as each row is drawn. The comparison keeps a row that
      // already has its height from being set again at every paint.
      if (grid->RowHeights(Row) != height) grid->SetRowHeights(Row, height);
      FEndRow = std::max(FEndRow, Row);
    }
    if (!rec || TransDisplayCol(Col) != ExpandCol()) {
      TAdvStrtbl::OnDrawCell(Canvas, Col, Row, Rect, State);
      return;
    }
    if (IsSeparator(*rec)) {
      Canvas.Brush() = TBrush{kWhite, bsSolid};
      Canvas.FillRect(Rect);
      Canvas.Pen() = TPen{kGrey, 1, psSolid};
      const int left = Rect.Left + kTreeLevelWidth * rec->deep + 36;
      Canvas.Line(left, Rect.Top + 1, Rect.Right - 2, Rect.Top + 1);
      return;
    }
    const int32_t textLeft = DrawExpandCell(Canvas, Rect, rec, Row, Col);
    TColor font = kBlack, back = kWhite;
    GetDisplayColor(Row, Col, font, back);
    Canvas.Font().Color = font;
    // The clear brush style leaves the background behind the name as it is; only the text is
    // drawn.
    Canvas.Brush() = TBrush{back, bsClear};
    TRect text = Rect;
    text.Left = textLeft + 2;
    Canvas.DrawText(rec->ReportName, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // SelNum is the value GetSelectCnt left, so the number in brackets is as recent as the last
    // count. A folder with no checked reports shows none.
    if (IsFolder(*rec) && rec->SelNum != 0) {
      const std::string count = "[" + std::to_string(rec->SelNum) + "]";
      const TColor oldFont = Canvas.Font().Color;
      Canvas.Font().Color = kRed;
      Canvas.Brush() = TBrush{kWhite, bsSolid};
      TRect box = Rect;
      box.Right -= 4;
      // The count is aligned right: with the cell's right edge at 200 and a text 21 wide the box
      // runs from 175 to 196. In a narrow cell it starts no further left than the name.
      box.Left = std::max(text.Left, box.Right - Canvas.TextWidth(count));
      Canvas.DrawText(count, box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      Canvas.Font().Color = oldFont;
    }
  } catch (...) {
    // A row that cannot be drawn is left as it is.
  }
}

// -- Selection and mouse --------------------------------------------------------------------------

bool TPrintTreeTbl::EnableSelected(int row, int col) {
  if (auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(row)); rec && IsSeparator(*rec)) return false;
  return TAdvStrtbl::EnableSelected(row, col);
}

bool TPrintTreeTbl::SetCurPos(int row, int col) {
  auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(row));
  if (rec && IsSeparator(*rec)) return false;
  // A press on the indent, image or check box should act on that row without making it current.
  // The flag set by OnMouseLeftDown refuses one such move and is used up by it.
  if (FMouseInTreeArea && row != CurRow()) {
    FMouseInTreeArea = false;
    return false;
  }
  const int oldRow = CurRow();
  const bool moved = TAdvStrtbl::SetCurPos(row, col);
  // Only a change of row is announced; a move to another column in the same row sends nothing.
  if (moved && row != oldRow) {
    PostToDialog(PTM_CURCHANGED2);
    PostToDialog(PTM_CURCHANGED);
  }
  return moved;
}

void TPrintTreeTbl::OnMouseLeftDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handle) {
  // The flag is settled before the base class handles the press, because SetCurPos reads it when
  // the row is about to change.
  FMouseInTreeArea = false;
  if (IGridView* grid = ShowGrid()) {
    int col = -1, row = -1;
    grid->MouseToCell(X, Y, col, row);
    if (row >= 0 && col >= 0 && TransDisplayCol(col) == ExpandCol()) {
      const TRect cell = grid->CellRect(col, row);
      const auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(row));
      FMouseInTreeArea = rec && X >= cell.Left && X < cell.Left + TreeHitWidth(rec);
    }
  }
  TAdvStrtbl::OnMouseLeftDown(Button, Shift, X, Y, Handle);
}

void TPrintTreeTbl::MouseClick(int row, int col, TShiftState shift) {
  TAdvStrtbl::MouseClick(row, col, shift);
  // Clears a flag that SetCurPos did not use up, as after a press on the row that is already
  // current; otherwise the next move to another row would be refused.
  FMouseInTreeArea = false;
}

// Empty on purpose of overriding: the base class's reaction to mouse movement does not take place
// in this tree.
void TPrintTreeTbl::OnMouseMove(TShiftState, int, int) {}

void TPrintTreeTbl::OnMouseWheelDown(TShiftState, TPoint, bool& Handled) {
  IGridView* grid = ShowGrid();
  // Without the focus Handled is left as it was, so the event is not claimed here.
  if (!grid || !grid->Focused()) return;
  // Moves one row per event and stops when the last row is visible: with 20 rows and 10 visible, a
  // top row of 9 goes to 10 and stays there.
  if (grid->TopRow() + grid->VisibleRowCount() < grid->RowCount()) grid->SetTopRow(grid->TopRow() + 1);
  Handled = true;
}

void TPrintTreeTbl::OnMouseWheelUp(TShiftState, TPoint, bool& Handled) {
  IGridView* grid = ShowGrid();
  if (!grid || !grid->Focused()) return;
  // The top row does not go above the first row below the fixed ones.
  if (grid->TopRow() > grid->FixedRows()) grid->SetTopRow(grid->TopRow() - 1);
  Handled = true;
}

void TPrintTreeTbl::OnAfterPaint() {
  TAdvStrtbl::OnAfterPaint();
  IGridView* grid = ShowGrid();
  if (!grid) return;
  const int col = std::max(0, ExpandCol() >= 0 ? GetDisplayNum(ExpandCol()) : 0);
  const int width = grid->ClientWidth() - 2;
  // The tree column fills the client width and follows a resize at the next paint. The width is
  // set only when it differs, so a paint at the right width changes nothing.
  if (width > 0 && grid->ColWidths(col) != width) grid->SetColWidths(col, width);
}

std::string TPrintTreeTbl::OnGetHintsStr(int Row, int) {
  auto* rec = ObjectAs<TPrintTreeTblRec>(GetRowRec(Row));
  return rec ? rec->ReportName : std::string();
}

void TPrintTreeTbl::AfterTogCheckBoxStatus(TStrRec* rec) {
  TAdvStrtbl::AfterTogCheckBoxStatus(rec);
  auto* row = ObjectAs<TPrintTreeTblRec>(rec);
  // Counted after the base class has handled the toggle. The call also renews the numbers shown on
  // folders and redraws, so it is needed even where the total is not.
  const int32_t count = GetSelectCnt();
  SendSelChanged(count, row && row->CheckBox ? 1 : 0, row);
  PostToDialog(PTM_CURCHANGED);
}

// -- Messages -------------------------------------------------------------------------------------

int32_t TPrintTreeTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI:
      message.obj = this;
      return 0;
    case PTM_FORMLIST:
      if (SameTextAscii(message.sp1, kPrintTreeName)) {
        // The document in the message comes first, then the sender's. With neither, null is passed
        // and only the summary tables stay enabled.
        SetRecEnabledStatus(ObjectAs<TDoc>(message.obj) ? ObjectAs<TDoc>(message.obj) : sender ? sender->ParentDoc() : nullptr);
        PostToDialog(PTM_CURCHANGED2);
        return 0;
      }
      if (SameTextAscii(message.sp1, "PrintTreeTbl_zt")) {
        FormAllPrints(PrintRecs, ObjectAs<TDataList>(message.obj), RefFxDefs);
        Redraw();
        PostToDialog(PTM_CURCHANGED2);
        return 0;
      }
      break;
    case PTM_SETPRINTDEF:
      // The default definition is not stored in the row, so PrintDefEx keeps its previous value.
      // The message counts as handled even when nothing was set.
      if (IsCurTable && CurRec && message.sp1 != kDefaultPrintDef)
        if (auto* cur = ObjectAs<TPrintTreeTblRec>(CurRec)) cur->PrintDefEx = message.sp1;
      return 0;
    default:
      break;
  }
  return TAdvStrtbl::DispatchMsg(sender, message);
}
