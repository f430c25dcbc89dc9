#include "print/ui/PageForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/core/text/NumberHelpers.h"
#include "print/ui/SetPageDlg.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


// The paper list of the dialog, in PaperNum order; the last entry is the user's paper.
struct TFormPaper {
  const char* Item;
  double Width, Height;
};
constexpr TFormPaper kFormPapers[] = {
    {"A3   （29.7×42 cm）", 29.7, 42},   {"A4   （21×29.7 cm）", 21, 29.7},
    {"A5   （14.8×21cm）", 14.8, 21},    {"B4   （25.7×36.8cm）", 25.7, 36.8},
    {"B5  （18.4×25.7cm）", 18.4, 25.7}, {"8开（26×36.8厘米）", 26, 36.8},
    {"16开（18.4×26厘米）", 18.4, 26},   {"32开（13×18.4厘米）", 13, 18.4},
    {"大32开（14×20.3厘米）", 14, 20.3}, {"自定义纸张", 0, 0}};
constexpr int kUserPaper = 9;
static_assert(std::size(kFormPapers) == kUserPaper + 1);

constexpr const char* kPositionCaptions[] = {"左上", "中上", "右上", "左下", "中下", "右下", "中心"};
constexpr const char* kLineTypes[] = {"(无)", "细线", "粗线", "双线"};
constexpr double kMinRate = 10, kMinRowHi = 0.75;

double Value(const QLineEdit* edit) { return ParsePageEditValue(S(edit->text())); }
int32_t Round100(double v) { return static_cast<int32_t>(std::nearbyint(100 * v)); }

void SetNumber(QLineEdit* edit, double v, const char* unit) { edit->setText(Q(FloatToStrDef(v) + unit)); }

// The picture of a page the watermark preview shows.
QPixmap PagePicture(int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(Qt::darkGray);
  p.drawRect(0, 0, w - 1, h - 1);
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  for (int y = 12; y < h - 8; y += 8) p.drawLine(10, y, w - 11, y);
  return pixmap;
}

}  // namespace

std::string NormalizeChineseFontName(std::string_view name) {
  const QString n = Q(name);
  if (name == "方正姚体" || n.size() < 2) return "宋体";
  const QChar first = n[0] == QChar('@') ? n[1] : n[0];
  if (first.unicode() < 0x4E00 || first.unicode() > 0x9FA5) return "宋体";
  return std::string(name);
}

int32_t PixelsToPaper(int32_t pixels) { return static_cast<int32_t>(std::nearbyint(pixels / 12.0 * 32 + 0.5)); }

TPageForm::TPageForm(bool reduced, QWidget* parent) : QDialog(parent), FReduced(reduced) {
  setWindowTitle("页面设置");
  PageControl1 = new QTabWidget(this);
  PageControl1->addTab(BuildPage(), "页面");
  PageControl1->addTab(BuildWaterMark(), "水印");
  PageControl1->addTab(BuildHeadFoot(), "页眉页脚");
  OkBtn = new QPushButton("确定", this);
  CancelBtn = new QPushButton("取消", this);
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, Guarded([this] {
    SaveToPaper();
    accept();
  }));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  if (reduced) {
    PageControl1->setTabVisible(1, false);
    PageControl1->setTabVisible(2, false);
    for (QWidget* w : {static_cast<QWidget*>(edRate), static_cast<QWidget*>(edRowhi),
                       static_cast<QWidget*>(cbFullPage)})
      w->setVisible(false);
    for (auto* spins : {&spRate, &spRowHi})
      for (QToolButton* b : *spins) b->setVisible(false);
    for (QLabel* l : findChildren<QLabel*>())
      if (l->buddy() == edRate || l->buddy() == edRowhi) l->setVisible(false);
  }
  AskFont = [this](const std::string& current) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, QFont(Q(current)), this);
    return ok ? S(font.family()) : std::string();
  };
  AskWaterPicture = [this] {
    return S(QFileDialog::getOpenFileName(
        this, QString(), QString(), "图片 (*.png *.gif *.jpg *.jpeg *.bmp *.tif *.tiff *.emf *.wmf)"));
  };
  AskBitmap = [this] { return S(QFileDialog::getOpenFileName(this, QString(), QString(), "Bitmaps (*.bmp)")); };
  FFocusWatch.Start(this, [this](QWidget*, QWidget* now) {
    if (now && (now->inherits("QPushButton") || now->inherits("QToolButton"))) return;
    FActiveMemo = nullptr;
    for (const auto& side : Memos)
      for (QPlainTextEdit* m : side)
        if (m == now) FActiveMemo = m;
  });
}

