#include "shell/ui/MainFormView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/core/services/LogServer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "OnlineUpGrade/OnlineUpGradeThread.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "OnlineUpGrade/ui/OnlineUpGradeFrm.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/LoadThread.h"
#include "biddata/ui/LoadThreadProgressView.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "host/MacroHostEnvStores.h"
#include "host/ObjDebugMacro.h"
#include "platform/text/AsciiCase.h"
#include "platform/ScopeExit.h"
#include "shell/ZivFilerApp.h"
#include "shell/ui/MainPanels.h"
#include "shell/ui/MyMainFormIntf.h"
#include "shell/ui/SmallForms.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "base/ui/kit/GuardedSlot.h"

namespace fs = std::filesystem;

// The pictures live in a static library: their resource needs an explicit start.
static void InitMainFormResources() { Q_INIT_RESOURCE(MainForm); }

namespace {

// The page bar's pictures by page.
const char* PageImageName(int page) {
  switch (page) {
    case mpStart: return "PNG_Start";
    case mpGcData: return "PNG_ViewData";
    case mpExport: return "PNG_ExportReport";
    case mpNews: return "PNG_News";
    default: return nullptr;
  }
}

QPixmap Picture(const std::string& name) { return QPixmap(QString::fromStdString(":/mainform/" + name)); }

QString FilePart(const std::string& path) { return QString::fromStdString(fs::path(path).filename().string()); }

QToolButton* CommandButton(const char* caption, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QString::fromUtf8(caption));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet("QToolButton { color: white; border: none; padding: 2px 8px; }"
                        "QToolButton:hover { background: rgba(255,255,255,50); }");
  return button;
}

}  // namespace

void* TMyMainFormIntf::ActiveChild() { return FView.ActiveForm(); }
void* TMyMainFormIntf::SysMainForm() { return &FView; }

