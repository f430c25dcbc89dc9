#include "biddata/ui/FrmAddDynamicCol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <string>

#include "tables/grid/TableField.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The items of the alignment box in the order of TDataAlign, and of the type box in the order
// of the data types.
const char* const kAlignItems[] = {"居左", "居中", "居右"};
const char* const kTypeItems[] = {"字符", "实数", "整数", "布尔"};
constexpr int kTypeReal = 1;

// The system keeps multi-line labels with CR LF; the editor shows plain line feeds.
QString LabelToEditor(const std::string& label) {
  return QString::fromStdString(label).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string EditorToLabel(const QString& text) {
  std::string label = QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
  // One trailing line feed, then one trailing carriage return, as a memo's final line break.
  if (!label.empty() && label.back() == '\n') label.pop_back();
  if (!label.empty() && label.back() == '\r') label.pop_back();
  return label;
}

}  // namespace

TFrmAddDynamicCol::TFrmAddDynamicCol(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("设置列属性"));
  setFont(DialogFont());
  Panel1 = new QFrame(this);
  Panel2 = new QFrame(this);
  Panel1->setFrameShape(QFrame::StyledPanel);

  Label3 = new QLabel(QStringLiteral("显示标题"), Panel1);
  Edtlabel = new QPlainTextEdit(Panel1);
  Edtlabel->setTabChangesFocus(true);
  Edtlabel->setMinimumHeight(60);
  Label1 = new QLabel(QStringLiteral("对齐方式"), Panel1);
  CmbAlign = new QComboBox(Panel1);
  for (const char* item : kAlignItems) CmbAlign->addItem(QString::fromUtf8(item));
  Label4 = new QLabel(QStringLiteral("数据类型"), Panel1);
  CmbType = new QComboBox(Panel1);
  for (const char* item : kTypeItems) CmbType->addItem(QString::fromUtf8(item));
  Label2 = new QLabel(QStringLiteral("小数位数"), Panel1);
  SpinEdit = new QSpinBox(Panel1);
  SpinEdit->setRange(0, 15);
  Label5 = new QLabel(QStringLiteral("显示位数"), Panel1);
  spColDisXsDec = new QSpinBox(Panel1);
  spColDisXsDec->setRange(0, 15);
  Label6 = new QLabel(QStringLiteral("列　　号:"), Panel1);
  Label7 = new QLabel(Panel1);
  CBSum = new QCheckBox(QStringLiteral("自动合计"), Panel1);
  chkDj = new QCheckBox(QStringLiteral("单价"), Panel1);
  chkMulSel = new QCheckBox(QStringLiteral("复选列"), Panel1);
  Label3->setBuddy(Edtlabel);
  Label1->setBuddy(CmbAlign);
  Label4->setBuddy(CmbType);
  Label2->setBuddy(SpinEdit);
  Label5->setBuddy(spColDisXsDec);

  auto* grid = new QGridLayout(Panel1);
  grid->addWidget(Label6, 0, 0);
  grid->addWidget(Label7, 0, 1);
  grid->addWidget(Label3, 1, 0, Qt::AlignTop);
  grid->addWidget(Edtlabel, 1, 1, 1, 3);
  grid->addWidget(Label1, 2, 0);
  grid->addWidget(CmbAlign, 2, 1);
  grid->addWidget(Label4, 2, 2);
  grid->addWidget(CmbType, 2, 3);
  grid->addWidget(Label2, 3, 0);
  grid->addWidget(SpinEdit, 3, 1);
  grid->addWidget(Label5, 3, 2);
  grid->addWidget(spColDisXsDec, 3, 3);
  grid->addWidget(CBSum, 4, 1);
  grid->addWidget(chkDj, 4, 2);
  grid->addWidget(chkMulSel, 4, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(1, 1);

  BitBtn1 = new QPushButton(QStringLiteral("确定"), Panel2);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), Panel2);
  BitBtn1->setDefault(true);
  auto* buttons = new QHBoxLayout(Panel2);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1, 1);
  layout->addWidget(Panel2);

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(CmbType, &QComboBox::currentIndexChanged, this, Guarded([this] { CmbTypeChange(); }));
  setTabOrder(Edtlabel, CmbAlign);
  setTabOrder(CmbAlign, CmbType);
  setTabOrder(CmbType, SpinEdit);
  setTabOrder(SpinEdit, spColDisXsDec);
  setTabOrder(spColDisXsDec, CBSum);
  setTabOrder(CBSum, chkMulSel);
  setTabOrder(chkMulSel, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
}

void TFrmAddDynamicCol::showEvent(QShowEvent* event) {
  if (!FFilled) {
    FFilled = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

void TFrmAddDynamicCol::FormShow() {
  if (Field) {
    Label7->setText(QString::number(Field->ID));
    Edtlabel->setPlainText(LabelToEditor(Field->Displaylabel));
    SpinEdit->setValue(Field->DecNum);
    const int align = static_cast<int>(Field->Align);
    CmbAlign->setCurrentIndex(align >= 0 && align <= 2 ? align : -1);
    CBSum->setChecked(Options.AutoSum);
    chkDj->setChecked(Options.IsDj);
    CmbType->setCurrentIndex(Options.DataType >= 0 && Options.DataType <= 3 ? Options.DataType : -1);
    spColDisXsDec->setValue(Options.DisXsDec);
    chkMulSel->setChecked(Field->DisplayType == dstCheck);
  }
  CmbTypeChange();
}

void TFrmAddDynamicCol::CmbTypeChange() {
  CmbType->setEnabled(TypeMayChange);
  const bool real = CmbType->currentIndex() == kTypeReal;
  SpinEdit->setEnabled(real);
  spColDisXsDec->setEnabled(real);
  CBSum->setEnabled(true);
  chkDj->setVisible(false);
}

void TFrmAddDynamicCol::WriteBack() {
  if (Field) {
    Field->Displaylabel = EditorToLabel(Edtlabel->toPlainText());
    Field->DecNum = static_cast<int16_t>(SpinEdit->value());
    const QString align = CmbAlign->currentText();
    for (int i = 0; i < 3; ++i)
      if (align == QString::fromUtf8(kAlignItems[i])) Field->Align = static_cast<TDataAlign>(i);
    Field->DisplayType = chkMulSel->isChecked() ? dstCheck : dstNormal;
  }
  Options.AutoSum = CBSum->isChecked();
  Options.DataType = CmbType->currentIndex();
  Options.DisXsDec = spColDisXsDec->value();
  Options.IsDj = chkDj->isChecked();
}

bool ShowColumnPropertyDialog(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options) {
  TFrmAddDynamicCol dlg;
  dlg.Field = field;
  dlg.Options = options;
  dlg.SumAllowed = sumAllowed;
  dlg.TypeMayChange = typeMayChange;
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.WriteBack();
  options = dlg.Options;
  return true;
}
