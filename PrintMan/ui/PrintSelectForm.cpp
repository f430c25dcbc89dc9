/*
 * Runs the modal dialog in which a user ticks reports for a project's documents, previews the
 * current one and sends the ticked ones to a printer, Excel or PDF. TPrintSelect lays out three
 * panes (documents, report groups with two tabs of trees, preview) and docks the tables of its
 * TPrintSelectModel into them. Row changes come back through OnDocMessage, which rebuilds the
 * preview, while outputs gather the ticks, options and header texts into a TBatchRequest for
 * TBatchRunner. ShowPrintSelect loads the saved definitions, calls SetDefs and then runs the
 * dialog. Ticks, orders and definitions belong to the model and are saved once, on closing.
 */
#include "PrintMan/ui/PrintSelectForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/ui/BatchSmallDlgs.h"
#include "PrintMan/ui/PreViewForm.h"
#include "base/core/services/FileFilter.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/ui/dialogs/FileNameFilter.h"
#include "base/ui/dialogs/InNameDlg.h"
#include "biddata/load/BidArchive.h"
#include "doc/model/Doc.h"
#include "doc/app/MainFormIntf.h"
#include "platform/process/Bindings.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintRun.h"
#include "print/devices/PrintEnvStores.h"
#include "print/tables/PrintTableBase.h"
#include "print/ui/PrinterDevice.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/GuardedSlot.h"

namespace fs = std::filesystem;