TMainFormView::TMainFormView(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  InitMainFormResources();
  setObjectName("MainFormView");
  setWindowTitle(QString::fromUtf8("ZWQ助手"));
  resize(1280, 740);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildCaptionPanel();
  layout->addWidget(pnlCaption);
  BuildPages();
  layout->addWidget(Pages, 1);
  FViewHandle = RegisterView(this);
  FMainFormIntf = std::make_unique<TMyMainFormIntf>(*this);

  // 1. Personal work folder.
  FPriWorkDir = InitPersonalWorkFolder(SysDir(), RegSysIni());
  // 2. The application macro host with its library.
  FAppMacroHost = TObjDebugMacro::CreateHost(MacroHostEnvFromProcess());
  FAppMacroHost->CreateDefaultMacro();
  if (!FAppMacroHost->SetLibary("RunLib")) {
    FRunLibFailed = true;
    MessageBoxService()->MessageBox(kMsgRunLibError, "警告", TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtWarning);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  // 3. The OEM title.
  TStartupValues oem;
  oem.TitleText = QApplication::applicationDisplayName().toStdString();
  oem.OemVersion = SysOEMVersion();
  ReadOemPack(SysDir().System(), oem);
  if (oem.HasTitle) QApplication::setApplicationDisplayName(QString::fromStdString(oem.TitleText));
  SetSysOEMVersion(oem.OemVersion);
  RegSysIni().WriteString("System", "OEMVersion", oem.OemVersion);
  // 7. The upgrade thread and its window; Timer1 signals the thread once, 30 s after start.
  TUpgradeEnvironment upgrade = DefaultUpgradeEnvironment();
  upgrade.OemVersion = oem.OemVersion;
  FOnlineUpGradeThread = std::make_unique<TOnlineUpGradeThread>(upgrade);
  FOnlineUpGradeFrm = std::make_unique<TOnlineUpGradeFrm>();
  FOnlineUpGradeFrm->SetModuleShowList([thread = FOnlineUpGradeThread.get()] { return thread->ModuleShowList(); });
  TUpgradeHandOff handOff;
  handOff.CloseDocuments = [this] { return CloseProject(); };
  // An updater that would not start: the project the user had open comes back.
  handOff.ReopenDocuments = [this] {
    if (!FClosedForUpgrade.empty()) OpenBidFile(std::exchange(FClosedForUpgrade, {}));
  };
  handOff.MainCaption = [this] { return windowTitle().toStdString(); };
  handOff.MainWindowId = [this] {
    return QGuiApplication::platformName() == "xcb" ? static_cast<uint64_t>(winId()) : uint64_t{0};
  };
  handOff.ProgramPath = upgrade.ProgramPath;
  handOff.OemVersion = upgrade.OemVersion;
  handOff.ProgramVersion = upgrade.ProgramVersion;
  handOff.UserKey = upgrade.UserKey;
  handOff.UpdaterPath = UpdaterProgramPath(upgrade);
  handOff.UpgradeFolder = upgrade.UpgradeFolder;
  handOff.SupportUrl = GetUpgradeSupportUrl(upgrade.OemVersion);
  FOnlineUpGradeFrm->SetHandOff(std::move(handOff));
  FOnlineUpGradeFrm->SetServiceConfigured(FOnlineUpGradeThread->ServiceConfigured());
  FOnlineUpGradeThread->SetUpgradeForm(FOnlineUpGradeFrm->Sink());
  FOnlineUpGradeThread->Resume();
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(30000);
  connect(Timer1, &QTimer::timeout, this, Guarded([this] {
    if (FOnlineUpGradeThread) FOnlineUpGradeThread->StartEvent();
  }));
  Timer1->start();
  // 5. The load thread, waiting for its start event.
  FLoadThread = std::make_unique<TZivLoadSjdataThread>(ProcessLoadMainThread());
  if (FLoadThread->Suspended()) FLoadThread->Resume();
  // 8. The news button starts at 2 until the news panel reports.
  FNewsNum = 2;
  // 9. The news client; 10. the news panel in the news page, reporting its unread count.
  FNewsClient = std::make_unique<TVqNewsClient>("127.0.0.1", kVqNewsServicePort, 10000);
  FNewsDoc = std::make_unique<TDoc>();
  FVqNewsTable = DockVqNewsFrame(*FNewsDoc, pnl_ViewNews, FViewHandle);
  ResetPages();
  SetPageImage(mpExport, pisUnable);
  SetCurPage(mpStart);
}

TMainFormView::~TMainFormView() {
  if (FActiveForm) {
    if (FAppMacroHost) FAppMacroHost->SetObject(nullptr);
    delete FActiveForm;
    FActiveForm = nullptr;
  }
  if (FLoadThread) FLoadThread->ShutdownAndWait(ShutdownWait);
  // The news document frees the frame, its sub-tables and their views, then the panel form.
  FVqNewsTable = nullptr;
  FNewsDoc.reset();
  UnregisterView(FViewHandle);
  RemoveProcessTempFolder();
}

TfrmFrameVqnews* TMainFormView::VqNewsFrame() const { return VqNewsForm(FVqNewsTable); }

void TMainFormView::OnDocMessage(int32_t msg, intptr_t, intptr_t lParam) { HandleMessage(msg, lParam); }

void TMainFormView::BuildCaptionPanel() {
  pnlCaption = new TCaptionPanel(this);
  pnlCaption->setObjectName("pnlCaption");
  pnlCaption->setFixedHeight(92);
  auto* logo = new QLabel(pnlCaption);
  logo->setPixmap(Picture("Logo").scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  logo->move(10, 4);
  lbl_Title = new QLabel(QString::fromUtf8("墨岚ZWQ助手"), pnlCaption);
  lbl_Title->setObjectName("lbl_Title");
  QFont titleFont = lbl_Title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 1);
  lbl_Title->setFont(titleFont);
  lbl_Title->setStyleSheet("color: white;");
  lbl_Title->move(40, 6);
  lbl_Title->adjustSize();

  btnMinimize = new TMySystemButton(TMySystemButton::sbMinimize, pnlCaption);
  btnRestore = new TMySystemButton(TMySystemButton::sbRestore, pnlCaption);
  btnClose = new TMySystemButton(TMySystemButton::sbClose, pnlCaption);
  btnOnlineServer = CommandButton("在线服务", pnlCaption);
  btnVersion = CommandButton("关于", pnlCaption);
  btnUpdate = CommandButton("在线升级", pnlCaption);
  connect(btnOnlineServer, &QToolButton::clicked, this, Guarded([this] { ShowOnlineServer(this); }));
  connect(btnVersion, &QToolButton::clicked, this, Guarded([this] { ShowAboutBox(this); }));
  connect(btnUpdate, &QToolButton::clicked, this, Guarded([this] {
    if (FOnlineUpGradeThread) FOnlineUpGradeThread->StartEvent();
    if (FOnlineUpGradeFrm) FOnlineUpGradeFrm->ShowOnlineUpgradeForm();
  }));

  GradientPanel1 = new TGradientPanel(pnlCaption, QColor(33, 94, 170), QColor(33, 94, 170));
  GradientPanel1->setObjectName("GradientPanel1");
  GradientPanel1->setFixedSize(577, 63);
  auto* bar = new QHBoxLayout(GradientPanel1);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  imgStartPage = new TPageImage(mpStart, GradientPanel1);
  imgShowGcData = new TPageImage(mpGcData, GradientPanel1);
  imgExportReport = new TPageImage(mpExport, GradientPanel1);
  imgViewNews = new TPageImage(mpNews, GradientPanel1);
  for (TPageImage* control : {imgStartPage, imgShowGcData, imgExportReport, imgViewNews}) {
    bar->addWidget(control);
    connect(control, &TPageImage::Clicked, this, Guarded(this, &TMainFormView::PageClick));
    connect(control, &TPageImage::Entered, this, Guarded([this](TPageImage* c) {
      if (c->isEnabled() && c->Tag() != FCurPage) SetPageImage(c->Tag(), pisHot);
    }));
    connect(control, &TPageImage::Left, this, Guarded([this](TPageImage* c) {
      if (c->isEnabled() && c->Tag() != FCurPage) SetPageImage(c->Tag(), pisNormal);
    }));
  }
  imgViewNews->OnPaintOver = [this](QPainter& painter) {
    const std::string name = NewsNumPicture(FNewsNum);
    if (!name.empty()) painter.drawPixmap(imgViewNews->width() - 20, 10, Picture(name));
  };
  imgShowGcData->setEnabled(false);
  imgExportReport->setEnabled(false);

  // Lay the caption panel's children out on every resize: system buttons top right, command
  // buttons from right to left below them, the page bar at the bottom left.
  class TLayoutFilter : public QObject {
  public:
    explicit TLayoutFilter(TMainFormView& view) : QObject(&view), FView(view) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Resize) Place();
      return false;
    }
    void Place() {
      const int w = FView.pnlCaption->width();
      int x = w;
      for (QWidget* b : {static_cast<QWidget*>(FView.btnClose), static_cast<QWidget*>(FView.btnRestore),
                         static_cast<QWidget*>(FView.btnMinimize)}) {
        x -= 30;
        b->setGeometry(x, 0, 30, 24);
      }
      x = w - 8;
      for (QToolButton* b : {FView.btnUpdate, FView.btnVersion, FView.btnOnlineServer}) {
        if (b->isHidden()) continue;
        b->adjustSize();
        x -= b->width();
        b->move(x, 40);
        x -= 4;
      }
      FView.GradientPanel1->move(0, FView.pnlCaption->height() - FView.GradientPanel1->height());
    }

  private:
    TMainFormView& FView;
  };
  auto* filter = new TLayoutFilter(*this);
  pnlCaption->installEventFilter(filter);
  filter->Place();
}

