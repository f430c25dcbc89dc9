#include "tables/ui/TableToolBar.h"

#include <QPainter>
#include <QPolygon>
#include <utility>

#include "tables/ui/ViewDocking.h"
#include "base/ui/kit/GuardedSlot.h"

TTableToolBar::TTableToolBar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize({16, 16});
}

void TTableToolBar::DockInto(ITableView* site) { DockWidgetInto(this, site); }

TSpeedButton::TSpeedButton(QWidget* parent, bool allowAllUp, int32_t groupIndex)
    : QToolButton(parent), FAllowAllUp(allowAllUp), FGroupIndex(groupIndex) {
  setCheckable(groupIndex > 0);
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QToolButton::clicked, this, Guarded([this] { Clicked(); }));
}

void TSpeedButton::SetDown(bool down) {
  if (FGroupIndex <= 0) return;
  setChecked(down);
  if (down) ReleaseGroup();
}

// Qt has toggled the button already: a group button that came up stays down unless its group
// allows all up.
void TSpeedButton::Clicked() {
  if (FGroupIndex > 0) {
    if (isChecked()) ReleaseGroup();
    else if (!FAllowAllUp) setChecked(true);
  }
  if (OnClick) OnClick(*this);
}

void TSpeedButton::ReleaseGroup() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  for (TSpeedButton* other : parent->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly))
    if (other != this && other->FGroupIndex == FGroupIndex) other->setChecked(false);
}

std::unique_ptr<ITableView> MakeTableToolBar() {
  auto bar = std::make_unique<TTableToolBar>();
  bar->hide();
  return bar;
}

ITableToolButton* MakeSpeedButton(ITableView* owner, const std::string& glyph, const std::string& caption,
                                  const std::string& hint, TToolButtonClick onClick, bool allowAllUp,
                                  int32_t groupIndex) {
  auto* control = dynamic_cast<QWidget*>(owner);
  if (!control) return nullptr;
  auto* button = new TSpeedButton(control, allowAllUp, groupIndex);
  button->setText(QString::fromStdString(caption));
  button->setToolTip(QString::fromStdString(hint));
  const QPixmap pixmap = ToolButtonGlyph(glyph);
  if (!pixmap.isNull()) button->setIcon(QIcon(pixmap));
  button->setToolButtonStyle(caption.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->OnClick = std::move(onClick);
  if (auto* bar = dynamic_cast<TTableToolBar*>(control)) bar->addWidget(button);
  else button->hide();
  return button;
}

QPixmap ToolButtonGlyph(const std::string& name) {
  if (name != "ENMODIFY") return {};
  QPixmap glyph(16, 16);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing);
  // A pencil from the lower left to the upper right: the lead, the wood and the body.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(250, 200, 60));
  p.drawPolygon(QPolygon({{4, 10}, {11, 3}, {13, 5}, {6, 12}}));
  p.setBrush(QColor(240, 220, 180));
  p.drawPolygon(QPolygon({{4, 10}, {6, 12}, {2, 14}}));
  p.setBrush(QColor(200, 80, 80));
  p.drawPolygon(QPolygon({{11, 3}, {12, 2}, {14, 4}, {13, 5}}));
  return glyph;
}
