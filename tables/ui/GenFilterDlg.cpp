/*
 * Builds the two filter pop-ups of a table and carries a filter from loading to confirmation.
 * SetViewData places a pop-up, keeps the address of the caller's filter and fills the controls
 * from it. Nothing is written back until Confirm, which calls StoreFilter and then dispatches
 * GSM_APPLYFILTER to MasterTable or, under Run, leaves the result to the caller. The filter is
 * held by pointer, so it must outlive the pop-up's use. Open pop-ups are kept in a map by table
 * address, through guarded pointers because they delete themselves on close.
 */
#include "tables/ui/GenFilterDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <map>

#include "tables/gen/GenStrtbl.h"
#include "tables/gen/GenTableUi.h"
#include "tables/ui/XhFrm.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {
// A TColor holds red in its lowest byte and blue in its third, so 16378845 (0xF9EBDD) becomes red
// 221, green 235, blue 249.
QColor Bgr(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr TColor kPopupColor = 16378845;
constexpr TColor kFrameColor = 6579300;
}  // namespace

// -- Shared ---------------------------------------------------------------------------------------

TGenFilterPopup::TGenFilterPopup(const char* name, int width, int height, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
  setWindowTitle(Q(name));
  setFixedSize(width, height);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Bgr(kPopupColor));
  setPalette(pal);
  QFont f(Q("微软雅黑"));
  f.setPointSize(9);
  setFont(f);
  OKBtn = new QPushButton(Q("确认"), this);
  CancelBtn = new QPushButton(Q("放弃"), this);
  connect(OKBtn, &QPushButton::clicked, this, Guarded([this] { Confirm(); }));
  connect(CancelBtn, &QPushButton::clicked, this, Guarded([this] { close(); }));
}

QHBoxLayout* TGenFilterPopup::ButtonRow() {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  return row;
}

void TGenFilterPopup::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(Bgr(kFrameColor));
  // A one-pixel pen draws the right and bottom lines just outside the given rectangle, so it is
  // shrunk by one to keep them inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TGenFilterPopup::SetViewData(TFilterColData& filter, int left, int top) {
  const QScreen* screen = QApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  QWidget* main = QApplication::activeWindow();
  // The lower limit is the active window's frame; the screen's work area stands in when there is
  // none or when it is this pop-up.
  const int bottom = main && main != this ? main->frameGeometry().bottom() : area.bottom();
  // Keeps 25 pixels free below: with bottom 1000, height 300 and top 800 the pop-up moves up to
  // 675. The screen's top edge wins if that would be too high.
  if (top + height() > bottom - 25) top = bottom - 25 - height();
  move(left, std::max(area.top(), top));
  FFilter = &filter;
  LoadFilter(filter);
}

void TGenFilterPopup::SetViewData(TFilterColData& filter, const TRect& rect) {
  const QScreen* screen = QApplication::primaryScreen();
  const int right = screen ? screen->availableGeometry().right() : 1920;
  int left = rect.Left - 2;
  // Without room to the right the pop-up is aligned to the cell's right edge: Left 1800, Right
  // 1900, width 230 on a screen ending at 1919 gives left 1670.
  if (left + width() > right) left = rect.Right - width();
  SetViewData(filter, left, rect.Top);
}