TPageForm::~TPageForm() = default;

// -- Building -----------------------------------------------------------------------------------

namespace {

// An edit with an up and a down button beside it, in one row of `grid`.
QLineEdit* AddStepRow(QGridLayout* grid, int row, const char* caption, std::array<QToolButton*, 2>& spins,
                      QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  auto* edit = new QLineEdit(parent);
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  for (int i = 0; i < 2; ++i) {
    spins[i] = new QToolButton(parent);
    spins[i]->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
    spins[i]->setFocusPolicy(Qt::NoFocus);
    spins[i]->setFixedSize(16, 11);
  }
  auto* spinBox = new QVBoxLayout;
  spinBox->setSpacing(0);
  spinBox->addWidget(spins[0]);
  spinBox->addWidget(spins[1]);
  grid->addLayout(spinBox, row, 2);
  return edit;
}

}  // namespace

QWidget* TPageForm::BuildPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* orientation = new QGroupBox("方向", page);
  auto* oriLayout = new QHBoxLayout(orientation);
  Rad1 = new QRadioButton("纵向", orientation);
  Rad2 = new QRadioButton("横向", orientation);
  Rad1->setChecked(true);
  oriLayout->addWidget(Rad1);
  oriLayout->addWidget(Rad2);
  grid->addWidget(orientation, 0, 0);

  auto* scale = new QWidget(page);
  auto* scaleGrid = new QGridLayout(scale);
  edRate = AddStepRow(scaleGrid, 0, "缩放比例:", spRate, scale);
  edRowhi = AddStepRow(scaleGrid, 1, "表格行高:", spRowHi, scale);
  edRate->setText("100 %");
  edRowhi->setText("1.75 倍行高");
  grid->addWidget(scale, 0, 1);

  auto* paper = new QGroupBox("纸张", page);
  auto* paperGrid = new QGridLayout(paper);
  cbPaperSize = new QComboBox(paper);
  for (const TFormPaper& p : kFormPapers) cbPaperSize->addItem(Q(p.Item));
  edPaperW = new QLineEdit("21", paper);
  edPaperH = new QLineEdit("29.7", paper);
  paperGrid->addWidget(new QLabel("纸张大小:", paper), 0, 0);
  paperGrid->addWidget(cbPaperSize, 0, 1, 1, 3);
  paperGrid->addWidget(new QLabel("宽度(cm):", paper), 1, 0);
  paperGrid->addWidget(edPaperW, 1, 1);
  paperGrid->addWidget(new QLabel("高度(cm):", paper), 1, 2);
  paperGrid->addWidget(edPaperH, 1, 3);
  grid->addWidget(paper, 1, 0, 1, 2);
  PaperChanged(1);

  auto* margins = new QGroupBox("边距", page);
  auto* marginGrid = new QGridLayout(margins);
  edTop = AddStepRow(marginGrid, 0, "上:", spTop, margins);
  edBottom = AddStepRow(marginGrid, 1, "下:", SpBottom, margins);
  auto* right = new QGridLayout;
  edLeft = AddStepRow(right, 0, "左:", SpLeft, margins);
  edRight = AddStepRow(right, 1, "右:", spRight, margins);
  marginGrid->addLayout(right, 0, 3, 2, 3);
  for (QLineEdit* e : {edTop, edBottom, edLeft, edRight}) e->setText("1.5 cm");
  grid->addWidget(margins, 2, 0, 1, 2);

  cbFullPage = new QCheckBox("表格满页", page);
  grid->addWidget(cbFullPage, 3, 0);
  auto* start = new QHBoxLayout;
  StartPageNum = new QSpinBox(page);
  StartPageNum->setRange(1, 10000);
  auto* startLabel = new QLabel("起始页号:", page);
  startLabel->setBuddy(StartPageNum);
  start->addWidget(startLabel);
  start->addWidget(StartPageNum);
  grid->addLayout(start, 3, 1);

  connect(cbPaperSize, &QComboBox::currentIndexChanged, this, Guarded([this](int i) { PaperChanged(i); }));
  connect(edRate, &QLineEdit::editingFinished, this, Guarded([this] { RateExit(); }));
  connect(edRowhi, &QLineEdit::editingFinished, this, Guarded([this] { RowHiExit(); }));
  connect(spRate[0], &QToolButton::clicked, this, Guarded([this] { StepRate(1); }));
  connect(spRate[1], &QToolButton::clicked, this, Guarded([this] { StepRate(-1); }));
  connect(spRowHi[0], &QToolButton::clicked, this, Guarded([this] { StepRowHi(1); }));
  connect(spRowHi[1], &QToolButton::clicked, this, Guarded([this] { StepRowHi(-1); }));
  const std::pair<QLineEdit*, std::array<QToolButton*, 2>*> margin[] = {
      {edTop, &spTop}, {edBottom, &SpBottom}, {edLeft, &SpLeft}, {edRight, &spRight}};
  for (auto [edit, spins] : margin) {
    connect(edit, &QLineEdit::editingFinished, this, Guarded([this, e = edit] { MarginExit(e); }));
    connect((*spins)[0], &QToolButton::clicked, this, Guarded([this, e = edit] { StepMargin(e, 1); }));
    connect((*spins)[1], &QToolButton::clicked, this, Guarded([this, e = edit] { StepMargin(e, -1); }));
  }
  return page;
}

