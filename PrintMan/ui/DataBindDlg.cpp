/*
 * Edits one data binding, which is a type number plus an XML definition. Run does the whole round:
 * Load reads the XML into a record and fills the page of that type, the user edits, and GetResult
 * builds a new record from the page and returns its XML. Chart bindings use TChartInfo, the others
 * TDataBindDef. The radio buttons lead: the chosen type decides which page is shown, and a page
 * change by the user is reverted. FSwitching marks page changes made by the code, and the property
 * loadedChartType carries a chart type the box cannot show from Load to GetResult.
 */
#include "PrintMan/ui/DataBindDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "PrintMan/reports/ChartInfo.h"
#include "PrintMan/reports/ReportCells.h"
#include "base/ui/kit/CjkFonts.h"
#include "print/devices/PageRecords.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The index is both the button id and the bind type number that is handed back, so the order must
// agree with the printman dbt constants.
constexpr std::array<const char*, 9> kTypeItems = {"输入框", "下拉", "日期", "Check", "Radio",
                                                   "对话框", "图表", "图像", "标签"};
// The value lists of the fixed-list boxes.
constexpr std::array<const char*, 4> kChartTypes = {"Line", "Bar", "Pie", "Map"};
// In these lists entry i is the stored value for item i of the matching box, so 中 at position 1 is
// stored as "center". Change a list and its box together.
constexpr std::array<const char*, 3> kHorz = {"left", "center", "right"};
constexpr std::array<const char*, 3> kVert = {"top", "center", "bottom"};
constexpr std::array<const char*, 3> kGraphTypes = {"uri", "qrcode", "bar"};
// Page indexes, in the order in which the constructor adds the tabs.
enum { pgInput, pgChart, pgGraph, pgLabel };

std::string Trim(const QString& s) { return s.trimmed().toStdString(); }
// Goes through QString, so Unicode spaces at the ends, such as the full-width space, are removed
// too.
std::string Trim(const std::string& s) { return Trim(QString::fromStdString(s)); }

// The position of a stored value in its list, ignoring case: in kHorz "Center" gives 1. An empty
// or unknown value gives 0, so the box then shows its first item.
template <size_t N>
int PositionIn(const std::array<const char*, N>& list, const std::string& value) {
  const QString v = Q(value);
  for (size_t i = 0; i < N; ++i)
    if (v.compare(QString::fromUtf8(list[i]), Qt::CaseInsensitive) == 0) return int(i);
  return 0;
}

// The value at the box's position; a box without a selection keeps what was loaded.
template <size_t N>
std::string ValueAt(const std::array<const char*, N>& list, const QComboBox* box, const std::string& loaded) {
  // The index is -1 without a selection, so the sign is tested before the cast to size_t.
  const int i = box->currentIndex();
  return i >= 0 && size_t(i) < N ? std::string(list[size_t(i)]) : loaded;
}

QComboBox* FixedBox(QWidget* parent, std::initializer_list<const char*> items) {
  auto* box = new QComboBox(parent);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  return box;
}

QPlainTextEdit* Memo(QWidget* parent, const char* hint) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setPlaceholderText(QString::fromUtf8(hint));
  // Tab moves on to the next control; by default the editor would insert a tab character into the
  // text.
  memo->setTabChangesFocus(true);
  return memo;
}

// A record read from its XML text; a text that is no readable record leaves it cleared.
template <class R>
void ReadRecord(R& record, const std::string& def) {
  try {
    // The exception stops here, so Load goes on and shows the page with the values of a cleared
    // record.
    record.SetXMLText(def);
  } catch (const std::exception&) {
    record.Clear();
  }
}

}  // namespace

