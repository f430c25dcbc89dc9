/*
 * Keeps the state behind the batch print's report selection and moves it between storage and the
 * tables on screen. SetDefs fills the document list and the report tree, then loads the saved
 * selection from a file or the project container and applies its ticks. The whole view is formed
 * from the report tree, the document list and a saved order, and reading that order into rows is
 * put off until something needs them. SaveOnClose folds the tables back into FDefRptsTbl and
 * writes it out. User definitions and quick selections go through separate XML files.
 */
#include "PrintMan/tree/PrintSelectModel.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/service/PrintManager.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SettingsRecords.h"
#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "doc/storage/DocumentStorage.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileLookup.h"
#include "platform/objects/Guid.h"

namespace fs = std::filesystem;

namespace printman {

namespace {

constexpr const char* kSelectLogAction = "打印选择";

// Lends the child rows of a record to a packet list for the calls that read lists, and gives
// them back (in the same order, same objects) when it ends. Rows still waiting are read first.
class TLentRows : public TNorDataList {
public:
  // While the rows are lent, the record's childs is empty, so code running in that time must read
  // the rows through this list and must not call ReplaceRows on the same record.
  explicit TLentRows(TPrintRptsTblRec& owner) : FOwner(owner) {
    owner.LoadPendingRows();
    FList.reserve(owner.childs.size());
    for (auto& child : owner.childs) FList.push_back(std::move(child));
    owner.childs.clear();
  }
  ~TLentRows() override {
    FOwner.childs.reserve(FList.size());
    // The cast holds because the items came from childs. A callee that adds items to the list must
    // add tree rows too, since they end up in the record.
    for (auto& item : FList) FOwner.childs.emplace_back(static_cast<TStrRec*>(item.release()));
    FList.clear();
  }

private:
  // Must outlive this object, because the destructor moves the rows back into it.
  TStrRec& FOwner;
};

// The tick is set after AssignFrom, so the copy carries it whatever AssignFrom does with it. The
// caller owns the result.
std::unique_ptr<TPrintTreeTblRec> CopyRow(const TPrintTreeTblRec& source) {
  auto copy = std::make_unique<TPrintTreeTblRec>();
  copy->AssignFrom(&source);
  copy->CheckBox = source.CheckBox;
  return copy;
}

// The print manager, prepared as every use of it asks.
ComPtr<IPrintManager> PreparedPrintManager() {
  // A missing service becomes an exception, so callers need no null check; they run this inside
  // their own try block and turn the failure into a log line or an error text.
  ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>();
  if (!manager) throw Exception("打印管理服务未注册");
  manager->PrepareFiles(SysDir().System(), "");
  return manager;
}

// An empty folder stays empty rather than becoming "/", so callers can still test for "no folder".
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The document rows of a selection table by their place in the project tree: the names from
// the project down to the row's own, and which of the rows of that path it is. A bid file gives
// its documents new GUIDs each time it is loaded; its tree and names stay.
std::map<std::string, std::string> DocGuidsByPlace(const TPrintRptsTbl& table) {
  std::map<std::string, std::string> byPlace;
  std::map<std::string, int> seen;
  std::vector<std::string> path;  // the names down to the last row, by level
  for (int32_t i = 0; i < table.RecCount(); ++i) {
    const TPrintRptsTblRec* row = table.Row(i);
    if (!row || row->DocGUID.empty() || row->deep < 1) continue;
    // Going from level 3 back to level 2 drops the third name, and the next line overwrites the
    // second. A jump to a deeper level fills the levels between with empty names.
    path.resize(static_cast<size_t>(row->deep));
    path.back() = row->DocName;
    std::string place;
    for (const std::string& name : path) place += name + '\x1f';
    // The counter tells rows with equal paths apart: two rows "A" under "P" get the keys
    // "P\x1fA\x1f0" and "P\x1fA\x1f1". The separator keeps the names "AB", "C" from matching "A",
    // "BC".
    place += std::to_string(seen[place]++);
    byPlace.emplace(std::move(place), row->DocGUID);
  }
  return byPlace;
}

// Rewrites the document GUIDs of a row and of the rows below it.
void RenameDocGuids(TStrRec& row, const std::map<std::string, std::string>& renamed) {
  // Rows of another type keep their content, but their children are still visited.
  if (auto* report = ObjectAs<TPrintTreeTblRec>(&row))
    if (auto it = renamed.find(report->DocGUID); it != renamed.end()) report->DocGUID = it->second;
  for (auto& child : row.childs) RenameDocGuids(*child, renamed);
}

}  // namespace

// The path is made absolute and normalised before hashing, so "/a/x/../b" and "/a/b" share one
// selection file. Symbolic links are not resolved, so two links to one project get separate files.
// If no absolute path can be formed, the path is hashed as given.
std::string SelectionFileFor(const std::string& bidFullPath) {
  std::error_code ec;
  fs::path full = fs::absolute(bidFullPath, ec);
  if (ec) full = bidFullPath;
  return platform::XdgDataHome() + "/Velmoran/" + platform::ProgramName() + "/PrintSelect/" +
         StrToMD5Hex(full.lexically_normal().string()) + ".PrintRptsTbl";
}

// "sel.xml" gives "sel" plus the extension, while "a.b/c" keeps its whole text because the dot
// stands before the separator. The text after the last dot counts as an extension whatever it is,
// so "v1.2" gives "v1" plus the extension.
std::string QuickSelectionFileName(const std::string& name) {
  // Only the part after the last folder separator can carry the extension.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? name.substr(0, dot) : name) + kQuickSelExt;
}

// Sub-pages count as steps too: on page 1 of 1 with sub-page 1 of 2, First and Prev are off but
// Next and Last are on. With a page count of 0 no page is in range and the defaults are returned.
TPageButtons PageButtonsFor(int32_t page, int32_t pageCount, int32_t subPage, int32_t subPages) {
  TPageButtons b;
  if (page < 1 || page > pageCount) return b;
  b.First = b.Prev = page > 1 || subPage > 1;
  b.Next = b.Last = page < pageCount || subPage < subPages;
  return b;
}

// Each tab sets just its own buttons; those of the other tab keep their default values.
TTabButtons TabButtonsFor(const TTabState& s) {
  TTabButtons b;
  if (!s.WholeViewTab) {
    b.UserDef = s.HasDocRow && s.DocRowID != kCombinedDocID;
    // Index 0 is where UserDefNames puts the default entry, which is not a stored definition and
    // so cannot be deleted.
    b.DelUserDef = b.UserDef && s.DefIndex > 0;
    return b;
  }
  b.Undo = s.DragSort;
  b.MoveUp = s.CanMoveUp;
  b.MoveDown = s.CanMoveDown;
  b.SynSel = s.SynRowIsReport && (s.SynRowTblType & 2) == 0;
  return b;
}

std::string OtherLevelHint(const TPrintTreeTblRec& report, const TPrintRptsTblRec& doc, const TPrintRptsTbl& docs) {
  // Only a document without the table the report reads: it would preview a blank page.
  if (report.RefTable.empty() || TPrintTreeTbl::DocHasTable(doc.Doc, report.RefTable)) return {};
  // The comparisons below match just when exactly one of the three kind bits is set. With none or
  // several of them the last branch answers with a text that names no level.
  const int32_t kind = report.PrintTblType & (kPrintTblOrdinary | kPrintTblSummary | kPrintTblSubSummary);
  std::string level, choose;
  if (kind == kPrintTblSummary) {
    level = "建设项目";
    // The loop ends at the first row of level 1 and names it in the hint; without such a row the
    // general word for the level is used.
    for (int32_t i = 0; i < docs.RecCount() && choose.empty(); ++i)
      if (const TPrintRptsTblRec* row = docs.Row(i); row && row->deep == 1) choose = "建设项目“" + row->DocName + "”";
    if (choose.empty()) choose = level;
  } else if (kind == kPrintTblSubSummary) {
    level = "单项工程";
    choose = "一个单项工程";
  } else if (kind == kPrintTblOrdinary) {
    level = "单位工程";
    choose = "一个单位工程";
  } else {
    return "“" + report.ReportName + "”没有当前工程的数据：请先在左边的工程列表中选中它所属的工程，再点击报表预览。";
  }
  return "“" + report.ReportName + "”是" + level + "的报表：请先在左边的工程列表中选中" + choose + "，再点击报表预览。";
}

TToolButtons ToolButtonsFor(bool hasTable, bool userDefTable) {
  return TToolButtons{hasTable && userDefTable, hasTable};
}

// -- Model -----------------------------------------------------------------------------------

TPrintSelectModel::TPrintSelectModel() : FUnionDoc(std::make_unique<TDoc>()) {
  // AddTable takes over the table, so the raw pointers kept here are valid only as long as
  // FUnionDoc holds it.
  FPrintRptsTbl = static_cast<TPrintRptsTbl*>(FUnionDoc->AddTable(std::make_unique<TPrintRptsTbl>(FUnionDoc.get())));
  FPrintTreeTbl = static_cast<TPrintTreeTbl*>(FUnionDoc->AddTable(std::make_unique<TPrintTreeTbl>(FUnionDoc.get())));
  // Without a print manager the user's groups are saved to the private report folder of the stores.
  FPrintTreeTbl->PrivateReportFolderOf = PrivateReportFolder;
  // The whole view is the same class as the report tree; its name and type set it apart and are
  // given before the document takes the table.
  auto zt = std::make_unique<TPrintTreeTbl>(FUnionDoc.get());
  zt->TableName = kWholeViewTreeName;
  zt->SetTableType(TPrintTreeTbl::kWholeViewType);
  FPrintTreeTblZt = static_cast<TPrintTreeTbl*>(FUnionDoc->AddTable(std::move(zt)));
  FDefRptsTbl = std::make_unique<TPrintRptsTbl>(nullptr);
  FUserRptsTbl = std::make_unique<TPrintRptsTbl>(nullptr);
  FDefaultRec = std::make_unique<TPrintRptsTblRec>();
  FDefaultRec->DocName = kDefaultDefCaption;
  // The default record is held by the model and is not a row of the table, so clearing the rows of
  // FDefRptsTbl does not free it.
  FDefRptsTbl->SetDefaultRptsRec(FDefaultRec.get());
}

TPrintSelectModel::~TPrintSelectModel() = default;

// The order matters: the report tree and the document list must have their rows before
// LoadDefaultSelection, which puts the saved ticks on them. The views are formed after that.
void TPrintSelectModel::SetDefs(TDoc* doc, IReportGroupList* groups) {
  FCurrentDoc = doc;
  FAllDoc = doc ? doc->Parent() : nullptr;
  // The first document of the set stands for the whole set; without a set, or with an empty one,
  // the given document is used, which may be null.
  FDoc = FAllDoc && FAllDoc->Count() > 0 ? FAllDoc->DocByIndex(0) : doc;
  FPrintTreeTbl->CurrentDoc = FCurrentDoc;
  FPrintTreeTblZt->CurrentDoc = FCurrentDoc;
  FPrintTreeTbl->FormReportList(FDoc, groups);
  FPrintRptsTbl->SetRefAllDoc(FAllDoc);
  FPrintRptsTbl->SetRefDoc(FDoc);
  FPrintRptsTbl->FormDataListEx();
  LoadDefaultSelection();
  FPrintTreeTbl->GetSelectCnt();
  FPrintTreeTbl->FormView();
  FPrintTreeTblZt->FormView();
  FPrintRptsTbl->FormView();
  // Reset after the tree has been built, so that SaveOnClose writes the user's groups just for
  // changes made from here on.
  FPrintTreeTbl->UserRptChanged = false;
  const int32_t at = FAllDoc && FCurrentDoc ? FAllDoc->IndexOfDoc(FCurrentDoc) : -1;
  // FormDataListEx makes one row per document in order, so the document's index is also its row
  // index. The range check covers a list that was emptied because applying the selection failed.
  if (at >= 0 && at < FPrintRptsTbl->RecCount()) FPrintRptsTbl->CurRec = FPrintRptsTbl->Row(at);
  PageChange(false);
  // What closing would write now: unchanged, the container is left alone.
  TMemoryStream memory;
  // Taken after PageChange has stored the selection in its current form. Comparing with the bytes
  // first read would make differences from that refill alone look like a change by the user.
  FDefRptsTbl->SaveToStream(memory);
  const auto view = memory.View();
  FLoadedStreamBytes.assign(view.begin(), view.end());
}

// A project without storage, or without a saved selection, is a normal case and returns quietly
// with FDefRptsTbl as it was.
void TPrintSelectModel::LoadFromContainer() {
  IDocumentStorage* storage = FAllDoc ? FAllDoc->StorageFile() : nullptr;
  if (!storage || !storage->GetActive() || !storage->ElementExists(kDefaultSelStream)) return;
  auto stream = storage->OpenStream(kDefaultSelStream, kOpenRead);
  if (!stream) return;
  const auto view = stream->View();
  std::string bytes(view.begin(), view.end());
  // Reading goes into a separate table, so an exception halfway leaves FDefRptsTbl and
  // FLoadedStreamBytes untouched.
  TPrintRptsTbl fresh(nullptr);
  TPacketSwitchGuard switches;
  stream->SetPosition(0);
  fresh.LoadFromStream(*stream);
  FDefRptsTbl->recs()->ClearItems();
  // Takes the front row each time, so the same row objects arrive in their saved order without
  // being copied.
  while (fresh.RecCount() > 0) {
    auto item = fresh.recs()->Extract(fresh.recs()->GetItem(0));
    FDefRptsTbl->recs()->AddItem(std::move(item));
  }
  FDefRptsTbl->ReSetLineNum();
  FLoadedStreamBytes = std::move(bytes);
}

void TPrintSelectModel::RebindSavedDocuments() {
  // A saved GUID that still belongs to an open document is right as it stands and must not be
  // renamed, even when its place in the tree has changed.
  std::set<std::string> open;
  for (int32_t i = 0; i < FPrintRptsTbl->RecCount(); ++i)
    if (const TPrintRptsTblRec* row = FPrintRptsTbl->Row(i)) open.insert(row->DocGUID);
  const std::map<std::string, std::string> now = DocGuidsByPlace(*FPrintRptsTbl);
  std::map<std::string, std::string> renamed;  // saved GUID -> the open document's
  // If the saved row at "P", "A" has GUID g1, the open document at that place has g2 and g1 is not
  // open, then g1 is mapped to g2. Places found on one side alone are left out.
  for (const auto& [place, guid] : DocGuidsByPlace(*FDefRptsTbl))
    if (auto it = now.find(place); it != now.end() && !open.count(guid)) renamed.emplace(guid, it->second);
  if (renamed.empty()) return;
  for (int32_t i = 0; i < FDefRptsTbl->RecCount(); ++i) {
    TPrintRptsTblRec* rec = FDefRptsTbl->Row(i);
    if (!rec) continue;
    if (auto it = renamed.find(rec->DocGUID); it != renamed.end()) rec->DocGUID = it->second;
    for (auto& report : rec->RptRecs) RenameDocGuids(*report, renamed);
    // Waiting rows are bytes and cannot be renamed, so they are read here. This gives up the
    // saving of the late reading, but just when at least one GUID has to change.
    rec->LoadPendingRows();
    for (auto& child : rec->childs) RenameDocGuids(*child, renamed);
  }
}

void TPrintSelectModel::LoadDefaultSelection() {
  // A saved order still waiting comes from the rows about to be replaced.
  FormSavedWholeView();
  // Step 1: any failure leaves the table as it was.
  // The saved whole-view order is read into rows only when they are asked for: opening
  // rebuilds the whole view from the order alone.
  FSelectionFault.clear();
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as a missing file, and the
  // container is tried instead.
  const bool fromFile = !SelFileName.empty() && fs::exists(SelFileName, ec);
  try {
    if (fromFile) {
      // The file is read here, so that the rows waiting to be read keep a share of its bytes
      // instead of a copy of theirs.
      auto file = std::make_shared<TMemoryStream>();
      file->LoadFromFile(SelFileName);
      TPrintRptsRowsOnDemand onDemand(file);
      TPacketSwitchGuard switches;
      FDefRptsTbl->LoadFromStream(*file);
    } else {
      // No source is named, so waiting rows copy their bytes: the stream is opened inside
      // LoadFromContainer and is gone when that returns.
      TPrintRptsRowsOnDemand onDemand;
      LoadFromContainer();
    }
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSelectLogAction, std::string("读取报表选择失败: ") + e.what());
    if (fromFile) {
      // Remembered until SaveOnClose, which copies the unreadable file aside before writing a new
      // one.
      FSelectionFault = FailureReason(e);
      // Nothing of a damaged file is applied: the dialog starts with the ticks it gives itself.
      FDefRptsTbl->recs()->ClearItems();
    }
  }
  try {
    RebindSavedDocuments();
    if (!FDefRptsTbl->FindByName(kSelAllRecName)) {
      auto all = std::make_unique<TPrintRptsTblRec>();
      all->DocName = kSelAllRecName;
      all->rtype = dtData;
      FDefRptsTbl->recs()->AddItem(std::move(all));
      FDefRptsTbl->ReSetLineNum();
    }
    ApplyDefaultSelection();
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSelectLogAction, std::string("报表选择无效: ") + e.what());
    FPrintRptsTbl->recs()->ClearItems();
    // ClearItems frees the rows, so a current row left set would point to freed memory.
    FPrintRptsTbl->CurRec = nullptr;
  }
}

