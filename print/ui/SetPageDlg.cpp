#include "print/ui/SetPageDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/core/text/NumberHelpers.h"
#include "platform/text/NumberText.h"
#include "print/ui/SpinEditEx.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"
#include "print/devices/PrintEnvStores.h"

namespace {

constexpr double kMarginStep = 0.1;
constexpr double kLineHeightStep = 0.25;
constexpr double kMinLineHeight = 0.75;
constexpr double kMaxLineHeight = 5.0;
constexpr const char* kPageLineTypes[] = {"(无)", "细线", "粗线", "双线"};


TSpinEditEx* MakeSpin(QWidget* parent, double min, double max, double step, double value) {
  auto* s = new TSpinEditEx(parent);
  s->SetMinValue(min);
  s->SetMaxValue(max);
  s->SetIncrement(step);
  s->SetValue(value);
  return s;
}

// Two decimals, as the line height is shown.
std::string TwoDecimals(double v) { return platform::FloatToStrFixed(v, 2); }

}  // namespace

double ParsePageEditValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  std::string_view rest = text.substr(i, 10);
  size_t n = 0;
  while (n < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[n])) || rest[n] == '.'))
    ++n;
  if (n == 0) return 0;
  // "1.2.3" reads as far as it is a number.
  std::string_view run = rest.substr(0, n);
  while (!run.empty()) {
    if (auto v = platform::TryStrToFloat(run)) return *v;
    run.remove_suffix(1);
  }
  return 0;
}

TSetPageDlg::TSetPageDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("页面设置");
  setFont(DialogFont());
  Pages = new QTabWidget(this);
  Pages->addTab(BuildPageParams(), "页面参数");
  Pages->addTab(BuildPaper(), "纸张大小");
  Pages->addTab(BuildHeadFoot(), "页眉页脚");
  Pages->addTab(BuildOther(), "其他参数");

  OkButton = new QPushButton("确认", this);
  CancelButton = new QPushButton("放弃", this);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, Guarded(this, &TSetPageDlg::Confirm));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addLayout(buttons);

  AskImageFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(), "Bitmaps (*.bmp)")
        .toStdString();
  };
  // The header and footer buttons act on the memo that has the focus; they take no focus
  // themselves, and focus anywhere else leaves them without a memo.
  FFocusWatch.Start(this, [this](QWidget*, QWidget* now) {
    FActiveMemo = nullptr;
    for (THeadFootControls* c : {&Head, &Foot})
      for (QPlainTextEdit* m : c->Memo)
        if (m == now) FActiveMemo = m;
  });
}

TSetPageDlg::~TSetPageDlg() = default;

TStepEdit TSetPageDlg::MakeStepEdit(QWidget* parent, std::function<void(int)> step) {
  TStepEdit e;
  e.Edit = new QLineEdit(parent);
  e.Up = new QToolButton(parent);
  e.Down = new QToolButton(parent);
  e.Up->setArrowType(Qt::UpArrow);
  e.Down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {e.Up, e.Down}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setFixedSize(17, 11);
  }
  connect(e.Up, &QToolButton::clicked, this, Guarded([step] { step(+1); }));
  connect(e.Down, &QToolButton::clicked, this, Guarded([step] { step(-1); }));
  return e;
}

namespace {

// The edit with its up/down buttons stacked at its right.
QWidget* StepRow(QWidget* parent, const TStepEdit& e) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  auto* v = new QVBoxLayout;
  v->setSpacing(0);
  v->addWidget(e.Up);
  v->addWidget(e.Down);
  e.Edit->setMaximumWidth(140);
  h->addWidget(e.Edit);
  h->addLayout(v);
  h->addStretch();
  return row;
}

}  // namespace

