#include "PrintMan/ui/BatchSmallDlgs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/ui/SetupHeaderFooterFrm.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/ChsNumerals.h"
#include "doc/model/Doc.h"
#include "platform/process/Bindings.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/GuardedSlot.h"

namespace fs = std::filesystem;

namespace printman {

namespace {


constexpr const char* kPrintSection = "System\\Print";
constexpr const char* kWaitText = "正在处理数据,请稍候...";

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The dialog's OK and cancel buttons at the bottom right; returns the OK button.
QPushButton* AddButtons(QDialog& dialog, QBoxLayout* layout, const char* ok, const char* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* okBtn = new QPushButton(ok, &dialog);
  auto* cancelBtn = new QPushButton(cancel, &dialog);
  okBtn->setDefault(true);
  row->addWidget(okBtn);
  row->addWidget(cancelBtn);
  QObject::connect(okBtn, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancelBtn, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout->addLayout(row);
  return okBtn;
}

}  // namespace

// -- Progress ----------------------------------------------------------------------------------

TDblProgressFrm::TDblProgressFrm(QWidget* parent) : QDialog(parent), Clock(SteadyMs) {
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QHBoxLayout;
  TitleLabel = new QLabel("输出到", this);
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  Label1 = new QLabel("用时：", this);
  title->addWidget(TitleLabel, 1);
  title->addWidget(Label1);
  layout->addLayout(title);
  lbMaster = new QLabel(kWaitText, this);
  pBarMaster = new QProgressBar(this);
  pBarMaster->setMinimum(1);
  pBarMaster->setTextVisible(false);
  lbDetail = new QLabel(kWaitText, this);
  pBarDetail = new QProgressBar(this);
  pBarDetail->setTextVisible(false);
  layout->addWidget(lbMaster);
  layout->addWidget(pBarMaster);
  layout->addWidget(lbDetail);
  layout->addWidget(pBarDetail);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnStop = new QPushButton("停止", this);
  btnOk = new QPushButton("确定", this);
  btnOk->hide();
  buttons->addWidget(btnStop);
  buttons->addWidget(btnOk);
  layout->addLayout(buttons);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, Guarded(this, &TDblProgressFrm::TimerTick));
  connect(btnStop, &QPushButton::clicked, this, Guarded([this] { FCanStop = true; }));
  setMinimumWidth(420);
}

TDblProgressFrm::~TDblProgressFrm() = default;

void TDblProgressFrm::Pump() {
  repaint();
  QApplication::processEvents();
}

void TDblProgressFrm::Show(const TDblProgressShow& s) {
  pBarMaster->setMaximum(std::max(s.MasterMax, 1));
  pBarMaster->setValue(1);
  pBarDetail->setMaximum(std::max(s.DetailMax, 0));
  if (!s.Caption.empty()) {
    setWindowTitle(Q(s.Caption));
    TitleLabel->setText(Q(s.Caption));
  }
  if (!s.Title.empty()) TitleLabel->setText(Q(s.Title));
  lbMaster->setText(Q(s.MasterText));
  lbDetail->setText(Q(s.DetailText));
  if (s.HideStop) {
    btnStop->hide();
    resize(width(), std::max(height() - 20, 0));
  }
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int top = s.QuarterHeight ? area.height() / 4 : (area.height() - height()) / 2;
    PlaceOnScreen(*this, QPoint(area.x() + (area.width() - width()) / 2, area.y() + top));
  }
  FCanStop = false;
  FStartTime = Clock();
  Timer1->start();
  show();
  Pump();
}

void TDblProgressFrm::SetText(std::string_view text) {
  lbDetail->setText(Q(text));
  Pump();
}

void TDblProgressFrm::SetMaster(int32_t position) {
  pBarMaster->setValue(position);
  Pump();
}

void TDblProgressFrm::SetDetail(int32_t position) {
  pBarDetail->setValue(position);
  Pump();
}

void TDblProgressFrm::SetDetailMax(int32_t maximum) {
  pBarDetail->setMaximum(maximum);
  pBarDetail->setValue(1);
  Pump();
}

void TDblProgressFrm::StepDetail() {
  pBarDetail->setValue(pBarDetail->value() + 1);
  Pump();
}

void TDblProgressFrm::Close() {
  Timer1->stop();
  hide();
}

void TDblProgressFrm::TimerTick() { Label1->setText(Q("用时:" + MSecToDurationText(Clock() - FStartTime, 3))); }

void TDblProgressFrm::closeEvent(QCloseEvent* event) {
  FCanStop = true;
  event->ignore();
}

// -- Whole-output options ----------------------------------------------------------------------