namespace printman {

namespace {


// Settings section for the pane sizes: BuildControls reads them and the destructor writes them
// back, so both must use the same key names.
constexpr const char* kWinSection = "Winstatus\\PrintAllSelect";
// Item data role under which each group item carries its TPrintTreeTblRec pointer;
// TGroupListAdapter writes it and TGroupDelegate reads it.
constexpr int kRowRole = Qt::UserRole + 1;
// A row with this GroupType is painted with the home icon, every other one with the folder icon.
constexpr int32_t kUserGroupType = 2;
// The preview's share of the panes' width when the dialog shows (percent), and the least width
// the report tree keeps for it.
constexpr int kPreviewShare = 55;
constexpr int kLeastTreeWidth = 300;

// Deleter given to FPrintTbl. Tables released from CreateReportTable's pointer are adopted with
// it, so the table must have been allocated with plain new.
void FreeTable(TPrintTableBase* table) { delete table; }

void Tip(const std::string& text) {
  MessageBoxService()->MessageBox(text, "提示", TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

// Tells `text` as a warning. With damaged user's copies of shipped files among what it tells, the
// user may put them aside at once (renamed "<copy>.损坏"), so that the shipped files are read
// again (`offer` asks it); a copy that cannot be renamed is told with the system's reason.
// Answers whether the copies were put aside.
bool TellOfferingToPutAside(const std::string& text, const std::vector<std::string>& copies, const char* offer) {
  // With nothing to put aside there is no question to ask: a plain warning is shown and the answer
  // is false.
  if (copies.empty()) {
    MessageBoxService()->MessageBox(text, "警告", TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return false;
  }
  if (MessageBoxService()->MessageBox(text + offer, "警告", TMsgDlgButtons::mbYesNo, TMsgDlgType::mtWarning) !=
      TModalResult::mrYes)
    return false;
  std::string failed;
  // Each copy has its own try, so one that cannot be renamed does not keep the rest from being put
  // aside. The reasons are collected, one to a line.
  for (const std::string& copy : copies) try {
      PutUserCopyAside(copy);
    } catch (const std::exception& e) {
      failed += std::string(failed.empty() ? "" : "\n") + e.what();
    }
  if (!failed.empty()) MessageBoxService()->MessageBox(failed, "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  // False as soon as one copy failed, even if others were renamed. TellUnreadableTemplate passes
  // this answer on, and PreviewCurrent builds the report a second time only on true.
  return failed.empty();
}

// Tells which reports the run left out and which installation files it could not read, and why,
// offering to put damaged user's copies aside.
void TellLeftOut(const TBatchRunner& runner) {
  // The answer is not used: the run is over by now, so putting copies aside counts for the next
  // one.
  TellOfferingToPutAside(runner.LeftOutText(), DamagedUserCopies(runner.LeftOut()), kOfferPutCopiesAside);
}

// Adds a text-only button to the bar. An empty or null hint sets no tool tip.
QToolButton* ToolButton(QToolBar* bar, const char* caption, const char* hint) {
  auto* b = new QToolButton(bar);
  b->setText(caption);
  if (hint && *hint) b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(b);
  return b;
}

// A save dialog of the batch that asks before replacing a file; a name typed without extension
// takes the chosen filter's.
std::string AskSaveFile(QWidget* parent, const std::string& baseName, const std::string& folder, const char* ext,
                        const char* filter) {
  TFileDialogOptions options;
  options.Filter = filter;
  options.InitialDir = folder;
  options.FileName = baseName;
  // The option takes the extension without its dot, ".xls" becoming "xls". The ext argument must
  // not be empty, because substr(1) throws on an empty string.
  options.DefaultExt = std::string(ext).substr(1);
  options.OverwritePrompt = true;
  std::unique_ptr<QFileDialog> dialog = CreateFileDialog(options, true, parent);
  const TFileDialogResult answer = RunFileDialog(*dialog);
  // An empty string means the user cancelled; callers test for it before they start a run.
  return answer.Ok ? AddFilterExtension(answer.Files.front(), filter, answer.FilterIndex) : std::string();
}

}  // namespace

// The group list box as the selection tree fills it; each item keeps its group row.
class TGroupListAdapter : public IReportGroupList {
public:
  // The list widget is borrowed: it belongs to its Qt parent and must outlive the adapter.
  explicit TGroupListAdapter(QListWidget* list) : FList(list) {}
  void Clear() override { FList->clear(); }
  void AddItem(const std::string& caption, TPrintTreeTblRec* row) override {
    // Constructing the item with the list as parent also appends it, so no addItem call follows.
    auto* item = new QListWidgetItem(Q(caption), FList);
    // Only the pointer is kept. The row has to live as long as its item, since the delegate reads
    // it at every paint.
    item->setData(kRowRole, QVariant::fromValue(static_cast<void*>(row)));
  }
  int32_t Count() const override { return FList->count(); }
  int32_t ItemIndex() const override { return FList->currentRow(); }
  // Changing the current row makes the list emit currentRowChanged, so a call from the model also
  // runs ListBox1Click once the signal is connected.
  void SetItemIndex(int32_t index) override { FList->setCurrentRow(index); }
  // Must agree with the height that TGroupDelegate::sizeHint returns.
  int32_t ItemHeight() const override { return 20; }
  // Height requests are ignored; BuildControls gives the list a fixed height from the settings.
  void SetHeights(int32_t, int32_t) override {}

private:
  QListWidget* FList;
};

namespace {
// Draws a group: its picture, the name cut with an ellipsis and, when reports are ticked, their
// number in red as "[n]" on the right.
class TGroupDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints from the row behind the item and not from the text alone, so a changed tick count shows
  // after a mere viewport update, without refilling the list.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // May be null for an item without a row; it is then drawn with the folder icon and no count.
    const auto* row = static_cast<TPrintTreeTblRec*>(index.data(kRowRole).value<void*>());
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const QStyle::StandardPixmap pic =
        row && row->GroupType == kUserGroupType ? QStyle::SP_DirHomeIcon : QStyle::SP_DirIcon;
    // Centres a 16 pixel picture in the row: with a height of 20 it starts 2 pixels below the top.
    const QRect icon(option.rect.left() + 2, option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
    QApplication::style()->standardIcon(pic).paint(p, icon);
    // The name starts at 22: 2 pixels of margin, 16 of icon and a gap of 4.
    QRect text = option.rect.adjusted(22, 0, -4, 0);
    // The count is drawn before the name, because its width decides how much room the name has.
    // With a count 18 pixels wide, the right edge moves in by 22 and the name is elided to what is
    // left.
    if (row && row->SelNum > 0) {
      const QString count = "[" + QString::number(row->SelNum) + "]";
      const int w = option.fontMetrics.horizontalAdvance(count);
      p->setPen(Qt::red);
      p->drawText(text, Qt::AlignRight | Qt::AlignVCenter, count);
      text.setRight(text.right() - w - 4);
    }
    // Set again after the count, which left the pen red.
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
  }
};
}  // namespace

// The order matters: the printer device and the view handle exist before the controls are built,
// and the three tables get the handle before they are docked. The model and FRefSelDocs are made
// in the initialiser list, so BuildControls can rely on both.
TPrintSelect::TPrintSelect(QWidget* parent)
    : QDialog(parent), FModel(std::make_unique<TPrintSelectModel>()), FPrintTbl(nullptr, FreeTable),
      FRefSelDocs(std::make_unique<TPrintRptsTbl>(nullptr)) {
  setWindowTitle("打印");
  setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  Printer = MakePrinterDevice();
  FHandle = RegisterView(this);
  for (TData* table : std::initializer_list<TData*>{&FModel->DocList(), &FModel->Tree(), &FModel->WholeView()})
    table->AddFormView(FHandle);
  BuildControls();
  // The value is read again at each Excel export, where 0 chooses the older export.
  FOutExcelType = RegSysIni().ReadInteger("System\\Print", "OutExcelType", 3);
}

// Unregisters the view first, then takes the report table away from the preview, since FPrintTbl
// is freed along with the members. The pane sizes are read while the widgets still exist. Table
// views are freed here because the model, being a member, is destroyed before QDialog deletes its
// child widgets.
TPrintSelect::~TPrintSelect() {
  UnregisterView(FHandle);
  if (FMyPreViewTbl) FMyPreViewTbl->SetTable(nullptr);
  RegSysIni().WriteInteger(kWinSection, "GcTreeWid", LeftPanel->width());
  RegSysIni().WriteInteger(kWinSection, "PageControlWid", PageControl1->width());
  RegSysIni().WriteInteger(kWinSection, "TopHeight", ListBox1->height());
  for (TBaseTable* t : std::initializer_list<TBaseTable*>{&FModel->DocList(), &FModel->Tree(), &FModel->WholeView()})
    t->FreeView();
  if (FMyPreViewTbl) FMyPreViewTbl->FreeView();
}

// Builds everything in one pass: widgets, then the tables docked into their sites, then the menus
// and connections. Later steps use pointers that earlier ones set, such as FMyPreViewTbl and
// ListBox1, so blocks cannot be moved freely. Widgets are owned by their Qt parents and the table
// objects by the model.
void TPrintSelect::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(this);
  FirstPage = ToolButton(bar, "首页", "");
  PrvPage = ToolButton(bar, "上页", "");
  NextPage = ToolButton(bar, "下页", "");
  LastPage = ToolButton(bar, "末页", "");
  BtnFull = ToolButton(bar, "全屏", "");
  ZoomBtn = ToolButton(bar, "缩放", "");
  bar->addSeparator();
  PrintSelBtn = ToolButton(bar, "打印选中", "打印选中的所有报表");
  PrintBtn = ToolButton(bar, "打印当前", "打印当前选择报表");
  SaveExcel = ToolButton(bar, "导出Excel", "将选中的所有报表导出为Excel格式");
  btnSavePDF = ToolButton(bar, "导出PDF", "将选中的所有报表导出为PDF格式");
  BtnPrintAllOption = ToolButton(bar, "整体页面", "整体输出报表页面设置");
  SetupBtn = ToolButton(bar, "页面", "页面设置");
  SaveDefBtn = ToolButton(bar, "保存表格", "");
  DesignBtn = ToolButton(bar, "设计", "报表设计器");
  BtnFitPage = ToolButton(bar, "适应宽度", "根据当前纸张大小按比例自动调整表格宽度");
  QuitBtn = ToolButton(bar, "退出", "退出当前页面");
  HelpBtnM = ToolButton(bar, "帮助[&H]", "");
  BindHelpButton(HelpBtnM, kPreviewHelpContext);
  auto* excelMenu = new QMenu(SaveExcel);
  // Kept as a member because it acts on the previewed report: it is connected below to the
  // preview's own command and is enabled only while there is a table.
  ActCurExcel = excelMenu->addAction("导出当前报表到Excel");
  excelMenu->addAction("导出勾选报表到Excel", this, &TPrintSelect::ExportExcelChecked);
  auto* pdfMenu = new QMenu(btnSavePDF);
  ActCurPdf = pdfMenu->addAction("导出当前报表到PDF");
  pdfMenu->addAction("导出勾选报表到PDF", this, &TPrintSelect::ExportPdfChecked);
  for (auto [button, menu] : {std::pair{SaveExcel, excelMenu}, {btnSavePDF, pdfMenu}}) {
    button->setMenu(menu);
    // Clicking the button's face exports the ticked reports, while the arrow opens the menu that
    // also offers the current one.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  connect(SaveExcel, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::ExportExcelChecked));
  connect(btnSavePDF, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::ExportPdfChecked));
  layout->addWidget(bar);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  // Documents.
  LeftPanel = new QWidget(Splitter1);
  auto* left = new QVBoxLayout(LeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  auto* fastBar = new QToolBar(LeftPanel);
  Btn_FastSelect = ToolButton(fastBar, "条件选择", "按条件快速选择要打印的工程。");
  left->addWidget(fastBar);
  FDocSite = new TViewSite(LeftPanel);
  (new QVBoxLayout(FDocSite))->setContentsMargins(0, 0, 0, 0);
  left->addWidget(FDocSite, 1);
  // Groups and trees.
  auto* middle = new QWidget(Splitter1);
  auto* mid = new QVBoxLayout(middle);
  mid->setContentsMargins(0, 0, 0, 0);
  ListBox1 = new QListWidget(middle);
  ListBox1->setItemDelegate(new TGroupDelegate(ListBox1));
  // Fixed, so the splitter does not change it; the destructor writes the same height back under
  // this key.
  ListBox1->setFixedHeight(RegSysIni().ReadInteger(kWinSection, "TopHeight", 76));
  mid->addWidget(ListBox1);
  PageControl1 = new QTabWidget(middle);
  auto* page1 = new QWidget(PageControl1);
  auto* p1 = new QVBoxLayout(page1);
  p1->setContentsMargins(0, 0, 0, 0);
  auto* tb1 = new QToolBar(page1);
  BtnMoveUp1 = ToolButton(tb1, "↑", "向上移动");
  BtnMoveDown1 = ToolButton(tb1, "↓", "向下移动");
  FastSelRpt = ToolButton(tb1, "快速选用&", "调用已保存的报表快速选择需打印的报表。");
  BtnSaveSelectRpt = ToolButton(tb1, "保存", "保存勾选报表为快速选用。");
  tb1->addWidget(new QLabel("用户定义", tb1));
  CBUserDef = new QComboBox(tb1);
  CBUserDef->setMinimumWidth(90);
  tb1->addWidget(CBUserDef);
  btnApply = ToolButton(tb1, "应用", "应用选项");
  btnDel = ToolButton(tb1, "删除", "删除选项");
  SaveUserDefBtn = ToolButton(tb1, "保存", "保存选项");
  p1->addWidget(tb1);
  FTreeSite = new TViewSite(page1);
  (new QVBoxLayout(FTreeSite))->setContentsMargins(0, 0, 0, 0);
  p1->addWidget(FTreeSite, 1);
  PageControl1->addTab(page1, "选择打印报表");
  auto* page2 = new QWidget(PageControl1);
  auto* p2 = new QVBoxLayout(page2);
  p2->setContentsMargins(0, 0, 0, 0);
  auto* tb2 = new QToolBar(page2);
  btnUndo = ToolButton(tb2, "还原顺序&", "还原输出表格顺序");
  btnSynDwGcPrn = ToolButton(tb2, "同步勾选&",
                             "同步勾选方式\r\n将当前单位工程中打印报表的勾选方式同步给其他单位工程。");
  BtnMoveUp = ToolButton(tb2, "↑", "向上移动");
  BtnMoveDown = ToolButton(tb2, "↓", "向下移动");
  ckSynDragDrop = new QCheckBox("同步顺序", tb2);
  ckSynDragDrop->setToolTip("拖动调整单位工程的报表输出顺序时，其他的单位工程的该报表顺序同步调整。");
  tb2->addWidget(ckSynDragDrop);
  p2->addWidget(tb2);
  FZtSite = new TViewSite(page2);
  (new QVBoxLayout(FZtSite))->setContentsMargins(0, 0, 0, 0);
  p2->addWidget(FZtSite, 1);
  PageControl1->addTab(page2, "整体查看报表");
  mid->addWidget(PageControl1, 1);
  // Preview.
  FPreviewSite = new TViewSite(Splitter1);
  (new QVBoxLayout(FPreviewSite))->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Splitter1, 1);
  // Zero or negative stored widths would leave a pane collapsed, so they fall back to the
  // defaults: a stored 0 for GcTreeWid gives 130.
  int gcWid = RegSysIni().ReadInteger(kWinSection, "GcTreeWid", 130);
  int pcWid = RegSysIni().ReadInteger(kWinSection, "PageControlWid", 400);
  if (gcWid <= 0) gcWid = 130;
  if (pcWid <= 0) pcWid = 400;
  Splitter1->setSizes({gcWid, pcWid, 600});
  // Only the preview gets a stretch factor, so extra width from enlarging the window goes to it
  // before the other panes.
  Splitter1->setStretchFactor(2, 1);
  // Dragging the splitter changes the document pane without resizing the dialog, so the column
  // width has to be brought into step here too.
  connect(Splitter1, &QSplitter::splitterMoved, this, Guarded([this](int, int) { FModel->DocList().SynFieldWidth(); }));

  // Tables into their places.
  FModel->DocList().DockToWindow(FDocSite, true);
  // The document list's one column fills its pane: it follows the pane's own size, which the
  // splitter and the layout settle after the dialog's.
  FDocSite->installEventFilter(this);
  FModel->Tree().DockToWindow(FTreeSite, true);
  FModel->WholeView().DockToWindow(FZtSite, true);
  // The union document owns the preview table; FMyPreViewTbl only points to it, which is why the
  // destructor calls FreeView on it and does not delete it.
  FMyPreViewTbl = static_cast<TPreviewTbl*>(FModel->UnionDoc().AddTable(std::make_unique<TPreviewTbl>(&FModel->UnionDoc())));
  FMyPreViewTbl->FOwnerTable = &FModel->Tree();
  FMyPreViewTbl->FOwnerHandle = this;
  FMyPreViewTbl->Zoom = "75";
  FMyPreViewTbl->DockToWindow(FPreviewSite, true);
  if (TPreViewForm* form = FMyPreViewTbl->Form()) {
    // The embedded form's own tool bar is hidden, as the dialog's buttons call the same form's
    // commands.
    form->ToolBar1->hide();
    form->Model().SetZoomText("75");
  }
  // Has to follow the creation of ListBox1. SetDefs and the reports-changed message lend this
  // adapter to the model.
  FGroups = std::make_unique<TGroupListAdapter>(ListBox1);

  BuildFastSelectMenu();
  // Commands.
  auto preview = [this](void (TPreViewForm::*cmd)()) {
    // Builds a slot for one command of the preview form. The form is looked up at click time, and
    // a missing form makes the click do nothing. The command pointer is captured by value because
    // the outer lambda is gone once BuildControls returns.
    return [this, cmd] {
      if (TPreViewForm* form = FMyPreViewTbl->Form()) {
        (form->*cmd)();
        // Refreshed after each forwarded command, so the four page buttons match the page the form
        // is on afterwards.
        RefreshPageButtons(form->Model().Page());
      }
    };
  };
  connect(FirstPage, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::FirstPageClick)));
  connect(PrvPage, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::PrvPageClick)));
  connect(NextPage, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::NextPageClick)));
  connect(LastPage, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::LastPageClick)));
  connect(BtnFull, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::BtnFullClick)));
  connect(ZoomBtn, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::ZoomBtnClick)));
  connect(PrintBtn, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::PrintBtnClick)));
  connect(ActCurExcel, &QAction::triggered, this, Guarded(preview(&TPreViewForm::SaveExcelClick)));
  connect(ActCurPdf, &QAction::triggered, this, Guarded(preview(&TPreViewForm::BtnSavePDFClick)));
  connect(SetupBtn, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::SetupBtnClick)));
  connect(SaveDefBtn, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::SaveDefBtnClick)));
  connect(DesignBtn, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::DesignExBtnClick)));
  connect(BtnFitPage, &QToolButton::clicked, this, Guarded(preview(&TPreViewForm::BtnFitPageClick)));
  connect(PrintSelBtn, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::PrintSelBtnClick));
  connect(BtnPrintAllOption, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::PrintAllOptionClick));
  // Goes through closeEvent, so quitting by this button saves like any other way of closing.
  connect(QuitBtn, &QToolButton::clicked, this, &QDialog::close);
  connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int) { PageControl1Change(); }));
  connect(ListBox1, &QListWidget::currentRowChanged, this, Guarded(this, &TPrintSelect::ListBox1Click));
  connect(BtnMoveUp1, &QToolButton::clicked, this, Guarded([this] { FModel->Tree().MoveCurUp1(); RefreshButtons(); }));
  connect(BtnMoveDown1, &QToolButton::clicked, this, Guarded([this] { FModel->Tree().MoveCurDown1(); RefreshButtons(); }));
  connect(BtnMoveUp, &QToolButton::clicked, this, Guarded([this] { FModel->WholeView().MoveCurUp(); RefreshButtons(); }));
  connect(BtnMoveDown, &QToolButton::clicked, this, Guarded([this] { FModel->WholeView().MoveCurDown(); RefreshButtons(); }));
  connect(ckSynDragDrop, &QCheckBox::toggled, this, Guarded([this](bool on) { FModel->WholeView().SynGroupDragDrop = on; }));
  connect(btnUndo, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::UndoClick));
  connect(btnSynDwGcPrn, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::SynDwGcPrnClick));
  connect(btnApply, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::ApplyUserDefClick));
  connect(btnDel, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::DelUserDefClick));
  connect(SaveUserDefBtn, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::SaveUserDefClick));
  connect(CBUserDef, &QComboBox::activated, this, Guarded([this](int) {
    if (FDelUserDef) {
      FDelUserDef = false;
      return;
    }
    ApplyUserDefClick();
  }));
  // Unlike activated, this signal also comes when code changes the index, as SetDefs,
  // SaveUserDefClick and DelUserDefClick do. It therefore only refreshes buttons and applies no
  // definition.
  connect(CBUserDef, &QComboBox::currentIndexChanged, this, Guarded([this](int) { RefreshButtons(); }));
  connect(BtnSaveSelectRpt, &QToolButton::clicked, this, Guarded(this, &TPrintSelect::SaveSelectRptClick));
  auto* quick = new QMenu(FastSelRpt);
  FastSelRpt->setMenu(quick);
  FastSelRpt->setPopupMode(QToolButton::InstantPopup);
  // Filled anew at each opening, so selections saved or removed meanwhile show up.
  connect(quick, &QMenu::aboutToShow, this, Guarded([this, quick] { FillQuickSelMenu(quick); }));
  resize(1200, 760);
  // Comes after resize, so that the preferred 1200 by 760 is what gets fitted to the screen.
  FitIntoScreen(*this);
}

