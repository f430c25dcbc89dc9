// TMDIChildBaseForm, the core of every document window: it owns one project (TSjDoc) and its
// storage proxy, shows one current document and one current table, loads and saves the project,
// asks to save before closing, saves automatically, runs the application macro's hooks around
// documents, keeps the calculation mode, the edit protection and the rights of documents on the
// remote file service, and answers the window messages of its documents.
//
// The core reaches the screen only through IChildWindow (caption, auto-save timer, the site that
// table views dock into, closing, notices to the main window) and the UI services of base_core
// (boxes, busy cursor, pending events); the Qt host lives in shell/ui. Editing, printing and menu
// operations are virtuals of the slot list that the base leaves empty; subclasses fill them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/settings/SettingsRecords.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Data.h"
#include "doc/model/SjDoc.h"
#include "doc/storage/DocumentStorage.h"

class TObjDebugMacro;
class TSysDoc;
class TPrjUserInfoManagertbl;
class TClassManager;
#include "PrintMan/reports/PrintIntf.h"

// A document window as the framework sees it. The window does not count references: it lives
// as long as its owner (the main window) keeps it.
class IChildForm : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IChildForm, IInterface, "{D8641980-FC91-40B3-AD9A-893300739C4F}")
  virtual TSjDoc* SjDoc() = 0;
  virtual TDoc* CurDoc() = 0;
  virtual TBaseTable* CurTable() = 0;
};

// The focused control of a document window, as the edit commands tell them apart.
enum class TFocusKind { None, EditBox, Grid, Other };
enum class TEditOp { Copy, Cut, Paste };

// What the core asks of the window that shows it.
class IChildWindow {
public:
  virtual ~IChildWindow() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  // Switches the auto-save timer (interval in milliseconds).
  virtual void SetAutoSaveTimer(bool enabled, int32_t intervalMs) = 0;
  // The site table views dock into; none when the window shows no views.
  virtual ITableView* ViewSite() = 0;
  // Closes the window (its owner then destroys it).
  virtual void CloseWindow() = 0;
  // Sends a private message to the main window (40968 after an auto-save asked a save).
  virtual void NotifyMainWindow(int32_t msg) = 0;
  // The kind of the window's focused control.
  virtual TFocusKind FocusKind() const { return TFocusKind::None; }
  // The focused edit box: copies its selection, copies and clears it, or pastes.
  virtual void EditBoxOp(TEditOp) {}
  // The in-place editor of the grid in editor mode; copy and cut act only when it has the focus
  // and selected text, paste when it exists.
  virtual void GridEditorOp(TEditOp) {}
  // The grid control of a grid table takes the focus.
  virtual void FocusGrid(TBaseTable*) {}
};

// A named action of the program's menus and tool bars as the window sees it: the action's
// design name, and what the update answers. A click from an action menu bar also gives the
// bar's selected item.
struct TChildAction {
  TChildAction() = default;
  explicit TChildAction(std::string name) : Name(std::move(name)) {}
  std::string Name;
  bool Enabled = true;
  bool Checked = false;
  bool FromMenuBar = false;
  int32_t MenuIndex = -1;
  std::string MenuCaption;
};

// -- Module-level values ----------------------------------------------------------------------
inline constexpr const char* kDefaultProductString = "ZUDUDER";
inline constexpr const char* kProductStringWVK = "WVK";
inline constexpr const char* kDataVersionText = "7.0.11";
inline constexpr const char* kDocFileFilter = "数据文件[*.pdt]|*.PDT";
inline constexpr const char* kDocFileExt = ".PDT";
inline constexpr const char* kDocMbFileFilter = "模板文件[*.mbg]|*.MBG";
inline constexpr const char* kDocMbFileExt = ".MBG";
// The product string written as SoftType into every container summary.
const std::string& ProductString();
void SetProductString(std::string_view text);
// The program's list of document file filters, filled by RegisterChildFormClass.
std::vector<std::string>& DocFileFilters();