QWidget* TSetPageDlg::BuildPageParams() {
  auto* page = new QWidget;
  auto* margins = new QGroupBox("页边距", page);
  auto* grid = new QFormLayout(margins);
  auto addMargin = [&](const char* caption, TStepEdit& e, double& value) {
    e = MakeStepEdit(margins, [this, &e, &value](int d) { StepMargin(value, e, d); });
    grid->addRow(caption, StepRow(margins, e));
    connect(e.Edit, &QLineEdit::textEdited, this,
            Guarded([&value](const QString& t) { value = ParsePageEditValue(t.toStdString()); }));
  };
  addMargin("上边距", Top, vtop);
  addMargin("下边距", Bottom, vBottom);
  addMargin("左边距", Left, vLeft);
  addMargin("右边距", Right, vRight);

  auto* other = new QGroupBox("打印参数", page);
  auto* form = new QFormLayout(other);
  RateEdit = MakeStepEdit(other, [this](int d) { StepRate(d); });
  connect(RateEdit.Edit, &QLineEdit::textEdited, this,
          Guarded([this](const QString& t) { vRate = ParsePageEditValue(t.toStdString()); }));
  form->addRow("缩放比例(%)", StepRow(other, RateEdit));
  Bghg = MakeStepEdit(other, [this](int d) { StepLineHeight(d); });
  connect(Bghg.Edit, &QLineEdit::textEdited, this,
          Guarded([this](const QString& t) { vHg = ParsePageEditValue(t.toStdString()); }));
  form->addRow("表格行高", StepRow(other, Bghg));
  Bgmy = new QCheckBox("表格满页", other);
  form->addRow(Bgmy);

  auto* ori = new QGroupBox("方向", page);
  Portrait = new QRadioButton("纵向", ori);
  Landscape = new QRadioButton("横向", ori);
  auto* oriLayout = new QHBoxLayout(ori);
  oriLayout->addWidget(Portrait);
  oriLayout->addWidget(Landscape);
  Portrait->setChecked(true);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(margins);
  layout->addWidget(other);
  layout->addWidget(ori);
  layout->addStretch();
  return page;
}

QWidget* TSetPageDlg::BuildPaper() {
  auto* page = new QWidget;
  UserPaper = new QCheckBox("自定义打印机纸张大小", page);
  Paper = new QComboBox(page);
  for (const TPageSize& size : kPageSizes) Paper->addItem(Q(size.ID));
  Paper->setCurrentIndex(1);
  PaperLabel = new QLabel("纸张", page);
  PWid = MakeSpin(page, 1, 5000, 0.1, 21);
  PHi = MakeSpin(page, 1, 5000, 0.1, 29.7);
  PWidLabel = new QLabel("宽度(cm)", page);
  PHiLabel = new QLabel("高度(cm)", page);
  connect(Paper, qOverload<int>(&QComboBox::activated), this, Guarded([this](int index) {
    if (index < 0 || index >= static_cast<int>(kPageSizes.size())) return;
    PWid->SetValue(kPageSizes[index].Width);
    PHi->SetValue(kPageSizes[index].Height);
  }));
  auto* paperGrid = new QGridLayout;
  paperGrid->addWidget(PaperLabel, 0, 0);
  paperGrid->addWidget(Paper, 0, 1, 1, 3);
  paperGrid->addWidget(PWidLabel, 1, 0);
  paperGrid->addWidget(PWid, 1, 1);
  paperGrid->addWidget(PHiLabel, 1, 2);
  paperGrid->addWidget(PHi, 1, 3);

  MergePage = new QCheckBox("拼页输出", page);
  MergeGroup = new QGroupBox("拼页参数", page);
  MergeRowCol = new QRadioButton("指定拼页行列", MergeGroup);
  MergeUserDef = new QRadioButton("自定义纸张大小", MergeGroup);
  MergeRowCol->setChecked(true);
  ColCnt = MakeSpin(MergeGroup, 1, 100, 1, 1);
  RowCnt = MakeSpin(MergeGroup, 1, 100, 1, 1);
  VPWid = MakeSpin(MergeGroup, 1, 5000, 0.1, 21);
  VPHi = MakeSpin(MergeGroup, 1, 5000, 0.1, 29.7);
  MergeWid = MakeSpin(MergeGroup, 1, 5000, 0.1, 1);
  auto* mg = new QGridLayout(MergeGroup);
  mg->addWidget(MergeRowCol, 0, 0, 1, 4);
  mg->addWidget(new QLabel("横向页数", MergeGroup), 1, 0);
  mg->addWidget(ColCnt, 1, 1);
  mg->addWidget(new QLabel("纵向页数", MergeGroup), 1, 2);
  mg->addWidget(RowCnt, 1, 3);
  mg->addWidget(MergeUserDef, 2, 0, 1, 4);
  mg->addWidget(new QLabel("宽度(cm)", MergeGroup), 3, 0);
  mg->addWidget(VPWid, 3, 1);
  mg->addWidget(new QLabel("高度(cm)", MergeGroup), 3, 2);
  mg->addWidget(VPHi, 3, 3);
  mg->addWidget(new QLabel("重叠(cm)", MergeGroup), 4, 0);
  mg->addWidget(MergeWid, 4, 1);

  connect(UserPaper, &QCheckBox::toggled, this, Guarded([this] { UpdateVisibility(); }));
  connect(MergePage, &QCheckBox::toggled, this, Guarded([this] { UpdateVisibility(); }));

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(UserPaper);
  layout->addLayout(paperGrid);
  layout->addWidget(MergePage);
  layout->addWidget(MergeGroup);
  layout->addStretch();
  UpdateVisibility();
  return page;
}

