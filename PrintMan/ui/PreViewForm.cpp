#include "PrintMan/ui/PreViewForm.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "PrintMan/preview/ObjDebugMacroWvk.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/ui/MakePrintDef.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/FileFilter.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/ui/controls/SplitterEx.h"
#include "doc/app/MainFormIntf.h"
#include "host/ObjDebugMacro.h"
#include "platform/text/AsciiCase.h"
#include "platform/settings/Registry.h"
#include "platform/Exception.h"
#include "platform/gfx/Canvas.h"
#include "print/tables/DrawTable.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/PrintRun.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"
#include "print/tables/PrintTable.h"
#include "print/ui/PageForm.h"
#include "print/ui/PrinterDevice.h"
#include "print/ui/SetPageDlg.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace printman {

namespace {

bool RegistryBool(const char* section, const char* key, bool def) {
  return RegSysIni().ReadBoolean(section, key, def);
}

// The system printer as the preview measures on it: its page size and orientation, text
// measured on an image at the printer device's resolution, so laying out starts no print job.
class TPrinterMeasureDevice : public TPrintDeviceBase {
public:
  explicit TPrinterMeasureDevice(ComPtr<IPrintDevice> printer) : FPrinter(std::move(printer)) {
    const int dpi = std::max(FPrinter->GetPixelsPerInch(), 1);
    FImage = QImage(16, 16, QImage::Format_RGB32);
    FImage.setDotsPerMeterX(qRound(dpi / 0.0254));
    FImage.setDotsPerMeterY(qRound(dpi / 0.0254));
    FCanvas = std::make_unique<TCanvas>(FImage);
  }
  TCanvas* GetCanvas() override { return FCanvas.get(); }
  int32_t GetPageWidth() override { return FPrinter->GetPageWidth(); }
  int32_t GetPageHeight() override { return FPrinter->GetPageHeight(); }
  void SetOrientation(int32_t orientation) override { FPrinter->SetOrientation(orientation); }
  std::string GetDeviceName() override { return FPrinter->GetDeviceName(); }

private:
  ComPtr<IPrintDevice> FPrinter;
  QImage FImage;
  std::unique_ptr<TCanvas> FCanvas;
};

ComPtr<IPrintDevice> MeasureOnPrinter(const ComPtr<IPrintDevice>& printer) {
  if (dynamic_cast<TPrinterDevice*>(printer.Get())) return ComPtr<IPrintDevice>(new TPrinterMeasureDevice(printer));
  return printer;
}

// Shows or hides a button of a tool bar (its action, since tool bars show actions).
void SetToolVisible(QToolButton* button, bool visible) {
  auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
  if (!bar) return button->setVisible(visible);
  for (QAction* action : bar->actions())
    if (bar->widgetForAction(action) == button) action->setVisible(visible);
}

template <class T>
bool Is(TPrintTableBase* table) {
  return dynamic_cast<T*>(table) != nullptr;
}

}  // namespace


// -- Output-range dialogs -----------------------------------------------------------------------

TOutputRange ReadOutputRange(QRadioButton* all, QLineEdit* start, QLineEdit* end, QCheckBox* noPage) {
  TOutputRange r;
  r.All = all->isChecked();
  r.NoPage = noPage->isChecked();
  bool ok = false;
  const int from = start->text().trimmed().toInt(&ok);
  r.From = ok ? from : 1;
  const int to = end->text().trimmed().toInt(&ok);
  r.To = ok ? to : 1000000;
  return r;
}

namespace {

// The controls both range dialogs share, in a grid of `dialog`.
void BuildRangeControls(QDialog& dialog, QGridLayout* grid, QRadioButton*& all, QRadioButton*& range,
                        QLineEdit*& start, QLineEdit*& end, QCheckBox*& noPage) {
  all = new QRadioButton("输出全部", &dialog);
  range = new QRadioButton("输出范围", &dialog);
  all->setChecked(true);
  start = new QLineEdit("0", &dialog);
  end = new QLineEdit("0", &dialog);
  noPage = new QCheckBox("不输出分页", &dialog);
  grid->addWidget(all, 0, 0, 1, 4);
  grid->addWidget(range, 1, 0, 1, 4);
  grid->addWidget(new QLabel("从", &dialog), 2, 0);
  grid->addWidget(start, 2, 1);
  grid->addWidget(new QLabel("到", &dialog), 2, 2);
  grid->addWidget(end, 2, 3);
  grid->addWidget(noPage, 3, 0, 1, 4);
  for (QLineEdit* e : {start, end}) {
    e->setEnabled(false);
    QObject::connect(range, &QRadioButton::toggled, e, &QLineEdit::setEnabled);
    QObject::connect(e, &QLineEdit::textEdited, range, Guarded([range] { range->setChecked(true); }));
  }
}

}  // namespace

TPrintToPDFDlg::TPrintToPDFDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  BuildRangeControls(*this, grid, RBAll, RBRange, EdStart, EdEnd, CBNoPage);
  OutExcelNum = new QCheckBox("保持数字格式", this);
  grid->addWidget(OutExcelNum, 4, 0, 1, 4);
  const bool excel = caption.contains("Excel");
  OutExcelNum->setVisible(excel);
  if (excel) OutExcelNum->setChecked(!RegistryBool("System\\Print", "OutExcelNumString", true));
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton("确认", this);
  CancelBtn = new QPushButton("放弃", this);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TOutputRange TPrintToPDFDlg::Result() {
  if (windowTitle().contains("Excel"))
    RegSysIni().WriteBoolean("System\\Print", "OutExcelNumString", !OutExcelNum->isChecked());
  return ReadOutputRange(RBAll, EdStart, EdEnd, CBNoPage);
}