QWidget* TPageForm::BuildWaterMark() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* fileRow = new QHBoxLayout;
  edWaterFile = new QLineEdit(page);
  SpeedButton1 = new QToolButton(page);
  SpeedButton1->setText("…");
  fileRow->addWidget(new QLabel("图片:", page));
  fileRow->addWidget(edWaterFile);
  fileRow->addWidget(SpeedButton1);
  layout->addLayout(fileRow);
  auto* row = new QHBoxLayout;
  auto* preview = new QGroupBox(" 预览 ", page);
  auto* previewLayout = new QVBoxLayout(preview);
  PreviwImage = new QLabel(preview);
  PreviwImage->setFixedSize(128, 96);
  PreviwImage->setPixmap(PagePicture(128, 96));
  previewLayout->addWidget(PreviwImage);
  WaterImage = new QLabel(PreviwImage);
  WaterImage->setFixedSize(32, 32);
  WaterImage->setScaledContents(true);
  WaterImage->setAttribute(Qt::WA_TranslucentBackground);
  WaterImage->move(Offset, Offset);
  WaterImage->hide();
  row->addWidget(preview);
  auto* position = new QGroupBox(" 位置 ", page);
  auto* posGrid = new QGridLayout(position);
  for (int i = 0; i < 7; ++i) {
    PositionButtons[i] = new QPushButton(kPositionCaptions[i], position);
    posGrid->addWidget(PositionButtons[i], i < 3 ? 0 : i < 6 ? 2 : 1, i < 6 ? i % 3 : 1);
    connect(PositionButtons[i], &QPushButton::clicked, this, Guarded([this, i] { PlaceWaterMark(i); }));
  }
  row->addWidget(position);
  layout->addLayout(row);
  layout->addStretch();
  connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] {
    const std::string file = AskWaterPicture ? AskWaterPicture() : std::string();
    if (file.empty()) return;
    edWaterFile->setText(Q(file));
    edWaterFile->setToolTip(Q(file));
    LoadWaterPicture(false);
  }));
  return page;
}

