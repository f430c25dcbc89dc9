#include "shell/ChildBaseForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/core/crypto/EnDataPacket.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/MainFormIntf.h"
#include "doc/model/DocStorageProxy.h"
#include "doc/model/ObjManager.h"
#include "doc/model/TableSettings.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/ParserHelpers.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/ScopeExit.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "shell/PrjUserInfoManager.h"
#include "tables/InfoSet.h"

namespace {

std::string& ProductText() {
  static std::string text = kDefaultProductString;
  return text;
}

// The file part of a path given with "/" or "\".
std::string FilePart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The extension with its dot, upper-cased; empty when the file part has none.
std::string UpperExt(const std::string& path) {
  const std::string name = FilePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::UpperCaseAscii(name.substr(dot));
}

bool FileExistsLocal(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(platform::ToLocalPath(path), ec);
}

// The read-only attribute of a file: the user may not write it, or nobody may (a file without
// any write permission counts as read-only also for the superuser).
bool FileIsReadOnly(const std::string& path) {
  if (!FileExistsLocal(path)) return false;
  const std::string local = platform::ToLocalPath(path);
  struct stat info {};
  if (::stat(local.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(local.c_str(), W_OK) != 0;
}

// A container the storage layer can open: a zip or compound file, or a remote address.
bool IsContainerFile(const std::string& path) { return IsStorageFileUri(path) && IsDocFilePath(path); }

std::string Format1(const char* pattern, const std::string& arg) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

void LogLine(bool error, std::string_view action, std::string_view msg) {
  ComPtr<ILogServer> log = GetLogServer();
  if (!log) return;
  if (error)
    log->Error("", action, msg);
  else
    log->Info("", action, msg);
}

// The current user's lock-owner text of the identity provider.
std::string CurrentLockOwner() {
  ComPtr<IUserAuther> identity = GetUserAuther();
  if (!identity) identity = SystemUserAuther();
  return identity ? identity->GetLockOwner() : std::string();
}

// Runs the core's own set-up steps with the busy cursor and the loading flag; both end also
// on failure.
class TLoadingScope {
public:
  TLoadingScope(bool& inLoading, bool& loadingError) : FInLoading(inLoading) {
    FInLoading = true;
    loadingError = false;
  }
  ~TLoadingScope() { FInLoading = false; }

private:
  TBusyCursor FBusy;
  bool& FInLoading;
};

}  // namespace

// -- Module-level values -----------------------------------------------------------------------

const std::string& ProductString() { return ProductText(); }
void SetProductString(std::string_view text) { ProductText() = text; }

std::vector<std::string>& DocFileFilters() {
  static std::vector<std::string> list;
  return list;
}

void RegisterChildFormClass(TClassManager& classes, const TClassInfo& cls) {
  std::string docFilter, mbFilter;
  const std::string docExt = TMDIChildBaseForm::DocFileExt(docFilter);
  const std::string mbExt = TMDIChildBaseForm::DocMbFileExt(mbFilter);
  classes.RegisterClass(cls);
  auto& filters = DocFileFilters();
  for (const std::string& f : {docFilter, mbFilter})
    if (std::find(filters.begin(), filters.end(), f) == filters.end()) filters.push_back(f);
  classes.RegisterClassAlias(cls, docExt);
  classes.RegisterClassAlias(cls, mbExt);
  auto& templates = ProjectTemplateExts();
  const std::string upper = platform::UpperCaseAscii(mbExt);
  if (std::find(templates.begin(), templates.end(), upper) == templates.end()) templates.push_back(upper);
}

// The core is a view of its project and of the current document: document messages reach it
// through this adapter.
class TChildViewAdapter : public IDocView {
public:
  explicit TChildViewAdapter(TMDIChildBaseForm& form) : FForm(form) {}
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override {
    FForm.HandleMessage(msg, wParam, lParam);
  }

private:
  TMDIChildBaseForm& FForm;
};

// -- Construction ------------------------------------------------------------------------------

TMDIChildBaseForm::TMDIChildBaseForm(IChildWindow* window) : FWindow(window) {
  FSjDoc = CreateSjDoc();
  // The window's documents read the program's settings: the load and the batch run below it
  // reach them through the set.
  FSjDoc->SetTableSettings(ProcessTableSettings());
  FSjDoc->SetDesktop(DesktopService());
  FSjDoc->OnLoadError = [this](TObject* s, TObject* o, const std::exception& e, TFileLoadErrorAction& a) {
    DocLoadError(s, o, e, a);
  };
  FSjDoc->OnNeedLoadDoc = [this](TAllDoc* s, TDoc* d, bool& loaded) { NeedLoadDoc(s, d, loaded); };
  FSjDoc->AfterCreateNewDocEnvent = [this](TSjDoc* s, TDoc* d) { AfterCreateNewDoc(s, d); };
  FSjDoc->SetIncludeTables(false);
  FSjDoc->SetUseStorage(true);
  if (TDoc* first = NewDocFromTemplate(FSjDoc.get(), false)) {
    FCurDoc = FSjDoc->AddDoc(std::unique_ptr<TDoc>(first));
  }
  FSjDoc->OnDocChanged = [this](TAllDoc*) { FChanged = true; };
  FViewAdapter = std::make_unique<TChildViewAdapter>(*this);
  FViewHandle = RegisterView(FViewAdapter.get());
  FSjDoc->AddFormView(FViewHandle);
  SysHintStyle = static_cast<THintStyle>(
      std::clamp(RegSysIni().ReadInteger("System", "TableHint", 0), 0, 4));
  FEnableTabChange = true;
  ComPtr<TDocStorageFileProxy> proxy(new TDocStorageFileProxy());
  FStorageFile = ComPtr<IDocumentStorage>(proxy.Get());
  FSjDoc->SetStorageFile(FStorageFile);
  FSoftSummerRec = std::make_unique<TSoftSummerRec>();
  FSjDoc->DisTransOldAttrib = !RegSysIni().ReadBoolean("SYSTEM", "NewAttribManager", true);
}

TMDIChildBaseForm::~TMDIChildBaseForm() {
  FInDestry = true;
  // No document message reaches a window that is going away.
  UnregisterView(FViewHandle);
  ReleaseTableViews(FCurDoc);
  FAutoSaveTag = 0;
  for (const std::string& file : FAutoSaveFiles) {
    std::error_code ec;
    std::filesystem::remove(platform::ToLocalPath(file), ec);
  }
  if (FSjDoc) FSjDoc->SetStorageFile({});
  FStorageFile.Reset();
  FSjDoc.reset();
}

void TMDIChildBaseForm::AfterConstruction() {
  FSjDoc->AddFormView(FViewHandle);
  LoadMenuDef();
  InitialNewDoc(FCurDoc);
  if (FCurDoc)
    for (int i = 0; i < FCurDoc->PageCount(); ++i) FCurDoc->Page(i)->Initial();
  ActiveStogreFile();
  CheckLoadError();
  AfterLoadFile();
  SetCurDoc(FCurDoc);
  SetEnabledAutoSave(FEnabledAutoSave);
}

HRESULT TMDIChildBaseForm::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = GetInterface(iid);
  return *obj ? S_OK : E_NOINTERFACE;
}

std::unique_ptr<TSjDoc> TMDIChildBaseForm::CreateSjDoc() { return std::make_unique<TSjDoc>(); }

std::string TMDIChildBaseForm::DocFileExt(std::string& filter) {
  filter = kDocFileFilter;
  return kDocFileExt;
}

std::string TMDIChildBaseForm::DocMbFileExt(std::string& filter) {
  filter = kDocMbFileFilter;
  return kDocMbFileExt;
}

// -- Properties --------------------------------------------------------------------------------

std::string TMDIChildBaseForm::FileName() const { return FStorageFile ? FStorageFile->GetUri() : ""; }

void TMDIChildBaseForm::SetEnabledAutoSave(bool value) {
  FEnabledAutoSave = value;
  FAutoSaveTimerOn = value;
  if (FWindow) FWindow->SetAutoSaveTimer(value, kAutoSaveInterval);
}

TPrjUserInfoManagertbl* TMDIChildBaseForm::SysPrjUserInfo() const {
  TDoc* sys = FSjDoc ? FSjDoc->SysDoc() : nullptr;
  return sys ? ObjectAs<TPrjUserInfoManagertbl>(sys->TableByName(TPrjUserInfoManagertbl::kTableName))
             : nullptr;
}

bool TMDIChildBaseForm::OpenReadOnly() const {
  return platform::UpperCaseAscii(FSjDoc->GetAttrib(kAttrOpenReadOnly)) == "TRUE";
}

bool TMDIChildBaseForm::IsAutoCalcMode() const {
  const std::string v = FSjDoc->GetAttrib(kAttrAutoCalcMode);
  return v.empty() || platform::UpperCaseAscii(v) == "TRUE";
}

void TMDIChildBaseForm::SetIsAutoCalcMode(bool value) {
  FSjDoc->SetAttrib(kAttrAutoCalcMode, value ? "TRUE" : "FALSE");
}

void TMDIChildBaseForm::SetNetReadOnly(bool value) {
  FNetReadOnly = value;
  if (IsHttpUri(FileName())) DealDocRights();
}

// -- Documents and tables ----------------------------------------------------------------------

void TMDIChildBaseForm::ReleaseTableViews(TDoc* doc) {
  if (!doc) return;
  for (int i = 0; i < doc->PageCount(); ++i) {
    if (auto* table = ObjectAs<TBaseTable>(doc->Page(i))) {
      table->FreeViewEnvent();
      table->SetView(nullptr);
    }
  }
}

TDoc* TMDIChildBaseForm::NewDocFromTemplate(TSjDoc* docSet, bool useTemplate) {
  std::string file;
  if (useTemplate && TemplateChooser) file = TemplateChooser("MBD");
  return docSet->CreateNewDoc(file, useTemplate);
}

std::string TMDIChildBaseForm::GetDocDefaultName(TDoc* doc) {
  if (!doc) doc = FCurDoc;
  if (!doc) return {};
  TDocMessage message;
  message.msg = 1033;
  doc->SendMsgTo(nullptr, 1, message);
  return message.sp1;
}

void TMDIChildBaseForm::SetCurDoc(TDoc* doc) {
  if (FInSetCurDoc) throw Exception(kMsgLoadingWait);
  FInSetCurDoc = true;
  FDealingDoc = doc;
  auto done = platform::ScopeExit([&] {
    FInSetCurDoc = false;
    FDealingDoc = nullptr;
  });
  if (!doc) return;
  TDoc* old = FCurDoc;
  FEnableTabChange = false;
  if (old && IsAutoCalcMode()) ExitDoc(old);
  ReleaseTableViews(old);
  if (old) old->RemoveFormView(FViewHandle);
  FCurDoc = doc;
  doc->AddFormView(FViewHandle);
  FCurTable = nullptr;
  SetCurGroup(doc->CurGroupNo);
  SetDocView();
  FEnableTabChange = true;
  SetCurPageNo(doc->CurPageNo);
  EnterDoc(FCurDoc);
  if (old && doc != old && FSjDoc->IndexOfDoc(old) >= 0) {
    for (int i = 0; i < old->PageCount(); ++i) {
      auto* table = ObjectAs<TBaseTable>(old->Page(i));
      if (!table) continue;
      if (table->GetAttrib("GENCMPR#NOFREEVIEW") != "1") table->FreeView();
      table->SetAttrib("GENCMPR#NOFREEVIEW", "");
    }
  }
  SetReadOnly(FSjDoc->ReadOnly());
}

void TMDIChildBaseForm::ActivateTable(TBaseTable* page) {
  if (!FEnableTabChange) return;
  if (FCurTable) FCurTable->OnExit();
  if (page && FCurDoc) {
    page->FMessage.msg = 1026;
    page->FMessage.obj = FCurTable;
    FCurDoc->SendMsgToAll(nullptr, page->FMessage);
  }
  FCurTable = page;
  if (page) {
    page->OnEnter();
    SetEditJss("");
    if (FAutoCalcTable) {
      try {
        page->ReCalc();
      } catch (const std::exception&) {
        WarningBoxService()->ShowMsgEx("表格计算失败");
      }
    }
    CheckTableData(page);
    page->FormView();
  }
  SetStatusLine("");
  if (TMainFormIntf* main = MainFormIntf()) main->UpdataToolBarStatus();
}

ITableView* TMDIChildBaseForm::GetTableView(TBaseTable* table) {
  return table->GetView(FWindow ? FWindow->ViewSite() : nullptr);
}

void TMDIChildBaseForm::SetTableView(TBaseTable* table, ITableView* parent, TTablePopupMenu* menu) {
  if (!table) return;
  ITableView* view = GetTableView(table);
  if (view && view->IsForm()) view->RemoveBorder();
  if (menu)
    table->SetPopupMenu(menu);
  else if (!table->PopupMenu())
    table->SetPopupMenu(table->MyMenu());
  table->OnTextChange = [this](TBaseTable* t, const std::string& v) { TableTextChange(t, v); };
  table->OnEnableEdit = [this](TBaseTable* t) { TableEnableEdit(t); };
  table->OnDisableEdit = [this](TBaseTable* t) { TableDisableEdit(t); };
  table->OnResetCell = [this](TBaseTable* t) { TableResetCell(t); };
  table->OnAfterPostCell = [this](TBaseTable* t, int32_t r, int32_t c, const std::string& v,
                                  const std::string& o) { TableAfterPostCell(t, r, c, v, o); };
  table->OnSelectCell = [this](TBaseTable* t, int32_t r, int32_t c) { TableSelectCell(t, r, c); };
  table->OnBeforeMenuClick = [this](TTableMenuItem* item, bool& done) { TableBeforeMenuClick(item, done); };
  table->OnPopMenuPopup = [this](TBaseTable* t) { TablePopMenuPopup(t); };
  table->OnViewEnter = [this](TBaseTable* t) { TableViewEnter(t); };
  table->OnAfterReCalc = [this](TBaseTable* t) { TableAfterReCalc(t); };
  table->OnFormKeyDown = [this](TBaseTable* t, uint16_t& key, uint32_t shift) { TableKeyDown(t, key, shift); };
  table->OnBeforeMenuClickEx = [this](TBaseTable* t, TTableMenuItem* item, bool& done) {
    TableMenuItemClickEx(t, item, done);
  };
  table->OnPopMenuPopupEx = [this](TBaseTable* t, TTablePopupMenu* menu, bool& done) { TableMenuPopupEx(t, menu, done); };
  table->SetHintStyle(SysHintStyle);
  if (view) view->SetVisible(true);
  if (parent && view) view->DockInto(parent);
  if (!table->Initial()) WarningBoxService()->ShowWarningMsg(kMsgFatalInit, 0);
}

void TMDIChildBaseForm::SetSubTableView(TBaseTable* obj, int32_t) {
  if (!obj) return;
  SetTableView(obj, FWindow ? FWindow->ViewSite() : nullptr, nullptr);
}

void TMDIChildBaseForm::AfterDocUndoRedo(const std::string&) {
  if (FCurTable) FCurTable->FormView();
}

void TMDIChildBaseForm::AppIdle() {
  if (FCurTable) FCurTable->AppIdle();
}

TDataPageBase* TMDIChildBaseForm::GetGroupTable(int32_t index) {
  if (!FCurDoc || index < 0) return nullptr;
  int32_t n = 0;
  for (int i = 0; i < FCurDoc->PageCount(); ++i) {
    TDataPageBase* page = FCurDoc->Page(i);
    if (!ObjectAs<TBaseTable>(page) || page->Group() != FCurGroup || page->StatusBit(psIsDisVisible))
      continue;
    if (n++ == index) return page;
  }
  return nullptr;
}

int32_t TMDIChildBaseForm::FindDocEndPos(TDoc* doc) const {
  const int32_t at = FSjDoc->IndexOfDoc(doc);
  if (at < 0) return at;
  int32_t end = at;
  while (end + 1 < FSjDoc->Count() && FSjDoc->DocByIndex(end + 1)->Level > doc->Level) ++end;
  return end;
}

TDoc* TMDIChildBaseForm::FIndDocByGUID(const std::string& docGUID) const {
  for (int32_t i = 0; i < FSjDoc->Count(); ++i)
    if (FSjDoc->DocByIndex(i)->UniqIDStr() == docGUID) return FSjDoc->DocByIndex(i);
  return nullptr;
}

int32_t TMDIChildBaseForm::FindParentDocIdx(TDoc* doc, int32_t level) const {
  const int32_t at = FSjDoc->IndexOfDoc(doc);
  for (int32_t i = at - 1; i >= 0; --i) {
    TDoc* d = FSjDoc->DocByIndex(i);
    if (d->Level < doc->Level && (level == -1 || d->Level == level)) return i;
  }
  return at;
}

TDoc* TMDIChildBaseForm::FindParentDoc(TDoc* doc, int32_t level) const {
  const int32_t at = FindParentDocIdx(doc, level);
  TDoc* found = FSjDoc->DocByIndex(at);
  return found == doc ? nullptr : found;
}

TDoc* TMDIChildBaseForm::FindLastDoc(int32_t level) const {
  for (int32_t i = FSjDoc->Count() - 1; i >= 0; --i)
    if (FSjDoc->DocByIndex(i)->Level == level) return FSjDoc->DocByIndex(i);
  return nullptr;
}

void TMDIChildBaseForm::MoveTableToPos(TDoc* doc, const std::string& tableName, int32_t moveToPos) {
  if (!doc) return;
  for (int i = 0; i < doc->PageCount(); ++i) {
    if (platform::SameTextAscii(doc->Page(i)->TableName, tableName)) {
      doc->MoveTable(i, moveToPos);
      return;
    }
  }
}

// -- Loading -----------------------------------------------------------------------------------

void TMDIChildBaseForm::ActiveStogreFile() {
  if (FSjDoc->UseStorage()) FStorageFile->Open("", kOpenReadWrite);
}

TDoc* TMDIChildBaseForm::GetInitialCurDoc() {
  if (TPrjUserInfoManagertbl* info = SysPrjUserInfo())
    if (TDoc* doc = FIndDocByGUID(info->CurDocGUID); doc && !info->CurDocGUID.empty()) return doc;
  return FSjDoc->DocByIndex(0);
}

void TMDIChildBaseForm::RunInitialXM(TDoc* doc) {
  if (!AppMacroHost) return;
  AppMacroHost->SetObject(doc);
  if (!RunHook(AppMacroHost, "INITIALXM", {})) WarningBoxService()->ShowWarningMsg("命令 InitialXM  运行失败", 0);
}

void TMDIChildBaseForm::LoadGcFromFile(const std::string& fn) {
  if (!QueryFormClose()) return;
  std::string filter;
  const std::string ext = UpperExt(fn);
  if (!IsHttpUri(fn) && ext != platform::UpperCaseAscii(DocFileExt(filter)) &&
      ext != platform::UpperCaseAscii(DocMbFileExt(filter))) {
    if (MessageBoxService()->MessageBox("非原始文件类型,是否调入?", kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                                        TMsgDlgType::mtWarning) != TModalResult::mrYes)
      return;
  }
  if (!FileExistsLocal(fn) && !IsHttpUri(fn)) return;
  try {
    const auto& templates = ProjectTemplateExts();
    if (std::find(templates.begin(), templates.end(), ext) != templates.end()) {
      LoadFromFile(fn, true, "", false);
    } else {
      std::string modifyPwd;
      if (CheckDocPassword(fn, modifyPwd, "", "")) LoadFromFile(fn, false, modifyPwd, false);
    }
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(e.what(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    InitialNewFile();
  }
}

void TMDIChildBaseForm::LoadFromFile(const std::string& fn, bool asMB, const std::string& pwd,
                                     bool openReadOnly) {
  if (!FileExistsLocal(fn) && !IsHttpUri(fn)) {
    WarningBoxService()->ShowMsgEx(kMsgFileMissing);
    return;
  }
  TLoadingScope loading(FInLoadingFile, FLoadingError);
  auto ended = platform::ScopeExit([&] { FFileLoaded = true; });
  // A load that fails leaves the project as it was: its current document comes back.
  TDoc* previous = FCurDoc;
  auto failed = platform::ScopeFail([&] {
    if (!FCurDoc && previous && FSjDoc->IndexOfDoc(previous) >= 0) FCurDoc = previous;
  });
  ReleaseTableViews(FCurDoc);
  FCurDoc = nullptr;
  FCurTable = nullptr;

  bool summaryRead = false;
  if (!asMB && IsContainerFile(fn)) {
    try {
      TSummerInfo info;
      if (ReadSummaryInfoFromFile(fn, info)) {
        FSoftSummerRec->SetXMLText(info.Summer);
        summaryRead = true;
      }
    } catch (const std::exception&) {
    }
  }
  if (!summaryRead) {
    FSoftSummerRec->OemVersion = SysOEMVersion();
    FSoftSummerRec->SysCaption = "[墨岚软件公司]";
  }
  BeforeLoadFile(fn);

  if (asMB) {
    FMbsm.clear();
    if (!LoadTemplateInto(FSjDoc.get(), fn, FMbsm)) throw EInOutError("文件 " + fn + " 调入错误\r\n");
    const std::string upper = platform::UpperCaseAscii(fn);
    const std::string mbDir = platform::UpperCaseAscii(SysDir().MbDef());
    std::string rel;
    if (size_t at = mbDir.empty() ? std::string::npos : upper.find(mbDir); at != std::string::npos) {
      rel = upper.substr(at + mbDir.size());
    } else {
      rel = "[PRV]";
      const std::string prv = platform::UpperCaseAscii(SysDir().Work() + "模板\\");
      if (size_t p = upper.find(prv); p != std::string::npos) rel += upper.substr(p + prv.size());
    }
    FSjDoc->SetAttrib(kAttrCreateMbPath, rel);
    FSjDoc->SetAttrib(kAttrMadeFromTemplate, "TRUE");
  } else {
    std::string error;
    if (!FSjDoc->LoadFromAloneFilePwdEx(fn, pwd, error))
      throw EInOutError("文件 " + fn + " 调入错误\r\n" + error);
  }
  if (FileIsReadOnly(fn)) {
    WarningBoxService()->ShowWarningMsg(Format1(kMsgReadOnlyOpen, FilePart(fn)), 0);
    FSjDoc->SetReadOnly(true);
  }
  if (FSjDoc->UseStorage() && IsContainerFile(fn))
    FStorageFile->Open(fn, kOpenReadWrite);
  else
    FStorageFile->SetFileName(fn);
  if (asMB) {
    if (TPrjUserInfoManagertbl* info = SysPrjUserInfo()) info->ClearAll();
    if (FStorageFile->GetActive()) FStorageFile->DeleteElement(kSummerInfoElement);
    FStorageFile->SetFileName("");
  }
  if (!CheckLoadError()) {
    if (MessageBoxService()->MessageBox("文档调入有错，进行分部份修复?", kCaptionError, TMsgDlgButtons::mbYesNo,
                                        TMsgDlgType::mtError) != TModalResult::mrYes)
      throw EInOutError("调入文件错误");
  }
  LoadFileFinished();
  AfterLoadFile();
  TDoc* first = GetInitialCurDoc();
  FFileLoaded = true;
  FSjDoc->SetReadOnly(FSjDoc->ReadOnly() || openReadOnly);
  FSjDoc->SetAttrib(kAttrOpenReadOnly, openReadOnly ? "TRUE" : "FALSE");
  SetCurDoc(first);
  ProcessPendingEvents();
  RunInitialXM(first);
  SetCaptionText("");
  if (!GetEdProtectedPwd().empty()) {
    FProtecteded = true;
    FHasProtected = false;
  } else {
    FHasProtected = true;
  }
  FChanged = false;
}

void TMDIChildBaseForm::InitialNewFile() {
  TLoadingScope loading(FInLoadingFile, FLoadingError);
  ReleaseTableViews(FCurDoc);
  FCurDoc = nullptr;
  FCurTable = nullptr;
  FSjDoc->ClearAll();
  TDoc* doc = nullptr;
  if (TDoc* made = NewDocFromTemplate(FSjDoc.get(), false)) doc = FSjDoc->AddDoc(std::unique_ptr<TDoc>(made));
  InitialNewDoc(doc);
  if (doc)
    for (int i = 0; i < doc->PageCount(); ++i) doc->Page(i)->Initial();
  ActiveStogreFile();
  CheckLoadError();
  AfterLoadFile();
  SetCurDoc(FSjDoc->DocByIndex(0));
  ProcessPendingEvents();
  RunInitialXM(FSjDoc->DocByIndex(0));
  FChanged = false;
}

void TMDIChildBaseForm::NeedLoadDoc(TAllDoc* set, TDoc* doc, bool& loaded) {
  const int32_t level = doc->Level;
  const uint32_t status = doc->StatusSetValue();
  const std::string id = doc->UniqIDStr();
  try {
    (set ? set : FSjDoc.get())->LoadDocFromToStorage(*FStorageFile, *doc);
    doc->Level = level;
    doc->SetStatusSetValue(status);
    doc->SetUniqIDStr(id);
    loaded = true;
  } catch (const std::exception& e) {
    if (IsHttpUri(FileName())) {
      loaded = false;
      doc->ClearTables();
      doc->SetLoadedTables(false);
      return;
    }
    loaded = MessageBoxService()->MessageBox(std::string(e.what()) + "\r\n文档调入有错，进行部份修复?", kCaptionError,
                                             TMsgDlgButtons::mbOKCancel,
                                             TMsgDlgType::mtError) == TModalResult::mrOk;
    if (loaded) RepairLoadedDoc(doc, true);
  }
}

void TMDIChildBaseForm::DocLoadError(TObject*, TObject*, const std::exception&, TFileLoadErrorAction&) {
  FLoadingError = true;
}

bool TMDIChildBaseForm::CheckLoadError() {
  if (!FLoadingError) return true;
  bool all = true;
  for (int32_t i = 0; i < FSjDoc->Count(); ++i) all = RepairLoadedDoc(FSjDoc->DocByIndex(i), true) && all;
  return all;
}

// -- Saving ------------------------------------------------------------------------------------

void TMDIChildBaseForm::SaveClick(TObject* sender) {
  const std::string fn = FileName();
  if (!fn.empty() && !IsHttpUri(fn) && FileIsReadOnly(fn)) {
    WarningBoxService()->ShowWarningMsg(Format1(kMsgReadOnlySave, FilePart(fn)), 0);
    SaveAsClick(sender);
    return;
  }
  if (fn.empty()) {
    SaveAsClick(sender);
    return;
  }
  try {
    SaveFile(fn);
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(e.what(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  }
}

void TMDIChildBaseForm::SaveFile(const std::string& fn) {
  if (FInSaveClick) return;
  LogLine(false, "SaveClick", "Begin  ，" + fn);
  FInSaveClick = true;
  auto done = platform::ScopeExit([&] { FInSaveClick = false; });
  try {
    SaveModify(IsTemplateFileName(fn), FMbsm);
    std::string message;
    const int32_t result = FStorageFile->SaveAsFile(
        fn, message, [this](IDocumentStorage* storage, std::string& msg) { return SaveDocToStorage(storage, msg); });
    if (result != 0)
      throw Exception(std::string(kMsgSaveFailed) + "\r\n“" + fn + "\"\r\n" + message);
    FChanged = false;
    SetCaptionText("");
  } catch (const std::exception& e) {
    LogLine(true, "SaveFile", e.what());
    throw;
  }
  LogLine(false, "SaveClick", "End  ，" + fn);
}

void TMDIChildBaseForm::WriteSummary() {
  TSummerInfo info;
  if (!ReadSummaryInfo(*FStorageFile, info)) {
    info.UserName = RegSysIni().ReadString("User", "Name", "");
    info.Auther = RegSysIni().ReadString("User", "Auther", "");
    info.Summer = FSoftSummerRec->XMLText();
    info.Modifier = info.Auther;
    info.CreateDate = info.ModifyDate = platform::Now();
  }
  info.SoftType = ProductString();
  info.SoftName = FilePart(platform::ProgramFilePath());
  info.SoftBuild = GetFileVersionStr();
  info.DataVer = kDataVersionText;
  info.Modifier.clear();
  info.ModifyDate = platform::Now();
  WriteSummaryInfo(*FStorageFile, info);
}

void TMDIChildBaseForm::SaveModify(bool isMb, const std::string& sm) {
  if (FInSave) return;
  FInSave = true;
  TBusyCursor busy;
  auto done = platform::ScopeExit([&] { FInSave = false; });
  // The current-format switch holds for this save only.
  TPacketSwitchGuard switches;
  try {
    auto& attribs = FSjDoc->AttribList();
    std::erase_if(attribs, [](const std::string& line) {
      const size_t eq = line.find('=');
      return platform::SameTextAscii(line.substr(0, eq), "HintDateError");
    });
    PacketSwitches.PacketVersionInStream = true;
    BeforeSaveModify();
    WriteSummary();
    if (isMb)
      FStorageFile->SaveAllDoc(*FSjDoc, sm);
    else
      FStorageFile->SaveAllDoc(*FSjDoc);
    if (FSjDoc->UseStorage() && !FSjDoc->IncludeTables()) FSjDoc->SaveDocsToStorage(*FStorageFile, false);
    FStorageFile->Commit();
  } catch (const std::exception& e) {
    LogLine(true, "SaveToFile2", e.what());
    throw;
  }
}

int32_t TMDIChildBaseForm::SaveDocToStorage(IDocumentStorage*, std::string& msg) {
  msg.clear();
  return 0;
}

void TMDIChildBaseForm::SaveToFile(const std::string& fn) { SaveToFile(fn, FMbsm); }

bool TMDIChildBaseForm::IsTemplateFileName(const std::string& fn) {
  std::string filter;
  return UpperExt(fn) == platform::UpperCaseAscii(DocMbFileExt(filter));
}

void TMDIChildBaseForm::CheckWrittenCopy(const std::string& fn) {
  ComPtr<IDocumentStorage> copy;
  OpenDocumentStorage(fn, kOpenRead, 0, copy);
  std::string message;
  const int32_t result = SaveDocToStorage(copy.Get(), message);
  copy->Close();
  // The failure names the file that was written, not the window's own file.
  if (result != 0) throw Exception("工程保存失败: “" + fn + "\"\r\n" + message);
}

void TMDIChildBaseForm::SaveToFile(const std::string& fn, const std::string& mbsm) {
  SaveModify(IsTemplateFileName(fn), mbsm);
  FStorageFile->CopyToFile(fn);
  CheckWrittenCopy(fn);
}

void TMDIChildBaseForm::SaveToFileEx(const std::string& fn) {
  SaveModify(IsTemplateFileName(fn), "");
  ComPtr<IStorageFile> target;
  OpenStorageFile(fn, kOpenReadWrite, target);
  FStorageFile->CopyTo(target.Get());
  target->Close();
  target.Reset();
  CheckWrittenCopy(fn);
}

std::string TMDIChildBaseForm::CaptionOrEmpty() const { return FWindow ? FWindow->Caption() : ""; }

bool TMDIChildBaseForm::QueryFormClose() {
  bool answer = true;
  if (FChanged && !FSjDoc->ReadOnly()) {
    std::string caption = FilePart(FileName());
    if (caption.empty()) caption = DefaultFileName();
    if (IsHttpUri(FileName())) caption = FNetProjectName;
    const TModalResult r = MessageBoxService()->MessageBox(kMsgDataChanged, caption, TMsgDlgButtons::mbYesNoCancel,
                                                           TMsgDlgType::mtWarning);
    if (r == TModalResult::mrYes) SaveClick(nullptr);
    // A "Yes" whose save failed or wrote nothing keeps the window: closing would lose the edit.
    answer = r == TModalResult::mrNo || (r == TModalResult::mrYes && !FChanged);
  }
  if (answer && !FileName().empty())
    if (TMainFormIntf* main = MainFormIntf()) main->AddHistroyFile(FileName());
  return answer;
}

std::string TMDIChildBaseForm::DefaultFileName() {
  std::string name = GetDocDefaultName(FSjDoc->DocByIndex(0));
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == ':')
      out += "：";
    else if (std::string_view("/\\*?\"|<>").find(c) == std::string_view::npos)
      out += c;
  }
  return out.empty() ? CaptionOrEmpty() : out;
}

std::string TMDIChildBaseForm::GetAutoSaveFileName() {
  std::string name = FilePart(FileName());
  if (name.empty()) name = DefaultFileName();
  return SysDir().Work() + "$$AutoSave$$" + name;
}

void TMDIChildBaseForm::AutoSaveTimer() {
  if (!FSjDoc || !SysConfigDoc) {
    FAutoSaveTag = 0;
    return;
  }
  const int32_t minutes = SysConfigDoc->AutoSaveTime;
  if (FAutoSaveTag <= minutes || minutes == 0) {
    ++FAutoSaveTag;
    return;
  }
  const bool wasOn = FAutoSaveTimerOn;
  if (FWindow) FWindow->SetAutoSaveTimer(false, kAutoSaveInterval);
  FAutoSaveTimerOn = false;
  const std::string status = GetStatusStr(1);
  auto restore = platform::ScopeExit([&] {
    FAutoSaveTimerOn = wasOn;
    if (FWindow) FWindow->SetAutoSaveTimer(wasOn, kAutoSaveInterval);
    FAutoSaveTag = 0;
    if (TMainFormIntf* main = MainFormIntf()) main->SetStatusLine(status, 5);
  });
  if (TMainFormIntf* main = MainFormIntf()) main->SetStatusLine("正在自动保存文件, 请稍候...", 5);
  ProcessPendingEvents();
  FSaveFileSucess = false;
  if (FileName().empty()) {
    const TModalResult r = MessageBoxService()->MessageBox(
        "新建工程[" + CaptionOrEmpty() + "]还未保存，是否保存？", "保存工程提示", TMsgDlgButtons::mbYesNo,
        TMsgDlgType::mtConfirmation);
    if (r == TModalResult::mrYes) {
      SaveClick(this);
      if (FSaveFileSucess && FWindow) FWindow->NotifyMainWindow(kMsgAutoSaveAsked);
    }
  }
  if (!FSaveFileSucess && !IsHttpUri(FileName())) {
    const std::string file = GetAutoSaveFileName();
    try {
      SaveToFile(file);
    } catch (const std::exception& e) {
      WarningBoxService()->ShowMsgEx(std::string("自动保存失败\r\n") + e.what());
    }
    if (std::find(FAutoSaveFiles.begin(), FAutoSaveFiles.end(), file) == FAutoSaveFiles.end())
      FAutoSaveFiles.push_back(file);
  }
}

void TMDIChildBaseForm::SetCaptionText(const std::string&) {
  const std::string caption = IsHttpUri(FileName()) ? FilePart(FNetProjectName) : FilePart(FileName());
  if (FWindow) FWindow->SetCaption(caption);
}

// -- Macros ------------------------------------------------------------------------------------

bool TMDIChildBaseForm::RunHook(TObjDebugMacro* host, const std::string& name, std::span<const Variant> args) {
  // Function names are kept upper-cased by the compiler.
  if (!host || !host->Macro() || host->Macro()->GetFuncEnter(platform::UpperCaseAscii(name)) <= 0) return true;
  Variant result;
  return host->CallFunc(name, args, result);
}

void TMDIChildBaseForm::AfterCreateNewDoc(TSjDoc*, TDoc* doc) {
  if (!AppMacroHost) return;
  AppMacroHost->SetObject(doc);
  if (!RunHook(AppMacroHost, "INITIALGC", {})) WarningBoxService()->ShowWarningMsg("命令 InitialGC  运行失败", 0);
}

void TMDIChildBaseForm::EnterDoc(TDoc* doc) {
  if (AppMacroHost) AppMacroHost->SetObject(doc);
  if (!ObjMacroHost || !doc || (ObjMacroHost->Macro() && ObjMacroHost->Macro()->Runing())) return;
  ObjMacroHost->SetObject(doc);
  const Variant args[] = {Variant(doc->TableName()), Variant(doc->DocNameID())};
  if (!RunHook(ObjMacroHost, "OnEnterDoc", args)) WarningBoxService()->ShowWarningMsg("命令 OnEnterDoc() 运行失败", 0);
}

void TMDIChildBaseForm::ExitDoc(TDoc* doc) {
  if (!ObjMacroHost || !doc || (ObjMacroHost->Macro() && ObjMacroHost->Macro()->Runing())) return;
  ObjMacroHost->SetObject(doc);
  const Variant args[] = {Variant(doc->TableName()), Variant(doc->DocNameID())};
  if (!RunHook(ObjMacroHost, "OnExitDoc", args)) WarningBoxService()->ShowWarningMsg("命令 OnExitDoc() 运行失败", 0);
}

void TMDIChildBaseForm::SetMacDefaultTable(const std::string& subTable) {
  if (!ObjMacroHost) return;
  TDataPageBase* page = FCurTable;
  if (!subTable.empty() && FCurTable)
    if (TDataPageBase* sub = FCurTable->TableByName(subTable)) page = sub;
  ObjMacroHost->SetObject(page);
}

bool TMDIChildBaseForm::RunMacro(const std::string& funcName) {
  if (FSjDoc->ReadOnly()) {
    WarningBoxService()->ShowMsgEx(kMsgReadOnlyMacro);
    return false;
  }
  if (!ObjMacroHost) return false;
  // One waiter at a time: a call made while another waits answers false.
  static bool waiting = false;
  if (ObjMacroHost->Macro() && ObjMacroHost->Macro()->Runing()) {
    if (waiting) return false;
    waiting = true;
    auto done = platform::ScopeExit([&] { waiting = false; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(360000);
    while (ObjMacroHost->Macro()->Runing() && std::chrono::steady_clock::now() < limit) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (FCurTable) FCurTable->DownFromView();
  std::string sub, func = funcName;
  if (size_t at = funcName.find('@'); at != std::string::npos) {
    sub = funcName.substr(0, at);
    func = funcName.substr(at + 1);
  }
  SetMacDefaultTable(sub);
  if (!ObjMacroHost->RunMacro(func)) {
    WarningBoxService()->ShowWarningMsg("命令 " + funcName + " 运行失败", 0);
    return false;
  }
  return true;
}

bool TMDIChildBaseForm::CallTableMacro(const std::string& funName, const std::string& par, Variant& ans) {
  if (!ObjMacroHost || !ObjMacroHost->Macro()) return false;
  std::vector<std::string> texts;
  if (!par.empty()) SplitParamList(par, texts);
  TVarList values;
  values.reserve(texts.size());
  for (const std::string& text : texts) values.push_back(CalExpression(text));
  SetMacDefaultTable("");
  if (ObjMacroHost->GetFuncValue(*ObjMacroHost->Macro(), platform::UpperCaseAscii(funName), ans, values)) return true;
  return ObjMacroHost->CallFunc(funName, values, ans);
}

bool TMDIChildBaseForm::CallTableMacro(const std::string& funName) {
  const size_t open = funName.find('(');
  Variant result;
  if (open == std::string::npos) return CallTableMacro(funName, "", result);
  return CallTableMacro(funName.substr(0, open), funName.substr(open), result);
}

void TMDIChildBaseForm::ReStartRTimeCalc() {
  if (AppMacroHost) {
    AppMacroHost->SetObject(FCurDoc);
    if (AppMacroHost->Macro() && AppMacroHost->Macro()->GetFuncEnter("RESTARTRTIMECALC") > 0) {
      Variant ignored;
      AppMacroHost->CallFunc("RESTARTRTIMECALC", {}, ignored);
      return;
    }
  }
  SetIsAutoCalcMode(true);
  if (IsHttpUri(FileName())) return;
  for (int32_t i = 0; i < FSjDoc->Count(); ++i) {
    TDoc* doc = FSjDoc->DocByIndex(i);
    TDataPageBase* page = doc->TableByType(191);
    if (!page) continue;
    TDocMessage message;
    message.msg = 2096;
    message.sp1 = "TRUE";
    doc->SendMsgTo(nullptr, 191, message);
    page->ReCalc();
    break;
  }
}

// -- Edit protection and rights ----------------------------------------------------------------

void TMDIChildBaseForm::SetEdProtectedPwd(const std::string& pwd) {
  const std::string ansi = platform::Utf8ToCp936(pwd);
  FSjDoc->SetAttrib(kAttrEdProtected, EnCodeDataStr(kEdProtectKey, ansi, true));
  FHasProtected = true;
}

std::string TMDIChildBaseForm::GetEdProtectedPwd() const {
  const std::string stored = FSjDoc->GetAttrib(kAttrEdProtected);
  if (stored.empty()) return {};
  try {
    return platform::Cp936ToUtf8(DeCodeDataStr(kEdProtectKey, stored));
  } catch (const std::exception&) {
    // A damaged text protects all the same: no entered password matches it.
    return stored;
  }
}

void TMDIChildBaseForm::SetHasProtected(const std::string& pwd) { FHasProtected = CheckProtectedPwd(pwd); }

bool TMDIChildBaseForm::CheckProtectedPwd(const std::string& pwd) const { return GetEdProtectedPwd() == pwd; }

void TMDIChildBaseForm::ClearRedoUndoMsg() {
  for (int32_t i = 0; i < FSjDoc->Count(); ++i) FSjDoc->DocByIndex(i)->PageSaver().Clear();
}

void TMDIChildBaseForm::DealDocRights() {
  ComPtr<IUserAuther> auther;
  std::string owner;
  bool ownerRead = false;
  for (int32_t i = 0; i < FSjDoc->Count(); ++i) {
    TDoc* doc = FSjDoc->DocByIndex(i);
    TFileInformation info;
    if (!FStorageFile->GetFileInfo(TAllDoc::IdToFileName(doc->ID()), info)) continue;
    if (FNetReadOnly) {
      doc->RunningReadOnly = true;
      continue;
    }
    if (info.LastLock.empty()) {
      doc->RunningReadOnly = false;
      continue;
    }
    if (!ownerRead) {
      owner = platform::UpperCaseAscii(CurrentLockOwner());
      ownerRead = true;
    }
    doc->RunningReadOnly = platform::UpperCaseAscii(info.LastLock) != owner;
  }
}

// -- Exchange of documents and tables ---------------------------------------------------------

std::string TMDIChildBaseForm::AskFileName(bool save, const std::string& filter, const std::string& ext,
                                           const std::string& name) {
  return AskLoadSaveFile(save, filter, ext, SysDir().Tmp(), name);
}

std::string TMDIChildBaseForm::SubExchangeFileName() { return SysDir().Work() + "CLIPSUB.$$$"; }

void TMDIChildBaseForm::GcSaveItemClick(TObject*) {
  if (!FCurDoc) return;
  const std::string file = AskFileName(true, FCurDoc->Filter, FCurDoc->DefaultExt, FCurDoc->TableName());
  if (!file.empty()) FCurDoc->SaveToAloneFile(file);
}

std::unique_ptr<TDoc> TMDIChildBaseForm::LoadDocCopy(const std::string& file) {
  std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(FCurDoc->DocType(), FSjDoc.get());
  if (!dynamic_cast<TDoc*>(made.get())) made = std::make_unique<TDoc>(FSjDoc.get());
  std::unique_ptr<TDoc> doc(static_cast<TDoc*>(made.release()));
  if (!doc->LoadFromAloneFile(file)) throw Exception("调入文档错");
  return doc;
}

void TMDIChildBaseForm::ReplaceCurDocFrom(const std::string& file) {
  TDoc* cur = FCurDoc;
  try {
    std::unique_ptr<TDoc> loaded = LoadDocCopy(file);
    ReleaseTableViews(cur);
    FCurDoc = nullptr;
    FCurTable = nullptr;
    const std::string name = cur->Head.Name;
    cur->AssignFrom(*loaded);
    cur->Head.Name = name;
    SetCurDoc(cur);
    AfterAssignDoc(cur);
  } catch (const std::exception&) {
    if (!FCurDoc && cur) FCurDoc = cur;
    WarningBoxService()->ShowWarningMsg("调入分项工程错: " + FilePart(file), 0);
  }
}

void TMDIChildBaseForm::GcLoadItemClick(TObject*) {
  if (!FCurDoc) return;
  const std::string file = AskFileName(false, FCurDoc->Filter, FCurDoc->DefaultExt, "");
  if (!file.empty()) ReplaceCurDocFrom(file);
}

void TMDIChildBaseForm::GcSaveMBItemClick(TObject*) {
  if (FCurDoc) SaveAsTemplate(FCurDoc, kDocTemplateExt);
}

void TMDIChildBaseForm::tblSaveMBItemClick(TObject*) {
  if (FCurTable) SaveAsTemplate(FCurTable, kPageTemplateExt);
}

void TMDIChildBaseForm::TblSaveItemClick(TObject*) {
  if (!FCurTable) return;
  const std::string file = AskFileName(true, FCurTable->Filter, FCurTable->DefaultExt, FCurTable->TableName);
  if (!file.empty()) FCurTable->SaveToAloneFile(file);
}

void TMDIChildBaseForm::TblLoadItemClick(TObject*) {
  if (!FCurTable || !FCurDoc) return;
  const std::string file = AskFileName(false, FCurTable->Filter, FCurTable->DefaultExt, "");
  if (file.empty()) return;
  try {
    std::unique_ptr<TDataPageBase> loaded = GlobalObjManager().CreateTable(FCurTable->TableType(), FCurDoc);
    if (!loaded || !loaded->LoadFromAloneFile(file)) throw Exception("调入表格错");
    const std::string name = FCurTable->TableName;
    const uint32_t status = FCurTable->StatusWord();
    FCurTable->AssignFrom(loaded.get());
    FCurTable->TableName = name;
    FCurTable->SetStatus(status & 0xFFFFFF);
    FCurTable->SetGroup(static_cast<int>(status >> 24));
    FCurTable->Initial();
    FCurTable->SetCalculated(false);
    FCurTable->ReCalc();
    FCurTable->SetViewTitle();
    FCurTable->FormView();
    FChanged = true;
  } catch (const std::exception&) {
    WarningBoxService()->ShowWarningMsg("调入表格错: " + FilePart(file), 0);
  }
}

void TMDIChildBaseForm::SaveSubClick(TObject*) {
  if (FCurDoc) FCurDoc->SaveToAloneFile(SubExchangeFileName());
}

void TMDIChildBaseForm::LoadSubClick(TObject*) {
  if (!FCurDoc) return;
  const TModalResult answer = MessageBoxService()->MessageBox(
      "是否复盖当前子项数据?", kCaptionConfirm, TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtWarning);
  if (answer == TModalResult::mrYes) {
    ReplaceCurDocFrom(SubExchangeFileName());
  } else if (answer == TModalResult::mrNo) {
    try {
      std::unique_ptr<TDoc> loaded = LoadDocCopy(SubExchangeFileName());
      AfterLoadSub(loaded.get());
    } catch (const std::exception&) {
      WarningBoxService()->ShowWarningMsg("调入分项工程错: " + FilePart(SubExchangeFileName()), 0);
    }
  }
}

// -- Window messages ---------------------------------------------------------------------------

intptr_t TMDIChildBaseForm::HandleMessage(int32_t msg, intptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case 3125: {
      FEnableTabChange = false;
      auto on = platform::ScopeExit([&] { FEnableTabChange = true; });
      SetDocView();
      ProcessPendingEvents();
      break;
    }
    case 3139:
      if (lParam || !FileName().empty())
        SaveClick(nullptr);
      else
        SaveAsClick(nullptr);
      break;
    case 3140:
      if (wParam) FSjDoc->SetReadOnly(true);
      if (FWindow) FWindow->CloseWindow();
      break;
    case 3127: {
      auto* deleted = reinterpret_cast<TDataPageBase*>(lParam);
      const bool wasCurrent = deleted && deleted == FCurTable;
      {
        FEnableTabChange = false;
        auto on = platform::ScopeExit([&] { FEnableTabChange = true; });
        SetDocView();
      }
      if (wasCurrent && FCurDoc && FCurDoc->CurPageNo >= FCurDoc->PageCount())
        SetCurPageNo(FCurDoc->CurPageNo - 1);
      ProcessPendingEvents();
      break;
    }
    case 3132:
      if (FCurDoc && FCurDoc->PageSaver().GetUndoCount() > 0) {
        DoUndo();
        ProcessPendingEvents();
      }
      break;
    case 3133:
      if (FCurDoc && FCurDoc->PageSaver().GetRedoCount() > 0) {
        DoRedo();
        ProcessPendingEvents();
      }
      break;
    case 3142:
      if (FCurDoc && reinterpret_cast<TDoc*>(lParam) == FCurDoc) {
        FEnableTabChange = false;
        auto on = platform::ScopeExit([&] { FEnableTabChange = true; });
        SetDocView();
      }
      break;
    case 2101:
      if (lParam) reinterpret_cast<TDocMessage*>(lParam)->obj = FCurDoc;
      break;
    case 2088:
      return FHasProtected ? 1 : 0;
    case 2093:
      ClearRedoUndoMsg();
      break;
    case 3136:
    case 3137:
      if (FCurTable) RunUserEvents(FCurTable, msg == 3136 ? 3 : 5, {});
      break;
    case 3141:
      LoadMenuDef();
      break;
    case 2100:
      SetEnabledAutoSave(lParam != 0);
      break;
    default:
      return HandleViewMessage(msg, wParam, lParam);
  }
  return 0;
}
