/*
 * Cuts a widget into panels docked to its sides and keeps them arranged as sizes and visibility
 * change. The panel's create calls fix a child's width or height and register it with the layout,
 * which later reads those limits back as widget maximums when it hands out space. Splitters go
 * through the same list, so registration order decides what lies next to what. On teardown, table
 * views are detached first so that Qt's parent-child deletion does not reach them.
 */
#include "tables/ui/FramePanel.h"

#include <QApplication>
#include <algorithm>

#include "base/ui/controls/SplitterEx.h"

// CreateSplitter casts a TPanelAlign straight to TAlign, which works only while these values
// match.
static_assert(static_cast<int>(TAlign::alTop) == paTop && static_cast<int>(TAlign::alBottom) == paBottom &&
                  static_cast<int>(TAlign::alLeft) == paLeft && static_cast<int>(TAlign::alRight) == paRight &&
                  static_cast<int>(TAlign::alClient) == paClient,
              "panel alignments are the platform's alignment values");

// -- Layout -------------------------------------------------------------------------------------------

TAlignLayout::~TAlignLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TAlignLayout::AddAligned(QWidget* widget, TPanelAlign align) {
  // Makes the widget a child of the layout's own widget; the item created next belongs to the
  // layout, whose destructor deletes it.
  addChildWidget(widget);
  FItems.append({new QWidgetItem(widget), align});
  invalidate();
}

TPanelAlign TAlignLayout::AlignOf(const QWidget* widget) const {
  for (const TItem& i : FItems)
    if (i.Item->widget() == widget) return i.Align;
  return paNone;
}

QLayoutItem* TAlignLayout::itemAt(int index) const {
  return index >= 0 && index < FItems.size() ? FItems[index].Item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
  // Null past the end is what stops Qt's item loops and the destructor's; otherwise the caller
  // owns the returned item.
  if (index < 0 || index >= FItems.size()) return nullptr;
  return FItems.takeAt(index).Item;
}

// Each side in turn takes its children's sizes off the free rectangle, in the order they were
// added, so a splitter added after its panel lies on the panel's inner edge.
void TAlignLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // contentsRect() works from the rectangle the base call has just stored, so that call must come
  // first.
  QRect free = contentsRect();
  for (TPanelAlign side : {paTop, paBottom, paLeft, paRight}) {
    for (const TItem& i : FItems) {
      if (i.Align != side || i.Item->isEmpty()) continue;
      QWidget* w = i.Item->widget();
      const bool across = side == paTop || side == paBottom;
      // Clamped to the space left: a widget with no maximum of its own takes all of it, and later
      // ones get zero.
      const int wanted = across ? std::min(w->maximumHeight(), free.height()) : std::min(w->maximumWidth(), free.width());
      const int size = std::max(wanted, 0);
      QRect place;
      switch (side) {
        case paTop: place = QRect(free.left(), free.top(), free.width(), size); free.setTop(free.top() + size); break;
        // QRect's bottom is inclusive: with free rows 0 to 99 and size 10, the child starts at 90
        // and free then ends at 89.
        case paBottom: place = QRect(free.left(), free.bottom() - size + 1, free.width(), size); free.setBottom(free.bottom() - size); break;
        case paLeft: place = QRect(free.left(), free.top(), size, free.height()); free.setLeft(free.left() + size); break;
        default: place = QRect(free.right() - size + 1, free.top(), size, free.height()); free.setRight(free.right() - size); break;
      }
      i.Item->setGeometry(place);
    }
  }
  // Runs after all sides are cut; several client children get the same rectangle and overlap.
  for (const TItem& i : FItems)
    if (i.Align == paClient && !i.Item->isEmpty()) i.Item->setGeometry(free);
}

namespace {

// A table frees its own view, so Qt must not free it with a panel: a table view among a panel's
// children is taken out (hidden, without parent) instead. True when `child` was one.
bool ReleaseTableView(QWidget* child) {
  // A frame panel also passes the ITableView cast, so it is excluded here and stays owned by its
  // parent.
  if (!dynamic_cast<ITableView*>(child) || qobject_cast<TFramePanel*>(child)) return false;
  child->hide();
  child->setParent(nullptr);
  return true;
}

}  // namespace