// -- Messages and attributes ------------------------------------------------------------------
inline constexpr const char* kMsgFileMissing = "错误: 文件不存在";
inline constexpr const char* kMsgLoadingWait = "数据正在加载，请稍候...";
inline constexpr const char* kMsgDataChanged = "数据已被更改，保存?";
inline constexpr const char* kMsgSaveFailed = "工程保存失败，请稍后继续或使用另存方式保存工程。";
inline constexpr const char* kMsgReadOnlyOpen = "%s 为只读文件, 数据以只读方式打开";
inline constexpr const char* kMsgReadOnlySave = "%s 为只读文件.";
inline constexpr const char* kMsgFatalInit = "致命错误, 立即退出程序";
inline constexpr const char* kMsgReadOnlyMacro = "只读文件不能运行宏";
inline constexpr const char* kAttrAutoCalcMode = "G_AUTOCALCMODE";
inline constexpr const char* kAttrOpenReadOnly = "G_OPENREADONLY";
inline constexpr const char* kAttrEdProtected = "$$##DOCSEDQUILTMARBLEX";
inline constexpr const char* kAttrCreateMbPath = "$$##SJDOC_CREATEMBPATH";
inline constexpr const char* kAttrMadeFromTemplate = "G_VER9_3_2_167";
// The key the edit-protection password is encoded with (fixed by the file format).
inline constexpr const char* kEdProtectKey = "QUILTMARBLEX";
inline constexpr int32_t kAutoSaveInterval = 60000;
inline constexpr int32_t kMsgAutoSaveAsked = 40968;

// A file that could not be read into the window.
class EInOutError : public Exception {
public:
  using Exception::Exception;
};

class TMDIChildBaseForm : public TObject, public IChildForm {
  LUMTREX_CLASS(TMDIChildBaseForm, TObject, IChildForm)
public:
  // Builds the project with one blank document; AfterConstruction completes the set-up.
  explicit TMDIChildBaseForm(IChildWindow* window = nullptr);
  virtual ~TMDIChildBaseForm();
  TMDIChildBaseForm(const TMDIChildBaseForm&) = delete;
  TMDIChildBaseForm& operator=(const TMDIChildBaseForm&) = delete;
  // Initialises the first document, opens an unnamed container and shows the document.
  virtual void AfterConstruction();

  // IChildForm (the window does not count references).
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  int32_t _AddRef() noexcept override { return -1; }
  int32_t _Release() noexcept override { return -1; }
  TSjDoc* SjDoc() override { return FSjDoc.get(); }
  TDoc* CurDoc() override { return FCurDoc; }
  TBaseTable* CurTable() override { return FCurTable; }