void TMainFormView::BuildPages() {
  Pages = new QStackedWidget(this);
  const QString white = "background: white;";
  pnl_Start = new QWidget(Pages);
  pnl_Start->setObjectName("pnl_Start");
  pnl_Start->setStyleSheet(white);
  auto* start = new QVBoxLayout(pnl_Start);
  start->addStretch(2);
  auto* heading = new QLabel(QString::fromUtf8("ZWQ电子工程造价数据报表打印"), pnl_Start);
  QFont headingFont = heading->font();
  headingFont.setPointSize(headingFont.pointSize() + 8);
  heading->setFont(headingFont);
  heading->setStyleSheet("color: #215EAA;");
  start->addWidget(heading, 0, Qt::AlignHCenter);
  start->addSpacing(40);
  btn_OpenFile = new QPushButton(pnl_Start);
  btn_OpenFile->setObjectName("btn_OpenFile");
  btn_OpenFile->setText(QString::fromUtf8("打开招标文件(&O)"));
  btn_OpenFile->setToolTip(QString::fromUtf8("打开ZWQ或ZWQX招标文件"));
  btn_OpenFile->setFixedSize(240, 64);
  btn_OpenFile->setStyleSheet(
      "QPushButton { border: none; color: transparent; image: url(:/mainform/OpenFile0); }"
      "QPushButton:hover { image: url(:/mainform/OpenFile2); }"
      "QPushButton:pressed { image: url(:/mainform/OpenFile3); }"
      "QPushButton:disabled { image: url(:/mainform/OpenFile1); }"
      "QPushButton:focus { outline: 1px dotted #215EAA; }");
  start->addWidget(btn_OpenFile, 0, Qt::AlignHCenter);
  start->addStretch(3);
  connect(btn_OpenFile, &QPushButton::clicked, this, Guarded([this] { HandleMessage(WM_OPENFILEDLG); }));

  pnl_GcData = new QWidget(Pages);
  pnl_GcData->setObjectName("pnl_GcData");
  pnl_GcData->setStyleSheet(white);
  auto* gcData = new QVBoxLayout(pnl_GcData);
  gcData->setContentsMargins(0, 0, 0, 0);
  pnl_ViewNews = CreateVqNewsPage(Pages);
  pnl_ViewNews->setObjectName("pnl_ViewNews");
  pnl_ViewNews->setStyleSheet(white);
  Pages->addWidget(pnl_Start);
  Pages->addWidget(pnl_GcData);
  Pages->addWidget(pnl_ViewNews);
}