TPrintToExcelDlg::TPrintToExcelDlg(TPrintTableBase& table, QWidget* parent) : QDialog(parent), FTable(table) {
  setWindowTitle("输出到Excel");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  BuildRangeControls(*this, grid, RBAll, RBRange, EdStart, EdEnd, CBNoPage);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton("确认", this);
  auto* cancel = new QPushButton("放弃", this);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, Guarded([this] {
    try {
      Confirm();
    } catch (const std::exception& e) {
      MessageBoxService()->MessageBox(e.what(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    }
    accept();
  }));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintToExcelDlg::Confirm() {
  const TOutputRange r = ReadOutputRange(RBAll, EdStart, EdEnd, CBNoPage);
  FTable.SetExcelNoPaged(r.NoPage);
  FTable.PrintExcel(!r.All, r.From, r.To, nullptr);
}

// -- Page boxes ---------------------------------------------------------------------------------

TPageBox::TPageBox(QWidget* parent, std::function<QImage(TPageBox&)> render)
    : QWidget(parent), FRender(std::move(render)) {}

void TPageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image = FRender ? FRender(*this) : QImage();
  if (image.isNull())
    painter.fillRect(rect(), palette().window());
  else
    painter.drawImage(0, 0, image);
}

void TPageBox::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
  });
}

void TPageBox::mouseDoubleClickEvent(QMouseEvent*) {
  GuardedCall([&] {
    if (OnDblClick) OnDblClick();
  });
}

// -- The window ---------------------------------------------------------------------------------

TPreViewForm::TPreViewForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("打印预览");
  BuildControls();
  SetToolVisible(SaveExcel, RegistryBool("System", "OutExcel", true));
  SetToolVisible(BtnSavePDF, RegistryBool("System", "OutPdf", true));
  FPrnDef = std::make_unique<TPrnDefRec>();
  TBPrnDef->hide();
  // The option table of user-defined reports, docked in the option panel; this window is its
  // owner.
  FOptionTbl = std::make_unique<TOptionTbl>(nullptr);
  try {
    FOptionTbl->DockToWindow(FOptionSite, true);
  } catch (const std::exception& e) {
    TLogUtils::Error("", kPreviewLogAction, e.what());
  }
  FOptionTbl->SetOwnerHandle(&FReport);
  FReport.OnChanged = [this](bool changed) { ShowOptionsChanged(changed); };
  FReport.Tell = [](const std::string& text) {
    MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
  };
  FReport.Saved = [](const std::string& text) {
    MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
  };
  FReport.OnRebuilt = [this](TPrintTableBase* table) { TableRebuilt(table); };
  // The report commands work from the process as it stands when each runs: the catalogue bound,
  // the stores' print environment, the print service registered and the user's template copies.
  FReport.Lookup = [](const std::string& templateFile) -> std::unique_ptr<TUserDefReportBase> {
    const TDsgReportLookup& lookup = Bindings().Get<BDsgReportLookup>();
    return lookup ? lookup(templateFile) : nullptr;
  };
  FReport.PrintEnvNow = PrintEnvFromStores;
  FReport.FetchData = [](const std::string& templateFile, TDoc* doc, TPrintDataNode& data) {
    ComPtr<IPrint> service = WindsorContainer().Resolve<IPrint>();
    if (!service) return false;
    service->GetDsgReportData(templateFile, doc, data);
    return true;
  };
  FReport.UserCopyOf = UserReportFile;
  // The preview lays out and prints on a printer device of its own, shows the program's progress
  // box while a print or export runs and tells a print's failure in the error box.
  FModel.SetPrinter(MakePrinterDevice());
  FModel.LayoutDevice = MeasureOnPrinter;
  if (Bindings().Has<BPrintProgressFactory>()) FModel.RunProgress = Bindings().Get<BPrintProgressFactory>();
  FModel.ShowPrintFailure = ShowPrintFailureBox;
  FModel.PrintEnvNow = PrintEnvFromStores;
  AskExportFile = [this](TExportKind kind, const std::string& name, const std::string& folder) {
    // A name typed without extension takes the chosen filter's.
    TFileDialogOptions options;
    options.Filter = kind == ekPdf ? "PDF文件(*.pdf)|*.pdf"
                                   : "Excel电子表格文件(*.xls)|*.xls|Excel2007电子表格文件(*.xlsx)|*.xlsx";
    options.InitialDir = folder;
    options.FileName = name;
    options.DefaultExt = kind == ekPdf ? "pdf" : "xls";
    options.OverwritePrompt = true;
    std::unique_ptr<QFileDialog> dialog = CreateFileDialog(options, true, this);
    const TFileDialogResult answer = RunFileDialog(*dialog);
    return answer.Ok ? AddFilterExtension(answer.Files.front(), options.Filter, answer.FilterIndex) : std::string();
  };
  AskRange = [this](const std::string& caption) -> std::optional<TOutputRange> {
    TPrintToPDFDlg dialog(Q(caption), this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
  };
  AskPrint = [this]() -> std::optional<TPrintChoice> {
    QPrinter printer;
    printer.setFromTo(1, std::max(1, FModel.PageCount()));
    std::unique_ptr<QPrintDialog> dialog = MakePrintDialog(printer);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    TPrintChoice choice;
    choice.Range = printer.printRange() == QPrinter::PageRange;
    choice.From = printer.fromPage();
    choice.To = printer.toPage();
    choice.Copies = printer.copyCount();
    choice.PrinterName = S(printer.printerName());
    if (printer.outputFormat() == QPrinter::PdfFormat) choice.OutputFile = S(printer.outputFileName());
    return choice;
  };
  resize(1000, 700);
}

std::unique_ptr<QPrintDialog> TPreViewForm::MakePrintDialog(QPrinter& printer) {
  auto dialog = std::make_unique<QPrintDialog>(&printer, this);
  dialog->setMinMax(1, 255);
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
  return dialog;
}

TPreViewForm::~TPreViewForm() {
  ClearPaintList();
  FModel.SetTable(nullptr);
  if (FOptionTbl) FOptionTbl->SetOwnerHandle(nullptr);
}