QGroupBox* TSetPageDlg::BuildHeadFootGroup(const QString& title, THeadFootControls& c) {
  auto* group = new QGroupBox(title);
  c.LineType = new QComboBox(group);
  for (const char* t : kPageLineTypes) c.LineType->addItem(t);
  c.Pos = MakeStepEdit(group, [this, &c](int d) { StepPos(c.Pos, d); });
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("分隔线", group));
  top->addWidget(c.LineType);
  top->addWidget(new QLabel("位置(0.1mm)", group));
  top->addWidget(StepRow(group, c.Pos));
  top->addStretch();
  auto* memos = new QGridLayout;
  const char* captions[] = {"左", "中", "右"};
  for (int i = 0; i < 3; ++i) {
    memos->addWidget(new QLabel(captions[i], group), 0, i);
    c.Memo[i] = new QPlainTextEdit(group);
    c.Memo[i]->setTabChangesFocus(true);
    c.Memo[i]->setMinimumHeight(48);
    memos->addWidget(c.Memo[i], 1, i);
    c.FontLabel[i] = new QLabel(group);
    memos->addWidget(c.FontLabel[i], 2, i);
  }
  auto* layout = new QVBoxLayout(group);
  layout->addLayout(top);
  layout->addLayout(memos);
  return group;
}

QWidget* TSetPageDlg::BuildHeadFoot() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(BuildHeadFootGroup("页眉", Head));
  layout->addWidget(BuildHeadFootGroup("页脚", Foot));
  auto* row = new QHBoxLayout;
  auto button = [&](const char* caption) {
    auto* b = new QPushButton(caption, page);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  PageNumButton = button("页码");
  TotalPagesButton = button("总页数");
  DateButton = button("日期");
  TimeButton = button("时间");
  ImageButton = button("图片");
  FontButton = button("字体");
  LabelButton = button("标签");
  MacroButton = button("宏变量");
  layout->addLayout(row);
  connect(PageNumButton, &QPushButton::clicked, this, Guarded([this] { InsertIntoMemo("第%页码%页"); }));
  connect(TotalPagesButton, &QPushButton::clicked, this,
          Guarded([this] { InsertIntoMemo("共%总页数%页"); }));
  connect(DateButton, &QPushButton::clicked, this,
          Guarded([this] { InsertIntoMemo("%年%年%月%月%日%日"); }));
  connect(TimeButton, &QPushButton::clicked, this, Guarded([this] { InsertIntoMemo("%时间%"); }));
  connect(ImageButton, &QPushButton::clicked, this, Guarded([this] {
    if (!FActiveMemo) return;
    const std::string file = AskImageFile();
    if (!file.empty()) InsertIntoMemo("[IMG=" + Q(file) + "]");
  }));
  connect(FontButton, &QPushButton::clicked, this, Guarded([this] { EditMemoFont(); }));
  // "标签" and "宏变量" do nothing.
  return page;
}

