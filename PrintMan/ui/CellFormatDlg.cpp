/*
 * Turns a cell's format code into dialog controls and the controls back into a code. SetData
 * parses a code into options and fills the controls. From then on each change rebuilds the code
 * and writes it to the read-only box edFormat, which doubles as the result: FormatText simply
 * reads it back. ExecCellFormatDlg runs the whole round for the current cell of a report, and
 * touches the report only after OK. SetData has to come before the dialog is shown, as the
 * constructor selects no category.
 */
#include "PrintMan/ui/CellFormatDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include "PrintMan/reports/GenReportBase.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


// The designed client size.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

}  // namespace

TCellFormat::TCellFormat(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("单元格格式"));
  setFont(DialogFont());
  setFixedSize(kWidth, kHeight);
  PageControl = new QTabWidget(this);
  PageControl->setGeometry(8, 8, 384, 248);
  auto* page = new QWidget;
  PageControl->addTab(page, QStringLiteral("数字"));

  lbFLLabel = new QLabel(QStringLiteral("分类"), page);
  lbFLLabel->setGeometry(8, 8, 100, 16);
  lbFL = new QListWidget(page);
  lbFL->setGeometry(8, 26, 112, 186);
  // Options and SetData use the row number itself as the category, so the order of these items
  // must match the printman fc constants.
  lbFL->addItems({QStringLiteral("常规"), QStringLiteral("数字"), QStringLiteral("百分比"), QStringLiteral("大写人民币")});
  lbFLLabel->setBuddy(lbFL);

  NumberGroup = new QGroupBox(QStringLiteral("数字格式"), page);
  NumberGroup->setGeometry(128, 4, 244, 208);
  edFormatLabel = new QLabel(QStringLiteral("类型"), NumberGroup);
  edFormatLabel->setGeometry(10, 22, 60, 16);
  edFormat = new QLineEdit(NumberGroup);
  edFormat->setGeometry(10, 40, 224, 21);
  edFormat->setReadOnly(true);
  edFormat->setFocusPolicy(Qt::NoFocus);
  SpDecLabel = new QLabel(QStringLiteral("小数位数"), NumberGroup);
  SpDecLabel->setGeometry(10, 75, 70, 16);
  SpDec = new QSpinBox(NumberGroup);
  SpDec->setGeometry(90, 72, 64, 21);
  SpDec->setRange(0, printman::kMaxFormatDecimals);
  SpDecLabel->setBuddy(SpDec);
  cbZeroLabel = new QLabel(QStringLiteral("数字0时显"), NumberGroup);
  cbZeroLabel->setGeometry(10, 104, 70, 16);
  cbZero = new QComboBox(NumberGroup);
  cbZero->setGeometry(90, 101, 64, 21);
  cbZero->setEditable(true);
  cbZero->addItems({QStringLiteral("0"), QString(), QStringLiteral("-")});
  cbZero->setCurrentIndex(1);
  cbZeroLabel->setBuddy(cbZero);
  cbSplit = new QCheckBox(QStringLiteral("使用千位分隔符(，)"), NumberGroup);
  cbSplit->setGeometry(10, 132, 220, 19);
  cbKh = new QCheckBox(QStringLiteral("负数加括号"), NumberGroup);
  cbKh->setGeometry(10, 156, 220, 19);
  cbLastZero = new QCheckBox(QStringLiteral("去除小数点尾数的0"), NumberGroup);
  cbLastZero->setGeometry(10, 180, 220, 19);

  OkBtn = new QPushButton(QStringLiteral("确定"), this);
  OkBtn->setGeometry(228, 266, 75, 25);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("取消"), this);
  CancelBtn->setGeometry(312, 266, 75, 25);

  setTabOrder(lbFL, SpDec);
  setTabOrder(SpDec, cbZero);
  setTabOrder(cbZero, cbSplit);
  setTabOrder(cbSplit, cbKh);
  setTabOrder(cbKh, cbLastZero);
  setTabOrder(cbLastZero, OkBtn);
  setTabOrder(OkBtn, CancelBtn);

  // The slots are connected last, so the values set above, such as the preset zero text, build no
  // code while the dialog is still being put together.
  connect(lbFL, &QListWidget::currentRowChanged, this, Guarded([this] { lbFLClick(); }));
  connect(SpDec, &QSpinBox::valueChanged, this, Guarded([this] { SpDecChange(); }));
  // The box is editable, so the slot follows the text and not the index: a typed zero text counts
  // like a listed one.
  connect(cbZero, &QComboBox::currentTextChanged, this, Guarded([this] { SpDecChange(); }));
  // clicked comes from the user only, not from setChecked, so SetData can set these boxes without
  // starting a rebuild.
  for (QCheckBox* box : {cbSplit, cbKh, cbLastZero}) connect(box, &QCheckBox::clicked, this, Guarded([this] { SpDecChange(); }));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