void TPreViewForm::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  auto tool = [this](const char* caption, void (TPreViewForm::*click)()) {
    auto* b = new QToolButton(ToolBar1);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addWidget(b);
    if (click) connect(b, &QToolButton::clicked, this, Guarded(this, click));
    return b;
  };
  FirstPage1 = tool("首页[&F]", &TPreViewForm::FirstPageClick);
  PrvPage1 = tool("上页[&P]", &TPreViewForm::PrvPageClick);
  NextPage1 = tool("下页[&N]", &TPreViewForm::NextPageClick);
  LastPage1 = tool("末页[&E]", &TPreViewForm::LastPageClick);
  tool("缩放[&Z]", &TPreViewForm::ZoomBtnClick);
  tool("全屏[&A]", &TPreViewForm::BtnFullClick);
  ToolBar1->addSeparator();
  PrintBtn = tool("打印[&P]", &TPreViewForm::PrintBtnClick);
  SetupBtn = tool("页面设置[&S]", &TPreViewForm::SetupBtnClick);
  SaveExcel = tool("导出Excel", &TPreViewForm::SaveExcelClick);
  BtnSavePDF = tool("导出PDF", &TPreViewForm::BtnSavePDFClick);
  DesignExBtn = tool("设计报表[&D]", &TPreViewForm::DesignExBtnClick);
  BtnFitPage = tool("自适应宽度[&S]", &TPreViewForm::BtnFitPageClick);
  SaveDefBtn = tool("保存表格", &TPreViewForm::SaveDefBtnClick);
  BtnDebug = tool("Debug", &TPreViewForm::BtnDebugClick);
  HelpBtn = tool("帮助[&H]", nullptr);
  QuitBtn = tool("退出[&X]", nullptr);
  connect(QuitBtn, &QToolButton::clicked, this, &QDialog::reject);
  BindHelpButton(HelpBtn, kPreviewHelpContext);
  // The report commands show for user-defined reports only (showEvent).
  SetToolVisible(BtnFitPage, false);
  SetToolVisible(DesignExBtn, false);

  TBPrnDef = new QWidget(this);
  auto* defLayout = new QHBoxLayout(TBPrnDef);
  defLayout->setContentsMargins(4, 2, 4, 2);
  CBPrnDef = new QComboBox(TBPrnDef);
  CBPrnDef->setToolTip("选择定义的报表");
  CBPrnDef->setMinimumWidth(180);
  BtnPrnDef = new QPushButton("修改报表[&M]", TBPrnDef);
  DelPrnDef = new QPushButton("删除[&D]", TBPrnDef);
  defLayout->addWidget(CBPrnDef);
  defLayout->addWidget(BtnPrnDef);
  defLayout->addWidget(DelPrnDef);
  defLayout->addStretch();
  connect(CBPrnDef, &QComboBox::activated, this, Guarded([this](int) { CBPrnDefClick(); }));
  connect(BtnPrnDef, &QPushButton::clicked, this, Guarded(this, &TPreViewForm::BtnPrnDefClick));
  connect(DelPrnDef, &QPushButton::clicked, this, Guarded(this, &TPreViewForm::DelPrnDefClick));

  layout->addWidget(ToolBar1);
  layout->addWidget(TBPrnDef);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  PaintPanel = new QWidget;
  PaintPanel->setAutoFillBackground(false);
  ScrollBox1->setWidget(PaintPanel);
  PaintBox1 = new TPageBox(PaintPanel, [this](TPageBox& box) {
    return FModel.RenderPage(FModel.Page(), FModel.SubPage(), box.width(), box.height());
  });
  PaintBox1->OnDblClick = [this] { ZoomBtnClick(); };
  NoteLabel = new QLabel(PaintPanel);
  NoteLabel->setWordWrap(true);
  NoteLabel->setAlignment(Qt::AlignCenter);
  NoteLabel->setMargin(12);
  NoteLabel->setAutoFillBackground(true);
  NoteLabel->setBackgroundRole(QPalette::ToolTipBase);
  NoteLabel->setForegroundRole(QPalette::ToolTipText);
  NoteLabel->setFrameShape(QFrame::Box);
  NoteLabel->hide();
  middle->addWidget(ScrollBox1, 1);
  SplitterEx1 = new TSplitterEx(this);
  SplitterEx1->SetAlign(TAlign::alRight);
  middle->addWidget(SplitterEx1);
  OptionPanel = new QWidget(this);
  OptionPanel->setFixedWidth(218);
  auto* optionLayout = new QVBoxLayout(OptionPanel);
  optionLayout->setContentsMargins(0, 0, 0, 0);
  auto* optionTools = new QHBoxLayout;
  BtnSaveOption = new QPushButton("保存选项", OptionPanel);
  BtnDefault = new QPushButton("恢复缺省", OptionPanel);
  BtnSaveOption->setEnabled(false);
  optionTools->addWidget(BtnSaveOption);
  optionTools->addWidget(BtnDefault);
  optionLayout->addLayout(optionTools);
  FOptionSite = new TViewSite(OptionPanel);
  optionLayout->addWidget(FOptionSite, 1);
  middle->addWidget(OptionPanel);
  SplitterEx1->Control = OptionPanel;
  SplitterEx1->OnSizeBtnClick = [this](TSplitterEx*) { SplitterEx1SizeBtnClick(); };
  OptionPanel->hide();
  SplitterEx1->hide();
  connect(BtnSaveOption, &QPushButton::clicked, this, Guarded(this, &TPreViewForm::BtnSaveOptionClick));
  connect(BtnDefault, &QPushButton::clicked, this, Guarded(this, &TPreViewForm::BtnDefaultClick));
  layout->addLayout(middle, 1);

  auto* status = new QToolBar(this);
  Status = new QLabel(kNoReportToPreview, status);
  Status->setMinimumWidth(260);
  status->addWidget(Status);
  CBRate = new QComboBox(status);
  CBRate->setEditable(true);
  CBRate->addItems({"150", "125", "100", "75", "50", "25"});
  CBRate->setCurrentText("100");
  status->addWidget(CBRate);
  auto small = [&](const char* caption, void (TPreViewForm::*click)()) {
    auto* b = new QToolButton(status);
    b->setText(caption);
    status->addWidget(b);
    connect(b, &QToolButton::clicked, this, Guarded(this, click));
    return b;
  };
  BtnFull = small("全屏[&A]", &TPreViewForm::BtnFullClick);
  ZoomBtn = small("缩放[&Z]", &TPreViewForm::ZoomBtnClick);
  FirstPage = small("首页[&F]", &TPreViewForm::FirstPageClick);
  PrvPage = small("上页[&P]", &TPreViewForm::PrvPageClick);
  NextPage = small("下页[&N]", &TPreViewForm::NextPageClick);
  LastPage = small("末页[&E]", &TPreViewForm::LastPageClick);
  connect(CBRate, &QComboBox::activated, this, Guarded([this](int) { CBRateClick(); }));
  connect(CBRate->lineEdit(), &QLineEdit::returnPressed, this, Guarded([this] { CBRateClick(); }));
  layout->addWidget(status);
}