  // -- Virtual operations, in slot order ------------------------------------------------------
  virtual void CopyClick();
  virtual void PasteClick();
  virtual void CutClick();
  virtual void SelectAllClick();
  virtual void CopyToClipboard();
  virtual void DeleteSelect();
  // Fills `tbl` with the keys and `def` with the values of a section of the settings file
  // (see ChildPrinting.cpp for the two forms).
  virtual void GetPrintDefs(std::vector<std::string>& tbl, std::vector<std::string>& def, bool sou,
                            bool insub, const std::string& sect);
  virtual void SaveToFile(const std::string& fn);
  virtual void SaveToFile(const std::string& fn, const std::string& mbsm);
  virtual void SaveToFileEx(const std::string& fn);
  virtual void SaveModify(bool isMb, const std::string& sm);
  virtual void LoadGcFromFile(const std::string& fn);
  virtual void LoadFromFile(const std::string& fn, bool asMB, const std::string& pwd, bool openReadOnly);
  virtual bool QueryFormClose();
  virtual void InitialNewFile();
  static std::string DocFileExt(std::string& filter);
  static std::string DocMbFileExt(std::string& filter);
  virtual std::string DefaultFileName();
  virtual void AppIdle();
  virtual void GetFocus() {}
  virtual ITableView* MDIToolBar() { return nullptr; }
  virtual void SetMacDefaultTable(const std::string& subTable);
  virtual void GcSaveItemClick(TObject* sender);
  virtual void GcLoadItemClick(TObject* sender);
  virtual void SaveAsClick(TObject*) {}
  virtual void SaveClick(TObject* sender);
  virtual void PopMenuClick(TTableMenuItem* sender);
  virtual void AfterCreateNewFile() {}
  virtual void HandleActionExecute(TChildAction& action, bool& handled);
  virtual void HandleActionUpdate(TChildAction& action, bool& handled);
  virtual void SetReadOnly(bool) {}
  virtual void PopupMenuPopup(TTablePopupMenu* sender);
  virtual void TableStyleClick();
  virtual void DoChildNotify(intptr_t) {}
  virtual std::unique_ptr<TSjDoc> CreateSjDoc();
  virtual void InitialNewDoc(TDoc*) {}
  virtual void AfterLoadFile() {}
  virtual void BeforeLoadFile(const std::string&) {}
  virtual void BeforeSaveModify() {}
  virtual void SetTableView(TBaseTable* table, ITableView* parent, TTablePopupMenu* menu);
  virtual void ActivateTable(TBaseTable* page);
  virtual void SetSubTableView(TBaseTable* obj, int32_t viewNo);
  virtual void SetCurGroup(int32_t group) { FCurGroup = group; }
  virtual void SetCurPageNo(int32_t) {}
  virtual void SetDocView() {}
  virtual void BeforeDocUndoRedo(const std::string&) {}
  virtual void AfterDocUndoRedo(const std::string& tableName);
  virtual void SetCurDoc(TDoc* doc);
  virtual TDoc* NewDocFromTemplate(TSjDoc* docSet, bool useTemplate);
  virtual void TableTextChange(TBaseTable*, const std::string& value);
  virtual void TableDisableEdit(TBaseTable*);
  virtual void TableEnableEdit(TBaseTable*);
  virtual void TableResetCell(TBaseTable* sender);
  virtual void TableSelectCell(TBaseTable*, int32_t, int32_t) {}
  virtual void TableAfterPostCell(TBaseTable* sender, int32_t row, int32_t col, const std::string& value,
                                  const std::string& oldValue);
  virtual void TableViewEnter(TBaseTable*) {}
  virtual void TableBeforeMenuClick(TTableMenuItem* item, bool& done);
  virtual void TablePopMenuPopup(TBaseTable* sender);
  virtual void DocLoadError(TObject* sender, TObject* obj, const std::exception& e,
                            TFileLoadErrorAction& action);
  virtual bool CheckLoadError();
  virtual bool RepairLoadedDoc(TDoc*, bool) { return true; }
  virtual void NeedLoadDoc(TAllDoc* sender, TDoc* obj, bool& loaded);
  virtual void EnterDoc(TDoc* doc);
  virtual void ExitDoc(TDoc* doc);
  virtual void AfterLoadSub(TDoc*) {}
  virtual int32_t SaveDocToStorage(IDocumentStorage* storage, std::string& msg);
  virtual void SetCaptionText(const std::string& value);
  virtual void AfterCreateNewDoc(TSjDoc* sender, TDoc* doc);
  virtual void LoadFileFinished() {}
  virtual TDataPageBase* GetGroupTable(int32_t index);
  virtual void DoRedo();
  virtual void DoUndo();
  virtual std::string GetAutoSaveFileName();
  virtual void LoadInterfaceDef(std::vector<std::string>& list);
  virtual void CheckTableData(TBaseTable* table);
  virtual ITableView* GetTableView(TBaseTable* table);
  virtual std::string GetDocDefaultName(TDoc* doc);
  virtual void AfterAssignDoc(TDoc*) {}
  virtual void RedoClick();
  virtual void UndoClick();
  virtual void RefreshClick();
  virtual void SetIsAutoCalcMode(bool value);
  virtual int32_t BeforePrintAll();
  virtual void AfterPrintAll();
  virtual std::string GetStatusStr(int32_t) { return {}; }
  virtual void ShowTableViewRate(const std::string&) {}
  virtual void DealDocRights();
  virtual TDoc* FindssDocByCtaRels(TDoc*) { return nullptr; }
  // -- Editing commands (ChildEditCommands.cpp) -------------------------------------------------
  void InsertClick();
  void DeleteClick();
  void AppendBtnClick();
  void DeleteCellClick();
  void SearchTable();
  void FormView();
  ITableView* TableToolBar();
  void EditCell();
  void PostCell();
  void ReCalcTable();
  void ShowLevelClick(int32_t n);
  bool EnSetShowLevel();
  void CopyBtnClick();
  void CutBtnClick();
  void PasteBtnClick();
  void InsertBtnClick() { InsertClick(); }
  void DeleteBtnClick() { DeleteClick(); }
  void DeleteCellBtnClick() { DeleteCellClick(); }
  void SelectAllBtnClick() { SelectAllClick(); }
  void DelSelectItemClick() { DeleteSelect(); }
  void SearchBtnClick() { SearchTable(); }
  void UndoBtnClick() { UndoClick(); }
  void RedoBtnClick() { RedoClick(); }
  void RefreshBtnClick() { RefreshClick(); }
  // Key down in a table view (hot keys, Delete); Escape handling of the window's short-cuts,
  // answering the inherited answer.
  void TableKeyDown(TBaseTable* table, uint16_t& key, uint32_t shift);
  bool IsShortCut(uint16_t key, bool inherited);
  void TableAfterReCalc(TBaseTable* table);
  // Runs the user event definitions of the kind pair (odd: table type name, even: table name)
  // with `args`; true when a definition matched. `succeeded` (when given) tells whether at
  // least one macro ran and answered 0.
  bool RunUserEvents(TBaseTable* table, int32_t oddKind, std::span<const Variant> args,
                     bool* succeeded = nullptr);
  // The innermost current table: the current sub-table of frames and groups, repeatedly.
  TBaseTable* GetLastCurTable() const;