void TPrintSelect::BuildFastSelectMenu() {
  const std::vector<std::string> items = FastSelectMenuItems();
  if (items.empty()) {
    // The button's parent is the small tool bar that holds nothing else, so the whole strip
    // disappears when there are no conditions to offer.
    Btn_FastSelect->parentWidget()->hide();
    return;
  }
  auto* menu = new QMenu(Btn_FastSelect);
  for (size_t i = 0; i < items.size(); ++i)
    menu->addAction(Q(items[i]), this, Guarded([this, caption = items[i], i] {
      // The document GUIDs are worked out when the entry is chosen, from its caption and position,
      // both captured by value because items is local. An empty answer leaves the document list as
      // it is.
      const std::string guids = FastSelectItemGuids(caption, static_cast<int32_t>(i));
      if (!guids.empty()) FModel->DocList().SetFastSelectRecs(guids);
    }));
  Btn_FastSelect->setMenu(menu);
  Btn_FastSelect->setPopupMode(QToolButton::InstantPopup);
}

// Fills a dialog that is already built: the model takes the document and the group list, then the
// definitions go into the combo box. It starts on the first definition and the first tab.
// LoadUserDefs must have run before, or UserDefNames has no loaded definitions to give.
void TPrintSelect::SetDefs(TDoc* doc, std::vector<std::string>&, std::vector<std::string>&) {
  FModel->SetDefs(doc, FGroups.get());
  CBUserDef->clear();
  for (const std::string& name : FModel->UserDefNames()) CBUserDef->addItem(Q(name));
  CBUserDef->setCurrentIndex(0);
  PageControl1->setCurrentIndex(0);
  FModel->Tree().IsCurTable = true;
  FModel->DocList().SynFieldWidth();
  ListBox1->viewport()->update();
  RefreshButtons();
  // Page 0 stands for "no page shown" throughout the dialog.
  RefreshPageButtons(0);
}