TPageImage* TMainFormView::PageControl(int page) const {
  switch (page) {
    case mpStart: return imgStartPage;
    case mpGcData: return imgShowGcData;
    case mpExport: return imgExportReport;
    case mpNews: return imgViewNews;
    default: return nullptr;
  }
}

std::string TMainFormView::NewsNumPicture(int number) {
  if (number <= 0) return {};
  return number > 9 ? "PNG_9A" : "PNG_" + std::to_string(number);
}

void TMainFormView::SetPageImage(int page, int state) {
  TPageImage* control = PageControl(page);
  const char* base = PageImageName(page);
  if (!control || !base) return;
  static const char* const kSuffix[] = {"", "_Press", "_Hot", "_Unable"};
  int shown = state;
  if (page == mpStart && state == pisUnable) shown = pisNormal;
  control->SetPicture(Picture(std::string(base) + kSuffix[shown]));
  if (page == mpGcData || page == mpExport) {
    if (state == pisNormal || state == pisPressed) control->setEnabled(true);
    if (state == pisUnable) control->setEnabled(false);
  }
}

void TMainFormView::SetCurPage(int page) {
  FCurPage = page;
  if (page == mpStart) Pages->setCurrentWidget(pnl_Start);
  if (page == mpGcData) Pages->setCurrentWidget(pnl_GcData);
  if (page == mpNews) Pages->setCurrentWidget(pnl_ViewNews);
}

