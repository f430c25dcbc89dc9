#include "tables/ui/SearchDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/core/services/UiServices.h"
#include "tables/grid/GridFind.h"
#include "tables/grid/GridTable.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {
}  // namespace

TSearchDlg::TSearchDlg(TGridTable& table, QWidget* parent) : QDialog(parent), FTable(table) {
  setWindowTitle(Q("搜索"));
  setFont(DialogFont());
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label1 = new QLabel(Q("查找内容(&N)"), this);
  Edit1 = new QComboBox(this);
  Edit1->setEditable(true);
  Edit1->setCompleter(nullptr);
  Edit1->setInsertPolicy(QComboBox::NoInsert);
  Edit1->setMinimumWidth(240);
  Label1->setBuddy(Edit1);

  Label2 = new QLabel(Q("搜索方式"), this);
  SchType = new QComboBox(this);
  SchType->addItems({Q("按行"), Q("按列")});
  SchType->setCurrentIndex(0);
  Label2->setBuddy(SchType);
  CBCase = new QCheckBox(Q("忽略大小写"), this);
  Label3 = new QLabel(Q("搜索内容"), this);
  CBContext = new QComboBox(this);
  CBContext->addItems({Q("值"), Q("公式")});
  CBContext->setCurrentIndex(0);
  Label3->setBuddy(CBContext);

  auto* direction = new QGroupBox(Q("方向"), this);
  RBUp = new QRadioButton(Q("向上"), direction);
  RBDown = new QRadioButton(Q("向下"), direction);
  RadioButton1 = new QRadioButton(Q("全部"), direction);
  RBDown->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->setContentsMargins(9, 6, 9, 6);
  directionLayout->addWidget(RBUp);
  directionLayout->addWidget(RBDown);
  directionLayout->addWidget(RadioButton1);

  BitBtn1 = new QPushButton(Q("找下一个"), this);
  BitBtn2 = new QPushButton(Q("关闭"), this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* fields = new QGridLayout();
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(Edit1, 0, 1, 1, 3);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(SchType, 1, 1);
  fields->addWidget(CBCase, 1, 2, 1, 2);
  fields->addWidget(Label3, 2, 0);
  fields->addWidget(CBContext, 2, 1);
  fields->addWidget(direction, 3, 0, 1, 4);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QVBoxLayout();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  auto* main = new QHBoxLayout(this);
  main->addLayout(fields, 1);
  main->addLayout(buttons);
  setTabOrder(Edit1, SchType);
  setTabOrder(SchType, CBCase);
  setTabOrder(CBCase, CBContext);
  setTabOrder(CBContext, RBUp);
  setTabOrder(RBUp, RBDown);
  setTabOrder(RBDown, RadioButton1);
  setTabOrder(RadioButton1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  for (const std::string& item : LoadSearchHistory()) Edit1->addItem(QString::fromStdString(item));
  Edit1->setCurrentIndex(-1);
  Edit1->setFocus();
}

TSearchDlg::~TSearchDlg() {
  std::vector<std::string> items;
  for (int i = 0; i < Edit1->count(); ++i) items.push_back(Edit1->itemText(i).toStdString());
  SaveSearchHistory(items);
}

void TSearchDlg::BitBtn1Click() {
  const QString text = Edit1->currentText();
  std::vector<std::string> items;
  for (int i = 0; i < Edit1->count(); ++i) items.push_back(Edit1->itemText(i).toStdString());
  AddSearchHistory(items, text.toStdString());
  Edit1->blockSignals(true);
  Edit1->clear();
  for (const std::string& item : items) Edit1->addItem(QString::fromStdString(item));
  Edit1->setCurrentIndex(0);
  Edit1->blockSignals(false);

  TFindOptions options;
  options.Text = text.toStdString();
  options.Direction = RBUp->isChecked() ? sdUp : RadioButton1->isChecked() ? sdAll : sdDown;
  options.Order = SchType->currentIndex() == 1 ? soByCol : soByRow;
  options.IgnoreCase = CBCase->isChecked();
  options.Formula = CBContext->currentIndex() == 1;
  int row = 0, col = 0;
  if (FindInGridTable(FTable, options, row, col)) {
    if (IGridView* grid = FTable.ShowGrid()) {
      grid->SetCurrentCell(col, row);
    } else {
      FTable.SetCurPos(row, col);
    }
    return;
  }
  MessageBoxService()->MessageBox("找不到匹配的文字", kCaptionTip, TMsgDlgButtons::mbOK,
                                  TMsgDlgType::mtInformation);
}

void ShowSearchDlg(TGridTable& table) {
  TSearchDlg dialog(table);
  dialog.exec();
}