QWidget* TSetPageDlg::BuildOther() {
  auto* page = new QWidget;
  auto* form = new QGridLayout(page);
  const QStringList families = QFontDatabase::families();
  auto fontRow = [&](int row, const char* caption, QComboBox*& combo, TSpinEditEx*& rate) {
    combo = new QComboBox(page);
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->addItems(families);
    rate = MakeSpin(page, 50, 200, 5, 100);
    form->addWidget(new QLabel(caption, page), row, 0);
    form->addWidget(combo, row, 1);
    form->addWidget(new QLabel("比例(%)", page), row, 2);
    form->addWidget(rate, row, 3);
  };
  fontRow(0, "标题字体", TitleFont, TitleRate);
  fontRow(1, "表格字体", TableFont, TableRate);
  fontRow(2, "表头字体", HeadFont, HeadRate);
  StartPage = MakeSpin(page, 1, 10000, 1, 1);
  form->addWidget(new QLabel("起始页码", page), 3, 0);
  form->addWidget(StartPage, 3, 1);
  ExcelPageRate = MakeSpin(page, 50, 200, 5, 100);
  ExcelXRate = MakeSpin(page, 50, 200, 5, 100);
  ExcelYRate = MakeSpin(page, 50, 200, 5, 100);
  form->addWidget(new QLabel("转Excel页面比例", page), 4, 0);
  form->addWidget(ExcelPageRate, 4, 1);
  form->addWidget(new QLabel("转Excel 列比例", page), 5, 0);
  form->addWidget(ExcelXRate, 5, 1);
  form->addWidget(new QLabel("转Excel 行比例", page), 6, 0);
  form->addWidget(ExcelYRate, 6, 1);
  form->setRowStretch(7, 1);
  return page;
}

void TSetPageDlg::UpdateVisibility() {
  const bool user = UserPaper->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Paper, PaperLabel, PWidLabel, PHiLabel, PWid,
                                                    PHi})
    w->setVisible(user);
  MergeGroup->setVisible(MergePage->isChecked());
}

void TSetPageDlg::showEvent(QShowEvent* event) {
  if (!FLoaded) LoadAndShow();
  QDialog::showEvent(event);
}

void TSetPageDlg::ShowMargin(TStepEdit& edit, double value) {
  edit.Edit->setText(Q(FloatToStrDef(value) + "  cm"));
}

void TSetPageDlg::ShowLineHeight() { Bghg.Edit->setText(Q(TwoDecimals(vHg) + "  倍行高")); }

void TSetPageDlg::SetFontCombo(QComboBox* combo, const std::string& name) {
  combo->setCurrentText(Q(name.empty() ? std::string("宋体") : name));
}

void TSetPageDlg::ShowFontLabel(THeadFootControls& c, int section) {
  const TFontEx& f = c.Font[section];
  c.FontLabel[section]->setText(Q(f.FontName + " " + std::to_string(f.FontSize)));
}

void TSetPageDlg::ShowHeadFoot(const TPageHeadFootBase& source, THeadFootControls& c) {
  c.LineType->setCurrentIndex(std::clamp(source.LineType, 0, 3));
  c.Pos.Edit->setText(QString::number(source.Pos));
  const std::string* texts[] = {&source.Left, &source.Mid, &source.Right};
  const TFontEx* fonts[] = {&source.FontLeft, &source.FontMid, &source.FontRight};
  for (int i = 0; i < 3; ++i) {
    c.Memo[i]->setPlainText(Q(*texts[i]));
    c.Font[i].AssignFrom(fonts[i]);
    ShowFontLabel(c, i);
  }
}