TDataBindDlg::TDataBindDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("数据输入定义"));
  setFont(DialogFont());
  auto* root = new QHBoxLayout(this);

  InputType = new QGroupBox(QStringLiteral("绑定类型"), this);
  auto* typeLayout = new QVBoxLayout(InputType);
  InputTypeButtons = new QButtonGroup(this);
  for (size_t i = 0; i < kTypeItems.size(); ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(kTypeItems[i]), InputType);
    InputTypeButtons->addButton(b, int(i));
    typeLayout->addWidget(b);
  }
  typeLayout->addStretch();
  root->addWidget(InputType);

  auto* right = new QVBoxLayout;
  PageControl1 = new QTabWidget(this);
  PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);

  // 输入
  auto* input = new QWidget;
  auto* f = new QFormLayout(input);
  EdSource = Memo(input, "(\"选项1\", \"选项2\")");
  f->addRow(QStringLiteral("值域"), EdSource);
  // The position itself is stored as ChkType, from 0 for (无) to 6 for 数值, so reordering the items
  // would change the meaning of definitions already saved.
  ValType = FixedBox(input, {"(无)", "正则匹配", "范围", "大于", "小于", "包含", "数值"});
  EdValidity = new QLineEdit(input);
  auto* validity = new QHBoxLayout;
  validity->addWidget(ValType);
  validity->addWidget(EdValidity, 1);
  CbEnEmpty = new QCheckBox(QStringLiteral("允许空"), input);
  validity->addWidget(CbEnEmpty);
  f->addRow(QStringLiteral("有效性"), validity);
  EdRight = new QLineEdit(input);
  f->addRow(QStringLiteral("权限组"), EdRight);
  edHint = new QLineEdit(input);
  f->addRow(QStringLiteral("提示"), edHint);
  edUDef = Memo(input, "");
  f->addRow(QStringLiteral("自定义"), edUDef);
  cbGroup = new QComboBox(input);
  // The box gets no items here, so the group is handled purely as text when loading and reading
  // back.
  cbGroup->setEditable(true);
  f->addRow(QStringLiteral("分组"), cbGroup);
  edValId = new QLineEdit(input);
  f->addRow(QStringLiteral("数据标识"), edValId);
  PageControl1->addTab(input, QStringLiteral("输入"));

  // 图表
  auto* chart = new QWidget;
  auto* g = new QGridLayout(chart);
  auto label = [chart](const char* text) { return new QLabel(QString::fromUtf8(text), chart); };
  cbChartType = FixedBox(chart, {"折线图", "柱状图", "饼图"});
  g->addWidget(label("图表类型"), 0, 0);
  g->addWidget(cbChartType, 0, 1);
  edChartTitle = new QLineEdit(chart);
  g->addWidget(label("标题"), 1, 0);
  g->addWidget(edChartTitle, 1, 1);
  cbChartTitleX = FixedBox(chart, {"左", "中", "右"});
  g->addWidget(label("位置"), 1, 2);
  g->addWidget(cbChartTitleX, 1, 3);
  cbChartShowLb = new QCheckBox(QStringLiteral("显示值"), chart);
  g->addWidget(cbChartShowLb, 2, 0, 1, 2);
  cbChartShowlegend = new QCheckBox(QStringLiteral("显示图例"), chart);
  g->addWidget(cbChartShowlegend, 3, 0, 1, 2);
  cbChartLegendXLabel = label("水平位置");
  cbChartLegendX = FixedBox(chart, {"左", "中", "右"});
  cbChartLegendYLabel = label("垂直位置");
  cbChartLegendY = FixedBox(chart, {"上", "中", "下"});
  g->addWidget(cbChartLegendXLabel, 4, 0);
  g->addWidget(cbChartLegendX, 4, 1);
  g->addWidget(cbChartLegendYLabel, 4, 2);
  g->addWidget(cbChartLegendY, 4, 3);
  edChartNodeX = new QLineEdit(chart);
  g->addWidget(label("X轴节点"), 5, 0);
  g->addWidget(edChartNodeX, 5, 1);
  edChartTitleXLabel = label("X轴名称");
  edChartTitleX = new QLineEdit(chart);
  g->addWidget(edChartTitleXLabel, 5, 2);
  g->addWidget(edChartTitleX, 5, 3);
  cbChartXLableRoateLabel = label("X轴标签倾斜角度");
  cbChartXLableRoate = FixedBox(chart, {"0", "15", "30", "45", "60", "75", "90"});
  // Editable, so angles between the listed steps can be typed; GetResult parses the text.
  cbChartXLableRoate->setEditable(true);
  cbChartXLableRoateUnit = label("度");
  g->addWidget(cbChartXLableRoateLabel, 6, 0);
  g->addWidget(cbChartXLableRoate, 6, 1);
  g->addWidget(cbChartXLableRoateUnit, 6, 2);
  edChartNodeY = new QLineEdit(chart);
  g->addWidget(label("Y轴节点"), 7, 0);
  g->addWidget(edChartNodeY, 7, 1);
  edChartTitleYLabel = label("Y轴名称");
  edChartTitleY = new QLineEdit(chart);
  g->addWidget(edChartTitleYLabel, 7, 2);
  g->addWidget(edChartTitleY, 7, 3);
  // The position is stored as DataGroupType, 0 to 2, so this order is part of the saved format.
  cbDataSourceType = FixedBox(chart, {"List", "Group", "Detail"});
  g->addWidget(label("数据源类型"), 8, 0);
  g->addWidget(cbDataSourceType, 8, 1);
  edSvrAds = new QLineEdit(chart);
  g->addWidget(label("服务地址"), 9, 0);
  g->addWidget(edSvrAds, 9, 1, 1, 3);
  g->setRowStretch(10, 1);
  PageControl1->addTab(chart, QStringLiteral("图表"));

  // 图像
  auto* graph = new QWidget;
  auto* gf = new QFormLayout(graph);
  cbGraphType = FixedBox(graph, {"图像Uri", "二维码", "条码"});
  gf->addRow(QStringLiteral("类型"), cbGraphType);
  edUDefG = Memo(graph, "用户自定义属性");
  gf->addRow(QStringLiteral("自定义"), edUDefG);
  PageControl1->addTab(graph, QStringLiteral("图像"));

  // 标签
  auto* labelPage = new QWidget;
  auto* lf = new QFormLayout(labelPage);
  edUDefL = Memo(labelPage, "用户自定义属性");
  lf->addRow(QStringLiteral("自定义"), edUDefL);
  PageControl1->addTab(labelPage, QStringLiteral("标签"));

  right->addWidget(PageControl1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  root->addLayout(right, 1);
  resize(560, 420);

  InputTypeButtons->button(0)->setChecked(true);
  cbChartShowlegend->setChecked(false);
  // A new legend starts at centre and bottom, positions 1 and 2 of kHorz and kVert.
  cbChartLegendX->setCurrentIndex(1);
  cbChartLegendY->setCurrentIndex(2);
  // idClicked reports user clicks only. Code that checks a button, as Load does, has to call
  // InputTypeClick itself.
  connect(InputTypeButtons, &QButtonGroup::idClicked, this, Guarded([this] { InputTypeClick(); }));
  connect(cbChartType, &QComboBox::currentIndexChanged, this, Guarded([this] { cbChartTypeChange(); }));
  connect(cbChartShowlegend, &QCheckBox::toggled, this, Guarded([this] { cbChartShowlegendClick(); }));
  // Pages follow the bind type: any other change of page is taken back.
  connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int) {
    // With 输入框 chosen, a click on the 图像 tab ends up here and InputTypeClick goes back to page 0.
    // The flag keeps its own page change from starting it again.
    if (!FSwitching) InputTypeClick();
  }));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The defaults above were set before the slots were connected, so the page and the visible
  // controls are first matched to them here.
  InputTypeClick();
}

