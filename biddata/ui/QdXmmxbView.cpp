#include "biddata/ui/QdXmmxbView.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/ui/kit/UiColor.h"
#include "biddata/ui/BidFrameForms.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// Background of table views and frame panels (0x00BBGGRR).
constexpr TColor kPanelColor = 0xFBF0E6;
constexpr int kToolPanelHeight = 20;

struct TLevelButton {
  const char* Name;
  const char* Caption;
  int Tag;
};
constexpr TLevelButton kLevelButtons[] = {
    {"But_FB", "部", 1}, {"But_QD", "清", 2}, {"But_DE", "定", 3}, {"But_CL", "材", 4}};

void PaintBackground(QWidget& widget, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace

TBidViewPanel* NewBidPanel(QWidget* parent, const char* name, TColor color) {
  auto* panel = new TBidViewPanel(parent);
  panel->setObjectName(QString::fromUtf8(name));
  panel->SetColor(color);
  return panel;
}

TQdXmmxbView::TQdXmmxbView(QWidget* parent, TQdXmmxb& table) : QWidget(parent), FTable(&table) {
  setObjectName("tpanel");
  PaintBackground(*this, kPanelColor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FToolPnl = NewBidPanel(this, "ToolPanel", kPanelColor);
  FToolPnl->setFixedHeight(kToolPanelHeight);
  delete FToolPnl->layout();  // the buttons go in a row
  auto* buttons = new QHBoxLayout(FToolPnl);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (const TLevelButton& b : kLevelButtons) {
    auto* button = new QToolButton(FToolPnl);
    button->setObjectName(b.Name);
    button->setText(QString::fromUtf8(b.Caption));
    button->setAutoRaise(true);  // flat until the pointer is over it
    button->setFixedSize(23, kToolPanelHeight);
    button->setProperty("Tag", b.Tag);
    button->setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the grid
    const int tag = b.Tag;
    QObject::connect(button, &QToolButton::clicked, this, Guarded([this, tag] {
      if (FTable) FTable->SetShowLevel(tag);
    }));
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addWidget(FToolPnl);
}

TQdXmmxbView::~TQdXmmxbView() {
  if (TQdXmmxb* table = FTable) {
    FTable = nullptr;
    table->ViewDestroyed(this);
  }
}

void TQdXmmxbView::AdoptGrid(std::unique_ptr<IGridView> grid) {
  auto* widget = dynamic_cast<QWidget*>(grid.get());
  if (!widget) return;
  (void)grid.release();  // the panel owns it as its child widget
  FGrid = dynamic_cast<IGridView*>(widget);
  widget->setObjectName("FGrid");
  widget->setParent(this);
  static_cast<QVBoxLayout*>(layout())->addWidget(widget, 1);
}

QToolButton* TQdXmmxbView::LevelButton(int tag) const {
  for (const TLevelButton& b : kLevelButtons)
    if (b.Tag == tag) return FToolPnl->findChild<QToolButton*>(b.Name);
  return nullptr;
}

std::unique_ptr<IQdXmmxbView> MakeQdXmmxbView(ITableView* owner, TQdXmmxb& table) {
  return std::make_unique<TQdXmmxbView>(dynamic_cast<QWidget*>(owner), table);
}