// -- Panel --------------------------------------------------------------------------------------------

TFramePanel::TFramePanel(QWidget* parent) : QWidget(parent), FLayout(new TAlignLayout(this)) {
  setAutoFillBackground(true);
  FFocusWatch.Start(this, &TFramePanel::FocusChanged);
}

TFramePanel::~TFramePanel() {
  // Detaching children can move the focus, which must not call the handler of a half-destroyed
  // panel.
  OnEnter = nullptr;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) ReleaseTableView(child);
}

void TFramePanel::SetVisible(bool visible) {
  if (parentWidget()) {
    setVisible(visible);
    return;
  }
  FVisibleUndocked = visible;
  if (!visible) hide();
}

bool TFramePanel::Visible() const {
  if (!parentWidget()) return FVisibleUndocked;
  // Qt marks a new child hidden until it is first shown; requiring the explicit flag too counts
  // such a panel as visible.
  return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void TFramePanel::DockInto(ITableView* site) {
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) return;
  // Read before setParent, since with a parent Visible() no longer answers from FVisibleUndocked,
  // and setParent itself hides the widget.
  const bool visible = Visible();
  setParent(parent);
  if (auto* aligned = dynamic_cast<TAlignLayout*>(parent->layout()))
    aligned->AddAligned(this, paClient);
  else if (QLayout* layout = parent->layout())
    layout->addWidget(this);
  else
    (new TAlignLayout(parent))->AddAligned(this, paClient);
  setVisible(visible);
}

IFramePanel* TFramePanel::CreatePanel(TPanelAlign align, int32_t size) {
  auto* panel = new TFramePanel(this);
  const bool across = align == paTop || align == paBottom;
  if (across)
    panel->setFixedHeight(std::max(size, 0));
  else if (align != paClient)
    panel->setFixedWidth(std::max(size, 0));
  // The layout never places a paNone panel, so its width must be set here; the height stays as it
  // was.
  if (align == paNone) panel->resize(std::max(size, 0), panel->height());
  FLayout->AddAligned(panel, align);
  panel->show();
  return panel;
}

// The splitter resizes the panel by fixing its width or height, which the layout honours; its
// button hides or shows the panel.
void TFramePanel::CreateSplitter(IFramePanel* panel) {
  auto* pane = dynamic_cast<TFramePanel*>(panel);
  if (!pane) return;
  const TPanelAlign align = FLayout->AlignOf(pane);
  auto* splitter = new TSplitterEx(this);
  splitter->SetAlign(static_cast<TAlign>(align));
  splitter->Control = pane;
  // Holds a plain pointer, so the panel must outlive the splitter's clicks.
  splitter->OnSizeBtnClick = [pane](TSplitterEx* s) { pane->setVisible(!s->BtnStatus); };
  FLayout->AddAligned(splitter, align);
  splitter->show();
}

void TFramePanel::FreeChildren() {
  const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Newest first, so a splitter goes before the panel it controls.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!ReleaseTableView(*it)) delete *it;
}

void TFramePanel::DisableAlign() { FLayout->setEnabled(false); }

void TFramePanel::EnableAlign() {
  FLayout->setEnabled(true);
  // activate() does nothing on a layout still marked as up to date, so it is invalidated first.
  // Disabling does not nest: one call here ends any number of DisableAlign calls.
  FLayout->invalidate();
  FLayout->activate();
}

// Entering: the focus moves from outside the panel to the panel or a control inside it.
void TFramePanel::FocusChanged(QWidget* old, QWidget* now) {
  const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
  // Moves between two controls inside the panel fire nothing, and a null widget counts as outside.
  if (inside(now) && !inside(old) && OnEnter) OnEnter(this);
}

// The panel starts without a parent, so SetVisible(true) is only remembered until DockInto.
std::unique_ptr<IFramePanel> MakeFramePanel(ITableView*) { return std::make_unique<TFramePanel>(); }