int TPreViewForm::ScreenDpi() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

void TPreViewForm::DockInto(ITableView* site) {
  if (auto* parent = dynamic_cast<QWidget*>(site)) {
    setWindowFlags(Qt::Widget);
    setParent(parent);
    if (parent->layout()) parent->layout()->addWidget(this);
    show();
  }
}

void TPreViewForm::RemoveBorder() { setWindowFlags(Qt::Widget); }

// -- Binding ------------------------------------------------------------------------------------

void TPreViewForm::SetTable(TPrintTableBase* table) {
  // The print-debug host of a cell or script-built table learns that it serves the preview.
  if (Is<TPrintTable>(table) || Is<TGenGridPrintTbl>(table))
    if (auto* host = dynamic_cast<TObjDebugMacro_Wvk*>(table->GetObjMacro())) host->SetPreViewing(true);
  FModel.SetTable(table);
  if (table) FNote.clear();
  if (table) {
    LoadTableDef();
    FillPrnDefList();
    const std::string used = table->GetAttrib("USEDPRINTDEF");
    if (!used.empty())
      for (int i = 0; i < CBPrnDef->count(); ++i)
        if (S(CBPrnDef->itemText(i)) == used) {
          CBPrnDef->setCurrentIndex(i);
          CBPrnDefClick();
        }
  }
  ReCalSize();
  SaveDefBtn->setEnabled(Is<TP_GridTable>(table));
  update();
}

void TPreViewForm::SetReport(const std::string& templateFile, const TPrintDataNode& data, TDoc* doc) {
  FReport.SetReport(templateFile, data, doc);
}

void TPreViewForm::SetNote(const std::string& note) {
  FModel.SetNote(note);
  Status->setToolTip(Q(note));
  UpdateButtons();
}

bool TPreViewForm::ShowTableOption() {
  const bool shown = FReport.ShowTableOption(*FOptionTbl);
  OptionPanel->setVisible(shown);
  SplitterEx1->setVisible(shown);
  if (shown) FOptionTbl->SynFieldWidth();
  return shown;
}

void TPreViewForm::TableRebuilt(TPrintTableBase* table) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ClearPaintList();
  FModel.SetTable(table);
  if (table) FNote.clear();
  try {
    ReCalSize();
    if (table) SetPageBtn(1);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  update();
  QApplication::restoreOverrideCursor();
}

// -- Layout -------------------------------------------------------------------------------------

void TPreViewForm::ClearPaintList() {
  for (TPageBox* box : FPaintList) delete box;
  FPaintList.clear();
}

void TPreViewForm::ShowNote(const std::string& text) {
  FNote = FModel.Table() ? std::string() : text;
  ReCalSize();
}

void TPreViewForm::ReCalSize() {
  const QSize client = ScrollBox1->viewport()->size();
  FModel.ReCalSize(client.width(), client.height(), ScreenDpi());
  FLaidOut = true;
  const TPreviewLayout& l = FModel.Layout();
  ClearPaintList();
  NoteLabel->setVisible(!FNote.empty());
  if (!FNote.empty()) {
    // The note in the middle of the pane, where the pages would be.
    PaintBox1->hide();
    PaintPanel->resize(client);
    const int w = std::clamp(client.width() * 2 / 3, std::min(client.width(), 240), 520);
    NoteLabel->setText(Q(FNote));
    NoteLabel->setFixedWidth(w);
    NoteLabel->adjustSize();
    NoteLabel->move((client.width() - w) / 2, std::max(0, (client.height() - NoteLabel->height()) / 3));
    UpdateButtons();
    return;
  }
  if (l.Single) {
    PaintBox1->show();
    PaintBox1->resize(l.Wid, l.Hi);
  } else {
    PaintBox1->hide();
    for (size_t i = 0; i < l.Boxes.size(); ++i) {
      auto* box = new TPageBox(PaintPanel, [this](TPageBox& b) {
        const auto at = FModel.BoxPage(b.Tag);
        if (!at) return FModel.RenderPage(0, 0, b.width(), b.height());
        return FModel.RenderPage(at->first, at->second, b.width(), b.height());
      });
      box->Tag = static_cast<int>(i);
      box->setGeometry(l.Boxes[i].Left, l.Boxes[i].Top, l.Wid, l.Hi);
      box->OnDblClick = [this] { ZoomBtnClick(); };
      box->show();
      FPaintList.push_back(box);
    }
  }
  ScrollBox1Resize();
  UpdateButtons();
}

void TPreViewForm::ScrollBox1Resize() {
  const QSize client = ScrollBox1->viewport()->size();
  const TPreviewLayout& l = FModel.Layout();
  if (l.Single) {
    const int w = std::max(l.Wid + 100, client.width()), h = std::max(l.Hi + 50, client.height());
    PaintPanel->resize(w, h);
    PaintBox1->move((w - l.Wid) / 2, (h - l.Hi) / 2);
  } else {
    const TRect& last = l.Boxes.back();
    PaintPanel->resize(std::max(last.Right + 50, client.width()), std::max(last.Bottom + 25, client.height()));
  }
}