  // -- Menu definitions (ChildMenuDefs.cpp) --------------------------------------------------
  // The window's own menu items by component name; the window registers them when it makes
  // its menus.
  void RegisterMenuItem(const std::string& name, TTableMenuItem* item);
  TTableMenuItem* OwnedMenuItem(const std::string& name) const;
  void LoadMenuDef();
  void TableMenuItemClickEx(TBaseTable* table, TTableMenuItem* item, bool& done);
  void TableMenuPopupEx(TBaseTable* table, TTablePopupMenu* menu, bool& done);
  static void SetMenuItemsEnabled(TTableMenuItem* item, bool enabled);
  const TMenuActions& MenuDefs() const noexcept { return FMenuDefs; }
  // The macro a menu item runs (recorded from the definitions), or none.
  const std::string* MenuItemMacro(const TTableMenuItem* item) const;

  // -- Printing (ChildPrinting.cpp) -------------------------------------------------------------
  void PrintBtnClick();
  void PrintViewBtnClick();
  void PrintViewMenuClick(const TChildAction& action);
  void PrintDef(const std::string& def);
  void PreViewDef(const std::string& def);
  bool CheckPrintDefValid(const std::string& def);
  bool CheckPrintDefValidEx(const std::string& tblName);
  void PrintAllBtnClickEx();
  void PrintAllBtnClick(std::vector<std::string>& printTbls, std::vector<std::string>& printDefs);
  void PrintDlgClick(std::vector<std::string>&, std::vector<std::string>&) {}
  const std::vector<std::string>& PrintTbls() const noexcept { return FPrintTbls; }
  const std::vector<std::string>& PrintDefList() const noexcept { return FPrintDefs; }
  // The real-time calculation check before previews and batch prints; false stops the command.
  bool CheckRealTimeCalc(bool recalcFirst);
  ComPtr<IPrint> Printer() const;

  // A window message HandleMessage leaves to the window class; answers the message result.
  virtual intptr_t HandleViewMessage(int32_t, intptr_t, intptr_t) { return 0; }