void TPrintSelectModel::ApplyDefaultSelection() {
  FPrintRptsTbl->InitPrintDefsByEx(*FDefRptsTbl);
  if (TPrintRptsTblRec* all = FDefRptsTbl->FindByName(kSelAllRecName)) {
    // The settings stay in YmYjs while the dialog is open; SaveOnClose puts them back into the
    // record.
    YmYjs = all->Attribs;
    TLentRows rows(*all);
    FPrintTreeTbl->InitPrintDefsBy(rows);
    FPrintTreeTblZt->DragSort = all->DragSort;
  }
  if (FDefRptsTbl->FindByName(kSelItemsRecName)) {
    // The saved order is just marked as waiting here. The form count is kept so that
    // FormSavedWholeView can tell whether the view was rebuilt in the meantime.
    FSavedViewPending = true;
    FSavedViewFormCount = FPrintTreeTblZt->FormCount();
  } else {
    FPrintTreeTblZt->FormView();
  }
}

// Cheap to call before each use of the whole view, since it acts once per mark. If the count was 4
// when marked and is 5 now, the view holds something newer, and the saved rows must not replace
// it.
void TPrintSelectModel::FormSavedWholeView() {
  if (!FSavedViewPending) return;
  FSavedViewPending = false;
  if (FPrintTreeTblZt->FormCount() != FSavedViewFormCount) return;  // rebuilt since
  if (TPrintRptsTblRec* items = FDefRptsTbl->FindByName(kSelItemsRecName)) {
    // The whole view starts as the saved order; the documents are bound by GUID.
    items->LoadPendingRows();
    FPrintTreeTblZt->recs()->ClearItems();
    for (const auto& child : items->childs)
      if (auto* row = ObjectAs<TPrintTreeTblRec>(child.get())) FPrintTreeTblZt->recs()->AddItem(CopyRow(*row));
    FPrintTreeTblZt->ReSetLineNum();
    FPrintTreeTblZt->InitZtViewDocOfRecs(FAllDoc);
  }
  FPrintTreeTblZt->FormView();
}