QWidget* TPageForm::BuildHeadFoot() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* buttons = new QHBoxLayout;
  SpeedButton2 = new QPushButton("字体", page);
  SpeedButton3 = new QPushButton("页码", page);
  SpeedButton4 = new QPushButton("总页数", page);
  SpeedButton5 = new QPushButton("日期", page);
  SpeedButton6 = new QPushButton("时间", page);
  SpeedButton7 = new QPushButton("图片", page);
  for (QPushButton* b : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6, SpeedButton7}) {
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  for (int side = 0; side < 2; ++side) {
    auto* group = new QGroupBox(side == 0 ? "页眉" : "页脚", page);
    auto* grid = new QGridLayout(group);
    const char* captions[] = {"左", "中", "右"};
    for (int i = 0; i < 3; ++i) {
      Memos[side][i] = new QPlainTextEdit(group);
      Memos[side][i]->setFixedHeight(48);
      grid->addWidget(new QLabel(captions[i], group), 0, i);
      grid->addWidget(Memos[side][i], 1, i);
    }
    LineTypes[side] = new QComboBox(group);
    for (const char* t : kLineTypes) LineTypes[side]->addItem(t);
    grid->addWidget(new QLabel("分隔线", group), 2, 0);
    grid->addWidget(LineTypes[side], 2, 1);
    auto* pos = new QHBoxLayout;
    Positions[side] = new QLineEdit(group);
    Positions[side]->setToolTip("0.1mm");
    pos->addWidget(new QLabel("边距", group));
    pos->addWidget(Positions[side]);
    for (int i = 0; i < 2; ++i) {
      PosSpins[side][i] = new QToolButton(group);
      PosSpins[side][i]->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
      PosSpins[side][i]->setFocusPolicy(Qt::NoFocus);
      pos->addWidget(PosSpins[side][i]);
      connect(PosSpins[side][i], &QToolButton::clicked, this, Guarded([this, side, i] { StepPos(side, i == 0 ? 1 : -1); }));
    }
    grid->addLayout(pos, 2, 2);
    layout->addWidget(group);
  }
  connect(SpeedButton2, &QPushButton::clicked, this, Guarded([this] { EditFont(); }));
  connect(SpeedButton3, &QPushButton::clicked, this, Guarded([this] { InsertPlaceholder("第%页码%页", false); }));
  connect(SpeedButton4, &QPushButton::clicked, this, Guarded([this] { InsertPlaceholder("共%总页数%页", false); }));
  connect(SpeedButton5, &QPushButton::clicked, this, Guarded([this] { InsertPlaceholder("%年%年%月%月%日%日", true); }));
  connect(SpeedButton6, &QPushButton::clicked, this, Guarded([this] { InsertPlaceholder("%时间%", false); }));
  connect(SpeedButton7, &QPushButton::clicked, this, Guarded([this] {
    if (!FActiveMemo || !AskBitmap) return;
    const std::string file = AskBitmap();
    if (!file.empty()) FActiveMemo->insertPlainText(Q("[IMG=" + file + "]"));
  }));
  return page;
}

// -- Runs ---------------------------------------------------------------------------------------

bool TPageForm::Run(TPageInfo& paper, TWaterMarkValue& waterMark) {
  TPageForm form(false);
  form.FPaper.AssignFrom(&paper);
  form.WaterX = waterMark.X;
  form.WaterY = waterMark.Y;
  form.edWaterFile->setText(Q(waterMark.File));
  form.LoadFromPaper();
  if (form.exec() != QDialog::Accepted) return false;
  paper.AssignFrom(&form.FPaper);
  waterMark = {form.WaterX, form.WaterY, S(form.edWaterFile->text())};
  return true;
}

bool TPageForm::Run(TPageInfo& paper) {
  TPageForm form(true);
  form.FPaper.AssignFrom(&paper);
  form.LoadFromPaper();
  if (form.exec() != QDialog::Accepted) return false;
  paper.AssignFrom(&form.FPaper);
  return true;
}

// -- Loading and saving -------------------------------------------------------------------------