// checkedId is -1 when no button is checked; that counts as type 0.
int32_t TDataBindDlg::BindType() const { return std::max(0, InputTypeButtons->checkedId()); }

// Chart, graph and label have pages of their own; every other type shares the input page, and Load
// and GetResult branch on the same result.
int TDataBindDlg::PageOf(int32_t type) const {
  return type == printman::dbtChart ? pgChart : type == printman::dbtGraph ? pgGraph
                                                : type == printman::dbtLabel ? pgLabel : pgInput;
}

void TDataBindDlg::InputTypeClick() {
  // setCurrentIndex sends currentChanged at once, so the flag must be up before the call and down
  // after it; left up, later tab clicks would no longer be reverted.
  FSwitching = true;
  PageControl1->setCurrentIndex(PageOf(BindType()));
  FSwitching = false;
  cbChartTypeChange();
  cbChartShowlegendClick();
}

void TDataBindDlg::cbChartTypeChange() {
  // No selection, index -1, also counts as having axes, so a loaded "Map" shows the axis fields.
  const bool axes = cbChartType->currentIndex() != 2;  // 饼图 has no axes
  for (QWidget* w : {static_cast<QWidget*>(edChartTitleXLabel), static_cast<QWidget*>(edChartTitleX),
                     static_cast<QWidget*>(edChartTitleYLabel), static_cast<QWidget*>(edChartTitleY),
                     static_cast<QWidget*>(cbChartXLableRoateLabel), static_cast<QWidget*>(cbChartXLableRoate),
                     static_cast<QWidget*>(cbChartXLableRoateUnit)})
    w->setVisible(axes);
}