void TSetPageDlg::LoadAndShow() {
  FLoaded = true;
  if (PageSetupFile.empty()) PageSetupFile = PageSetupFileName();
  PageInfo.LoadFromFile(PageSetupFile, PageType);
  vtop = PageInfo.Top;
  vBottom = PageInfo.Bottom;
  vLeft = PageInfo.Left;
  vRight = PageInfo.Right;
  vRate = PageInfo.Rate;
  vHg = std::clamp(PageInfo.LineHeight, kMinLineHeight, kMaxLineHeight);
  ShowMargin(Top, vtop);
  ShowMargin(Bottom, vBottom);
  ShowMargin(Left, vLeft);
  ShowMargin(Right, vRight);
  RateEdit.Edit->setText(Q(FloatToStrDef(vRate)));
  ShowLineHeight();
  Portrait->setChecked(PageInfo.IsPortrait);
  Landscape->setChecked(!PageInfo.IsPortrait);
  Bgmy->setChecked(PageInfo.Bgmy);
  SetFontCombo(TitleFont, PageInfo.TitleFontName);
  SetFontCombo(TableFont, PageInfo.FontName);
  SetFontCombo(HeadFont, PageInfo.HeadFontName);
  TitleRate->SetValue(PageInfo.TitleFontRate);
  TableRate->SetValue(PageInfo.FontRate);
  HeadRate->SetValue(PageInfo.HeadFontRate);
  Paper->setCurrentIndex(std::clamp(PageInfo.PaperNum, 0, static_cast<int>(kPageSizes.size()) - 1));
  PWid->SetValue(PageInfo.PaperWidth);
  PHi->SetValue(PageInfo.PaperHeight);
  UserPaper->setChecked(PageInfo.EnUserPaper);
  MergePage->setChecked(PageInfo.MergePage);
  MergeUserDef->setChecked(PageInfo.MergeUserDef);
  MergeRowCol->setChecked(!PageInfo.MergeUserDef);
  ColCnt->SetValue(PageInfo.ColCnt);
  RowCnt->SetValue(PageInfo.RowCnt);
  VPWid->SetValue(PageInfo.VPaperWidth);
  VPHi->SetValue(PageInfo.VPaperHeight);
  MergeWid->SetValue(PageInfo.MergeWidth);
  ShowHeadFoot(PageInfo.PageHead, Head);
  ShowHeadFoot(PageInfo.PageFoot, Foot);
  StartPage->SetValue(PageInfo.StartPageNum);
  ExcelPageRate->SetValue(PageInfo.ExcelPageRate);
  ExcelXRate->SetValue(PageInfo.ExcelXRate);
  ExcelYRate->SetValue(PageInfo.ExcelYRate);
  UpdateVisibility();
}

void TSetPageDlg::StepMargin(double& value, TStepEdit& edit, int direction) {
  if (direction < 0 && !(value > kMarginStep)) return;
  value = RoundFloat(4, value + direction * kMarginStep);
  ShowMargin(edit, value);
}

void TSetPageDlg::StepRate(int direction) {
  if (direction < 0 && !(vRate > 51)) return;
  if (direction > 0 && !(vRate < 200)) return;
  vRate += direction;
  RateEdit.Edit->setText(Q(FloatToStrDef(vRate)));
}

void TSetPageDlg::StepLineHeight(int direction) {
  vHg = std::clamp(RoundFloat(2, vHg + direction * kLineHeightStep), kMinLineHeight,
                   kMaxLineHeight);
  ShowLineHeight();
}

void TSetPageDlg::StepPos(TStepEdit& edit, int direction) {
  int pos = edit.Edit->text().toInt();
  if (direction < 0 && !(pos > 1)) return;
  edit.Edit->setText(QString::number(pos + direction));
}