void TPageForm::LoadFromPaper() {
  const TPageInfo& p = FPaper;
  cbPaperSize->setCurrentIndex(std::clamp(p.PaperNum, 0, kUserPaper));
  PaperChanged(cbPaperSize->currentIndex());
  edPaperW->setText(Q(FloatToStrDef(p.PaperWidth)));
  edPaperH->setText(Q(FloatToStrDef(p.PaperHeight)));
  (p.Orientation() == 0 ? Rad1 : Rad2)->setChecked(true);
  SetNumber(edTop, p.Top, " cm");
  SetNumber(edLeft, p.Left, " cm");
  SetNumber(edBottom, p.Bottom, " cm");
  SetNumber(edRight, p.Right, " cm");
  SetNumber(edRate, p.Rate, " %");
  SetNumber(edRowhi, p.LineHeight, " 倍行高");
  cbFullPage->setChecked(p.Bgmy);
  StartPageNum->setValue(p.StartPageNum);
  for (int side = 0; side < 2; ++side) {
    const TPageHeadFootBase& hf = HeadFoot(side);
    LineTypes[side]->setCurrentIndex(std::clamp(hf.LineType, 0, 3));
    Positions[side]->setText(QString::number(hf.Pos));
    const std::string* texts[] = {&hf.Left, &hf.Mid, &hf.Right};
    const TFontEx* fonts[] = {&hf.FontLeft, &hf.FontMid, &hf.FontRight};
    for (int i = 0; i < 3; ++i) {
      Memos[side][i]->setPlainText(Q(*texts[i]));
      FFonts[side][i].AssignFrom(fonts[i]);
      FFonts[side][i].FontName = NormalizeChineseFontName(fonts[i]->FontName);
      QFont font(Q(FFonts[side][i].FontName));
      if (fonts[i]->FontSize > 0) font.setPointSize(fonts[i]->FontSize);
      Memos[side][i]->setFont(font);
    }
  }
  LoadWaterPicture(true);
}

void TPageForm::SaveToPaper() {
  TPageInfo& p = FPaper;
  p.PaperNum = cbPaperSize->currentIndex();
  p.PaperWidth = Value(edPaperW);
  p.PaperHeight = Value(edPaperH);
  p.SetOrientation(Rad1->isChecked() ? 0 : 1);
  p.Top = Value(edTop);
  p.Left = Value(edLeft);
  p.Bottom = Value(edBottom);
  p.Right = Value(edRight);
  p.Rate = Value(edRate);
  p.LineHeight = Value(edRowhi);
  p.Bgmy = cbFullPage->isChecked();
  p.StartPageNum = StartPageNum->value();
  for (int side = 0; side < 2; ++side) {
    TPageHeadFootBase& hf = HeadFoot(side);
    hf.LineType = LineTypes[side]->currentIndex();
    bool ok = false;
    const int pos = Positions[side]->text().trimmed().toInt(&ok);
    hf.Pos = ok ? pos : 0;
    std::string* texts[] = {&hf.Left, &hf.Mid, &hf.Right};
    TFontEx* fonts[] = {&hf.FontLeft, &hf.FontMid, &hf.FontRight};
    for (int i = 0; i < 3; ++i) {
      *texts[i] = S(Memos[side][i]->toPlainText());
      fonts[i]->FontName = NormalizeChineseFontName(FFonts[side][i].FontName);
      fonts[i]->FontSize = FFonts[side][i].FontSize;
    }
  }
}

// -- Value steps --------------------------------------------------------------------------------

void TPageForm::PaperChanged(int index) {
  const bool user = index == kUserPaper;
  if (!user && index >= 0) {
    edPaperW->setText(Q(FloatToStrDef(kFormPapers[index].Width)));
    edPaperH->setText(Q(FloatToStrDef(kFormPapers[index].Height)));
  }
  for (QLineEdit* e : {edPaperW, edPaperH}) {
    e->setReadOnly(!user);
    QPalette palette = e->palette();
    palette.setColor(QPalette::Base, user ? Qt::white : palette.color(QPalette::Button));
    e->setPalette(palette);
  }
}

void TPageForm::RateExit() { SetNumber(edRate, std::max(kMinRate, std::nearbyint(Value(edRate))), " %"); }

void TPageForm::RowHiExit() { SetNumber(edRowhi, std::max(kMinRowHi, Value(edRowhi)), " 倍行高"); }

void TPageForm::MarginExit(QLineEdit* edit) { SetNumber(edit, std::max(0.0, Value(edit)), " cm"); }

void TPageForm::StepRate(int direction) {
  SetNumber(edRate, std::max(kMinRate, std::nearbyint(Value(edRate)) + direction), " %");
}