void TMainFormView::SetNewsNum(int number) {
  FNewsNum = number;
  imgViewNews->update();
}

void TMainFormView::ResetPages() {
  SetCurPage(mpStart);
  SetPageImage(mpStart, pisPressed);
  imgShowGcData->setVisible(true);
  SetPageImage(mpGcData, pisUnable);
  imgExportReport->setVisible(true);
  if (!imgExportReport->isEnabled()) SetPageImage(mpExport, pisUnable);
  SetPageImage(mpNews, pisNormal);
}

void TMainFormView::PageClick(TPageImage* control) {
  if (!control->isEnabled() || control->Tag() == FCurPage) return;
  if (control->Tag() == mpExport) {
    ExportReport();
    return;
  }
  SetPageImage(FCurPage, pisNormal);
  SetCurPage(control->Tag());
  SetPageImage(control->Tag(), pisPressed);
}

void TMainFormView::HandleMessage(int32_t msg, intptr_t lParam) {
  switch (msg) {
    case WM_OPENFILEDLG: OpenFileDlg(); break;
    case WM_LOADCURFILE: LoadBidFile(); break;
    case WM_SHOWPAGE2:
      SetPageImage(FCurPage, pisNormal);
      SetCurPage(mpPage2);
      break;
    case WM_SHOWGCDATA:
      SetPageImage(FCurPage, pisNormal);
      SetCurPage(mpGcData);
      SetPageImage(mpGcData, pisPressed);
      break;
    case WM_NEWS_UNREAD: SetNewsNum(static_cast<int>(lParam)); break;
    default: break;  // WM_MAINNOTIFY and the others are ignored
  }
}

void TMainFormView::OpenFileDlg() {
  TFileDialogOptions options;
  options.Filter = kOpenFileFilter;
  // The folder of the last bid file chosen, else the documents folder (never the program's).
  options.InitialDir = GetDialogPath(kOpenBidFolderKey, true, DocumentsFolder());
  TFileDialogResult result = FileDialogService()->OpenFileDialog(options);
  if (!result.Ok || result.Files.empty()) return;
  SetDialogPath(kOpenBidFolderKey, fs::path(result.Files.front()).parent_path().string() + "/");
  ConfirmOpenFile(result.Files.front());
}

bool TMainFormView::ConfirmOpenFile(const std::string& file) {
  if (FActiveForm) {
    // Named as the user knows it: the ZWQX opened, not the bid file copied out of it.
    const std::string text = "打开新文件:" + FilePart(file).toStdString() + "\r\r将会关闭当前文件:" +
                             FilePart(FOpenedFile.empty() ? FFileName : FOpenedFile).toStdString() +
                             "\r\r是否继续？";
    if (MessageBoxService()->MessageBox(text, kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                                        TMsgDlgType::mtInformation) != TModalResult::mrYes)
      return false;
  }
  // The open project is closed only once the new file passed its checks (OpenBidFile).
  OpenBidFile(file);
  return true;
}

namespace {
// The busy mark is a courtesy: one that cannot show stops nothing (it is logged).
void ShowBusyMark(bool show) {
  try {
    ShowZivProgressView(show, show ? 100 : 0, 0);
  } catch (const std::exception& e) {
    TLogUtils::Error("", "打开招标文件", e.what());
  }
}
}  // namespace

// Reads the whole archive through on a worker thread while the window waits, disabled, under
// the busy mark, which stays up for the load that follows. False, with the reason shown (the
// mark hidden), when an entry is damaged.
bool TMainFormView::VerifyBidArchive(TBidLoadContext& context, const std::string& opened) {
  if (!context.Archive) return true;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      VerifyBidEntries(*context.Archive);
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true);
  });
  setEnabled(false);
  ShowBusyMark(true);
  while (!done.load()) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  setEnabled(true);
  if (!failure) return true;
  ShowBusyMark(false);
  std::string reason = "未知错误";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    reason = NamedAsOpened(e.what(), context.FileName, opened);
  } catch (...) {
  }
  TLogUtils::Error("", "打开招标文件", "解压失败: " + reason);
  MessageBoxService()->MessageBox("解压失败！\r\n" + reason, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  return false;
}