// Hands the table out with its waiting rows read, so a caller can walk childs without calling
// LoadPendingRows.
TPrintRptsTbl& TPrintSelectModel::DefRpts() {
  FormSavedWholeView();
  for (int32_t i = 0; i < FDefRptsTbl->RecCount(); ++i)
    if (TPrintRptsTblRec* rec = FDefRptsTbl->Row(i)) rec->LoadPendingRows();
  return *FDefRptsTbl;
}

// Applies FDefRptsTbl again as it is in memory; neither the file nor the container is read.
void TPrintSelectModel::ReloadDefaultSelection() {
  try {
    ApplyDefaultSelection();
    FormSavedWholeView();  // the dialog shows the saved order now
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSelectLogAction, std::string("报表选择无效: ") + e.what());
    FPrintRptsTbl->recs()->ClearItems();
    FPrintRptsTbl->CurRec = nullptr;
  }
}

// Finds or appends the record and replaces its rows with copies, leaving the Attribs and DragSort
// of an existing record alone. The returned reference is valid until that record is removed from
// FDefRptsTbl.
TPrintRptsTblRec& TPrintSelectModel::StoreRecord(const std::string& name, const TDataList& rows) {
  // Must come first: ReplaceRows drops rows still waiting, and with them a saved order not yet
  // shown. It may also refill the whole view, whose list can be the one passed as `rows`, so
  // copying starts after it.
  FormSavedWholeView();
  TPrintRptsTblRec* rec = FDefRptsTbl->FindByName(name);
  if (!rec) {
    auto fresh = std::make_unique<TPrintRptsTblRec>();
    fresh->DocName = name;
    fresh->rtype = dtData;
    rec = fresh.get();
    FDefRptsTbl->recs()->AddItem(std::move(fresh));
    FDefRptsTbl->ReSetLineNum();
  }
  TStrRec::TChildList children;
  children.reserve(static_cast<size_t>(rows.Count()));
  for (TDataPacket* item : rows)
    if (const auto* row = ObjectAs<TPrintTreeTblRec>(item)) children.push_back(CopyRow(*row));
  rec->ReplaceRows(std::move(children));
  return *rec;
}

