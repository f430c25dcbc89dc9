#include "PrintMan/ui/DesignForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/CellFormatDlg.h"
#include "PrintMan/ui/SelectStringsDlg.h"
#include "PrintMan/ui/UDefRptTblView.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/MainFormIntf.h"
#include "platform/process/Bindings.h"
#include "base/ui/kit/GuardedSlot.h"
#include "base/ui/kit/ScreenPlace.h"
#include "print/devices/PrintEnvStores.h"

#include <QListWidget>
#include <QPushButton>


namespace {

constexpr const char* kAskSave = "数据已被更改，是否保存？";
constexpr const char* kMyReports = "我的报表";

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithExt(const std::string& path, const char* ext) {
  std::string name = BaseNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ext;
}

}  // namespace

TDesignForm::TDesignForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("报表设计器");
  QFont f = font();
  f.setFamily("微软雅黑");
  setFont(f);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setSizeGripEnabled(true);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  ClientPanel = new QWidget(this);
  auto* inner = new QVBoxLayout(ClientPanel);
  inner->setContentsMargins(4, 4, 4, 4);
  box->addWidget(ClientPanel, 1);
  // The designer's own save and close, bottom right as in the program's other dialogs.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 4, 8, 8);
  buttons->addStretch(1);
  SaveBtn = new QPushButton("保存(&S)", this);
  SaveBtn->setToolTip("保存报表模板");
  CloseBtn = new QPushButton("关闭(&C)", this);
  CloseBtn->setToolTip("关闭报表设计器");
  SaveBtn->setAutoDefault(false);
  CloseBtn->setAutoDefault(false);
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CloseBtn);
  box->addLayout(buttons);
  connect(SaveBtn, &QPushButton::clicked, this, Guarded([this] { SaveClick(); }));
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
}

namespace {
constexpr const char* kDesignerWinSection = "Winstatus\\DesignForm";
}  // namespace

QSize TDesignForm::OpeningSize() {
  QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const int width = RegSysIni().ReadInteger(kDesignerWinSection, "Width", 0);
  const int height = RegSysIni().ReadInteger(kDesignerWinSection, "Height", 0);
  QSize size = width > 0 && height > 0 ? QSize(width, height) : QSize(area.width() * 9 / 10, area.height() * 9 / 10);
  size = size.expandedTo(QSize(800, 560));
  return size.boundedTo(area.size());
}

void TDesignForm::done(int result) {
  if (!isMaximized() && !isFullScreen()) {
    RegSysIni().WriteInteger(kDesignerWinSection, "Width", width());
    RegSysIni().WriteInteger(kDesignerWinSection, "Height", height());
  }
  RegSysIni().WriteBoolean(kDesignerWinSection, "Maximized", isMaximized());
  QDialog::done(result);
}

TDesignForm::~TDesignForm() {
  // The view lets go of the template before the template goes.
  delete FView;
  FView = nullptr;
}

void TDesignForm::Open(const std::string& FileName, TViewHandle OwnerHandle, TDoc* Doc) {
  ComPtr<IDesignReport> catalogue = WindsorContainer().Resolve<IDesignReport>();
  if (catalogue) FUserPath = IncludeBackslash(ExpandDirName(catalogue->GetRootPath(2, Doc)));
  FOwnerHandle = OwnerHandle;
  DesignTbl = std::make_unique<printman::TUserDefReport>(nullptr);
  if (catalogue)
    if (std::unique_ptr<printman::TUserDefReportBase> source = catalogue->GetDsgReport(FileName))
      DesignTbl->AssignFrom(source.get());
  DesignTbl->FileName = FileName;
  DesignTbl->Develope = RegSysIni().ReadBoolean("System", "Develope", false);
  FView = new TUDefRptTblView(ClientPanel);
  ClientPanel->layout()->addWidget(FView);
  FView->SetTable(DesignTbl.get());
  DesignTbl->SetChanged(false);
}