TFrmPrintAllOption::TFrmPrintAllOption(QWidget* parent) : QDialog(parent) {
  setWindowTitle("整体打印设置");
  auto* layout = new QVBoxLayout(this);
  auto* all = new QGroupBox("整体打印", this);
  auto* grid = new QGridLayout(all);
  CBAll = new QCheckBox("连续编页", all);
  chkAutoPages = new QCheckBox("不自动计算总数", all);
  StartNum = new QSpinBox(all);
  StartNum->setRange(1, 10000);
  StartNum->setValue(1);
  edTotal = new QLineEdit(all);
  edTotal->setToolTip("总页数，不输入或为0，则自动计算");
  grid->addWidget(CBAll, 0, 0);
  grid->addWidget(chkAutoPages, 0, 1);
  grid->addWidget(new QLabel("起始页号", all), 1, 0);
  grid->addWidget(StartNum, 1, 1);
  grid->addWidget(new QLabel("总页数", all), 2, 0);
  grid->addWidget(edTotal, 2, 1);
  layout->addWidget(all);
  auto* excel = new QGroupBox("生成Excel选项", this);
  auto* ex = new QVBoxLayout(excel);
  CBGcID = new QCheckBox("页标签加报表标题", excel);
  CBGcID->setToolTip("勾上时，在生成的Excel页标签名称前加上报表标题名称");
  CBGcID->setChecked(true);
  CBNoPage = new QCheckBox("不自动分页", excel);
  OutExcelNum = new QCheckBox("保持数字格式", excel);
  ex->addWidget(CBGcID);
  ex->addWidget(CBNoPage);
  ex->addWidget(OutExcelNum);
  layout->addWidget(excel);
  auto* row = new QHBoxLayout;
  btnSetupYmYj = new QPushButton("自定义页眉页脚", this);
  OkBtn = new QPushButton("确定", this);
  CancelBtn = new QPushButton("放弃", this);
  row->addWidget(btnSetupYmYj);
  row->addStretch(1);
  row->addWidget(OkBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  chkAutoPages->setEnabled(false);
  StartNum->setEnabled(false);
  edTotal->setEnabled(false);
  connect(CBAll, &QCheckBox::toggled, this, Guarded([this](bool) { CBAllClick(); }));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSetupYmYj, &QPushButton::clicked, this, Guarded([this] {
    if (CurRptsRec) EditHeaderFooter(CurRptsRec->Attribs, this);
  }));
}

void TFrmPrintAllOption::CBAllClick() {
  const bool on = CBAll->isChecked();
  StartNum->setEnabled(on);
  edTotal->setEnabled(on);
  chkAutoPages->setEnabled(on);
}

void TFrmPrintAllOption::Load(const TBatchOptions& o) {
  CBAll->setChecked(o.CBAllEx);
  chkAutoPages->setChecked(o.chkAutoPagesEx);
  StartNum->setValue(o.StartNumEx);
  edTotal->setText(QString::number(o.edTotalEx));
  CBGcID->setChecked(o.CBGcIDEx);
  CBNoPage->setChecked(o.CBNoPageEx);
  OutExcelNum->setChecked(!RegSysIni().ReadBoolean(kPrintSection, "OutExcelNumString", true));
  // A box ticked already on show enables its fields at once.
  CBAllClick();
}

void TFrmPrintAllOption::Store(TBatchOptions& o) {
  o.CBAllEx = CBAll->isChecked();
  o.chkAutoPagesEx = chkAutoPages->isChecked();
  o.StartNumEx = StartNum->value();
  bool ok = false;
  const int total = edTotal->text().trimmed().toInt(&ok);
  o.edTotalEx = ok ? total : 0;
  o.CBGcIDEx = CBGcID->isChecked();
  o.CBNoPageEx = CBNoPage->isChecked();
  RegSysIni().WriteBoolean(kPrintSection, "OutExcelNumString", !OutExcelNum->isChecked());
}

// -- Output mode -------------------------------------------------------------------------------