void TPrintSelectModel::FormAllPrintsInSavedOrder() {
  TPrintRptsTblRec* items = FDefRptsTbl->FindByName(kSelItemsRecName);
  // While the rows still wait, their order alone is enough and tens of thousands of rows need not
  // be created. Once they have been read there is no waiting order, and the rows themselves are
  // lent below.
  if (const TSavedOrder* order = items ? items->PendingOrder() : nullptr) {
    FPrintTreeTblZt->FormAllPrints(FPrintTreeTbl->recs(), FPrintRptsTbl->recs(), *order);
    return;
  }
  // Held by pointer so that the rows stay lent until FormAllPrints has returned, and so that a
  // missing record is passed on as null.
  std::unique_ptr<TLentRows> saved;
  if (items) saved = std::make_unique<TLentRows>(*items);
  FPrintTreeTblZt->FormAllPrints(FPrintTreeTbl->recs(), FPrintRptsTbl->recs(), saved.get());
}

void TPrintSelectModel::StoreSelection() {
  // Off the whole-view tab, the view is rebuilt from the report tree and the document list. On
  // that tab it is what the user is working on, so it is kept and a waiting saved order is merely
  // brought in. Both must happen before the rows are cleared below, because the saved order lives
  // in them.
  if (!FWholeViewTab) {
    FormAllPrintsInSavedOrder();
  } else {
    FormSavedWholeView();
  }
  // Keep the header/footer settings and drag flag of "工程选中_全部" across the refill.
  std::vector<std::string> attribs;
  bool dragSort = FPrintTreeTblZt->DragSort;
  // Copied by value, because ClearItems frees the record they belong to.
  if (const TPrintRptsTblRec* all = FDefRptsTbl->FindByName(kSelAllRecName)) attribs = all->Attribs;
  FDefRptsTbl->recs()->ClearItems();
  FDefRptsTbl->CurRec = nullptr;
  for (int32_t i = 0; i < FPrintRptsTbl->RecCount(); ++i)
    if (const TPrintRptsTblRec* row = FPrintRptsTbl->Row(i)) {
      auto copy = std::make_unique<TPrintRptsTblRec>();
      copy->AssignFrom(row);
      copy->CheckBox = row->CheckBox;
      FDefRptsTbl->recs()->AddItem(std::move(copy));
    }
  FDefRptsTbl->ReSetLineNum();
  // The document rows come first and the two named records after them. The settings are put back
  // here because the record was just created anew.
  TPrintRptsTblRec& all = StoreRecord(kSelAllRecName, *FPrintTreeTbl->recs());
  all.Attribs = std::move(attribs);
  all.DragSort = dragSort;
  StoreRecord(kSelItemsRecName, *FPrintTreeTblZt->recs());
}