// Hiding the position boxes does not clear them: GetResult writes both positions even when the
// legend is off.
void TDataBindDlg::cbChartShowlegendClick() {
  const bool on = cbChartShowlegend->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cbChartLegendXLabel), static_cast<QWidget*>(cbChartLegendX),
                     static_cast<QWidget*>(cbChartLegendYLabel), static_cast<QWidget*>(cbChartLegendY)})
    w->setVisible(on);
}

void TDataBindDlg::Load(const std::string& def, int32_t dataBindType) {
  // Valid types are 0 to 8; -1 or 9 becomes 0. The next line relies on this, as the button group
  // returns null for an id it does not know.
  if (dataBindType < 0 || dataBindType >= int32_t(kTypeItems.size())) dataBindType = 0;
  InputTypeButtons->button(dataBindType)->setChecked(true);
  InputTypeClick();
  // An invalid QVariant removes the property, so a chart type from an earlier Load cannot turn up
  // in a later result.
  setProperty("loadedChartType", QVariant());
  // Only the page of the loaded type is filled. The others keep what they had, which in a new
  // dialog is the constructor's defaults.
  switch (PageOf(dataBindType)) {
    case pgChart: {
      TChartInfo c;
      ReadRecord(c, def);
      const int type = PositionIn(kChartTypes, c.ChartType);
      // "Map" is at position 3 but the box has only 3 items, so nothing is selected. GetResult
      // then returns the text kept in loadedChartType, unless the user picks a type.
      cbChartType->setCurrentIndex(type < cbChartType->count() ? type : -1);
      setProperty("loadedChartType", Q(c.ChartType));
      edChartTitle->setText(Q(c.Title));
      cbChartTitleX->setCurrentIndex(PositionIn(kHorz, c.TitleX));
      cbChartShowLb->setChecked(c.ShowLb);
      cbChartShowlegend->setChecked(c.Showlegend);
      cbChartLegendX->setCurrentIndex(PositionIn(kHorz, c.LegendX));
      cbChartLegendY->setCurrentIndex(PositionIn(kVert, c.LegendY));
      edChartNodeX->setText(Q(c.Xnode));
      edChartTitleX->setText(Q(c.Xname));
      // Set as text and not by index, so an angle outside the list, such as 20, is shown
      // unchanged.
      cbChartXLableRoate->setCurrentText(QString::number(c.Rotate));
      edChartNodeY->setText(Q(c.Ynode));
      edChartTitleY->setText(Q(c.Yname));
      cbDataSourceType->setCurrentIndex(c.DataGroupType >= 0 && c.DataGroupType < 3 ? c.DataGroupType : -1);
      edSvrAds->setText(Q(c.SvrURL));
      break;
    }
    case pgGraph: {
      TDataBindDef d;
      ReadRecord(d, def);
      cbGraphType->setCurrentIndex(PositionIn(kGraphTypes, d.Source));
      edUDefG->setPlainText(Q(d.UserAttribs));
      break;
    }
    case pgLabel: {
      TDataBindDef d;
      ReadRecord(d, def);
      edUDefL->setPlainText(Q(d.UserAttribs));
      break;
    }
    default: {
      TDataBindDef d;
      ReadRecord(d, def);
      EdSource->setPlainText(Q(Trim(d.Source)));
      // ChkType comes from the XML, so a number outside 0 to 6 is shown as (无) and not as an empty
      // box.
      ValType->setCurrentIndex(d.ChkType >= 0 && d.ChkType < ValType->count() ? d.ChkType : 0);
      EdValidity->setText(Q(Trim(d.ChkExpr)));
      CbEnEmpty->setChecked(d.EnEmpty);
      EdRight->setText(Q(Trim(d.Right)));
      edHint->setText(Q(Trim(d.Hint)));
      edUDef->setPlainText(Q(d.UserAttribs));
      cbGroup->setCurrentText(Q(d.Group));
      edValId->setText(Q(d.ValId));
    }
  }
  // A box set to the value it already has sends no signal, so visibility is matched to the loaded
  // values here and does not depend on the slots.
  cbChartTypeChange();
  cbChartShowlegendClick();
}