void TMainFormView::OpenBidFile(std::string file) {
  const std::string opened = file;
  // A damaged file (no zip, cut short, a ZWQX whose bid file is none, an entry that does not
  // unpack) is refused with the archive's own words, and the window stays as it was: the open
  // project, or the start page.
  // The pre-check leaves the archive open and "Project" parsed for the load; the open command
  // derives the open mode from the file (mode 0), with the installation's dictionary and
  // templates. Then every entry is read through once, before anything of the file is built.
  std::unique_ptr<TBidLoadContext> context;
  std::string loaded;
  // A refused ZWQX's copy of its bid file goes at once; an opened one's stays with its project.
  bool taken = false;
  auto dropCopy = platform::ScopeExit([&] {
    if (taken) return;
    context.reset();
    RemoveUnpackedCopy(loaded, opened);
  });
  try {
    loaded = UnpackBidArchive(file, ProcessTempFolder());
    context = NewLoadContext(loaded, opened);
    if (!CheckBidFile(*context)) return;
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(NamedAsOpened(e.what(), loaded, opened), kCaptionError, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtError);
    return;
  }
  if (!VerifyBidArchive(*context, opened)) return;
  // The file is good: the open project goes now (its window may still refuse to close).
  if (FActiveForm && !CloseActiveForm()) {
    ShowBusyMark(false);
    return;
  }
  taken = true;
  ResetPages();
  file = context->FileName;
  SetPageImage(FCurPage, pisNormal);
  SetCurPage(mpLoading);
  FOpenedFile = opened;
  SetOpenedBidFile(opened);
  FFileName = file;
  // The program's header is the file's from now on (the print catalogue reads its data type).
  PrjInfoMgr().AssignFrom(&context->Header);
  ProcessPendingEvents();
  try {
    LoadBidFile(*context);
  } catch (const std::exception& e) {
    ShowBusyMark(false);
    MessageBoxService()->MessageBox(NamedAsOpened(e.what(), file, opened), kCaptionError, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtError);
  }
  if (imgShowGcData->isEnabled()) PageClick(imgShowGcData);
  ProcessPendingEvents();
}

void TMainFormView::CreateChildForm() {
  FActiveForm = new TZivFilerChildHost(nullptr);
  FActiveForm->Frm()->AppMacroHost = FAppMacroHost.get();
}

void TMainFormView::DockActiveForm() {
  if (!FActiveForm) return;
  FActiveForm->setParent(pnl_GcData);
  pnl_GcData->layout()->addWidget(FActiveForm);
  FActiveForm->show();
  FActiveForm->Frm()->SetDataChanged(false);
}

std::unique_ptr<TBidLoadContext> TMainFormView::NewLoadContext(std::string file, std::string opened) {
  auto context = std::make_unique<TBidLoadContext>(file, SysDir().System() + kBidDictionaryName, SysDir().MbDef());
  // What the pre-check and the load tell is shown in the message box, on the GUI thread
  // whichever thread tells it (the load thread waits for the answer).
  context->Ask = [loaded = std::move(file), opened = std::move(opened)](const TBidNotice& notice) {
    TModalResult answer = DefaultMessageBoxAnswer(notice.Buttons);
    const std::string text = NamedAsOpened(notice.Text, loaded, opened);
    SendToMainThread([&] { answer = MessageBoxService()->MessageBox(text, notice.Caption, notice.Buttons, notice.Type); });
    return answer;
  };
  context->Progress = [](bool show, int32_t number) { ShowZivProgressView(show, number, 0); };
  context->ActiveChildDoc = [this]() -> TDoc* {
    TZivFilerChildHost* child = ActiveForm();
    return child && child->Frm() ? child->Frm()->CurDoc() : nullptr;
  };
  TakeProcessLoadInputs(*context);
  return context;
}

