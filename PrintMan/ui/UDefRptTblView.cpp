#include "PrintMan/ui/UDefRptTblView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/DataBindDlg.h"
#include "PrintMan/ui/InputMacDlg.h"
#include "base/core/settings/SysIni.h"
#include "base/ui/controls/ColorButton.h"
#include "base/ui/controls/SplitterEx.h"
#include "tables/records/TableStyleDraw.h"
#include "tables/ui/HistFileBox.h"
#include "tables/ui/PickListBox.h"
#include "print/ui/PageForm.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "platform/process/Bindings.h"
#include "platform/ScopeExit.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"
#include "print/devices/PrintEnvStores.h"


// Registers the designer's resources; outside any namespace as Qt asks.
static void InitDesignerResources() { Q_INIT_RESOURCE(Designer); }

namespace {


// The designer's images (Qt resources of this library, registered once).
QIcon DesignerImage(const char* name) {
  static const bool registered = [] {
    InitDesignerResources();
    return true;
  }();
  (void)registered;
  return QIcon(QString(":/designer/") + name);
}

// The template menu's image list: image index → image.
struct TImageEntry {
  int32_t Index;
  const char* Name;
};
constexpr TImageEntry kImageList1[] = {{34, "FitCols"},   {36, "SaveAs"},     {37, "InsertRow"},    {38, "DeleteRow"},
                                       {39, "InsertCol"}, {40, "DeleteCol"},  {41, "Load"},         {42, "DataSource"},
                                       {43, "NumberFormat"}, {45, "RangeSource"}};

constexpr TColor kRangeMark = 0x0000FF;  // red
constexpr int kRulerHeight = 26;
constexpr int kOptionPanelWidth = 180;

}  // namespace

// -- The template grid -------------------------------------------------------------------------------

TUDefRptGrid::TUDefRptGrid(QWidget* parent) : TGenReportView(parent) { setMouseTracking(true); }

TUDefRptGrid::~TUDefRptGrid() = default;

void TUDefRptGrid::BindTable(TGridTable* table) {
  TGenReportView::BindTable(table);
  FTemplate = ObjectAs<printman::TUserDefReport>(table);
  if (!FTemplate) return;
  // The template paints its fixed cells itself; a fixed cell that fails falls back to the
  // report's own painting.
  OnDrawCell = [this, report = std::move(OnDrawCell)](TObject* sender, int c, int r, const TRect& rect,
                                                      TGridDrawState state) {
    TCanvas* canvas = Canvas();
    if (canvas && FTemplate && (c < FixedCols() || r < FixedRows())) {
      try {
        DrawFixedCell(*canvas, c, r, rect);
        return;
      } catch (const std::exception&) {
      }
    }
    if (report) report(sender, c, r, rect, state);
  };
}