void TPrintSelectModel::PageChange(bool wholeViewTab) {
  FWholeViewTab = wholeViewTab;
  FPrintTreeTbl->IsCurTable = !wholeViewTab;
  FPrintTreeTblZt->IsCurTable = wholeViewTab;
  if (wholeViewTab) {
    // FDefRptsTbl serves as the snapshot of the last stored state. The whole view is rebuilt when
    // a document's tick or the report tree differs from it, or when the view is empty; otherwise
    // the order shown there is kept.
    bool rebuild = FPrintRptsTbl->GetHaveChanged(*FDefRptsTbl);
    if (!rebuild)
      if (TPrintRptsTblRec* all = FDefRptsTbl->FindByName(kSelAllRecName)) {
        TLentRows rows(*all);
        rebuild = FPrintTreeTbl->GetHaveChanged(rows) || WholeView().RecCount() == 0;
      }
    if (rebuild) RebuildWholeView();
    else FormSavedWholeView();
  } else {
    // FWholeViewTab is already false here, so StoreSelection rebuilds the whole view from the
    // report tree before storing it.
    StoreSelection();
  }
  FPrintTreeTblZt->RefFxDefs = nullptr;
  FPrintTreeTblZt->PrintRecs = FPrintTreeTbl->recs();
  FPrintTreeTblZt->GetSelectCnt();
}

