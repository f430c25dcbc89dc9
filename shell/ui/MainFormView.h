// TMainFormView, the one main window of the program: a frameless window with its own caption
// panel (title, system buttons, command buttons and the page bar) and three page panels (start
// page with the open button, project data with the docked bid document window, news). It owns
// the open road of bid files: open dialog, confirmation, ZWQX unpacking, pre-check, the load
// thread and the docking of the document window. TMyMainFormIntf is the main-form object
// through which documents and tables reach it (shell/ui/MyMainFormIntf.h).
#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "doc/model/Data.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QPushButton;
class TAllDoc;
class TCaptionPanel;
class TGradientPanel;
class TMySystemButton;
class TObjDebugMacro;
class TPageImage;
class TZivFilerChildHost;
class TZivLoadSjdataThread;
struct TBidLoadContext;
class TVqNewsClient;
class TOnlineUpGradeThread;
class TOnlineUpGradeFrm;
class QTimer;
class TfrmFrameVqnews;
class TDoc;
class TVqNewsFrame;

// Private window messages of the main window.
inline constexpr int32_t WM_MAINNOTIFY = 0x2B13;
inline constexpr int32_t WM_OPENFILEDLG = 0x2B24;
inline constexpr int32_t WM_LOADCURFILE = 0x2B1A;
inline constexpr int32_t WM_SHOWPAGE2 = 0x2B23;
inline constexpr int32_t WM_SHOWGCDATA = 0x2B20;
// WM_NEWS_UNREAD (0x08D4, the news panel's unread count) comes with the news panel.

// The dialog folder setting of the open dialog: the folder of the bid file chosen last.
inline constexpr const char* kOpenBidFolderKey = "OPENBIDFILE";

// Pages of the main window and the states of their pictures.
enum TMainPage { mpStart = 0, mpLoading = 1, mpPage2 = 2, mpGcData = 3, mpExport = 4, mpNews = 5 };
enum TPageImageState { pisNormal = 0, pisPressed = 1, pisHot = 2, pisUnable = 3 };

class TMyMainFormIntf;

class TMainFormView : public QWidget, public IDocView {
  Q_OBJECT
public:
  // Runs the window's creation: personal work folder, application macro host with "RunLib",
  // OEM title, load thread, news number 2, the news client and the news panel.
  explicit TMainFormView(QWidget* parent = nullptr);
  ~TMainFormView() override;

  int CurPage() const noexcept { return FCurPage; }
  void SetCurPage(int page);
  int NewsNum() const noexcept { return FNewsNum; }
  void SetNewsNum(int number);
  void SetPageImage(int page, int state);
  // The picture resource drawn for the news number ("" when none).
  static std::string NewsNumPicture(int number);
  void ResetPages();

  // The open road.
  void OpenFileDlg();
  bool ConfirmOpenFile(const std::string& file);
  // Opens a bid file: pre-check and a read of every archive entry first; a file that fails
  // leaves the window as it was. Only then is the open project closed and the file loaded.
  void OpenBidFile(std::string file);
  // Loads what the pre-check of the context left into a new document window.
  void LoadBidFile(TBidLoadContext& context);
  // Loads the current file (FileName) without a pre-check.
  void LoadBidFile();
  // A load of `file` with the installation's node dictionary and templates, open mode 0, that
  // tells the user in message boxes (naming the file as `opened`, the one the user chose), shows
  // the busy form, keeps the active document window's document in memory, and takes the
  // process's memory limit, probe and schema check.
  std::unique_ptr<TBidLoadContext> NewLoadContext(std::string file, std::string opened);
  bool CloseActiveForm();
  // Closes the project for good (the upgrade's hand-off): the document window (after its own
  // question), then the start page in front with the data and export pages disabled. False
  // when the window refused to close.
  bool CloseProject();
  void ExportReport();
  // A private window message (the numbers above).
  void HandleMessage(int32_t msg, intptr_t lParam = 0);

  TZivFilerChildHost* ActiveForm() const noexcept { return FActiveForm; }
  const std::string& FileName() const noexcept { return FFileName; }
  bool RunLibFailed() const noexcept { return FRunLibFailed; }
  TObjDebugMacro* AppMacroHost() const noexcept { return FAppMacroHost.get(); }
  const std::string& PersonalWorkFolder() const noexcept { return FPriWorkDir; }
  TMyMainFormIntf& MainFormObject() noexcept { return *FMainFormIntf; }
  // The news client of the program (127.0.0.1, port 65012, 10000 ms), the news frame table in
  // a document of the window's own and its panel form docked in the news page.
  const TVqNewsClient* NewsClient() const noexcept { return FNewsClient.get(); }
  TVqNewsFrame* VqNewsTable() const noexcept { return FVqNewsTable; }
  TfrmFrameVqnews* VqNewsFrame() const;
  // The window as a registered view: the news frame's MainHandle.
  TViewHandle ViewHandle() const noexcept { return FViewHandle; }
  // Window messages sent to the view handle go to HandleMessage.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
  // The upgrade thread and its window ("在线更新"); the thread is signalled once by Timer1
  // 30 s after start and whenever the user asks for an upgrade.
  TOnlineUpGradeThread* OnlineUpGradeThread() const noexcept { return FOnlineUpGradeThread.get(); }
  TOnlineUpGradeFrm* OnlineUpGradeFrm() const noexcept { return FOnlineUpGradeFrm.get(); }

  // The time the load thread gets to end at exit.
  std::chrono::milliseconds ShutdownWait{3000};

  TCaptionPanel* pnlCaption;
  QLabel* lbl_Title;
  TMySystemButton* btnMinimize;
  TMySystemButton* btnRestore;
  TMySystemButton* btnClose;
  QToolButton* btnOnlineServer;
  QToolButton* btnVersion;
  QToolButton* btnUpdate;
  TGradientPanel* GradientPanel1;
  TPageImage* imgStartPage;
  TPageImage* imgShowGcData;
  TPageImage* imgExportReport;
  TPageImage* imgViewNews;
  QStackedWidget* Pages;
  QWidget* pnl_Start;
  QWidget* pnl_GcData;
  QWidget* pnl_ViewNews;
  QPushButton* btn_OpenFile;
  QTimer* Timer1;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildCaptionPanel();
  bool VerifyBidArchive(TBidLoadContext& context, const std::string& opened);
  void BuildPages();
  void PageClick(TPageImage* control);
  void CreateChildForm();
  void DockActiveForm();
  TPageImage* PageControl(int page) const;

  int FCurPage = mpStart;
  int FNewsNum = 0;
  std::string FFileName;
  std::string FOpenedFile;  // the file the user chose (the ZWQX, not its copy)
  std::string FClosedForUpgrade;  // the file CloseProject closed, opened again when asked
  std::string FPriWorkDir;
  bool FRunLibFailed = false;
  TZivFilerChildHost* FActiveForm = nullptr;
  std::unique_ptr<TObjDebugMacro> FAppMacroHost;
  std::unique_ptr<TZivLoadSjdataThread> FLoadThread;
  std::unique_ptr<TMyMainFormIntf> FMainFormIntf;
  std::unique_ptr<TVqNewsClient> FNewsClient;
  std::unique_ptr<TDoc> FNewsDoc;  // holds the news frame
  TVqNewsFrame* FVqNewsTable = nullptr;
  TViewHandle FViewHandle = 0;
  std::unique_ptr<TOnlineUpGradeFrm> FOnlineUpGradeFrm;
  std::unique_ptr<TOnlineUpGradeThread> FOnlineUpGradeThread;
};