void TPreViewForm::SetPageBtn(int32_t page) {
  FModel.SetPageBtn(page);
  UpdateButtons();
}

void TPreViewForm::UpdateButtons() {
  const TNavButtons b = FModel.Buttons();
  for (auto [button, on] : {std::pair{FirstPage, b.First}, {PrvPage, b.Prev}, {NextPage, b.Next}, {LastPage, b.Last},
                            {FirstPage1, b.First}, {PrvPage1, b.Prev}, {NextPage1, b.Next}, {LastPage1, b.Last}})
    button->setEnabled(on);
  Status->setText(Q(FNote.empty() ? FModel.StatusText() : FNote));
  PaintPanel->update();
  for (TPageBox* box : FPaintList) box->update();
  PaintBox1->update();
}

void TPreViewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const bool report = Is<TUserDefPrintTable>(FModel.Table());
  SetToolVisible(DesignExBtn, report && bool(Bindings().Get<BReportDesignerLauncher>()));
  SetToolVisible(BtnFitPage, report);
  if (SimpleView) ToolBar1->hide();
  if (RegistryBool("System", "PreviewAll", false)) BtnFullClick();
  ReCalSize();
}

void TPreViewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (FLaidOut) ReCalSize();
  if (OptionPanel->isVisible()) FOptionTbl->SynFieldWidth();
}

void TPreViewForm::closeEvent(QCloseEvent* event) {
  SaveTableDef();
  QDialog::closeEvent(event);
}

// -- Zoom and navigation ------------------------------------------------------------------------

void TPreViewForm::CBRateClick() {
  const int zoom = FModel.SetZoomText(S(CBRate->currentText()));
  CBRate->setCurrentText(QString::number(zoom));
  ReCalSize();
  if (isVisible()) ScrollBox1->setFocus();
}

void TPreViewForm::ZoomBtnClick() {
  CBRate->setCurrentText(Q(FModel.ToggleZoom()));
  ReCalSize();
}

void TPreViewForm::BtnFullClick() {
  FitPageToPane();
  if (isVisible()) ScrollBox1->setFocus();
}

void TPreViewForm::FitPageToPane() {
  if (!FModel.Printer()) return;
  const QSize client = ScrollBox1->viewport()->size();
  const int zoom = FModel.FitZoom(client.width(), client.height(), ScreenDpi());
  CBRate->setCurrentText(QString::number(zoom));
  FModel.SetZoomText(std::to_string(zoom));
  ReCalSize();
}

void TPreViewForm::FirstPageClick() {
  FModel.First();
  UpdateButtons();
}

void TPreViewForm::PrvPageClick() {
  FModel.Prev();
  UpdateButtons();
}

void TPreViewForm::NextPageClick() {
  FModel.Next();
  UpdateButtons();
  ScrollBox1->setFocus();
}

void TPreViewForm::LastPageClick() {
  FModel.Last();
  UpdateButtons();
  ScrollBox1->setFocus();
}

// -- Printing, page setup, exports --------------------------------------------------------------