void TPageForm::StepRowHi(int direction) {
  SetNumber(edRowhi, std::max(kMinRowHi, Value(edRowhi) + 0.25 * direction), " 倍行高");
}

void TPageForm::StepMargin(QLineEdit* edit, int direction) {
  SetNumber(edit, std::max(0.0, Value(edit) + 0.1 * direction), " cm");
}

void TPageForm::StepPos(int which, int direction) {
  TPageHeadFootBase& hf = HeadFoot(which);
  bool ok = false;
  const int shown = Positions[which]->text().trimmed().toInt(&ok);
  if (ok) hf.Pos = shown;
  if (direction > 0)
    ++hf.Pos;
  else if (hf.Pos > 1)
    --hf.Pos;
  Positions[which]->setText(QString::number(hf.Pos));
}

// -- Header and footer --------------------------------------------------------------------------

void TPageForm::InsertPlaceholder(const std::string& text, bool blankAlsoWhenEmpty) {
  if (!FActiveMemo) return;
  const QString current = FActiveMemo->toPlainText();
  const bool blank = current.isEmpty() ? blankAlsoWhenEmpty : !current.endsWith(' ');
  FActiveMemo->insertPlainText(Q((blank ? " " : "") + text));
}

void TPageForm::EditFont() {
  if (!FActiveMemo || !AskFont) return;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 3; ++i) {
      if (Memos[side][i] != FActiveMemo) continue;
      TFontEx& font = FFonts[side][i];
      const std::string chosen = AskFont(NormalizeChineseFontName(font.FontName));
      if (chosen.empty()) return;
      font.FontName = NormalizeChineseFontName(chosen);
      FActiveMemo->setFont(QFont(Q(font.FontName)));
      return;
    }
}

// -- Watermark ----------------------------------------------------------------------------------

int32_t TPageForm::PrintableWidth() const {
  const double paper = Value(Rad1->isChecked() ? edPaperW : edPaperH);
  return Round100(paper) - Round100(Value(edLeft)) - Round100(Value(edRight));
}

int32_t TPageForm::PrintableHeight() const {
  const double paper = Value(Rad1->isChecked() ? edPaperH : edPaperW);
  return Round100(paper) - Round100(Value(edTop)) - Round100(Value(edBottom));
}

void TPageForm::LoadWaterPicture(bool place) {
  FWaterPicture = QImage();
  const QString file = edWaterFile->text();
  if (!file.isEmpty() && QFileInfo::exists(file)) FWaterPicture.load(file);
  if (FWaterPicture.isNull()) {
    // A missing file, or a metafile Qt cannot draw: no picture, the name is kept.
    WaterImage->hide();
    return;
  }
  WaterImage->setPixmap(QPixmap::fromImage(FWaterPicture));
  WaterImage->show();
  if (!place) return;
  const int32_t w = PrintableWidth(), h = PrintableHeight();
  const int left = w > 0 ? static_cast<int>(std::lround(double(WaterX) / w * PreviwImage->width())) : 0;
  const int top = h > 0 ? static_cast<int>(std::lround(double(WaterY) / h * PreviwImage->height())) : 0;
  WaterImage->move(left, top);
}

void TPageForm::PlaceWaterMark(int index) {
  const int32_t w = PrintableWidth(), h = PrintableHeight();
  const int32_t p = PixelsToPaper(FWaterPicture.width()), q = PixelsToPaper(FWaterPicture.height());
  const int pw = PreviwImage->width(), ph = PreviwImage->height();
  const int iw = WaterImage->width(), ih = WaterImage->height();
  const int column = index == 6 ? 1 : index % 3;  // 0 left, 1 centre, 2 right
  const int row = index == 6 ? 1 : index < 3 ? 0 : 2;  // 0 top, 1 centre, 2 bottom
  const int x = column == 0 ? Offset : column == 1 ? (pw - iw) / 2 : pw - iw - Offset;
  const int y = row == 0 ? Offset : row == 1 ? (ph - ih) / 2 : ph - ih - Offset;
  WaterImage->move(x, y);
  WaterX = column == 0 ? 0 : column == 1 ? (w - p) / 2 : w - p;
  WaterY = row == 0 ? 0 : row == 1 ? (h - q) / 2 : h - q;
}