TOutFileForm::TOutFileForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("整体输出Excel ");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("整体输出为Excel格式报表", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  layout->addWidget(new QLabel("请选择您所需要输出的方式。", this));
  CmdList = new QListWidget(this);
  auto add = [&](const char* caption, const char* hint, QStyle::StandardPixmap icon) {
    auto* item = new QListWidgetItem(style()->standardIcon(icon), Q(std::string(caption) + "\n" + hint), CmdList);
    item->setToolTip(hint);
  };
  add("合并为一个文件", "选中输出的报表全部合并在一个Excel文件中。", QStyle::SP_FileIcon);
  add("按目录输出单个文件", "并自动按工程构形结构创建目录，每张报表生成独立的Excel文件。", QStyle::SP_DirIcon);
  CmdList->setIconSize(QSize(32, 32));
  CmdList->setSpacing(4);
  // Wide enough for every line of the items' texts beside their pictures.
  int text = 0;
  for (int i = 0; i < CmdList->count(); ++i)
    for (const QString& line : CmdList->item(i)->text().split(u'\n'))
      text = std::max(text, CmdList->fontMetrics().horizontalAdvance(line));
  CmdList->setMinimumWidth(text + CmdList->iconSize().width() + 4 * CmdList->spacing() + 2 * CmdList->frameWidth() +
                           CmdList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24);
  layout->addWidget(CmdList, 1);
  auto* group = new QGroupBox(" 生成Excel选项 ", this);
  auto* g = new QVBoxLayout(group);
  CBGcID = new QCheckBox("页标签加报表标题", group);
  CBGcID->setToolTip("勾上时，在生成的Excel页标签名称前加上报表标题名称");
  CBNoPage = new QCheckBox("不自动分页", group);
  OutExcelNum = new QCheckBox("保持数字格式", group);
  g->addWidget(CBGcID);
  g->addWidget(CBNoPage);
  g->addWidget(OutExcelNum);
  layout->addWidget(group);
  // A click picks a way, a double click or "确定" takes it; "取消" or Esc cancels.
  OkButton = AddButtons(*this, layout, "确定", "取消");
  connect(CmdList, &QListWidget::currentRowChanged, this, Guarded([this](int row) { OkButton->setEnabled(row >= 0); }));
  connect(CmdList, &QListWidget::itemDoubleClicked, this, Guarded([this](QListWidgetItem*) { accept(); }));
  resize(sizeHint().expandedTo(QSize(380, 360)));
}

int32_t TOutFileForm::RunDlg(bool& noPage, bool& gcID) {
  CBNoPage->setChecked(noPage);
  CBGcID->setChecked(gcID);
  OutExcelNum->setChecked(!RegSysIni().ReadBoolean(kPrintSection, "OutExcelNumString", false));
  CmdList->setCurrentRow(0);
  CmdList->setFocus();
  if (exec() != QDialog::Accepted || CmdList->currentRow() < 0) return -1;
  noPage = CBNoPage->isChecked();
  gcID = CBGcID->isChecked();
  RegSysIni().WriteBoolean(kPrintSection, "OutExcelNumString", !OutExcelNum->isChecked());
  return CmdList->currentRow();
}

// -- Folder picker -----------------------------------------------------------------------------

TSelectSavePathDlg::TSelectSavePathDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("选择保存文件夹");
  auto* layout = new QVBoxLayout(this);
  Model = new QFileSystemModel(this);
  Model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  Model->setRootPath("/");
  Tree = new QTreeView(this);
  Tree->setModel(Model);
  for (int c = 1; c < Model->columnCount(); ++c) Tree->hideColumn(c);
  Tree->header()->hide();
  layout->addWidget(Tree, 1);
  auto* row = new QHBoxLayout;
  CheckBox1 = new QCheckBox("创建工程目录", this);
  CheckBox1->setChecked(true);
  edGcmc = new QLineEdit(this);
  row->addWidget(CheckBox1);
  row->addWidget(edGcmc, 1);
  layout->addLayout(row);
  AddButtons(*this, layout, "确认", "放弃");
  connect(CheckBox1, &QCheckBox::toggled, edGcmc, &QLineEdit::setEnabled);
  connect(Tree, &QTreeView::doubleClicked, this, Guarded([this](const QModelIndex&) { accept(); }));
  resize(360, 420);
}

std::string TSelectSavePathDlg::TreeFolder() const { return S(Model->filePath(Tree->currentIndex())); }

void TSelectSavePathDlg::SetTreeFolder(const std::string& folder) {
  const QModelIndex index = Model->index(Q(folder));
  Tree->setCurrentIndex(index);
  Tree->scrollTo(index);
}

std::string TSelectSavePathDlg::Confirm() {
  const std::string folder = TreeFolder();
  if (folder.empty()) return {};
  std::string result = folder;
  if (CheckBox1->isChecked() && !edGcmc->text().trimmed().isEmpty()) {
    // The project name is one folder below the chosen one.
    const std::string name = fs::path(S(edGcmc->text().trimmed())).filename().string();
    result = (result.back() == '/' ? result : result + "/") + name;
  }
  if (result.back() != '/') result += '/';
  RegSysIni().WriteString("History", "SaveExceDir", folder);
  return result;
}