// Widens the document pane until the longest document name fits, but never narrows it. It measures
// every row, limits the wish to a third of the dialog and takes the width from the other panes, so
// the sum of the three sizes stays the same.
void TPrintSelect::FitDocListPane() {
  TPrintRptsTbl& list = FModel->DocList();
  auto* view = dynamic_cast<QWidget*>(list.View());
  // Measured with the font the list is drawn in; the dialog's font stands in when the view is no
  // widget.
  const QFontMetrics metrics(view ? view->font() : font());
  int needed = 0;
  // Rows count from 1 to RecCount inclusive here, while TreeRec in WholeViewRows counts from 0.
  for (int32_t row = 1; row <= list.RecCount(); ++row) {
    auto* rec = ObjectAs<TPrintRptsTblRec>(list.GetRowRec(row));
    if (!rec) continue;
    TRect text{0, 0, 0, 0};
    list.GetExpandFocusRect(0, row, text);
    // The text's left edge is added because names of nested rows start further to the right.
    needed = std::max(needed, text.Left + metrics.horizontalAdvance(Q(rec->DocName)));
  }
  // The cell's text margins, the frame and the vertical scroll bar.
  needed += 12 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The panes have their sizes once the dialog is laid out for showing. The preview gives the
  // room first (down to its least width), then the report tree.
  QList<int> sizes = Splitter1->sizes();
  // Nothing is done before the dialog is visible, as the splitter has no settled sizes then, nor
  // when the pane is already wide enough. Past this line needed exceeds sizes[0], so grow cannot
  // be negative and the clamps below have valid bounds.
  if (!isVisible() || sizes.size() < 3 || sizes[0] >= needed) return;
  // With panes of 130, 400 and 600, a dialog width of 1200 and 300 needed, the limit is 400 and
  // grow is 170. If the preview can spare all of it, the panes become 300, 400 and 430.
  int grow = std::min(needed, std::max(sizes[0], width() / 3)) - sizes[0];
  const int fromPreview = std::clamp(sizes[2] - FPreviewSite->minimumSizeHint().width(), 0, grow);
  // The report tree gives only what the preview could not, and keeps at least 150.
  const int fromTree = std::clamp(sizes[1] - 150, 0, grow - fromPreview);
  // May be less than was wished for, when both neighbours are near their least widths.
  grow = fromPreview + fromTree;
  sizes[0] += grow;
  sizes[1] -= fromTree;
  sizes[2] -= fromPreview;
  Splitter1->setSizes(sizes);
}

// Raises the preview to its share at the cost of the report tree alone; the document pane stays as
// FitDocListPane left it. A preview that is already wide enough is not touched.
void TPrintSelect::WidenPreviewPane() {
  QList<int> sizes = Splitter1->sizes();
  if (!isVisible() || sizes.size() < 3) return;
  const int total = sizes[0] + sizes[1] + sizes[2];
  const int wanted = total * kPreviewShare / 100;
  if (sizes[2] >= wanted) return;
  // For panes of 300, 400 and 430 the wanted width is 1130 * 55 / 100 = 621, which is 191 short.
  // The tree can give only 100 before it reaches 300, so the result is 300, 300 and 530. The inner
  // max keeps the upper bound at 0 for a tree already below its least width.
  const int take = std::clamp(wanted - sizes[2], 0, std::max(sizes[1] - kLeastTreeWidth, 0));
  sizes[1] -= take;
  sizes[2] += take;
  Splitter1->setSizes(sizes);
}

// -- Messages ----------------------------------------------------------------------------------

void TPrintSelect::OnDocMessage(int32_t msg, intptr_t, intptr_t) {
  // The model's tables and the preview report here. PTM_CURCHANGED refreshes only the group counts
  // and the buttons, whereas PTM_CURCHANGED2 builds the preview anew.
  switch (msg) {
    case PTM_CURCHANGED:
      ListBox1->viewport()->update();
      RefreshButtons();
      break;
    case PTM_DRAGSORTED:
      RefreshButtons();
      break;
    case PTM_CURCHANGED2:
      PreviewCurrent();
      break;
    case kMsgReportsChanged: {
      // The set of reports changed: the lists are formed again for the tab in use, the default
      // selection is loaded onto them, and only then is the tree view formed. The union document's
      // tables of the tree type are told last, when the new state is complete.
      PageControl1Change();
      FModel->Tree().FormReportList(FModel->FirstDoc(), FGroups.get());
      // Deferred to the event loop, so that the modal warning does not open in the middle of this
      // reload.
      QTimer::singleShot(0, this, Guarded([this] { TellDamagedUserFiles(); }));
      FModel->ReloadDefaultSelection();
      FModel->Tree().UserGroups.clear();
      FModel->Tree().FormView();
      TDocMessage m;
      m.msg = PTM_FORMLIST;
      m.sp1 = kPrintTreeName;
      // Without a current document row the message goes out with obj left unset.
      if (TPrintRptsTblRec* row = ObjectAs<TPrintRptsTblRec>(FModel->DocList().CurRec)) m.obj = row->Doc;
      FModel->UnionDoc().SendMsgTo(nullptr, TPrintTreeTbl::kTableType, m);
      break;
    }
    case kMsgReportOption:
      ReportOptionsChanged(true);
      break;
    default:
      break;
  }
}

// The table on show. The form's own pointer comes first because the preview may have rebuilt the
// table since FPrintTbl was made; FPrintTbl counts only while there is no form. The answer may be
// null.
TPrintTableBase* TPrintSelect::PrintTbl() const {
  TPreViewForm* form = FMyPreViewTbl ? FMyPreViewTbl->Form() : nullptr;
  return form ? form->PrintTbl() : FPrintTbl.get();
}