void TMainFormView::LoadBidFile() {
  std::unique_ptr<TBidLoadContext> context = NewLoadContext(FFileName, FOpenedFile);
  LoadBidFile(*context);
}

void TMainFormView::LoadBidFile(TBidLoadContext& context) {
  const std::string file = context.FileName;
  CreateChildForm();
  TZivFilerChildFrm& frm = *FActiveForm->Frm();
  if (IDocumentStorage* storage = frm.StorageFile()) storage->SetFileName(file);
  frm.SjDoc()->ClearAll();
  frm.NilCurDocAndTable();
  FActiveForm->TreeView1->clear();
  FActiveForm->TreeView1->setEnabled(false);

  setEnabled(false);
  auto always = platform::ScopeExit([&] {
    ShowZivProgressView(false, 0, 0);
    setEnabled(true);
    if (FActiveForm) {
      FActiveForm->TreeView1->setEnabled(true);
      FActiveForm->Frm()->SetDocTree();
    }
  });
  if (!RunBidLoad(*FLoadThread, context, *frm.SjDoc())) {
    // The load failed (it has told why): nothing of the file is shown, not even the part that
    // was read, and there is nothing to export. The start page stays in front.
    if (FAppMacroHost) FAppMacroHost->SetObject(nullptr);
    delete FActiveForm;
    FActiveForm = nullptr;
    ResetPages();
    SetPageImage(mpExport, pisUnable);
    return;
  }
  PrjInfoMgr().FileName = file;
  // The application macro host works on this project from now on.
  if (FAppMacroHost) FAppMacroHost->SetObject(frm.SjDoc());
  // A new empty document becomes the project's system document.
  if (TDoc* sys = frm.SjDoc()->CreateNewDoc({}, false)) frm.SjDoc()->SetSysDoc(std::unique_ptr<TDoc>(sys));
  frm.SetReadOnly(false);
  FActiveForm->SetCaption(file);
  DockActiveForm();
  frm.SetDataChanged(false);
  frm.SetDocTree();
  if (TDoc* first = frm.SjDoc()->Count() > 0 ? frm.SjDoc()->DocByIndex(0) : nullptr) frm.SetCurDoc(first);
  imgShowGcData->setVisible(true);
  SetPageImage(mpGcData, pisNormal);
  SetPageImage(mpExport, pisNormal);
}

bool TMainFormView::CloseActiveForm() {
  if (!FActiveForm) return true;
  if (!FActiveForm->Frm()->QueryFormClose()) return false;
  if (FAppMacroHost) FAppMacroHost->SetObject(nullptr);
  delete FActiveForm;
  FActiveForm = nullptr;
  return true;
}

bool TMainFormView::CloseProject() {
  const std::string opened = FActiveForm ? FOpenedFile : std::string();
  if (!CloseActiveForm()) return false;
  FClosedForUpgrade = opened;
  // No project: the start page in front, neither its data nor its reports to reach.
  ResetPages();
  SetPageImage(mpExport, pisUnable);
  return true;
}

void TMainFormView::ExportReport() {
  if (!FActiveForm) return;
  const TBatchPrintLauncher& launch = Bindings().Get<BBatchPrintLauncher>();
  if (!launch) {
    MessageBoxService()->MessageBox("打印服务未注册", kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
    return;
  }
  launch(FOpenedFile, FActiveForm->Frm()->CurDoc());
}

void TMainFormView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  SetPageImage(mpNews, FCurPage == mpNews ? pisPressed : pisNormal);
}

void TMainFormView::closeEvent(QCloseEvent* event) {
  if (!CloseActiveForm()) {
    event->ignore();
    return;
  }
  event->accept();
}