void TUDefRptGrid::DrawFixedCell(TCanvas& canvas, int c, int r, const TRect& rect) {
  printman::TUserDefReport& t = *FTemplate;
  const TBrush brush = canvas.Brush();
  const TPen pen = canvas.Pen();
  const TFont font = canvas.Font();
  DrawTitleBack(canvas, rect, FixedColor(), t.IdCurFixedCell() && (r == Row() || c == Col()));
  canvas.Pen() = TPen{clBlack, 1, psSolid, pmCopy};
  // The template cell to the right starts with a drawn border: the fixed cell shows it on.
  if (const printman::TCell* right = r >= 1 ? t.GetCell(c + 1, r) : nullptr;
      right && (right->Style().BLeft == grid::btSingle || right->Style().BLeft == grid::btDouble))
    canvas.Line(rect.Right, rect.Top, rect.Right, rect.Bottom);
  if (c == FixedCols())
    canvas.Line(rect.Left - 1, rect.Top, rect.Left - 1, rect.Bottom + 1);
  else if (r == FixedRows())
    canvas.Line(rect.Left, rect.Top - 1, rect.Right + 1, rect.Top - 1);
  const bool left = r >= ShowGrayRows() && c <= ShowGrayCols();
  DrawTitleText(canvas, rect, t.GetDisplayData(r, c),
                (left ? DT_LEFT : DT_CENTER) | DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL);
  // Column 0: the page-type name where it changes, right-aligned in a strip as wide as "墨岚软件".
  if (c == 0 && r >= 1) {
    if (const std::string name = t.PageTypeLabel(r); !name.empty()) {
      const int strip = canvas.TextWidth("墨岚软件");
      TFont bold = canvas.Font();
      bold.Style |= fsBold;
      bold.Color = printman::TUserDefReport::kPageTypeNameColor;
      canvas.SetFont(bold);
      TRect box{rect.Right - strip - 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
      canvas.Brush().Style = bsClear;
      canvas.DrawText(name, box, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    }
  }
  canvas.Brush() = brush;
  canvas.Pen() = pen;
  canvas.SetFont(font);
}

void TUDefRptGrid::paintEvent(QPaintEvent* event) {
  TGenReportView::paintEvent(event);
  if (!FTemplate) return;
  QPainter painter(viewport());
  TCanvas canvas(painter);
  const int firstRow = TopRow(), lastRow = std::min(RowCount() - 1, TopRow() + VisibleRowCount());
  const int firstCol = LeftCol(), lastCol = std::min(ColCount() - 1, LeftCol() + VisibleColCount());
  // Column ranges: red corners at the top-left and bottom-right cells, the label's last part.
  canvas.Pen().Color = kRangeMark;
  canvas.Pen().Width = 2;
  TFont plain = Font();
  plain.Color = clGray;
  canvas.SetFont(plain);
  canvas.Brush().Style = bsClear;
  for (int32_t i = 0; i < FTemplate->RangeDefs.Count(); ++i) {
    const printman::TCellRangeRpt* range = FTemplate->RangeDefs.Range(i);
    if (!range) continue;
    if (range->Top >= firstRow && range->Top <= lastRow && range->Left >= firstCol && range->Left <= lastCol) {
      const TRect c = CellRect(range->Left, range->Top);
      canvas.Line(c.Left + 1, c.Top + 1, c.Left + 7, c.Top + 1);
      canvas.Line(c.Left + 1, c.Top + 1, c.Left + 1, c.Top + 7);
    }
    if (range->Bottom >= firstRow && range->Bottom <= lastRow && range->Right >= firstCol && range->Right <= lastCol) {
      TRect c = CellRect(range->Right, range->Bottom);
      canvas.Line(c.Right - 7, c.Bottom - 1, c.Right - 1, c.Bottom - 1);
      canvas.Line(c.Right - 1, c.Bottom - 7, c.Right - 1, c.Bottom - 1);
      const std::string& label = range->DataSourceLabel;
      const size_t slash = label.rfind('/');
      const std::string last = slash == std::string::npos ? label : label.substr(slash + 1);
      canvas.DrawText(last, c, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
  }
}

void TUDefRptGrid::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    TGenReportView::mouseMoveEvent(event);
    if (OnPointerX) OnPointerX(event->pos().x());
    const TGridState state = GridState();
    if (FTemplate && (event->buttons() & Qt::LeftButton) && (state == gsColSizing || state == gsRowSizing))
      ShowSizeLabel(viewport()->mapTo(this, event->pos()).x());
  });
}

void TUDefRptGrid::ShowSizeLabel(int x) {
  const int size = SizedExtent(GridState(), SizingIndex(), SizingPos());
  if (!FSizeLabel) {
    FSizeLabel = new QLabel(this);
    FSizeLabel->setAutoFillBackground(true);
    QPalette palette = FSizeLabel->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    FSizeLabel->setPalette(palette);
    FSizeLabel->setFixedHeight(20);
  }
  FSizeLabel->setText(QString::asprintf(" %d像素, %.1f毫米 ", size, printman::GetLogicSize(size) / 10.0));
  FSizeLabel->adjustSize();
  FSizeLabel->move(x + 10, 10);
  FSizeLabel->show();
  FSizeLabel->raise();
  FTemplate->SetChanged(true);
}

void TUDefRptGrid::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    TGenReportView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !FSizeLabel) return;
    delete FSizeLabel;
    FSizeLabel = nullptr;
  });
}

std::unique_ptr<IGridPickList> TUDefRptGrid::CreatePickList() {
  auto list = std::make_unique<TGridPickList>(PickParent());
  if (THistFileBox* box = list->Box()) {
    box->SetHotBorderColor(0x53C4EA);
    box->SetHotStartColor(0xA7F1FD);
    box->SetHotEndColor(0x90E7FD);
    box->SetSelectBorderColor(0x2F89C1);
    box->SetSelectStartColor(0x7BEFFE);
    box->SetSelectEndColor(0x6EDBFF);
  }
  return list;
}

// -- The ruler ---------------------------------------------------------------------------------------