void TPrintSelectModel::RebuildWholeView() {
  FormAllPrintsInSavedOrder();
  FPrintTreeTblZt->FormView();
}

void TPrintSelectModel::RestoreOrder() {
  FormSavedWholeView();
  // The rows now shown are stored first, because FormAllPrints below takes them as its saved list
  // while it sorts anew.
  TPrintRptsTblRec& items = StoreRecord(kSelItemsRecName, *FPrintTreeTblZt->recs());
  {
    TLentRows saved(items);
    FPrintTreeTblZt->NeedReSort = true;
    // Clears the flag even when FormAllPrints throws; otherwise later rebuilds would run with it
    // still set. The block also gives the lent rows back before the view is formed.
    auto reset = platform::ScopeExit([this] { FPrintTreeTblZt->NeedReSort = false; });
    FPrintTreeTblZt->FormAllPrints(FPrintTreeTbl->recs(), FPrintRptsTbl->recs(), &saved);
  }
  FPrintTreeTblZt->FormView();
  FPrintTreeTblZt->DragSort = false;
}

bool TPrintSelectModel::WriteToContainer(std::string& error) {
  IDocumentStorage* storage = FAllDoc ? FAllDoc->StorageFile() : nullptr;
  // Having no container to write to is not an error, so closing reports nothing.
  if (!storage || !storage->GetActive()) return true;
  TMemoryStream memory;
  FDefRptsTbl->SaveToStream(memory);
  const auto view = memory.View();
  std::string bytes(view.begin(), view.end());
  if (bytes == FLoadedStreamBytes) return true;  // unchanged: the container is not touched
  if (FAllDoc->ReadOnly()) {
    TLogUtils::Warn("", kSelectLogAction, "工程只读, 报表选择未保存");
    // Returns success on purpose: a read-only project leaves a log line but no error for the user.
    return true;
  }
  try {
    auto stream = storage->CreateStream(kDefaultSelStream);
    if (!stream) throw Exception("无法创建报表选择");
    stream->Write(bytes.data(), bytes.size());
    stream->Commit();
    // Updated after the commit, so after a failed write the bytes still differ and the next call
    // tries again.
    FLoadedStreamBytes = std::move(bytes);
    return true;
  } catch (const std::exception& e) {
    error = std::string("报表选择保存失败: ") + e.what();
    TLogUtils::Error("", kSelectLogAction, error);
    return false;
  }
}

bool TPrintSelectModel::WriteUserDefs(std::string& error) {
  try {
    ComPtr<IPrintManager> manager = PreparedPrintManager();
    const std::string folder = WithSlash(manager->GetFileResPath("", kPrivateOwner));
    // MakeFolder returns 0 on success and otherwise an error code, which is turned into the reason
    // shown.
    if (const int made = platform::MakeFolder(folder)) throw Exception(WithSystemReason("无法创建目录 " + folder, made));
    // Written aside and renamed: a failed write keeps the previous file.
    FUserRptsTbl->SaveToXMLFile(folder + kUserPrintDefFile);
    TLclFileRec rec;
    rec.SetUniqIDStr(platform::GuidToString(platform::NewGuid(), true));
    rec.FileName = kUserPrintDefName;
    rec.FileNameExt = kUserPrintDefFile;
    rec.LocalPath = folder;
    rec.OwnerType = kPrivateOwner;
    rec.OwnerName = GetLclOwnerName();
    rec.ClassifyDefIDs = kUserPrintDefClassify;
    // Comes after the file has been written, so a failed write does not get registered.
    manager->UpdateFileRes(rec);
    // Cleared last: after a failure in an earlier step the definitions still count as changed, and
    // the next close writes them again.
    FUserRptsTbl->SetChanged(false);
    return true;
  } catch (const std::exception& e) {
    error = std::string("用户定义保存失败: ") + e.what();
    TLogUtils::Error("", kSelectLogAction, error);
    return false;
  }
}