void TPreViewForm::ShowError(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

void TPreViewForm::PrintBtnClick() {
  if (!FModel.Table() || !AskPrint) return;
  const std::optional<TPrintChoice> choice = AskPrint();
  if (!choice) return;
  QApplication::processEvents();
  std::string file;  // printed into it («打印到文件»)
  {
    TPrintDialogChoice target(FModel.Printer().Get(), choice->PrinterName, choice->OutputFile);
    if (FModel.Print(choice->Range, choice->From, choice->To, choice->Copies)) file = target.OutputFile();
  }
  ReCalSize();
  // A print into a file says where it went, as an export does.
  if (!file.empty())
    MessageBoxService()->MessageBox(kMsgPrintedToFile + file, kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
}

void TPreViewForm::SetupBtnClick() {
  TPrintTableBase* table = FModel.Table();
  if (Is<TUserDefPrintTable>(table)) {
    // The page of a user-defined report is its template's: without the template there is no
    // page to set up, and the user is told so.
    if (!FReport.Report()) {
      std::string text = kMsgNoPageTemplate;
      text.replace(text.find("%s"), 2, std::filesystem::path(FReport.RptFileName()).filename().string());
      MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
      return;
    }
    FReport.PageSetup([](TPageInfo& paper, TUserDefReportBase& report) {
      TWaterMarkValue water{report.WaterMarkX, report.WaterMarkY, report.WaterMarkFile};
      if (!TPageForm::Run(paper, water)) return false;
      report.WaterMarkX = water.X;
      report.WaterMarkY = water.Y;
      report.WaterMarkFile = water.File;
      return true;
    });
    return;
  }
  TSetPageDlg dialog(this);
  dialog.PageType = table ? table->PageTypeNum : 0;
  if (dialog.exec() != QDialog::Accepted) return;
  FModel.InvalidateLayout();
  ReCalSize();
}

void TPreViewForm::ExportToFile(const std::string& fileName, TExportKind kind) {
  bool done = false;
  try {
    done = FModel.ExportToFile(fileName, kind, AskRange);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  // A written file says where it went.
  if (done)
    MessageBoxService()->MessageBox(kMsgPreviewExportDone + fileName, kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
  try {
    ReCalSize();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

namespace {
std::string ActiveCaption() {
  TMainFormIntf* main = MainFormIntf();
  auto* child = main ? static_cast<QWidget*>(main->ActiveChild()) : nullptr;
  return child ? S(child->windowTitle()) : std::string();
}
}  // namespace

// Asks for the file under the remembered folder of the kind, exports, remembers the folder.
void TPreViewForm::ExportClick(TExportKind kind) {
  if (!FModel.Table() || !AskExportFile) return;
  const char* key = kind == ekPdf ? "PDFOUPUTPATH" : "EXLOUPUTPATH";
  const std::string folder = GetDialogPath(key, false, DocumentsFolder());
  const std::string file = AskExportFile(kind, FModel.DefaultExportName(ActiveCaption()), folder);
  if (file.empty()) return;
  QApplication::processEvents();
  ExportToFile(file, kind);
  SetDialogPath(key, std::filesystem::path(file).parent_path().string());
}

void TPreViewForm::BtnSavePDFClick() { ExportClick(ekPdf); }

void TPreViewForm::SaveExcelClick() {
  TPrintTableBase* table = FModel.Table();
  if (!table) return;
  if (table->OutExcelType() != 0) return ExportClick(ekExcel);
  // The cell-level output: no painting while its dialog writes, a new layout afterwards.
  TPrintToExcelDlg dialog(*table, this);
  FModel.SetInPrinting(true);
  struct TEnd {
    TPreviewModel& M;
    ~TEnd() {
      M.SetInPrinting(false);
      M.InvalidateLayout();
    }
  } end{FModel};
  dialog.exec();
  ReCalSize();
}

void TPreViewForm::DesignExBtnClick() {
  const TReportDesignerLauncher& design = Bindings().Get<BReportDesignerLauncher>();
  if (!design || !Is<TUserDefPrintTable>(FModel.Table())) return;
  if (design(FReport.RptFileName(), FModel.Table()->ParentDoc(), FOwnerHandle)) FReport.RebuildReportTable();
}

void TPreViewForm::BtnFitPageClick() {
  if (Is<TUserDefPrintTable>(FModel.Table())) FReport.FitPage();
}

// Opens where the user last saved a table (else the documents folder) under the table's name and
// file type; a user-defined report saves its template, under the report's name as a user-defined
// report file. A place in the program's installation (any folder it put files in, its prefix) is
// refused with a word, and the dialog asks again.
void TPreViewForm::SaveDefBtnClick() {
  TPrintTableBase* table = FModel.Table();
  if (!table) return;
  const TDataPageBase* saved = table;
  std::string name = table->TableName;
  if (auto* report = dynamic_cast<TUserDefPrintTable*>(table); report && report->TempTable()) {
    saved = report->TempTable();
    name = report->TitleLabel;
  }
  TFileDialogOptions options;
  options.Filter = saved->Filter.empty() ? std::string(kAllFilesFilter) : saved->Filter;
  options.DefaultExt = saved->DefaultExt.starts_with('.') ? saved->DefaultExt.substr(1) : saved->DefaultExt;
  options.InitialDir = GetDialogPath(kSaveTablePathKey, true, DocumentsFolder());
  if (!InstallationFolderAt(options.InitialDir).empty()) options.InitialDir = DocumentsFolder();
  options.FileName = name;
  options.OverwritePrompt = true;
  for (;;) {
    std::unique_ptr<QFileDialog> dialog = CreateFileDialog(options, true, this);
    const TFileDialogResult answer = RunFileDialog(*dialog);
    if (!answer.Ok) return;
    const std::string file = AddFilterExtension(answer.Files.front(), options.Filter, answer.FilterIndex);
    if (const std::string installed = InstallationFolderOf(file); !installed.empty()) {
      MessageBoxService()->MessageBox(kMsgNotIntoInstallation + installed, kCaptionTip, TMsgDlgButtons::mbOK,
                                      TMsgDlgType::mtWarning);
      options.InitialDir = DocumentsFolder();
      options.FileName = std::filesystem::path(file).filename().string();
      continue;
    }
    const auto* templ = dynamic_cast<const TUserDefReportBase*>(saved);
    if (templ ? templ->SaveReportToFile(file) : saved->SaveToAloneFile(file))
      SetDialogPath(kSaveTablePathKey, std::filesystem::path(file).parent_path().string());
    return;
  }
}

void TPreViewForm::BtnDebugClick() {
  TPrintTableBase* table = FModel.Table();
  if (!Is<TPrintTable>(table) && !Is<TGenGridPrintTbl>(table)) return;
  if (TObjDebugMacro* host = table->GetObjMacro()) host->ShowDebugForm(FMbFile);
}

// -- Options ------------------------------------------------------------------------------------

void TPreViewForm::ShowOptionsChanged(bool changed) {
  BtnSaveOption->setEnabled(changed);
  QFont font = BtnSaveOption->font();
  font.setBold(changed);
  BtnSaveOption->setFont(font);
  BtnSaveOption->setStyleSheet(changed ? "color: red;" : "");
}

void TPreViewForm::BtnSaveOptionClick() {
  // Saved: nothing is left to save, and the button says so.
  ShowOptionsChanged(false);
  FOptionTbl->SaveDataToReportFile();
}

void TPreViewForm::BtnDefaultClick() { FOptionTbl->SetDefault(); }

void TPreViewForm::SplitterEx1SizeBtnClick() {
  if (SplitterEx1->BtnStatus) {
    OptionPanel->setFixedWidth(OpPanelWid <= 9 ? 180 : OpPanelWid);
  } else {
    OpPanelWid = OptionPanel->width();
    OptionPanel->setFixedWidth(0);
  }
}

// -- Print definitions --------------------------------------------------------------------------

std::string TPreViewForm::DefFolder(int32_t ownerType) {
  if (ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>()) {
    manager->PrepareFiles(SysDir().System(), "");
    return IncludeBackslash(manager->GetFileResPath("", ownerType));
  }
  // Without a print manager: the system folder, and "报表" below the work folder.
  return ownerType == 1 ? SysDir().System() : IncludeBackslash(SysDir().Work()) + "报表/";
}

void TPreViewForm::FillPrnDefList() {
  TPrintTableBase* table = FModel.Table();
  CBPrnDef->clear();
  FPrnDefs.clear();
  FMbFile = table ? PrnDefMacroFile(*table, SysDir().System()) : std::string();
  const bool scripted = Is<TPrintTable>(table) || Is<TGenGridPrintTbl>(table);
  if (!scripted || !std::filesystem::exists(FMbFile)) {
    TBPrnDef->hide();
    return;
  }
  TBPrnDef->show();
  const std::string base = std::filesystem::path(FMbFile).stem().string();
  std::string personalDefault;
  FPrnDefs = ListPrnDefs(base, DefFolder(1), DefFolder(2), personalDefault);
  for (const TPrnDefEntry& e : FPrnDefs) CBPrnDef->addItem(Q(e.Name));
  LoadPrnDef(personalDefault);
  if (!personalDefault.empty()) ApplyPrnDef();
  CBPrnDef->setCurrentIndex(0);
  DelPrnDef->setEnabled(false);
  DesignExBtn->setEnabled(false);
}

void TPreViewForm::LoadPrnDef(const std::string& defFile) {
  FPrnDef = std::make_unique<TPrnDefRec>();
  try {
    if (defFile.empty()) FPrnDef->LoadMbFile(FMbFile);
    else FPrnDef->LoadFromXMLFile(defFile);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TPreViewForm::ApplyPrnDef() {
  TPrintTableBase* table = FModel.Table();
  if (!table || !FPrnDef) return;
  try {
    std::vector<std::string> lines;
    FPrnDef->GenPrintMac(FMbFile, lines, false);
    FModel.SetPrintSucess(ApplyPrnDefMacro(*table, lines, SysDir().System()));
  } catch (const std::exception& e) {
    FModel.SetPrintSucess(false);
    ShowError(e.what());
  }
  FModel.InvalidateLayout();
}

std::string TPreViewForm::ChosenDefFile() const {
  const int index = CBPrnDef->currentIndex();
  if (index > 0 && index < static_cast<int>(FPrnDefs.size())) return FPrnDefs[static_cast<size_t>(index)].File;
  return DefFolder(2) + std::filesystem::path(FMbFile).stem().string() + "_" + kDefaultPrnDef + ".pdef";
}

void TPreViewForm::CBPrnDefClick() {
  const int index = CBPrnDef->currentIndex();
  if (index < 0 || index >= static_cast<int>(FPrnDefs.size())) return;
  const TPrnDefEntry& entry = FPrnDefs[static_cast<size_t>(index)];
  if (!entry.File.empty() && std::filesystem::exists(entry.File)) {
    LoadPrnDef(entry.File);
    ApplyPrnDef();
  } else if (std::filesystem::exists(FMbFile)) {
    LoadPrnDef(std::string());
    if (FPrnDef->FieldList.Count() > 0) ApplyPrnDef();
  }
  ReCalSize();
  DelPrnDef->setEnabled(index > 0);
  if (FOwnerTable) {
    TDocMessage message;
    message.msg = 2093;
    message.sp1 = entry.Name;
    FOwnerTable->SendMsgToTable(FOwnerTable, message);
  }
}

// «修改报表»: the print-definition editor over the loaded definition. A definition saved under
// another name becomes the chosen one; otherwise the edited definition is applied.
void TPreViewForm::BtnPrnDefClick() {
  TPrintTableBase* table = FModel.Table();
  if (!table || !FPrnDef || FMbFile.empty()) return;
  const int index = std::max(CBPrnDef->currentIndex(), 0);
  const std::string chosen = S(CBPrnDef->itemText(index));
  std::string name = chosen;
  if (!EditPrintDef(FMbFile, ChosenDefFile(), *FPrnDef, name, false, table->DataTable())) return;
  FModel.SetPrintSucess(true);
  const std::string base = std::filesystem::path(FMbFile).stem().string();
  std::string personalDefault;
  if (platform::LowerCaseAscii(name) != platform::LowerCaseAscii(chosen)) {
    FillPrnDefList();
    const int at = CBPrnDef->findText(Q(platform::LowerCaseAscii(name)));
    if (at >= 0) {
      CBPrnDef->setCurrentIndex(at);
      CBPrnDefClick();
    }
    return;
  }
  if (FPrnDef->FieldList.Count() > 0) ApplyPrnDef();
  ReCalSize();
  // Definitions saved meanwhile join the list.
  for (TPrnDefEntry& e : ListPrnDefs(base, DefFolder(1), DefFolder(2), personalDefault))
    if (CBPrnDef->findText(Q(e.Name)) < 0) {
      CBPrnDef->addItem(Q(e.Name));
      FPrnDefs.push_back(std::move(e));
    }
}

void TPreViewForm::DelPrnDefClick() {
  const int index = CBPrnDef->currentIndex();
  if (index <= 0 || index >= static_cast<int>(FPrnDefs.size())) return;
  const TPrnDefEntry entry = FPrnDefs[static_cast<size_t>(index)];
  const TModalResult answer = MessageBoxService()->MessageBox(
      "确认需要删除定义的报表文件\"" + entry.Name + "\"？", "警告", TMsgDlgButtons::mbYesNo, TMsgDlgType::mtWarning);
  if (answer != TModalResult::mrYes) return;
  std::error_code ec;
  std::filesystem::remove(entry.File, ec);
  FPrnDefs.erase(FPrnDefs.begin() + index);
  CBPrnDef->removeItem(index);
  CBPrnDef->setCurrentIndex(0);
  CBPrnDefClick();
}

// -- Saved draw-table definitions ---------------------------------------------------------------

namespace {
std::string TableDefKey(const TPrintTableBase& table) {
  return RegSysIni().IniFileName + "\\PreView\\P" + std::to_string(table.PageTypeNum);
}
bool KeepsTableDef(TPrintTableBase* table) {
  auto* draw = dynamic_cast<TDrawTable*>(table);
  return draw && !dynamic_cast<TP_GridTable*>(table) && draw->AutoSaveTitle();
}
}  // namespace

void TPreViewForm::SaveTableDef() {
  TPrintTableBase* table = FModel.Table();
  if (!KeepsTableDef(table)) return;
  try {
    TMemoryStream stream;
    table->SaveToStream(stream);
    platform::RegIniFile key(TableDefKey(*table));
    key.platform::Registry::WriteInteger("Size", static_cast<int32_t>(stream.View().size()));
    key.WriteBinaryData("Data", stream.View());
  } catch (const std::exception& e) {
    TLogUtils::Error("", kPreviewLogAction, e.what());
  }
}

// The saved blob is read by the validating stream reader into a scratch table of the same
// class; a bad blob is logged and ignored.
void TPreViewForm::LoadTableDef() {
  TPrintTableBase* table = FModel.Table();
  if (!KeepsTableDef(table)) return;
  try {
    platform::RegIniFile key(TableDefKey(*table));
    if (!key.ValueExists("Size") || key.platform::Registry::ReadInteger("Size") <= 0 || !key.ValueExists("Data"))
      return;
    const std::string data = key.ReadBinaryData("Data");
    std::unique_ptr<TObject> made = table->ClassType().Create(table->ParentDoc());
    auto* scratch = dynamic_cast<TPrintTable*>(made.get());
    auto* target = dynamic_cast<TPrintTable*>(table);
    if (!scratch || !target) return;
    scratch->SetPrintEnv(target->PrintEnvRef());
    // The scratch table measures on the preview's printer while it loads: through the
    // measuring device.
    if (FModel.Printer()) {
      ComPtr<IPrintDevice> measure = FModel.MeasuringDevice();
      scratch->SetCanvas(measure.Get(), measure->GetPageHeight(), measure->GetPageWidth());
    }
    TReadOnlyMemoryStream in(data);
    scratch->LoadFromStream(in);
    target->AssignDefFrom(*scratch);
  } catch (const std::exception& e) {
    TLogUtils::Error("", kPreviewLogAction, std::string("打印预览表格定义错误: ") + e.what());
  }
}

// -- The embedded table -------------------------------------------------------------------------

TPreviewTbl::TPreviewTbl(TDoc* doc) : TBaseTable(doc) {}
TPreviewTbl::~TPreviewTbl() = default;
TObject* TPreviewTbl::CreateInstance(TObject* owner) { return new TPreviewTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<ITableView> TPreviewTbl::CreateView(ITableView*) {
  auto form = std::make_unique<TPreViewForm>();
  form->CBRate->setCurrentText(Q(Zoom));
  return form;
}

void TPreviewTbl::SetView(ITableView* view) {
  TBaseTable::SetView(view);
  if (auto* form = dynamic_cast<TPreViewForm*>(view)) {
    form->SetPreviewTable(this);
    form->FOwnerTable = FOwnerTable;
    form->FOwnerHandle = FOwnerHandle;
    form->ReportHost().Forward = FOwnerHandle;
  }
}

TPreViewForm* TPreviewTbl::Form() const { return dynamic_cast<TPreViewForm*>(View()); }

void TPreviewTbl::SetTable(TPrintTableBase* table) {
  if (TPreViewForm* form = Form()) form->SetTable(table);
}

bool TPreviewTbl::ShowTableOption() {
  TPreViewForm* form = Form();
  return form && form->ShowTableOption();
}

// -- Entry functions ----------------------------------------------------------------------------

void PreviewPrintTable(TPrintTableBase* table, bool simpleView) {
  if (!EnsureDefaultPrinter()) return;
  TPreViewForm form;
  form.SimpleView = simpleView;
  form.SetTable(table);
  if (!simpleView) form.setWindowState(Qt::WindowMaximized);
  form.exec();
}

void PreviewReport(TPrintTableBase* table, const TPrintDataNode& dataNode, const std::string& templateFile) {
  if (!EnsureDefaultPrinter()) return;
  if (!table) {
    if (RegistryBool("System", "DesignMode", false))
      if (const TReportDesignerLauncher& design = Bindings().Get<BReportDesignerLauncher>())
        design(templateFile, nullptr, nullptr);
    return;
  }
  if (SysIni().ReadBoolean("SYSTEM", "PrintLabel", false))
    if (auto* grid = dynamic_cast<TGenGridPrintTbl*>(table)) {
      std::vector<std::string> keys;
      SysIni().ReadSection("FOOTER", keys);
      std::string text;
      for (size_t i = 0; i < keys.size(); ++i)
        text += (i ? "\n" : "") + SysIni().ReadString("FOOTER", keys[i], "");
      const int align = SysIni().ReadBoolean("SYSTEM", "PrintLabelRight", false) ? 2 : 0;
      grid->SetAddBottom(text, align, SysIni().ReadInteger("SYSTEM", "TBRRIGHTWID", 12));
    }
  TPreViewForm form;
  form.SetReport(templateFile, dataNode, table->ParentDoc());
  form.SetTable(table);
  form.ShowTableOption();
  form.setWindowState(Qt::WindowMaximized);
  form.exec();
}

std::unique_ptr<TAttribItems> PickReportOptions() {
  QFileDialog dialog(nullptr, QString(), Q(GetDialogPath("LoadReport", false, "")), "打印报表(*.pRpt *.uRpt)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("pRpt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
  const std::string file = S(dialog.selectedFiles().front());
  std::unique_ptr<TAttribItems> options;
  const TDsgReportLookup& lookup = Bindings().Get<BDsgReportLookup>();
  if (std::unique_ptr<TUserDefReportBase> report = lookup ? lookup(file) : nullptr) {
    options = std::make_unique<TAttribItems>();
    options->AssignFrom(&report->AttribItems);
  }
  SetDialogPath("LoadReport", std::filesystem::path(file).parent_path().string());
  return options;
}

void InstallPreviewLaunchers(TBindings& bindings) {
  bindings.Bind<BPreviewPrintTable>(TPreviewPrintTableLauncher(PreviewPrintTable));
  bindings.Bind<BPreviewReport>(TPreviewReportLauncher(PreviewReport));
  bindings.Bind<BReportOptionPicker>(TReportOptionPicker(PickReportOptions));
}

}  // namespace printman