namespace {

class TRulerBox : public QWidget {
public:
  explicit TRulerBox(TUDefRptTblView* view, QWidget* parent) : QWidget(parent), FView(view) {
    setFixedHeight(kRulerHeight);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TCanvas canvas(painter);
    FView->PBTitlePaint(canvas, width(), height());
  }

private:
  TUDefRptTblView* FView;
};

}  // namespace

void TUDefRptTblView::PBTitlePaint(TCanvas& canvas, int width, int height) {
  TOut& out = *FTitleWin;
  out.SetCanvas(&canvas);
  auto release = platform::ScopeExit([&out] { out.SetCanvas(nullptr); });
  // Logical units across with 0 at the left edge of the first template column; pixels down.
  if (NeedSetWin || out.Width() != width || out.Height() != height) {
    const int fixedWidth = FGrid ? FGrid->ColWidths(0) : 0;
    out.SetCanvasRange(0, 0, width, height);
    out.SetWindow(-printman::GetLogicSize(fixedWidth + 1), 0, printman::GetLogicSize(width), height);
    NeedSetWin = false;
  }
  out.Clear(clWindow);
  const double h = height;
  if (FTable) {
    // The printable width: the oriented paper less the left and right margins.
    const double x = FTable->Paper.PrintableWidth();
    out.SetColor(clRed);
    const TFPoint tri[] = {{x, h}, {x + 9, h - 7}, {x - 9, h - 7}};
    out.FillPolay(tri, 3);
  }
  TFont small;
  small.Name = "宋体";
  small.SetSize(8);
  canvas.SetFont(small);
  DrawRulerTicks(out, h);
  FAixeCursor->Paint();
}

void TUDefRptTblView::ShowAixeCursor(int x) {
  const double ux = FTitleWin->ToUserX(x);
  FAixeCursor->Show(ux, 0, ux, FTitleWin->Height());
}

// -- The view ----------------------------------------------------------------------------------------

TUDefRptTblView::TUDefRptTblView(QWidget* parent)
    : QWidget(parent),
      FTitleWin(std::make_unique<TOut>(nullptr, 0, 0, 1, kRulerHeight)),
      FAixeCursor(std::make_unique<TAixeCursor>(FTitleWin.get())) {
  // The ruler: no fixed aspect ratio, y down as on screen.
  FTitleWin->SetLockXyRate(false);
  FTitleWin->SetScreenAixe(true);
  setWindowTitle("报表视图");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* left = new QWidget(this);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BuildToolBar();
  column->addWidget(FontTooBar);
  PBTitle = new TRulerBox(this, left);
  column->addWidget(PBTitle);
  ClientPanel = new QWidget(left);
  auto* gridBox = new QVBoxLayout(ClientPanel);
  gridBox->setContentsMargins(0, 0, 0, 0);
  FGrid = new TUDefRptGrid(ClientPanel);
  gridBox->addWidget(FGrid);
  FGrid->OnPointerX = [this](int x) { ShowAixeCursor(PBTitle->mapFrom(this, FGrid->viewport()->mapTo(this, QPoint(x, 0))).x()); };
  FAixeCursor->OnInvalidate = [this](const TRect& r) { PBTitle->update(r.Left, r.Top, r.Width(), r.Height()); };
  column->addWidget(ClientPanel, 1);
  outer->addWidget(left, 1);
  SplitterEx1 = new TSplitterEx(this);
  SplitterEx1->SetAlign(TAlign::alRight);
  outer->addWidget(SplitterEx1);
  BuildOptionPanel();
  outer->addWidget(OptionPanel);
  SplitterEx1->Control = OptionPanel;
  SplitterEx1->OnSizeBtnClick = [this](TSplitterEx*) { SplitterSizeBtnClick(); };
  ChShowToolHi->setChecked(RegSysIni().ReadBoolean("System", "ShowHightReportBtn", false));
}

TUDefRptTblView::~TUDefRptTblView() {
  FAixeCursor->OnInvalidate = nullptr;
  RegSysIni().WriteBoolean("System", "ShowHightReportBtn", ChShowToolHi->isChecked());
  if (FTable) {
    FTable->OnUpdateCellStatusEx = nullptr;
    FTable->SetView(nullptr);
  }
}