  // -- Static operations ----------------------------------------------------------------------
  // Saves under `fn`; nothing while a save runs. Raises the save failure (the window stays
  // changed and the old file stays in place).
  void SaveFile(const std::string& fn);
  // Opens an unnamed container in mode 2 when the project uses the storage.
  void ActiveStogreFile();
  // The document the user-info page names, else the first.
  TDoc* GetInitialCurDoc();
  // The auto-save timer's tick (the host's timer calls it every minute).
  void AutoSaveTimer();
  // Runs a function of the object macro host (optionally "SUB@FUNC" on a sub-table).
  bool RunMacro(const std::string& funcName);
  bool CallTableMacro(const std::string& funName, const std::string& par, Variant& ans);
  bool CallTableMacro(const std::string& funName);
  void ReStartRTimeCalc();
  void SetEdProtectedPwd(const std::string& pwd);
  std::string GetEdProtectedPwd() const;
  void SetHasProtected(const std::string& pwd);
  bool CheckProtectedPwd(const std::string& pwd) const;
  void ClearRedoUndoMsg();
  // Exchange of single documents and tables with files (the dialogs start in the temporary
  // folder); the sub-item exchange file is "CLIPSUB.$$$" in the work folder.
  void GcSaveMBItemClick(TObject* sender);
  void TblSaveItemClick(TObject* sender);
  void TblLoadItemClick(TObject* sender);
  void tblSaveMBItemClick(TObject* sender);
  void SaveSubClick(TObject* sender);
  void LoadSubClick(TObject* sender);
  static std::string SubExchangeFileName();
  // Document-set lookups.
  int32_t FindDocEndPos(TDoc* doc) const;
  TDoc* FIndDocByGUID(const std::string& docGUID) const;
  int32_t FindParentDocIdx(TDoc* doc, int32_t level) const;
  TDoc* FindParentDoc(TDoc* doc, int32_t level) const;
  TDoc* FindLastDoc(int32_t level) const;
  void MoveTableToPos(TDoc* doc, const std::string& tableName, int32_t moveToPos);
  // Forget the current table / the current document and table, nothing else.
  void ForgetCurTable() { FCurTable = nullptr; }
  void ForgetCurDoc() { FCurDoc = nullptr; FCurTable = nullptr; }
  // A window message of the documents (3125 to 3142, 2088, 2093, 2100, 2101); answers the
  // message result.
  intptr_t HandleMessage(int32_t msg, intptr_t wParam, intptr_t lParam);

  // -- Properties -----------------------------------------------------------------------------
  std::string FileName() const;
  bool DataChanged() const noexcept { return FChanged; }
  void SetDataChanged(bool value) noexcept { FChanged = value; }
  int32_t CurGroup() const noexcept { return FCurGroup; }
  bool InLoadingFile() const noexcept { return FInLoadingFile; }
  bool LoadingError() const noexcept { return FLoadingError; }
  bool AutoCalcTable() const noexcept { return FAutoCalcTable; }
  void SetAutoCalcTable(bool v) noexcept { FAutoCalcTable = v; }
  bool ShowWarningNext() const noexcept { return FShowWarningNext; }
  void SetShowWarningNext(bool v) noexcept { FShowWarningNext = v; }
  bool FileLoaded() const noexcept { return FFileLoaded; }
  bool SaveFileSucess() const noexcept { return FSaveFileSucess; }
  void SetSaveFileSucess(bool v) noexcept { FSaveFileSucess = v; }
  bool InSaveFile() const noexcept { return FInSaveFile; }
  void SetInSaveFile(bool v) noexcept { FInSaveFile = v; }
  bool EnabledAutoSave() const noexcept { return FEnabledAutoSave; }
  void SetEnabledAutoSave(bool value);
  bool InSetCurDoc() const noexcept { return FInSetCurDoc; }
  bool InDestry() const noexcept { return FInDestry; }
  bool Protecteded() const noexcept { return FProtecteded; }
  bool HasProtected() const noexcept { return FHasProtected; }
  TPrjUserInfoManagertbl* SysPrjUserInfo() const;
  const std::string& TemplateID() const noexcept { return FTemplateID; }
  void SetTemplateID(std::string v) { FTemplateID = std::move(v); }
  const std::string& itfFileName() const noexcept { return FitfFileName; }
  void SetitfFileName(std::string v) { FitfFileName = std::move(v); }
  const std::string& NetProjectName() const noexcept { return FNetProjectName; }
  void SetNetProjectName(std::string v) { FNetProjectName = std::move(v); }
  bool OpenReadOnly() const;
  bool IsAutoCalcMode() const;
  IDocumentStorage* StorageFile() const noexcept { return FStorageFile.Get(); }
  bool NetReadOnly() const noexcept { return FNetReadOnly; }
  void SetNetReadOnly(bool value);
  const std::string& Mbsm() const noexcept { return FMbsm; }
  THintStyle SysHintStyle = THintStyle::hsDisable;
  // The auto-save timer's tag: minutes counted since the last auto-save.
  int32_t AutoSaveTag() const noexcept { return FAutoSaveTag; }
  const std::vector<std::string>& AutoSaveFiles() const noexcept { return FAutoSaveFiles; }
  TSoftSummerRec& SoftSummerRec() noexcept { return *FSoftSummerRec; }