bool TGenFilterPopup::Run(TFilterColData& filter, int left, int top) {
  SetViewData(filter, left - 2, top);
  FModalOk = false;
  const TGenStrtbl* master = MasterTable;
  MasterTable = nullptr;  // the caller applies the result
  // The object must survive its own closing, since the loop below and the returned FModalOk still
  // read it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The loop handles events until the pop-up is hidden. "放弃" or a click outside hides it without
  // Confirm, so FModalOk stays false.
  show();
  while (isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  MasterTable = const_cast<TGenStrtbl*>(master);
  return FModalOk;
}

void TGenFilterPopup::Confirm() {
  if (FFilter) {
    // Storing comes before the message, so the table receives the filter with the new values in
    // it.
    StoreFilter(*FFilter);
    FModalOk = true;
    if (MasterTable) {
      TDocMessage m;
      m.msg = GSM_APPLYFILTER;
      m.obj = FFilter;
      MasterTable->DispatchMsg(nullptr, m);
    }
  }
  close();
}

// -- Value list -----------------------------------------------------------------------------------

TSelectItemsDlg::TSelectItemsDlg(QWidget* parent) : TGenFilterPopup("选择", 230, 300, parent) {
  AllCheck = new QCheckBox(Q("全部"), this);
  SwapBtn = new QPushButton(Q("交换选择"), this);
  ItemList = new QListWidget(this);
  ItemList->setStyleSheet("QListWidget::item { height: 17px; }");
  auto* top = new QHBoxLayout;
  top->addWidget(AllCheck);
  top->addStretch();
  top->addWidget(SwapBtn);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(6, 6, 6, 6);
  box->addLayout(top);
  box->addWidget(ItemList, 1);
  box->addLayout(ButtonRow());
  setTabOrder(AllCheck, SwapBtn);
  setTabOrder(SwapBtn, ItemList);
  setTabOrder(ItemList, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  connect(AllCheck, &QCheckBox::clicked, this, Guarded([this](bool on) {
    // Each setCheckState emits itemChanged; the flag keeps FollowItems from running for each row
    // and changing AllCheck halfway. The handler hangs on clicked, which setChecked does not emit,
    // so FollowItems cannot trigger it in turn.
    FLoading = true;
    for (int i = 0; i < ItemList->count(); ++i) ItemList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    FLoading = false;
  }));
  connect(ItemList, &QListWidget::itemChanged, this, Guarded([this] {
    if (!FLoading) FollowItems();
  }));
  connect(SwapBtn, &QPushButton::clicked, this, Guarded([this] {
    FLoading = true;
    for (int i = 0; i < ItemList->count(); ++i) {
      QListWidgetItem* item = ItemList->item(i);
      item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    FLoading = false;
    // The rows changed silently, so AllCheck is brought into line once, after the whole swap.
    FollowItems();
  }));
}

void TSelectItemsDlg::FollowItems() {
  // AllCheck is ticked only when there is at least one row and no row is unticked; an empty list
  // leaves it unticked.
  bool all = ItemList->count() > 0;
  for (int i = 0; i < ItemList->count() && all; ++i) all = ItemList->item(i)->checkState() == Qt::Checked;
  AllCheck->setChecked(all);
}

void TSelectItemsDlg::LoadFilter(TFilterColData& filter) {
  // The rows are already in the list when their check state is set, so itemChanged fires during
  // loading too.
  FLoading = true;
  ItemList->clear();
  for (int32_t i = 0; i < filter.ValueCount(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(filter.Value(i)), ItemList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(filter.Ticked(i) ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
  FollowItems();
}

void TSelectItemsDlg::StoreFilter(TFilterColData& filter) {
  // ticks[i] belongs to filter.Value(i), because LoadFilter added the rows in that order.
  std::vector<bool> ticks;
  for (int i = 0; i < ItemList->count(); ++i) ticks.push_back(ItemList->item(i)->checkState() == Qt::Checked);
  // A ticked AllCheck outweighs the single rows. The length is kept, so an empty list still yields
  // no ticks.
  if (AllCheck->isChecked()) ticks.assign(ticks.size(), true);
  StoreFilterTicks(filter, ticks);
}

// -- Condition ------------------------------------------------------------------------------------

TFilterExpressDlg::TFilterExpressDlg(QWidget* parent) : TGenFilterPopup("条件", 254, 299, parent) {
  auto* label = new QLabel(Q("表达式"), this);
  ExpEdit = new QLineEdit(this);
  label->setBuddy(ExpEdit);
  auto* symbols = new QLabel(Q("可用条件符号："), this);
  OpList = new QListWidget(this);
  for (const char* op : {"  >                              (大于)", "  <                              (小于)",
                         "  =                              (等于)", "  >=                            (大于等于)",
                         "  <=                            (小于等于)", "  OR                            (或)",
                         "  AND                          (与)"})
    OpList->addItem(Q(op));
  // The list is only a legend: being disabled it takes no selection, and the operators are typed
  // into ExpEdit.
  OpList->setEnabled(false);
  auto* example = new QLabel(Q("例：\n表达式：(>=30 and < 50 ) or (>500) \n意义：大于等于30并且小于50 或者大于500"), this);
  example->setStyleSheet("color: red");
  auto* edit = new QHBoxLayout;
  edit->addWidget(label);
  edit->addWidget(ExpEdit, 1);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(6, 6, 6, 6);
  box->addLayout(edit);
  box->addWidget(symbols);
  box->addWidget(OpList, 1);
  box->addWidget(example);
  box->addLayout(ButtonRow());
  connect(ExpEdit, &QLineEdit::returnPressed, this, Guarded([this] { Confirm(); }));
}

void TFilterExpressDlg::LoadFilter(TFilterColData& filter) { ExpEdit->setText(QString::fromStdString(filter.Filter)); }

void TFilterExpressDlg::StoreFilter(TFilterColData& filter) {
  // Blanks around the expression are dropped, so an entry of blanks alone stores an empty Filter.
  filter.Filter = ExpEdit->text().trimmed().toStdString();
  filter.DspFilter = filter.Filter;
  filter.ChkList = false;
}

// -- The table's user interface ------------------------------------------------------------------

namespace {
// An entry can outlast its pop-up: when the pop-up deletes itself the QPointer turns null, and the
// entry stays until CloseFilterPopup removes it or the next pop-up replaces it.
std::map<const TGenStrtbl*, QPointer<TGenFilterPopup>>& OpenPopups() {
  static std::map<const TGenStrtbl*, QPointer<TGenFilterPopup>> popups;
  return popups;
}

class TGenTableUi : public IGenTableUi {
public:
  bool EditScheme(TGenStrtbl&, TAutoxhEdit& scheme) override { return EditAutoXhPlan(scheme, ""); }
  void ShowFilterPopup(TGenStrtbl& table, TFilterColData& filter, const TRect& rect) override {
    // A table has one pop-up at a time; the old one goes even when ValType then asks for none.
    CloseFilterPopup(table);
    TGenFilterPopup* popup = nullptr;
    if (filter.ValType == kFilterValueList)
      popup = new TSelectItemsDlg(QApplication::activeWindow());
    else if (filter.ValType == kFilterCondition)
      popup = new TFilterExpressDlg(QApplication::activeWindow());
    if (!popup) return;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Set before showing, since Confirm sends its message only when MasterTable is there.
    popup->MasterTable = &table;
    popup->SetViewData(filter, rect);
    OpenPopups()[&table] = popup;
    popup->show();
    popup->setFocus();
  }
  void CloseFilterPopup(TGenStrtbl& table) override {
    auto it = OpenPopups().find(&table);
    if (it == OpenPopups().end()) return;
    // The pointer is null when the pop-up was closed by the user and has since been deleted; then
    // only the entry is left to remove.
    if (it->second) it->second->close();
    OpenPopups().erase(it);
  }
};
}  // namespace

std::shared_ptr<IGenTableUi> MakeGenTableUi() { return std::make_shared<TGenTableUi>(); }

TGenFilterPopup* GenFilterPopupOf(const TGenStrtbl& table) {
  auto it = OpenPopups().find(&table);
  // Null both without an entry and when the entry's pop-up has already been deleted.
  return it == OpenPopups().end() ? nullptr : it->second.data();
}