QToolButton* TUDefRptTblView::AddButton(const QString& text, const QString& hint, bool checkable,
                                        std::function<void()> click) {
  auto* b = new QToolButton(FontTooBar);
  b->setText(text);
  b->setToolTip(hint.isEmpty() ? text : hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  FontTooBar->addWidget(b);
  connect(b, &QToolButton::clicked, this, Guarded([this, click] {
    if (FTable && click) click();
  }));
  return b;
}

void TUDefRptTblView::BuildToolBar() {
  FontTooBar = new QToolBar(this);
  FontTooBar->setIconSize({16, 16});
  CBFontName = new QComboBox(FontTooBar);
  // The Chinese names templates use (宋体, 黑体 ...) first, then the installed families.
  QStringList names = QFont::substitutions();
  names.sort();
  CBFontName->addItems(names);
  for (const QString& family : QFontDatabase::families())
    if (!names.contains(family)) CBFontName->addItem(family);
  CBFontName->setMaximumWidth(120);
  FontTooBar->addWidget(CBFontName);
  connect(CBFontName, &QComboBox::textActivated, this, Guarded([this](const QString& name) {
    if (FTable) FTable->FontNameChange(S(name));
  }));
  CBFontSize = new QComboBox(FontTooBar);
  CBFontSize->setEditable(true);
  for (const char* s : {"8", "9", "10", "11", "12", "14", "15", "18", "22", "26", "32", "40", "50"}) CBFontSize->addItem(s);
  FontTooBar->addWidget(CBFontSize);
  connect(CBFontSize, &QComboBox::textActivated, this, Guarded([this](const QString& size) {
    bool ok = false;
    const int n = size.toInt(&ok);
    if (FTable && ok && n > 0) FTable->FontSizeChange(n);
  }));
  BtnFontBold = AddButton("B", "粗体", true, [this] { FTable->FontBoldClick(BtnFontBold->isChecked()); });
  BtnFontItalic = AddButton("I", "斜体", true, [this] { FTable->FontItalicClick(BtnFontItalic->isChecked()); });
  BtnFontUnder = AddButton("U", "下划线", true, [this] { FTable->FontUnderClick(BtnFontUnder->isChecked()); });
  BtnBrushColor = new TColorButton(FontTooBar);
  BtnBrushColor->SetDropDownCaption("文本底色");
  BtnBrushColor->OnColorSelected = [this](TColorButton*, TColor c) {
    if (FTable) FTable->FontBackGroundClick(c);
  };
  FontTooBar->addWidget(BtnBrushColor);
  btnColor = new TColorButton(FontTooBar);
  btnColor->SetDropDownCaption("文本颜色");
  btnColor->OnColorSelected = [this](TColorButton*, TColor c) {
    if (FTable) FTable->FontColorClick(c);
  };
  FontTooBar->addWidget(btnColor);
  BtnTextLeft = AddButton("左", "左对齐", true, [this] { FTable->TextLeftClick(true); });
  BtnTextMid = AddButton("中", "居中", true, [this] { FTable->BtnTextMidClick(true); });
  BtnTextRight = AddButton("右", "右对齐", true, [this] { FTable->TextRightClick(true); });
  BtnTextTop = AddButton("顶", "顶端对齐", true, [this] { FTable->TextTopClick(true); });
  BtnTextCenter = AddButton("垂中", "垂直居中", true, [this] { FTable->TextCenterClick(true); });
  BtnTextBottom = AddButton("底", "底端对齐", true, [this] { FTable->TextBottomClick(true); });
  FontTooBar->addSeparator();  // Spt1
  BtnBoundLine = AddButton("框线", "边框线", false, [this] { FTable->BtnBoundClick(BtnBoundLine->property("tag").toInt()); });
  BtnBoundLine->setProperty("tag", 0);
  PopupMenu1 = new QMenu(this);
  const struct {
    const char* Caption;
    int Tag;
    const char* Image;
  } borders[] = {{"下边框线&", 1, "BorderBottom"},        {"上边框线&", 2, "BorderTop"},
                 {"左边框线&", 3, "BorderLeft"},          {"右边框线&", 4, "BorderRight"},
                 {"-", -1, nullptr},                      {"无边框线&", 0, "BorderNone"},
                 {"所有边框线&", 5, "BorderAll"},         {"外侧框线&", 6, "BorderOutside"},
                 {"粗匣框线&", 7, "BorderThickBox"},      {"-", -1, nullptr},
                 {"双底框线&", 8, "BorderDoubleBottom"}, {"粗底框线&", 9, "BorderThickBottom"},
                 {"上下框线&", 10, "BorderTopBottom"}};
  for (const auto& b : borders) {
    if (b.Tag < 0) {
      PopupMenu1->addSeparator();
      continue;
    }
    QAction* a = PopupMenu1->addAction(DesignerImage(b.Image), b.Caption);
    const int tag = b.Tag;
    // The button takes the item's tag and image, then the border command runs.
    connect(a, &QAction::triggered, this, Guarded([this, tag, a] {
      BtnBoundLine->setProperty("tag", tag);
      BtnBoundLine->setIcon(a->icon());
      if (FTable) FTable->BtnBoundClick(tag);
    }));
  }
  BtnBoundLine->setMenu(PopupMenu1);
  BtnBoundLine->setPopupMode(QToolButton::MenuButtonPopup);
  BtnCombine = AddButton("合并", "合并单元格", true, [this] { FTable->CombineClick(); });
  BtnWrap = AddButton("换行", "自动换行", true, [this] { FTable->TextWrapClick(); });
  FontTooBar->addSeparator();  // ToolButton7
  AddDecBtn = AddButton("+.0", "增加小数位", false, [this] { FTable->AddDecClick(); });
  DecDecBtn = AddButton("-.0", "减少小数位", false, [this] { FTable->DecDecClick(); });
  CBFormat = new QComboBox(FontTooBar);
  for (const char* s : {"常规", "0", "0.0", "0.00", "0.000", "0.0000", "0.00000"}) CBFormat->addItem(s);
  FontTooBar->addWidget(CBFormat);
  connect(CBFormat, &QComboBox::activated, this, Guarded([this](int n) {
    if (FTable) FTable->TextFormatClick(n == 0 ? std::string() : std::string(".0000000").substr(0, static_cast<size_t>(n)));
  }));
  Spt2 = FontTooBar->addSeparator();
  BtnHead = AddButton("表头", "", false, [this] { FTable->SetPageType(printman::tptHead); });
  BtnBody = AddButton("表格体", "", false, [this] { FTable->SetPageType(printman::tptBody); });
  BtnFoot = AddButton("脚注", "", false, [this] { FTable->SetPageType(printman::tptBottom); });
  BtnPageBottom = AddButton("页脚注", "", false, [this] { FTable->SetPageType(printman::tptPageBottom); });
  BtnAutoSplit = AddButton("单元格内分页", "", true, [this] { FTable->SetPageAutoSplit(); });
  Spt3 = FontTooBar->addSeparator();
  BtnNewPage = AddButton("分页", "", false, [this] { FTable->SetPageType(printman::tptNewPage); });
  BtnPageTotal = AddButton("页汇总", "", false, [this] { FTable->SetPageType(printman::tptSubTotal); });
  BtnTotal = AddButton("汇总", "", false, [this] { FTable->SetPageType(printman::tptTotal); });
  BtnNoTotal = AddButton("不合计行", "", true, [this] { FTable->LineNotTotal(); });
  FontTooBar->addSeparator();  // Spt4
  PageBtn = AddButton("页面设置", "", false, [this] { PageBtnClick(); });
  BtnPreView = AddButton("预览", "", false, [this] { BtnPreViewClick(); });
  // Data binding is toggled only where the template allows it (single variables, or a bound
  // first cell to clear); the button stays as it was otherwise.
  BtnEnModify = AddButton("扩展", "允许定义扩展属性", true, [this] {
    if (FTable->EnableSetEdit()) FTable->DataBindClick();
    else BtnEnModify->setChecked(!BtnEnModify->isChecked());
  });
  BtnPickList = AddButton("属性", "定义扩展属性", false, [this] { BtnPickListClick(); });
  BtnPageMy = AddButton("满页", "", false, [this] { FTable->SetPageType(printman::tptFullPage); });
  BtnMacro = AddButton("宏", "报表宏", false, [this] { BtnMacroClick(); });
  BtnColRange = AddButton("列区域", "设置列区域数据源", true, [this] { FTable->TogRangeSelect(); });
  BtnRowExt = AddButton("行扩展", "合并区域强制行扩展", true, [this] { FTable->RowExtendClick(BtnRowExt->isChecked()); });
  BtnDisRowExt = AddButton("禁止本级行扩展", "禁止合并区域本级行扩展", true,
                           [this] { FTable->DisRowExtendClick(BtnDisRowExt->isChecked()); });
  // The buttons without a caption of their own show an image (the caption stays as hint).
  const std::pair<QToolButton*, const char*> images[] = {
      {BtnFontBold, "FontBold"}, {BtnFontItalic, "FontItalic"}, {BtnFontUnder, "FontUnder"},
      {BtnTextLeft, "TextLeft"}, {BtnTextMid, "TextMid"},       {BtnTextRight, "TextRight"},
      {BtnTextTop, "TextTop"},   {BtnTextCenter, "TextCenter"}, {BtnTextBottom, "TextBottom"},
      {BtnBoundLine, "BorderNone"}, {BtnCombine, "Combine"},  {BtnWrap, "Wrap"},
      {AddDecBtn, "AddDec"},     {DecDecBtn, "DecDec"},         {BtnEnModify, "DataBind"},
      {BtnPickList, "PickList"}, {BtnMacro, "Macro"},           {BtnColRange, "ColRange"}};
  for (const auto& [button, image] : images) {
    button->setIcon(DesignerImage(image));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
}

void TUDefRptTblView::BuildOptionPanel() {
  OptionPanel = new QWidget(this);
  OptionPanel->setFixedWidth(kOptionPanelWidth);
  auto* box = new QVBoxLayout(OptionPanel);
  box->setContentsMargins(4, 4, 4, 4);
  UserPanel = new QWidget(OptionPanel);
  auto* user = new QVBoxLayout(UserPanel);
  user->setContentsMargins(0, 0, 0, 0);
  user->addWidget(new QLabel("脚注", UserPanel));  // Label4
  cbBomType = new QComboBox(UserPanel);
  for (const char* s : {"全部页", "首页", "末页", "奇数页", "偶数页", "奇偶页不同", "首页不同", "末页不同"}) cbBomType->addItem(s);
  user->addWidget(cbBomType);
  CbTotal2 = new QCheckBox("“合计”行每页显示", UserPanel);
  user->addWidget(CbTotal2);
  ChShowToolHi = new QCheckBox("显示高级工具", UserPanel);
  user->addWidget(ChShowToolHi);
  CbColor = new QCheckBox("显示段落颜色", UserPanel);
  user->addWidget(CbColor);
  box->addWidget(UserPanel);

  SystemPanel = new QWidget(OptionPanel);
  auto* sys = new QVBoxLayout(SystemPanel);
  sys->setContentsMargins(0, 0, 0, 0);
  auto edit = [&](const char* label, QLineEdit*& field) {
    sys->addWidget(new QLabel(label, SystemPanel));
    field = new QLineEdit(SystemPanel);
    sys->addWidget(field);
  };
  edit("关联数据表", cbXgTable);
  edit("宏函数", edFunName);
  edit("定义号", edPrintDef);
  edPrintDef->setToolTip("用作内部打印报表用");
  edit("标题", edTitle);
  sys->addWidget(new QLabel("分类", SystemPanel));
  cbFL = new QComboBox(SystemPanel);
  cbFL->setEditable(true);
  for (const char* s : {"封面", "单位工程", "单项工程", "分析表"}) cbFL->addItem(s);
  sys->addWidget(cbFL);
  HzTable = new QCheckBox("汇总表", SystemPanel);
  SubHzTable = new QCheckBox("汇总子表", SystemPanel);
  SysSource = new QCheckBox("内部数据源", SystemPanel);
  IsFxTab = new QCheckBox("分析表", SystemPanel);
  cbTotalFmt = new QCheckBox("汇总格式", SystemPanel);
  for (QCheckBox* c : {HzTable, SubHzTable, SysSource, IsFxTab, cbTotalFmt}) sys->addWidget(c);
  box->addWidget(SystemPanel);
  box->addStretch(1);

  // Every option control reports to edTitleChange.
  for (QCheckBox* c : {CbTotal2, HzTable, SubHzTable, SysSource, IsFxTab, cbTotalFmt})
    connect(c, &QCheckBox::toggled, this, Guarded([this, c] { edTitleChange(c); }));
  for (QLineEdit* e : {cbXgTable, edFunName, edPrintDef, edTitle})
    connect(e, &QLineEdit::textChanged, this, Guarded([this, e] { edTitleChange(e); }));
  connect(cbFL, &QComboBox::currentTextChanged, this, Guarded([this] { edTitleChange(cbFL); }));
  connect(cbBomType, &QComboBox::currentIndexChanged, this, Guarded([this] { edTitleChange(cbBomType); }));
  connect(ChShowToolHi, &QCheckBox::toggled, this, Guarded([this](bool on) {
    SetShowHightTool(on);
    if (FTable) FTable->ShowHightBtn = on;
  }));
  connect(CbColor, &QCheckBox::toggled, this, Guarded([this](bool on) {
    if (!FTable) return;
    FTable->ShowCellColor = on;
    FGrid->viewport()->update();
  }));
}

void TUDefRptTblView::ForEachAdvanced(const std::function<void(QObject*)>& body) {
  for (QObject* o : std::initializer_list<QObject*>{BtnHead, BtnBody, BtnFoot, BtnPageBottom, BtnAutoSplit, BtnNewPage,
                                                    BtnPageTotal, BtnTotal, BtnNoTotal, BtnEnModify, BtnPickList,
                                                    BtnPageMy, BtnPreView, Spt2, Spt3, BtnColRange, BtnBrushColor,
                                                    btnColor, BtnRowExt})
    body(o);
}

void TUDefRptTblView::SetShowHightTool(bool Show) {
  // Widgets on a tool bar show and hide through their actions.
  ForEachAdvanced([this, Show](QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) a->setVisible(Show);
    else if (auto* w = qobject_cast<QWidget*>(o)) {
      if (QAction* a = FontTooBar->actionAt(w->pos()); a && FontTooBar->widgetForAction(a) == w) a->setVisible(Show);
      w->setVisible(Show);
    }
  });
}

void TUDefRptTblView::SetTable(printman::TUserDefReport* Table) {
  InUpdateForm = true;
  auto done = [this] { InUpdateForm = false; };
  FTable = Table;
  if (!FTable) {
    done();
    return;
  }
  // The template's menu shows the images of ImageList1.
  FGrid->MenuImages = [](int32_t index) {
    for (const TImageEntry& e : kImageList1)
      if (e.Index == index) return DesignerImage(e.Name);
    return QIcon();
  };
  FTable->OnUpdateCellStatusEx = [this](TGenReportBase*, printman::TCell* cell) { OnUpdateCellStatus(cell); };
  FTable->SetView(FGrid);
  // The tool bar shows the current cell's font and alignment from the start (the template's
  // names, not whatever the font list begins with).
  if (printman::TCell* cell = FTable->GetCell(std::max(FTable->CurCol(), 1), std::max(FTable->CurRow(), 1)))
    OnUpdateCellStatus(cell);
  SetShowHightTool(ChShowToolHi->isChecked());
  FTable->ShowHightBtn = ChShowToolHi->isChecked();
  HzTable->setChecked(FTable->HzTable);
  SubHzTable->setChecked(FTable->SubHzTable);
  edTitle->setText(Q(FTable->Title));
  edTitle->setToolTip(Q(FTable->Title));
  cbFL->setCurrentText(Q(FTable->FLName));
  cbXgTable->setText(Q(FTable->XgTable));
  edFunName->setText(Q(FTable->FunName));
  edPrintDef->setText(Q(FTable->PrintDef));
  SysSource->setChecked(FTable->SysSource);
  IsFxTab->setChecked(FTable->IsFxb);
  CbTotal2->setChecked(FTable->IsTotal2());
  cbTotalFmt->setChecked(FTable->UseTotalFmtDef());
  cbBomType->setCurrentIndex(std::clamp(FTable->BottomType, 0, cbBomType->count() - 1));
  SystemPanel->setVisible(FTable->Develope);
  if (!FTable->Develope) {
    SplitterEx1->BtnStatus = false;
    SplitterSizeBtnClick();
  }
  NeedSetWin = true;
  PBTitle->update();
  done();
}

void TUDefRptTblView::edTitleChange(QWidget* sender) {
  if (InUpdateForm || !FTable) return;
  printman::TUserDefReport& t = *FTable;
  if (sender == edTitle) {
    t.Title = S(edTitle->text());
    edTitle->setToolTip(edTitle->text());
  } else if (sender == cbFL) {
    t.FLName = S(cbFL->currentText());
  } else if (sender == CbTotal2) {
    t.SetOptionBit(printman::uoIsTotal2, CbTotal2->isChecked());
  } else if (sender == cbBomType) {
    t.BottomType = cbBomType->currentIndex();
  } else if (sender == HzTable) {
    t.HzTable = HzTable->isChecked();
    if (t.HzTable) SubHzTable->setChecked(false);
  } else if (sender == SubHzTable) {
    t.SubHzTable = SubHzTable->isChecked();
    if (t.SubHzTable) HzTable->setChecked(false);
  } else if (sender == cbXgTable) {
    t.XgTable = S(cbXgTable->text());
  } else if (sender == SysSource) {
    t.SysSource = SysSource->isChecked();
  } else if (sender == IsFxTab) {
    t.IsFxb = IsFxTab->isChecked();
    if (t.IsFxb) {
      SysSource->setChecked(true);
      t.SysSource = true;
    }
  } else if (sender == edFunName) {
    t.FunName = S(edFunName->text());
  } else if (sender == edPrintDef) {
    t.PrintDef = S(edPrintDef->text());
  }
  t.SetOptionBit(printman::uoUseTotalFmtDef, cbTotalFmt->isChecked());
  t.SetChanged(true);
}

void TUDefRptTblView::OnUpdateCellStatus(printman::TCell* Cell) {
  if (!Cell || !FTable) return;
  const TFont& f = Cell->Font();
  // The name the template holds, also one this desktop lacks (it is drawn with a substitute).
  int font = CBFontName->findText(Q(f.Name), Qt::MatchFixedString);
  if (font < 0 && !f.Name.empty()) {
    CBFontName->insertItem(0, Q(f.Name));
    font = 0;
  }
  CBFontName->setCurrentIndex(font);
  CBFontSize->setCurrentText(QString::number(f.Size()));
  BtnFontBold->setChecked(f.Style & fsBold);
  BtnFontItalic->setChecked(f.Style & fsItalic);
  BtnFontUnder->setChecked(f.Style & fsUnderline);
  BtnTextLeft->setChecked(Cell->AlignH() == halLeft);
  BtnTextMid->setChecked(Cell->AlignH() == halCenter);
  BtnTextRight->setChecked(Cell->AlignH() == halRight);
  BtnTextTop->setChecked(Cell->AlignV() == valTop);
  BtnTextCenter->setChecked(Cell->AlignV() == valCenter);
  BtnTextBottom->setChecked(Cell->AlignV() == valBottom);
  CBFormat->setCurrentText(Q(Cell->Format()));
  BtnWrap->setChecked(Cell->IsWrap());
  BtnEnModify->setChecked(Cell->IsDataBind());
  BtnEnModify->setEnabled(FTable->EnableSetEdit());
  if (const printman::TCellRowRpt* row = FTable->RowRpt(Cell->Row)) {
    BtnNoTotal->setChecked(row->IsNoTotal());
    BtnAutoSplit->setChecked(row->IsAutoSplit());
  }
  BtnCombine->setChecked(FTable->IsRangeCombine());
  BtnPickList->setEnabled(Cell->IsDataBind());
  BtnColRange->setChecked(FTable->FindRange(Cell->Col, Cell->Row) != nullptr);
  BtnRowExt->setChecked(Cell->IsRowExtend());
  BtnDisRowExt->setChecked(Cell->IsDisRowExtend());
}

void TUDefRptTblView::BtnPreViewClick() {
  if (!FTable) return;
  std::unique_ptr<printman::TUserDefPrintTable> table = FTable->PreviewTable();
  if (!table) return;
  if (const TPreviewPrintTableLauncher& show = Bindings().Get<BPreviewPrintTable>()) show(table.get(), false);
}

void TUDefRptTblView::PageBtnClick() {
  if (!FTable) return;
  if (!TPageForm::Run(FTable->Paper)) return;
  FTable->SetChanged(true);
  NeedSetWin = true;
  PBTitle->update();
  FTable->Paper.SaveToFile(PageSetupFileName(), FTable->PageNum());
}

void TUDefRptTblView::BtnMacroClick() {
  if (!FTable) return;
  std::vector<std::string> lines = FTable->MacroList();
  if (!EditMacroText(lines)) return;
  FTable->SetMacroList(lines);
  FTable->SetChanged(true);
}

void TUDefRptTblView::BtnPickListClick() {
  if (!FTable) return;
  const TGridRect r = FTable->SelectRange();
  printman::TCell* cell = FTable->GetCell(r.Left, r.Top);
  if (!cell || !cell->IsDataBind()) return;
  std::string def = cell->DataSource();
  int32_t type = cell->DataBindType();
  if (!TDataBindDlg::Run(def, type)) return;
  cell->SetDataSource(def);
  cell->SetDataBindType(type);
  FTable->SetChanged(true);
}

void TUDefRptTblView::SplitterSizeBtnClick() {
  if (!OptionPanel->isHidden()) {
    OpPanelWid = OptionPanel->width();
    OptionPanel->setFixedWidth(0);
    OptionPanel->hide();
  } else {
    OptionPanel->setFixedWidth(OpPanelWid <= 9 ? kOptionPanelWidth : OpPanelWid);
    OptionPanel->show();
  }
}

void TUDefRptTblView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  NeedSetWin = true;
  PBTitle->update();
}

void TUDefRptTblView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FTable) FTable->SetChanged(false);
}