printman::TCellFormatOptions TCellFormat::Options() const {
  printman::TCellFormatOptions o;
  o.Category = lbFL->currentRow();
  o.Decimals = SpDec->value();
  o.ZeroText = cbZero->currentText().toStdString();
  o.Thousands = cbSplit->isChecked();
  o.Parentheses = cbKh->isChecked();
  o.StripZeros = cbLastZero->isChecked();
  return o;
}

// The printman:: prefix is needed: inside the class the plain name finds this member, which takes
// no argument.
std::string TCellFormat::BuildFormat() const { return printman::BuildFormat(Options()); }

std::string TCellFormat::FormatText() const { return edFormat->text().toStdString(); }

void TCellFormat::SetData(const std::string& sou) {
  const printman::TCellFormatOptions o = printman::FormatOptionsOf(sou);
  {
    FLoading = true;
    const QSignalBlocker list(lbFL);
    // A general code brings no number settings, so the controls then keep the values they had.
    if (o.Category != printman::fcGeneral) {
      SpDec->setValue(o.Decimals);
      cbZero->setCurrentText(Q(o.ZeroText));
      cbSplit->setChecked(o.Thousands);
      cbKh->setChecked(o.Parentheses);
      cbLastZero->setChecked(o.StripZeros);
    }
    lbFL->setCurrentRow(o.Category);
    FLoading = false;
  }
  // The list's signal was blocked during loading, so the visibility and the code are brought up to
  // date here, once, with all controls filled.
  lbFLClick();
}

void TCellFormat::lbFLClick() {
  const int category = lbFL->currentRow();
  // The row is -1 while nothing is selected, and there is no category to show.
  if (category < 0) return;
  const bool numbers = category == printman::fcNumber || category == printman::fcPercent;
  const bool general = category == printman::fcGeneral;
  for (QWidget* w : {static_cast<QWidget*>(cbZeroLabel), static_cast<QWidget*>(cbZero),
                     static_cast<QWidget*>(cbSplit), static_cast<QWidget*>(cbKh), static_cast<QWidget*>(cbLastZero)})
    w->setVisible(numbers);
  // The money category keeps the decimals as they were shown.
  if (numbers || general) {
    // Going from 数字 to 大写人民币 leaves the decimals visible; going there from 常规 leaves them hidden,
    // though SpDec's value still goes into the code.
    SpDecLabel->setVisible(numbers);
    SpDec->setVisible(numbers);
  }
  edFormat->setText(general ? Q(printman::kGeneralFormat) : Q(BuildFormat()));
}

void TCellFormat::SpDecChange() {
  // Filling the spin box and the zero text during SetData fires this slot; without the flag, codes
  // would be built from half-loaded controls.
  if (FLoading) return;
  edFormat->setText(Q(BuildFormat()));
}

void TCellFormat::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  lbFL->setFocus();
}

bool ExecCellFormatDlg(TGenReportBase& report, QWidget* parent) {
  TCellFormat dialog(parent);
  const printman::TCell* cell = report.GetCell(report.CurCol(), report.CurRow());
  // A position without a cell is loaded as an empty code, so the dialog still opens.
  dialog.SetData(cell ? cell->Format() : std::string());
  if (dialog.exec() != QDialog::Accepted) return false;
  report.TextFormatClick(dialog.FormatText());
  return true;
}