void TSetPageDlg::InsertIntoMemo(const QString& text) {
  if (FActiveMemo) FActiveMemo->insertPlainText(text);
}

void TSetPageDlg::EditMemoFont() {
  if (!FActiveMemo) return;
  for (THeadFootControls* c : {&Head, &Foot})
    for (int i = 0; i < 3; ++i) {
      if (c->Memo[i] != FActiveMemo) continue;
      TFontEx& f = c->Font[i];
      bool ok = false;
      QFont initial(Q(f.FontName), f.FontSize > 0 ? f.FontSize : 9);
      QFont chosen = QFontDialog::getFont(&ok, initial, this);
      if (!ok) return;
      f.FontName = chosen.family().toStdString();
      f.FontSize = chosen.pointSize();
      ShowFontLabel(*c, i);
      return;
    }
}

void TSetPageDlg::TakeHeadFoot(THeadFootControls& c, TPageHeadFootBase& dest) {
  dest.LineType = c.LineType->currentIndex();
  bool ok = false;
  const int pos = c.Pos.Edit->text().trimmed().toInt(&ok);
  dest.Pos = ok ? pos : 0;
  std::string* texts[] = {&dest.Left, &dest.Mid, &dest.Right};
  TFontEx* fonts[] = {&dest.FontLeft, &dest.FontMid, &dest.FontRight};
  for (int i = 0; i < 3; ++i) {
    *texts[i] = c.Memo[i]->toPlainText().toStdString();
    // Only the names and sizes change here; colours and styles stay.
    fonts[i]->FontName = c.Font[i].FontName;
    fonts[i]->FontSize = c.Font[i].FontSize;
  }
}

void TSetPageDlg::Confirm() {
  if (!FLoaded) LoadAndShow();
  PageInfo.Top = vtop;
  PageInfo.Bottom = vBottom;
  PageInfo.Left = vLeft;
  PageInfo.Right = vRight;
  PageInfo.Rate = vRate;
  PageInfo.Bgmy = Bgmy->isChecked();
  PageInfo.IsPortrait = Portrait->isChecked();
  PageInfo.PaperNum = Paper->currentIndex();
  PageInfo.PaperWidth = PWid->Value();
  PageInfo.PaperHeight = PHi->Value();
  PageInfo.VPaperWidth = VPWid->Value();
  PageInfo.VPaperHeight = VPHi->Value();
  PageInfo.RowCnt = static_cast<int32_t>(RowCnt->Value());
  PageInfo.ColCnt = static_cast<int32_t>(ColCnt->Value());
  PageInfo.MergePage = MergePage->isChecked();
  PageInfo.MergeUserDef = MergeUserDef->isChecked();
  PageInfo.MergeWidth = MergeWid->Value();
  PageInfo.EnUserPaper = UserPaper->isChecked();
  PageInfo.StartPageNum = static_cast<int32_t>(StartPage->Value());
  PageInfo.LineHeight = vHg;
  PageInfo.TitleFontName = TitleFont->currentText().toStdString();
  PageInfo.TitleFontRate = static_cast<int32_t>(TitleRate->Value());
  PageInfo.FontName = TableFont->currentText().toStdString();
  PageInfo.FontRate = static_cast<int32_t>(TableRate->Value());
  PageInfo.HeadFontName = HeadFont->currentText().toStdString();
  PageInfo.HeadFontRate = static_cast<int32_t>(HeadRate->Value());
  PageInfo.ExcelPageRate = static_cast<int32_t>(ExcelPageRate->Value());
  PageInfo.ExcelXRate = static_cast<int32_t>(ExcelXRate->Value());
  PageInfo.ExcelYRate = static_cast<int32_t>(ExcelYRate->Value());
  TakeHeadFoot(Head, PageInfo.PageHead);
  TakeHeadFoot(Foot, PageInfo.PageFoot);
  PageInfo.SaveToFile(PageSetupFile, PageType);
  accept();
}