// The preview rebuilt the report's table with the stored options: the buttons follow the new
// table and the preview shows its current page (page 1 of the new table), or none.
void TPrintSelect::StoreReportOptions(const TAttribItems&) { ReportOptionsChanged(true); }

// Shared by the option message and StoreReportOptions. Without a form or table the page buttons
// are switched off.
void TPrintSelect::ReportOptionsChanged(bool) {
  RefreshButtons();
  TPreViewForm* form = FMyPreViewTbl ? FMyPreViewTbl->Form() : nullptr;
  if (!form || !PrintTbl()) {
    RefreshPageButtons(0);
    return;
  }
  // A rebuilt table may have fewer pages: page 7 of a table that now has 3 becomes 3. The inner
  // max keeps the range valid when the page count is 0, which gives page 1.
  const int32_t page = std::clamp(form->Model().Page(), 1, std::max(form->Model().PageCount(), 1));
  form->SetPageBtn(page);
  RefreshPageButtons(page);
}

// Copies the rows of the whole view in their current order, headings included; indexes without a
// record are skipped.
std::vector<TBatchRow> TPrintSelect::WholeViewRows() {
  std::vector<TBatchRow> rows;
  TPrintTreeTbl& zt = FModel->WholeView();
  rows.reserve(static_cast<size_t>(zt.RecCount()));
  for (int32_t i = 0; i < zt.RecCount(); ++i)
    if (const TPrintTreeTblRec* rec = zt.TreeRec(i)) rows.push_back(BatchRowOf(*rec));
  return rows;
}

std::vector<TBatchRow> TPrintSelect::TickedReportRows() { return ReportRowsOf(FModel->TickedRows()); }

// Gathers what every output needs, apart from the header and footer texts that BatchRequest adds.
// The older Excel export calls it directly for that reason.
TBatchRequest TPrintSelect::ViewRequest(const std::string& path, int32_t target, int32_t mode) {
  TBatchRequest request = ProcessBatchRequest(path, target, mode);
  // Replaces the print service of the process request only when the dialog was given one of its
  // own.
  if (PrintService) request.Print = PrintService();
  request.Printer = Printer;
  request.Options = Options;
  request.TickedReports = TickedReportRows();
  request.UnreadableLists = FModel->Tree().UnreadableReportLists();
  // On the whole-view tab the rows are taken as the user sees and has ordered them. On the first
  // tab the view may lag behind the ticks, so it is rebuilt before WholeViewRows reads it.
  if (PageControl1->currentIndex() != 1) FModel->RebuildWholeView();
  SetWholeView(request, WholeViewRows());
  return request;
}

TBatchRequest TPrintSelect::BatchRequest(const std::string& path, int32_t target, int32_t mode) {
  // The definition in use carries the header and footer texts; the default one takes the
  // dialog's current settings first.
  TPrintRptsTblRec* rec = FModel->GetCurrentDefRec(S(CBUserDef->currentText()), true);
  // A named definition keeps its own attributes; only the default one is overwritten with the
  // settings held in YmYjs.
  if (rec->DocName == kSelAllRecName) rec->Attribs = FModel->YmYjs;
  const THeaderFooterTexts texts = ReadHeaderFooters(rec->Attribs);
  TBatchRequest request = ViewRequest(path, target, mode);
  request.Texts = texts;
  return request;
}

// -- Pages and buttons -------------------------------------------------------------------------

void TPrintSelect::PageControl1Change() {
  // Tells the model whether the whole-view tab is now in front, then refreshes the buttons, since
  // the move and definition buttons depend on the tab.
  FModel->PageChange(PageControl1->currentIndex() == 1);
  RefreshButtons();
}

// Finds the row to preview on the tab in front. A tree row is first given the document that is
// current in the document list, so the same report previews with another document's data once that
// one is selected. Whole-view rows are returned with the document they already carry.
TPrintTreeTblRec* TPrintSelect::CurrentReportRow() {
  if (PageControl1->currentIndex() == 0) {
    auto* row = ObjectAs<TPrintTreeTblRec>(FModel->Tree().CurRec);
    if (row)
      if (auto* doc = ObjectAs<TPrintRptsTblRec>(FModel->DocList().CurRec)) row->Doc = doc->Doc;
    return row;
  }
  return ObjectAs<TPrintTreeTblRec>(FModel->WholeView().CurRec);
}