// The saves do not depend on each other: a failure adds its text to the result and the later steps
// still run. An empty result means that no step reported an error.
std::vector<std::string> TPrintSelectModel::SaveOnClose() {
  std::vector<std::string> errors;
  StoreSelection();
  if (TPrintRptsTblRec* all = FDefRptsTbl->FindByName(kSelAllRecName)) {
    // StoreSelection has just carried over the record's old settings; the ones held in YmYjs
    // during the dialog take their place.
    all->Attribs = YmYjs;
    all->DragSort = FPrintTreeTblZt->DragSort;
  }
  if (!SelFileName.empty()) {
    // A file that could not be read is kept for a look, not replaced.
    if (!FSelectionFault.empty()) {
      std::error_code ec;
      if (fs::exists(SelFileName, ec)) try {
          PutUserCopyAside(SelFileName);
        } catch (const std::exception& e) {
          TLogUtils::Warn("", kSelectLogAction, e.what());
        }
      // Cleared after one attempt, so a further save does not put aside the file written below.
      FSelectionFault.clear();
    }
    // A folder that cannot be made gives the reason why; the write would only find it missing.
    std::string why;
    if (const int made = platform::MakeFolder(fs::path(platform::ToLocalPath(SelFileName)).parent_path().string()))
      why = SystemReason(made);
    // When the folder could not be made, the write is skipped and `why` keeps the folder's reason;
    // otherwise SaveToAloneFile fills it in.
    if (!why.empty() || !FDefRptsTbl->SaveToAloneFile(SelFileName, &why))
      errors.push_back("报表选择保存失败: " + SelFileName + "（" + why + "）");
  } else {
    std::string error;
    if (!WriteToContainer(error)) errors.push_back(error);
  }
  if (UserDefsChanged()) {
    std::string error;
    if (!WriteUserDefs(error)) errors.push_back(error);
  }
  try {
    // Both saves share one try block, so a failure here also skips the user's groups and gives a
    // single error.
    FPrintTreeTbl->SaveReportListAndOrder();
    if (FPrintTreeTbl->UserRptChanged) FPrintTreeTbl->SaveUserGrpToXml();
  } catch (const std::exception& e) {
    errors.push_back(e.what());
  }
  return errors;
}

// -- User definitions ------------------------------------------------------------------------

void TPrintSelectModel::LoadUserDefs() {
  FUserRptsTbl->recs()->ClearItems();
  try {
    ComPtr<IPrintManager> manager = PreparedPrintManager();
    const std::string path = manager->GetFullFileName(kUserPrintDefFile, kPrivateOwner);
    std::error_code ec;
    // A missing file simply means that there are no definitions yet.
    if (!path.empty() && fs::exists(path, ec)) FUserRptsTbl->LoadFromXMLFile(path);
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSelectLogAction, std::string("读取用户定义失败: ") + e.what());
    // Throws away rows read before the failure, so the list is either complete or empty.
    FUserRptsTbl->recs()->ClearItems();
  }
  FUserRptsTbl->ReSetLineNum();
  FUserRptsTbl->SetChanged(false);
}

// The default caption comes first, so entry 1 is the first stored definition.
std::vector<std::string> TPrintSelectModel::UserDefNames() const {
  std::vector<std::string> names{kDefaultDefCaption};
  for (int32_t i = 0; i < FUserRptsTbl->RecCount(); ++i)
    if (const TPrintRptsTblRec* rec = FUserRptsTbl->Row(i)) names.push_back(rec->DocName);
  return names;
}

// Does not return null: an unknown name gives the default record. The default caption is compared
// without surrounding blanks, while a stored definition must match the text exactly.
TPrintRptsTblRec* TPrintSelectModel::GetCurrentDefRec(const std::string& comboText, bool wholeSet) {
  const std::string name = TrimStr(comboText);
  if (name == kDefaultDefCaption) {
    if (wholeSet)
      if (TPrintRptsTblRec* all = FDefRptsTbl->FindByName(kSelAllRecName)) return all;
  } else {
    for (int32_t i = 0; i < FUserRptsTbl->RecCount(); ++i)
      if (TPrintRptsTblRec* rec = FUserRptsTbl->Row(i); rec && rec->DocName == comboText) return rec;
  }
  return FDefRptsTbl->DefaultRptsRec() ? FDefRptsTbl->DefaultRptsRec() : FDefaultRec.get();
}

// The rows are lent for the call and then returned, so the definition can be applied again.
void TPrintSelectModel::ApplyUserDef(const std::string& comboText) {
  TPrintRptsTblRec* rec = GetCurrentDefRec(comboText, false);
  TLentRows rows(*rec);
  FPrintTreeTbl->ApplyUserDef(rows);
}