// Reads only the page of the chosen type, so entries left on another page after a change of type
// are dropped. The record starts out new, not from the loaded one: fields the page does not set
// keep the record's defaults.
void TDataBindDlg::GetResult(int32_t& dataBindType, std::string& def) const {
  dataBindType = BindType();
  switch (PageOf(dataBindType)) {
    case pgChart: {
      TChartInfo c;
      // The second source matters only while the box has no selection; once the user picks an
      // item, its entry in the list wins.
      c.ChartType = ValueAt(kChartTypes, cbChartType, property("loadedChartType").toString().toStdString());
      c.Title = Trim(edChartTitle->text());
      c.TitleX = ValueAt(kHorz, cbChartTitleX, "");
      c.ShowLb = cbChartShowLb->isChecked();
      c.Showlegend = cbChartShowlegend->isChecked();
      c.LegendX = ValueAt(kHorz, cbChartLegendX, "");
      c.LegendY = ValueAt(kVert, cbChartLegendY, "");
      c.Xnode = Trim(edChartNodeX->text());
      c.Xname = Trim(edChartTitleX->text());
      bool ok = false;
      // toInt takes whole numbers only: " 30 " gives 30 after trimming, while an empty text,
      // "12.5" or "30度" fails and is stored as 0.
      const int rotate = cbChartXLableRoate->currentText().trimmed().toInt(&ok);
      c.Rotate = ok ? rotate : 0;
      c.Ynode = Trim(edChartNodeY->text());
      c.Yname = Trim(edChartTitleY->text());
      // Load leaves the box unselected for a number outside 0 to 2, and that -1 is stored as 0,
      // "List".
      c.DataGroupType = std::max(0, cbDataSourceType->currentIndex());
      c.SvrURL = Trim(edSvrAds->text());
      def = c.XMLText();
      return;
    }
    case pgGraph: {
      TDataBindDef d;
      d.Source = ValueAt(kGraphTypes, cbGraphType, "");
      d.UserAttribs = Trim(edUDefG->toPlainText());
      def = d.XMLText();
      return;
    }
    case pgLabel: {
      TDataBindDef d;
      d.UserAttribs = Trim(edUDefL->toPlainText());
      def = d.XMLText();
      return;
    }
    default: {
      TDataBindDef d;
      d.Source = Trim(EdSource->toPlainText());
      // Keeps a box without a selection, index -1, from storing a negative check type.
      d.ChkType = std::max(0, ValType->currentIndex());
      d.ChkExpr = Trim(EdValidity->text());
      d.EnEmpty = CbEnEmpty->isChecked();
      d.Right = Trim(EdRight->text());
      d.Hint = Trim(edHint->text());
      d.UserAttribs = Trim(edUDef->toPlainText());
      d.Group = Trim(cbGroup->currentText());
      d.ValId = Trim(edValId->text());
      def = d.XMLText();
    }
  }
}

void TDataBindDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus starts on the chosen type, so the arrow keys can change it straight away. The reason
  // given is one for which Qt styles normally draw the focus frame.
  if (QAbstractButton* b = InputTypeButtons->checkedButton()) b->setFocus(Qt::ActiveWindowFocusReason);
}

// Both arguments are input and output. They are written only after OK, so on cancel the caller's
// type and definition stay as they were.
bool TDataBindDlg::Run(std::string& def, int32_t& dataBindType) {
  TDataBindDlg dlg;
  dlg.Load(def, dataBindType);
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.GetResult(dataBindType, def);
  return true;
}