bool TDesignForm::RunFile(const std::string& FileName, TViewHandle OwnerHandle, TDoc* Doc) {
  QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  TDesignForm form(over);
  form.Open(FileName, OwnerHandle, Doc);
  form.resize(OpeningSize());
  // Centred over the window it opens from, wholly on the screen.
  PlaceCentred(form, over ? over->frameGeometry() : QRect());
  if (RegSysIni().ReadBoolean(kDesignerWinSection, "Maximized", false)) form.setWindowState(Qt::WindowMaximized);
  form.exec();
  return form.ClosedOk();
}

bool TDesignForm::SaveUserTemplate() {
  const std::string folder = IncludeBackslash(ExpandDirName(FUserPath + kMyReports));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  TFileDialogOptions o;
  o.OverwritePrompt = true;
  o.DefaultExt = "uRpt";
  o.Filter = "用户定义报表(*.uRpt)|*.uRpt";
  o.InitialDir = folder;
  o.FileName = WithExt(DesignTbl->FileName, ".uRpt");
  const TFileDialogResult answer = FileDialogService()->SaveFileDialog(o);
  if (!answer.Ok || answer.Files.empty()) return false;
  if (!DesignTbl->SaveReportToFile(answer.Files.front())) return false;
  // Report lists reload after a queued message, so the designer closes first.
  const TViewHandle target = FOwnerHandle ? FOwnerHandle : BidMainWindow();
  if (target) PostToMainThread([target] { DeliverToView(target, WM_REPORTSCHANGED, 0, 0); });
  return true;
}

bool TDesignForm::SaveTemplate() {
  if (DesignTbl->Develope) {
    // A system template that cannot be written reports "表格保存失败" and stays intact.
    if (!DesignTbl->SaveReportToFile(DesignTbl->FileName)) return false;
    // The user's copy it was opened from is in the saved template now and no longer read.
    if (const std::string copy = UserReportFile(DesignTbl->FileName); copy != DesignTbl->FileName) {
      std::error_code ec;
      std::filesystem::remove(copy, ec);
    }
    DesignTbl->Paper.SaveToFile(PageSetupFileName(), DesignTbl->PageNum());
  } else if (!SaveUserTemplate()) {
    return false;
  }
  FOk = true;
  return true;
}

bool TDesignForm::SaveClick() {
  if (!DesignTbl || !SaveTemplate()) return false;
  DesignTbl->SetChanged(false);
  return true;
}

bool TDesignForm::FormCloseQuery() {
  if (!DesignTbl || !DesignTbl->Changed()) return true;
  const TModalResult answer = MessageBoxService()->MessageBox(kAskSave, BaseNameOf(DesignTbl->FileName),
                                                              TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtWarning);
  switch (answer) {
    case TModalResult::mrYes: return SaveTemplate();
    case TModalResult::mrNo: return true;
    default: return false;
  }
}

void TDesignForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) return event->ignore();
  event->accept();
  if (isVisible()) done(FOk ? QDialog::Accepted : QDialog::Rejected);
}

void TDesignForm::reject() {
  if (!FormCloseQuery()) return;
  done(FOk ? QDialog::Accepted : QDialog::Rejected);
}

// -- Bindings --------------------------------------------------------------------------------------

namespace {

int PickLine(const std::string& title, const std::vector<std::string>& lines) {
  TSelectStringsDlg dlg;
  dlg.setWindowTitle(QString::fromStdString(title));
  for (const std::string& l : lines) dlg.ListBox1->addItem(QString::fromStdString(l));
  dlg.BitBtn1->setText("确认");
  if (dlg.exec() != QDialog::Accepted) return -1;
  return dlg.ListBox1->currentRow();
}

bool AskCellFormat(std::string& format) {
  TCellFormat dlg;
  dlg.SetData(format);
  if (dlg.exec() != QDialog::Accepted) return false;
  format = dlg.FormatText();
  return true;
}

}  // namespace

void InstallDesigner(TBindings& bindings) {
  bindings.Bind<printman::BReportDesignerLauncher>(
      [](const std::string& templateFile, TDoc* doc, void*) {
        // The preview's owner is its option owner, not a registered view: the main window is
        // told when the reports changed.
        return TDesignForm::RunFile(templateFile, 0, doc);
      });
  bindings.Bind<printman::BListPickDialog>(printman::TListPickDialog(PickLine));
  bindings.Bind<printman::BCellFormatDialog>(printman::TCellFormatDialog(AskCellFormat));
}