// Replaces the previewed report by the current row's: it drops the old table, checks that the
// document fits, creates the new table, hands it to the form and sets note and buttons. A failure
// is told in a box and leaves the preview empty.
void TPrintSelect::PreviewCurrent() {
  if (!FMyPreViewTbl) return;  // still being built
  TPrintTreeTblRec* row = CurrentReportRow();
  // Headings carry no report, so selecting one leaves the last preview standing.
  if (!row || row->rtype != dtData) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on each way out, including the early return below.
  auto restore = platform::ScopeExit([] { QApplication::restoreOverrideCursor(); });
  // The preview holds a plain pointer to the table, so it has to let go before reset deletes it.
  // The catch branch below keeps the same order.
  FMyPreViewTbl->SetTable(nullptr);
  FPrintTbl.reset();
  // A report reading a table the current document has not (one of another project level) would
  // show a blank page: the preview says which document to choose first.
  if (PageControl1->currentIndex() == 0)
    if (const auto* doc = ObjectAs<TPrintRptsTblRec>(FModel->DocList().CurRec))
      if (const std::string hint = OtherLevelHint(*row, *doc, FModel->DocList()); !hint.empty()) {
        if (TPreViewForm* form = FMyPreViewTbl->Form()) form->ShowNote(hint);
        RefreshButtons();
        RefreshPageButtons(0);
        return;
      }
  // A hint left by an earlier report is cleared before the new one is shown.
  if (TPreViewForm* form = FMyPreViewTbl->Form(); form && !form->Note().empty()) form->ShowNote({});
  try {
    // The dialog's own service is used if one was set, otherwise the one registered in the
    // container.
    const ComPtr<IPrint> print = PrintService ? PrintService() : WindsorContainer().Resolve<IPrint>(kUserPrintServiceKey);
    TBatchRow batchRow = BatchRowOf(*row);
    TPrintDataNode node;
    auto table = TBatchRunner::CreateReportTable(print.Get(), &batchRow, nullptr, &node);
    FPrintTbl = std::unique_ptr<TPrintTableBase, void (*)(TPrintTableBase*)>(table.release(), FreeTable);
    // A template that cannot be read is told, not left to a blank page; a damaged user's copy
    // put aside on the user's word gives the shipped report at once.
    if (!FPrintTbl && TellUnreadableTemplate(batchRow)) {
      // A single second try, made only after the damaged copy was really put aside. If it gives no
      // table either, the preview stays empty.
      table = TBatchRunner::CreateReportTable(print.Get(), &batchRow, nullptr, &node);
      FPrintTbl = std::unique_ptr<TPrintTableBase, void (*)(TPrintTableBase*)>(table.release(), FreeTable);
    }
    if (FPrintTbl) {
      // A user-defined report: the preview knows its template, which the designer, the page
      // setup and the option panel work on.
      if (TPreViewForm* form = FMyPreViewTbl->Form(); form && dynamic_cast<TUserDefPrintTable*>(FPrintTbl.get()))
        form->SetReport(platform::ResolvePathNoCase(batchRow.FileNameEx).string(), node, batchRow.Doc);
      FMyPreViewTbl->SetTable(FPrintTbl.get());
      if (TPreViewForm* form = FMyPreViewTbl->Form()) {
        // The dialog owns the preview: what the preview does to its report comes back here.
        form->FOwnerHandle = this;
        form->ReportHost().Forward = this;
        form->TBPrnDef->hide();
      }
      FMyPreViewTbl->ShowTableOption();
      // Each report opens with its whole page in the pane, portrait or landscape.
      if (TPreViewForm* form = FMyPreViewTbl->Form(); form && isVisible()) form->FitPageToPane();
    }
    // A report whose data the data-source library cannot give previews without it, or not at
    // all: the status line says why, as the export's word does.
    if (TPreViewForm* form = FMyPreViewTbl->Form()) form->SetNote(DataSourceNote(batchRow));
  } catch (const std::exception& e) {
    // A table that failed halfway is not kept; detaching it first leaves the form with no pointer
    // to it.
    FMyPreViewTbl->SetTable(nullptr);
    FPrintTbl.reset();
    MessageBoxService()->MessageBox(e.what(), "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  }
  RefreshButtons();
  TPreViewForm* form = FMyPreViewTbl->Form();
  // With a table at least page 1 counts as current, even if the form still says 0; without one the
  // buttons get 0.
  RefreshPageButtons(PrintTbl() && form ? std::max(form->Model().Page(), 1) : 0);
}

// Answers the status line's text, or an empty string when there is nothing to say. Rows without a
// template file, or with a PrintDef of their own, are left out.
std::string TPrintSelect::DataSourceNote(const TBatchRow& row) {
  if (row.FileNameEx.empty() || !row.PrintDef.empty()) return {};
  const std::shared_ptr<const TPrintEnv> env = PrintEnvFromStores();
  std::string function, library;
  // TemplateFaultOf also fills in the template's data function. A faulty template is the business
  // of TellUnreadableTemplate, and one that names no function needs nothing from the library.
  if (!TemplateFaultOf(*env, row.FileNameEx, &function).Reason.empty() || function.empty()) return {};
  const std::string why = printman::DataSourceLibraryFault(*env, function, library);
  return why.empty() ? std::string() : kMsgPreviewNoData + library + "（" + why + "）";
}

// Warns about a template that cannot be read and answers true only if the user's copy was put
// aside, which is PreviewCurrent's signal to try again.
bool TPrintSelect::TellUnreadableTemplate(const TBatchRow& row) {
  if (row.FileNameEx.empty() || !row.PrintDef.empty()) return false;
  const TLeftOutReport fault = TemplateFaultOf(*PrintEnvFromStores(), row.FileNameEx);
  // FTold holds the files already reported by this dialog, so going back to the same row does not
  // repeat the box. The file is entered only once a fault is certain, because the test of Reason
  // comes first.
  if (fault.Reason.empty() || !FTold.insert(fault.File).second) return false;
  // A shipped path in the fault means the damaged file is a user's copy with an original behind
  // it. Only then is putting it aside offered; otherwise the empty list makes it a plain warning.
  const bool copy = !fault.Shipped.empty();
  const std::string text = kMsgPreviewUnreadable + row.ReportName + ": " + (copy ? kUserCopyLabel : "") + fault.File +
                           "（" + fault.Reason + "）" + (copy ? kUserCopyWayBack : "");
  return TellOfferingToPutAside(text, copy ? std::vector<std::string>{fault.File} : std::vector<std::string>{},
                                kOfferPutCopiesAside);
}

// Reports damaged order files and a damaged saved selection in one box. It runs after the dialog
// shows and again when reports change; FTold, shared with TellUnreadableTemplate, keeps each file
// to one mention.
void TPrintSelect::TellDamagedUserFiles() {
  std::vector<TDamagedCopy> orders;
  if (ComPtr<IDesignReport> design = WindsorContainer().Resolve<IDesignReport>())
    for (TDamagedCopy& c : design->DamagedCopies())
      if (FTold.insert(c.File).second) orders.push_back(std::move(c));
  // The name goes into FTold only if there is a fault, so an intact selection file can still be
  // reported should it turn out damaged later.
  const std::string selection =
      !FModel->SelectionFault().empty() && FTold.insert(FModel->SelFileName).second ? FModel->SelectionFault() : "";
  if (orders.empty() && selection.empty()) return;
  std::string text = kMsgDamagedUserFiles;
  for (const TDamagedCopy& c : orders) text += "\n" + std::string(kDamagedOrderLabel) + c.File + "（" + c.Reason + "）";
  if (!selection.empty()) text += "\n" + std::string(kDamagedSelectionLabel) + FModel->SelFileName + "（" + selection + "）";
  // What the dialog shows instead, and how the damaged files give way to this time's.
  text += "\n\n";
  // The closing sentences depend on what was found: with both kinds damaged the first part ends in
  // a comma and the second in a full stop, and the last line names order and ticks together. With
  // one kind only, just that one is named.
  if (!orders.empty()) text += std::string(kDamagedOrderShipped) + (selection.empty() ? "。" : ", ");
  if (!selection.empty()) text += std::string(kDamagedSelectionLost) + "。";
  text += std::string(kDamagedFilesKept) + (orders.empty() ? "这次的勾选。" : selection.empty() ? "现在的报表顺序。" : "现在的报表顺序和勾选。");
  MessageBoxService()->MessageBox(text, "警告", TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
}

// Expects the page on show, or 0 for none. Without a form or table the default TPageButtons is
// applied.
void TPrintSelect::RefreshPageButtons(int32_t page) {
  TPreViewForm* form = FMyPreViewTbl ? FMyPreViewTbl->Form() : nullptr;
  TPageButtons b;
  if (TPrintTableBase* table = PrintTbl(); form && table) {
    // Sub-pages are asked for only from page 1 on, as page 0 is no page of the table.
    const int32_t subs = page >= 1 ? table->GetSubPageCount(page) : 0;
    b = PageButtonsFor(page, form->Model().PageCount(), form->Model().SubPage(), subs);
  }
  FirstPage->setEnabled(b.First);
  PrvPage->setEnabled(b.Prev);
  NextPage->setEnabled(b.Next);
  LastPage->setEnabled(b.Last);
}

// Sets every button whose state depends on the report, the tab, the current row or the chosen
// definition. ToolButtonsFor and TabButtonsFor make the decisions; this method only collects their
// input and applies the result, so it can be called after any change.
void TPrintSelect::RefreshButtons() {
  SaveExcel->setVisible(RegSysIni().ReadBoolean("System", "OutExcel", true));
  btnSavePDF->setVisible(RegSysIni().ReadBoolean("System", "OutPdf", true));
  // The cast gives null for any table that is not user-defined, which lets the design buttons
  // differ from those that need just a table.
  const TToolButtons tools = ToolButtonsFor(PrintTbl() != nullptr, dynamic_cast<TUserDefPrintTable*>(PrintTbl()));
  DesignBtn->setEnabled(tools.Design);
  BtnFitPage->setEnabled(tools.Design);
  PrintBtn->setEnabled(tools.Current);
  ActCurExcel->setEnabled(tools.Current);
  ActCurPdf->setEnabled(tools.Current);

  TTabState s;
  s.WholeViewTab = PageControl1->currentIndex() == 1;
  if (auto* doc = ObjectAs<TPrintRptsTblRec>(FModel->DocList().CurRec)) {
    s.HasDocRow = true;
    s.DocRowID = doc->DocID;
  }
  s.DefIndex = CBUserDef->currentIndex();
  TPrintTreeTbl& zt = FModel->WholeView();
  s.DragSort = zt.DragSort;
  if (s.WholeViewTab) {
    s.CanMoveUp = zt.EnableMoveUp();
    s.CanMoveDown = zt.EnableMoveDown();
    auto* row = ObjectAs<TPrintTreeTblRec>(zt.CurRec);
    if (row && row->rtype != dtData) {
      const int32_t at = zt.recs()->IndexOf(row);
      // A heading stands for the first report below it: with the heading at index 4, row 5 is
      // looked at. A heading at the very end gives no row, and a second heading directly below
      // does not count as a report.
      row = at + 1 < zt.RecCount() ? zt.TreeRec(at + 1) : nullptr;
    }
    s.SynRowIsReport = row && row->rtype == dtData;
    s.SynRowTblType = row ? row->PrintTblType : 0;
  }
  const TTabButtons b = TabButtonsFor(s);
  // Stays usable on the whole-view tab even where the buttons that act on a definition are
  // switched off.
  CBUserDef->setEnabled(b.UserDef || s.WholeViewTab);
  btnApply->setEnabled(b.UserDef);
  SaveUserDefBtn->setEnabled(b.UserDef);
  btnDel->setEnabled(b.DelUserDef);
  btnUndo->setEnabled(b.Undo);
  btnSynDwGcPrn->setEnabled(b.SynSel);
  BtnMoveUp->setEnabled(b.MoveUp);
  BtnMoveDown->setEnabled(b.MoveDown);
}

void TPrintSelect::ListBox1Click(int index) {
  // Qt sends -1 when the list has no current row, for example after it was emptied.
  if (index < 0) return;
  SetSelectedReportGroup(index);
  // Set before FormView, which then forms the tree with the chosen group already in the context.
  FModel->Tree().TreeContext()->CurGroupIndex = index;
  FModel->Tree().FormView();
  if (auto* view = dynamic_cast<QWidget*>(FModel->Tree().View())) view->setFocus();
}

// -- Outputs -----------------------------------------------------------------------------------

bool TPrintSelect::HasTicks() {
  if (!FModel->TickedRows().empty()) return true;
  Tip(kMsgTickReports);
  return false;
}

// Runs one output of the ticked reports and answers whether it completed. An exception is told
// here and gives false, so callers need no handling of their own.
bool TPrintSelect::RunBatch(const std::string& path, int32_t target, int32_t mode) {
  bool done = false;
  {
    // The dialog is disabled so that no tick or order changes during the run. The inner block ends
    // before the closing message, so the dialog is usable again by the time that message shows.
    setEnabled(false);
    auto enable = platform::ScopeExit([this] { setEnabled(true); });
    try {
      TBatchRunner runner;
      done = runner.RunBatch(BatchRequest(path, target, mode));
      // The output went on without the reports whose templates cannot be read, or without
      // installation files it needed: the user hears which.
      if (!runner.Whole()) TellLeftOut(runner);
    } catch (const std::exception& e) {
      MessageBoxService()->MessageBox(e.what(), "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
      return false;
    }
  }
  // A file output says where it went once it is complete.
  if (done && target != btPrinter) Tip(kMsgExportDone + platform::ToLocalPath(path));
  return done;
}

// Made on first use and kept for the life of the dialog, so the next print starts from the printer
// settings chosen last.
QPrinter& TPrintSelect::PrintDialogPrinter() {
  if (!FPrintDialogPrinter) FPrintDialogPrinter = std::make_unique<QPrinter>();
  return *FPrintDialogPrinter;
}

void TPrintSelect::PrintSelBtnClick() {
  if (!HasTicks()) return;
  // Stays empty if the print dialog is cancelled, which is how the code below tells that from an
  // accepted one.
  std::optional<int> copies;
  std::unique_ptr<TPrintDialogChoice> choice;
  QPrinter& printer = PrintDialogPrinter();
  // "Print to file" proposes the bid file's name.
  printer.setDocName(Q(BaseName));
  QPrintDialog dialog(&printer, this);
  // Page range and selection are switched off, because only the copies and the chosen printer or
  // file are taken from this dialog.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  if (dialog.exec() == QDialog::Accepted) {
    copies = printer.copyCount();
    // The copies go to the run; the dialog starts at one copy again next time.
    printer.setCopyCount(1);
    // The printer, or the file, the user chose is where the run prints.
    choice = std::make_unique<TPrintDialogChoice>(Printer.Get(), printer);
  }
  // Copies and choice are set together, so past this line choice can be dereferenced.
  if (!copies) return;
  Options.FPrintNums = std::max(*copies, 1);
  // A print into a file («打印到文件») says where it went, as an export does.
  if (RunBatch("", btPrinter, 0) && !choice->OutputFile().empty())
    Tip(kMsgPrintedToFile + platform::ToLocalPath(choice->OutputFile()));
}

void TPrintSelect::ExportExcelChecked() {
  if (!HasTicks()) return;
  // Read at each export, so a setting changed while the dialog is open takes effect.
  FOutExcelType = RegSysIni().ReadInteger("System\\Print", "OutExcelType", 3);
  TOutFileForm form(this);
  const int32_t mode = form.RunDlg(Options.CBNoPageEx, Options.CBGcIDEx);
  // A negative mode means the option dialog was cancelled.
  if (mode < 0) return;
  // The older export needs no file name from the user and returns here; of the chosen mode it uses
  // only that it was not a cancel.
  if (FOutExcelType == 0) {
    try {
      TBatchRunner runner;
      // The older export puts no header or footer texts on the tables.
      runner.ExportExcelLegacy(ViewRequest(GetDialogPath("EXLOUPUTPATH", true, ""), btExcel, bmMerged), BaseName, 1000,
                               1400);
      if (!runner.Whole()) TellLeftOut(runner);
    } catch (const std::exception& e) {
      MessageBoxService()->MessageBox(e.what(), "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    }
    return;
  }
  const std::string folder = GetDialogPath("EXLOUPUTPATH", true, DocumentsFolder());
  if (mode == kOutMerged) {
    const std::string file = AskSaveFile(this, BaseName, folder, ".xls",
                                         "Excel电子表格文件(*.xls)|*.xls|Excel2007电子表格文件(*.xlsx)|*.xlsx");
    if (file.empty()) return;
    RunBatch(file, btExcel, bmMerged);
    // The next export starts in this folder; it is stored whatever the run answered.
    SetDialogPath("EXLOUPUTPATH", fs::path(file).parent_path().string());
  } else {
    TSelectSavePathDlg picker(this);
    std::string dir = picker.RunSaveDlg(folder, BaseName);
    if (dir.empty()) return;
    // Made absolute and closed with a slash, which marks it as a folder: "out" below "/home/u"
    // becomes "/home/u/out/". The empty answer was handled above, so back() has a character to
    // read.
    dir = fs::absolute(dir).string();
    if (dir.back() != '/') dir += '/';
    std::error_code ec;
    // The error code form does not throw, and a folder that exists already is no error.
    fs::create_directories(dir, ec);
    RunBatch(dir, btExcel, bmPerReport);
  }
}

void TPrintSelect::ExportPdfChecked() {
  if (!HasTicks()) return;
  const std::string file =
      AskSaveFile(this, BaseName, GetDialogPath("PDFOUPUTPATH", true, DocumentsFolder()), ".pdf", "PDF文件(*.pdf)|*.pdf");
  if (file.empty()) return;
  RunBatch(file, btPdf, 0);
  SetDialogPath("PDFOUPUTPATH", fs::path(file).parent_path().string());
}

// Edits the output options together with the header and footer attributes of the chosen
// definition, which the option dialog reaches through CurRptsRec.
void TPrintSelect::PrintAllOptionClick() {
  TFrmPrintAllOption dialog(this);
  dialog.Load(Options);
  TPrintRptsTblRec* rec = FModel->GetCurrentDefRec(S(CBUserDef->currentText()), true);
  const bool isAll = rec->DocName == kSelAllRecName;
  // For the default definition the values in use are kept in YmYjs: they are copied into the
  // record before editing and back after OK.
  if (isAll) rec->Attribs = FModel->YmYjs;
  dialog.CurRptsRec = rec;
  // Cancelling leaves Options and YmYjs as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Store(Options);
  FModel->UserRpts().SetChanged(true);
  if (isAll) FModel->YmYjs = rec->Attribs;
}

void TPrintSelect::UndoClick() {
  if (MessageBoxService()->MessageBox("确定需要还原所有工程的报表输出顺序？", "提示", TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return;
  FModel->RestoreOrder();
  RefreshButtons();
}

void TPrintSelect::SynDwGcPrnClick() {
  auto* row = ObjectAs<TPrintTreeTblRec>(FModel->WholeView().CurRec);
  if (!row) return;
  // The user picks the target documents into FRefSelDocs, with the current row's document as the
  // source. False stops here, before any tick is changed.
  if (!SelectSyncDocs(row->DocGUID, FModel->DocList(), *FRefSelDocs)) return;
  FModel->WholeView().SynDwgcSelPrints(row->DocGUID, *FRefSelDocs->recs());
}

// -- User definitions and quick selections -----------------------------------------------------

void TPrintSelect::ApplyUserDefClick() {
  FModel->ApplyUserDef(S(CBUserDef->currentText()));
  // Runs before the repaint, because the delegate draws each group's SelNum.
  FModel->Tree().GetSelectCnt();
  ListBox1->viewport()->update();
}

void TPrintSelect::SaveUserDefClick() {
  // The first entry is the default definition, so its name is not proposed for saving.
  const std::string def = CBUserDef->currentIndex() > 0 ? S(CBUserDef->currentText()) : std::string();
  const std::string name = TrimStr(InputTableName("输入定义名称", "名称", def, nullptr, 0));
  if (name.empty()) return;
  // An entry is added only when SaveUserDef answers true, and goes to position 1, right below the
  // default.
  if (FModel->SaveUserDef(name)) {
    CBUserDef->insertItem(1, Q(name));
    CBUserDef->setCurrentIndex(1);
  }
}

void TPrintSelect::DelUserDefClick() {
  const int index = CBUserDef->currentIndex();
  // The default definition at index 0 cannot be deleted, nor is there anything to delete at -1.
  if (index <= 0) return;
  // The name has to be read before removeItem takes the entry out of the box.
  FModel->DeleteUserDef(S(CBUserDef->currentText()));
  FDelUserDef = true;
  CBUserDef->removeItem(index);
  // Moves to the entry above, 3 giving 2; deleting the first named definition lands on the
  // default.
  CBUserDef->setCurrentIndex(index - 1);
  FDelUserDef = false;
  RefreshButtons();
}

// The entries show only the file's stem, while each action keeps its own copy of the full path for
// ApplyQuickSelection.
void TPrintSelect::FillQuickSelMenu(QMenu* menu) {
  menu->clear();
  menu->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), kMsgClearQuickSel, this, Guarded([this] {
    FModel->ClearTicks();
    ListBox1->viewport()->update();
  }));
  menu->addSeparator();
  for (const std::string& file : FModel->FindQuickSelections())
    menu->addAction(style()->standardIcon(QStyle::SP_FileIcon), Q(fs::path(file).stem().string()), this, Guarded([this, file] {
      FModel->ApplyQuickSelection(file);
      ListBox1->viewport()->update();
    }));
}

void TPrintSelect::SaveSelectRptClick() {
  if (FModel->TickedRows().empty()) {
    Tip(kMsgNothingToSave);
    return;
  }
  // Existing names are passed without folder and extension, the form in which the user types one.
  std::vector<std::string> names;
  for (const std::string& file : FModel->FindQuickSelections()) names.push_back(fs::path(file).stem().string());
  const std::string name = TrimStr(InputTableName("保存名称", "名称", "", &names, 0));
  // The name becomes a file name: one that names no file of its own is refused.
  if (!IsUsableFileName(name)) return;
  try {
    FModel->SaveQuickSelection(name);
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(e.what(), "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  }
}

bool TPrintSelect::eventFilter(QObject* watched, QEvent* event) {
  // The adjustment waits for the next turn of the event loop, when the layout has given the pane
  // its final size. The event itself is passed on, not consumed.
  if (watched == FDocSite && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    QTimer::singleShot(0, this, [this] { FModel->DocList().SynFieldWidth(); });
  return QDialog::eventFilter(watched, event);
}

void TPrintSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The panes are laid out now.
  if (!event->spontaneous()) {
    // What the set-up could not read is told over the dialog once it stands.
    QTimer::singleShot(0, this, Guarded([this] { TellDamagedUserFiles(); }));
    // The document pane is widened first, because WidenPreviewPane computes its share from the
    // sizes that result. Spontaneous shows, such as restoring a minimised window, skip all this
    // and so keep the widths the user has dragged.
    FitDocListPane();
    WidenPreviewPane();
    // A report previewed before the dialog showed is fitted to the pane it has now.
    if (TPreViewForm* form = FMyPreViewTbl ? FMyPreViewTbl->Form() : nullptr; form && PrintTbl()) form->FitPageToPane();
  }
}

void TPrintSelect::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FModel->DocList().SynFieldWidth();
}

// Saves once, however the dialog closes. Closing the window arrives here from closeEvent and again
// from done, since QDialog::closeEvent rejects the dialog.
void TPrintSelect::SaveOnClose() {
  if (FSaved) return;
  // Set before the work begins, so a second call made while the error box is open returns at once.
  FSaved = true;
  GuardedCall([this] {
    const std::vector<std::string> errors = FModel->SaveOnClose();
    if (!errors.empty()) {
      std::string text;
      for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
      MessageBoxService()->MessageBox(text, "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    }
  });
}

// Covers endings that send no close event, such as the Escape key.
void TPrintSelect::done(int result) {
  SaveOnClose();
  QDialog::done(result);
}

void TPrintSelect::closeEvent(QCloseEvent* event) {
  SaveOnClose();
  QDialog::closeEvent(event);
}

// -- Entry -------------------------------------------------------------------------------------

std::string ReportBaseName() {
  // Takes the opened bid file's name or, if there is none, the active window's title. stem() drops
  // the folder and the last extension, so "/data/a.b.xyz" gives "a.b"; with neither source the
  // result is empty.
  std::string file = OpenedBidFile();
  if (file.empty())
    if (TMainFormIntf* main = MainFormIntf())
      if (auto* child = static_cast<QWidget*>(main->ActiveChild())) file = S(child->windowTitle());
  return fs::path(file).stem().string();
}

// Shows the dialog modally and returns when it is closed, or at once if no default printer can be
// ensured. The definitions and the selection file name are set before SetDefs, which fills the
// dialog from the model. The check box copies the model's flag, so its later toggles start from
// the stored state.
void ShowPrintSelect(TDoc* doc, std::vector<std::string>& printTables, std::vector<std::string>& printDefs,
                     const std::string& selectFile) {
  if (!EnsureDefaultPrinter()) return;
  {
    // Owned by the main window, over which it opens centred.
    TMainFormIntf* main = MainFormIntf();
    TPrintSelect dialog(main ? static_cast<QWidget*>(main->SysMainForm()) : nullptr);
    dialog.BaseName = ReportBaseName();
    dialog.Model().LoadUserDefs();
    dialog.Model().SelFileName = selectFile;
    dialog.ckSynDragDrop->setChecked(dialog.Model().WholeView().SynGroupDragDrop);
    dialog.SetDefs(doc, printTables, printDefs);
    dialog.exec();
  }
}

// Makes the dialog available through the bindings, so callers need not know its class. The
// progress factory creates a new window at each call and hands ownership to the caller.
void InstallPrintSelect(TBindings& bindings) {
  bindings.Bind<BPrintSelectLauncher>(TPrintSelectLauncher(ShowPrintSelect));
  bindings.Bind<BDblProgressFactory>(
      BDblProgressFactory::Type([]() -> std::unique_ptr<IDblProgress> { return std::make_unique<TDblProgressFrm>(); }));
}

}  // namespace printman