std::string TSelectSavePathDlg::RunSaveDlg(const std::string& firstFolder, const std::string& projectName) {
  const std::string stored = RegSysIni().ReadString("History", "SaveExceDir", "");
  std::error_code ec;
  const std::string start = !stored.empty() && fs::is_directory(stored, ec) ? stored : firstFolder;
  edGcmc->setText(Q(projectName));
  SetTreeFolder(start);
  if (exec() != QDialog::Accepted) return {};
  return Confirm();
}

// -- Copy a selection to unit projects ---------------------------------------------------------

TPrintSelSynDwgc::TPrintSelSynDwgc(QWidget* parent) : QDialog(parent), FDoc(std::make_unique<TDoc>()) {
  setWindowTitle("同步选择单位工程打印表格");
  FPrintRptsTbl = static_cast<TPrintRptsTbl*>(FDoc->AddTable(std::make_unique<TPrintRptsTbl>(FDoc.get())));
  auto* layout = new QVBoxLayout(this);
  Site = new TViewSite(this);
  auto* siteLayout = new QVBoxLayout(Site);
  siteLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Site, 1);
  FPrintRptsTbl->DockToWindow(Site, true);
  auto* row = new QHBoxLayout;
  BtnAll = new QPushButton("全选", this);
  BtnNone = new QPushButton("全部取消", this);
  BtnInvert = new QPushButton("反选", this);
  BtnFast = new QPushButton("条件选择", this);
  OkBtn = new QPushButton("确定", this);
  CloseBtn = new QPushButton("关闭", this);
  for (QPushButton* b : {BtnAll, BtnNone, BtnInvert, BtnFast}) row->addWidget(b);
  row->addStretch(1);
  row->addWidget(OkBtn);
  row->addWidget(CloseBtn);
  layout->addLayout(row);
  connect(BtnAll, &QPushButton::clicked, this, Guarded([this] { FPrintRptsTbl->ClickAllSelect(true); }));
  connect(BtnNone, &QPushButton::clicked, this, Guarded([this] { FPrintRptsTbl->ClickAllSelect(false); }));
  connect(BtnInvert, &QPushButton::clicked, this, Guarded([this] { FPrintRptsTbl->ClickReflectSel(); }));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  const std::vector<std::string> items = FastSelectMenuItems();
  if (items.empty()) {
    BtnFast->hide();
  } else {
    auto* menu = new QMenu(BtnFast);
    for (size_t i = 0; i < items.size(); ++i)
      menu->addAction(Q(items[i]), this, Guarded([this, caption = items[i], i] {
        FPrintRptsTbl->SetFastSelectRecs(FastSelectItemGuids(caption, static_cast<int32_t>(i)));
      }));
    connect(BtnFast, &QPushButton::clicked, this, Guarded([this, menu] { menu->popup(BtnFast->mapToGlobal(QPoint(0, BtnFast->height()))); }));
  }
  resize(420, 460);
}

TPrintSelSynDwgc::~TPrintSelSynDwgc() {
  FPrintRptsTbl->FreeView();
}

void TPrintSelSynDwgc::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FPrintRptsTbl->SynFieldWidth();
}

void TPrintSelSynDwgc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FPrintRptsTbl->SynFieldWidth();
}

bool SelectSyncDocs(const std::string& souDocGuid, const TPrintRptsTbl& docs, TPrintRptsTbl& chosen) {
  TPrintSelSynDwgc dialog;
  dialog.List().FormDataListEx1(souDocGuid, docs, chosen);
  dialog.List().FormView();
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.List().UpdateRefList(chosen);
  return true;
}

// -- Fast-select menu --------------------------------------------------------------------------

// The application macro host of now; none while there is none.
std::shared_ptr<IBatchMacroHost> AppMacroHost() {
  const BBatchMacroHost::Type host = Bindings().Get<BBatchMacroHost>();
  return host ? host() : nullptr;
}

std::vector<std::string> FastSelectMenuItems() {
  std::vector<std::string> items;
  const auto host = AppMacroHost();
  Variant result;
  if (!host || !host->HasFunction("GetFastSelectMenus") || !host->CallFunc("GetFastSelectMenus", {}, result))
    return items;
  const std::string text = result.AsString();
  if (text.empty()) return items;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    items.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

std::string FastSelectItemGuids(const std::string& caption, int32_t tag) {
  const auto host = AppMacroHost();
  Variant result;
  if (!host || !host->CallFunc("GetFastSelectItems", {Variant(caption), Variant(tag)}, result)) return {};
  return result.AsString();
}

}  // namespace printman