  // -- Plug-in points (set by the main window; the tests set their own) ------------------------
  // The application macro host (hooks INITIALXM, INITIALGC, RESTARTRTIMECALC); none: no hooks.
  TObjDebugMacro* AppMacroHost = nullptr;
  // The object macro host of menu and table macros; nothing in the program installs one.
  TObjDebugMacro* ObjMacroHost = nullptr;
  // The system configuration document whose AutoSaveTime drives auto-save; none in the program.
  TSysDoc* SysConfigDoc = nullptr;
  // Asks the user for a template of the extension (the template choice dialog); the chosen
  // path or empty. Without one no template is ever chosen.
  std::function<std::string(const std::string& ext)> TemplateChooser;
  // The print service the print commands use; without one, the service of the container.
  std::function<ComPtr<IPrint>()> PrintService;
  // The window that shows this core.
  void SetWindow(IChildWindow* window) noexcept { FWindow = window; }
  IChildWindow* Window() const noexcept { return FWindow; }

protected:
  // A file chosen in the open or save dialog (AskLoadSaveFile), starting in the temporary
  // folder; empty when cancelled.
  static std::string AskFileName(bool save, const std::string& filter, const std::string& ext,
                                 const std::string& name);
  // The project macro hook INITIALXM on the document about to be shown.
  void RunInitialXM(TDoc* doc);
  // Calls a hook function of the host with no arguments when its macro has it; false only
  // when it has it and the call did not run.
  static bool RunHook(TObjDebugMacro* host, const std::string& name, std::span<const Variant> args);
  void ReleaseTableViews(TDoc* doc);
  // Whether `fn` has the template extension of the class.
  static bool IsTemplateFileName(const std::string& fn);
  // A new document of the current document's class loaded from the file; raises on failure.
  std::unique_ptr<TDoc> LoadDocCopy(const std::string& file);
  // The current document takes over the file's content, keeping its name; a failure shows
  // "调入分项工程错: " and the file part of the name.
  void ReplaceCurDocFrom(const std::string& file);
  // Hands the written copy to SaveDocToStorage; raises its failure with the copy's name.
  void CheckWrittenCopy(const std::string& fn);
  void WriteSummary();
  std::string CaptionOrEmpty() const;

  bool FAutoSaveTimerOn = false;
  int32_t FAutoSaveTag = 0;
  TBaseTable* FCurTable = nullptr;
  TDoc* FCurDoc = nullptr;
  std::unique_ptr<TSjDoc> FSjDoc;
  int32_t FCurGroup = 0;
  bool FChanged = false;
  bool FEnabledAutoSave = true;
  std::vector<std::pair<TTableMenuItem*, std::string>> FMenuItemDefs;
  std::vector<TTableMenuItem*> FDisablePopItem;
  std::vector<TTableMenuItem*> FUserCreateMenu;
  std::vector<std::pair<std::string, TTableMenuItem*>> FOwnedMenuItems;
  TMenuActions FMenuDefs;
  std::vector<std::string> FAutoSaveFiles;
  std::string FMbsm;
  bool FEnableTabChange = false;
  bool FInLoadingFile = false;
  bool FLoadingError = false;
  bool FFileLoaded = false;
  bool FAutoCalcTable = true;
  bool FInSetCurDoc = false;
  bool FShowWarningNext = true;
  bool FInSave = false;
  bool FInSaveClick = false;
  std::vector<std::string> FPrintTbls;
  std::vector<std::string> FPrintDefs;
  bool FInDestry = false;
  bool FProtecteded = false;
  bool FHasProtected = true;
  std::string FTemplateID;
  std::unique_ptr<TSoftSummerRec> FSoftSummerRec;
  bool FSaveFileSucess = false;
  bool FInSaveFile = false;
  std::string FitfFileName;
  std::string FNetProjectName;
  bool FNetReadOnly = false;
  ComPtr<IDocumentStorage> FStorageFile;
  TDoc* FDealingDoc = nullptr;
  IChildWindow* FWindow = nullptr;
  TViewHandle FViewHandle = 0;
  std::unique_ptr<IDocView> FViewAdapter;
};

// Registers a document-window class: the class by name, its two filters in DocFileFilters, the
// class under both extensions as aliases, the template extension in the project-template list.
void RegisterChildFormClass(TClassManager& classes, const TClassInfo& cls);