bool TPrintSelectModel::SaveUserDef(const std::string& name) {
  // Asked before the update, which appends a missing name; afterwards the name would be found in
  // either case.
  const bool isNew = FUserRptsTbl->FindByName(name) == nullptr;
  std::vector<TPrintTreeTblRec*> rows;
  rows.reserve(static_cast<size_t>(FPrintTreeTbl->RecCount()));
  // Unticked rows are taken too. UpdateDefItemByNameEx copies them, so the tree keeps its own.
  for (int32_t i = 0; i < FPrintTreeTbl->RecCount(); ++i)
    if (TPrintTreeTblRec* row = FPrintTreeTbl->TreeRec(i)) rows.push_back(row);
  FUserRptsTbl->UpdateDefItemByNameEx(name, rows);
  // Nothing is written here; SaveOnClose sees the mark and writes the file.
  FUserRptsTbl->SetChanged(true);
  return isNew;
}

bool TPrintSelectModel::DeleteUserDef(const std::string& name) { return FUserRptsTbl->DelPrintDefByName(name); }

bool TPrintSelectModel::UserDefsChanged() const { return FUserRptsTbl->Changed(); }

// -- Quick selections ------------------------------------------------------------------------

std::string TPrintSelectModel::QuickSelectionFolder() {
  ComPtr<IDesignReport> design = WindsorContainer().Resolve<IDesignReport>();
  // An empty result means that there is no folder: FindQuickSelections then finds nothing, and
  // SaveQuickSelection throws.
  if (!design) return {};
  return WithSlash(design->GetRootPath(kPrivateOwner, FCurrentDoc));
}

// The result refers to a member that the next call refills, so a caller that needs the list longer
// must copy it.
const std::vector<std::string>& TPrintSelectModel::FindQuickSelections() {
  FFindFiles.clear();
  const std::string folder = QuickSelectionFolder();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return FFindFiles;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory(ec)) continue;
    const std::string ext = entry.path().extension().string();
    if (platform::SameTextAscii(ext, kQuickSelExt)) FFindFiles.push_back(entry.path().string());
  }
  // A directory is listed in no fixed order; sorting gives the same list each time.
  std::sort(FFindFiles.begin(), FFindFiles.end());
  return FFindFiles;
}

void TPrintSelectModel::ClearTicks() {
  for (int32_t i = 0; i < FPrintTreeTbl->RecCount(); ++i)
    if (TPrintTreeTblRec* row = FPrintTreeTbl->TreeRec(i)) row->CheckBox = false;
  FPrintTreeTbl->GetSelectCnt();
  FPrintTreeTbl->FormView();
}

// The file is read completely into a local list before the tree is touched, so an unreadable file
// leaves the ticks as they were and the result is false.
bool TPrintSelectModel::ApplyQuickSelection(const std::string& file) {
  try {
    TNorDataList list;
    list.SetNewRecordClass<TPrintTreeTblRec>();
    list.LoadFromXMLFile(file);
    // A file that is not a packet list reads as an empty one: it must not untick everything.
    if (list.Count() == 0) throw Exception("没有报表: " + file);
    FPrintTreeTbl->ApplyFastSelectDef(list);
    FPrintTreeTbl->GetSelectCnt();
    return true;
  } catch (const std::exception& e) {
    TLogUtils::Warn("", kSelectLogAction, std::string("快速选用文件无效: ") + e.what());
    return false;
  }
}

// The pointers belong to the report tree and are valid until its rows are replaced.
std::vector<TPrintTreeTblRec*> TPrintSelectModel::TickedRows() {
  std::vector<TPrintTreeTblRec*> rows;
  for (int32_t i = 0; i < FPrintTreeTbl->RecCount(); ++i)
    if (TPrintTreeTblRec* row = FPrintTreeTbl->TreeRec(i); row && row->CheckBox) rows.push_back(row);
  return rows;
}

std::string TPrintSelectModel::SaveQuickSelection(const std::string& name) {
  TNorDataList list;
  list.SetNewRecordClass<TPrintTreeTblRec>();
  // The list owns its items, so it gets copies; handing over the tree's own rows would free them
  // twice.
  for (TPrintTreeTblRec* row : TickedRows()) list.AddItem(CopyRow(*row));
  // What is saved and why not: "保存快速选用“<name>”失败: " and the folder or file with the reason.
  const std::string failed = "保存快速选用“" + name + "”失败: ";
  const std::string folder = QuickSelectionFolder();
  if (folder.empty()) throw Exception(failed + "没有个人报表目录");
  if (const int made = platform::MakeFolder(folder)) throw Exception(WithSystemReason(failed + "无法创建目录 " + folder, made));
  // Keeps just the last part of the name, so "a/b" is saved as "b" inside the folder and does not
  // lead out of it.
  const std::string file = folder + QuickSelectionFileName(fs::path(name).filename().string());
  try {
    list.SaveToXMLFile(file);
  } catch (const std::exception& e) {
    throw Exception(failed + file + "（" + FailureReason(e) + "）");
  }
  return file;
}

}  // namespace printman
