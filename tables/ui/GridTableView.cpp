#include "tables/ui/GridTableView.h"

#include <QCursor>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "tables/GridTable.h"
#include "tables/ui/TableTheme.h"

namespace {

class TQtGridTimer : public IGridTimer {
public:
  TQtGridTimer(int interval, std::function<void()> tick) {
    FTimer.setInterval(interval);
    FTimer.setSingleShot(false);
    QObject::connect(&FTimer, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
  }
  void SetEnabled(bool value) override {
    if (value) {
      FTimer.start();
    } else {
      FTimer.stop();
    }
  }
  bool Enabled() const override { return FTimer.isActive(); }
  int Interval() const override { return FTimer.interval(); }

private:
  QTimer FTimer;
};

}  // namespace

TGridTableView::TGridTableView(QWidget* parent) : TAdvDrawGrid(parent), TCoreGridView(static_cast<TGridCore&>(*this)) {}

TGridTableView::~TGridTableView() {
  if (TGridTable* table = FTable) {
    Unhook();
    table->GridViewDestroyed(this);
  }
}

void TGridTableView::DockInto(ITableView* site) {
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) return;
  QLayout* layout = parent->layout();
  if (!layout) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  setParent(parent);
  layout->addWidget(this);
}

std::unique_ptr<IGridTimer> TGridTableView::CreateTimer(int interval, std::function<void()> tick) {
  return std::make_unique<TQtGridTimer>(interval, std::move(tick));
}

TPoint TGridTableView::CursorPos() const {
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  return {p.x(), p.y()};
}

void TGridTableView::Unhook() {
  OnColumnMoved = nullptr;
  OnClick = nullptr;
  OnGetDisplayText = nullptr;
  OnGetEditText = nullptr;
  OnSetEditText = nullptr;
  OnKeyDown = nullptr;
  OnMouseDown = nullptr;
  OnMouseMove = nullptr;
  OnDblClick = nullptr;
  OnDrawCell = nullptr;
  OnTopLeftChanged = nullptr;
  OnColSized = nullptr;
  OnRowSized = nullptr;
  OnEnter = nullptr;
  OnExit = nullptr;
  OnBeforePaint = nullptr;
  OnAfterPaint = nullptr;
  OnMouseLeftDown = nullptr;
  OnMouseUp = nullptr;
  OnDrawFocusRect = nullptr;
  OnGetFocusRect = nullptr;
  OnMouseWheelDown = nullptr;
  OnMouseWheelUp = nullptr;
  OnShowEditor = nullptr;
  OnHideEditor = nullptr;
  OnBeforeExit = nullptr;
  OnKeyPress = nullptr;
  OnKeyUp = nullptr;
  OnGetCellStyle = nullptr;
  FTable = nullptr;
}

void TGridTableView::BindTable(TGridTable* table) {
  Unhook();
  if (!table) return;
  FTable = table;
  OnColumnMoved = [table](TObject*, int from, int to) { table->OnColumnMoved(from, to); };
  OnClick = [table](TObject*) { table->OnClick(); };
  OnGetDisplayText = [table](TObject*, int c, int r, std::string& v) { table->OnGetDisplayText(c, r, v); };
  OnGetEditText = [table](TObject*, int c, int r, std::string& v) { table->OnGetEditText(c, r, v); };
  OnSetEditText = [table](TObject*, int c, int r, const std::string& v) { table->OnSetEditText(c, r, v); };
  OnKeyDown = [table](TObject*, uint16_t& key, TShiftState shift) { table->OnKeyDown(key, shift); };
  OnMouseDown = [table](TObject*, TMouseButton b, TShiftState s, int x, int y) { table->RangeMouseDown(b, s, x, y); };
  OnMouseMove = [table](TObject*, TShiftState s, int x, int y) { table->RangeMouseMove(s, x, y); };
  OnDblClick = [table](TObject*) { table->OnDblClick(); };
  OnDrawCell = [this, table](TObject*, int c, int r, const TRect& rect, TGridDrawState state) {
    if (TCanvas* canvas = Canvas()) table->OnDrawCell(*canvas, c, r, rect, state);
  };
  OnTopLeftChanged = [table](TObject*) { table->OnTopLeftChanged(); };
  OnColSized = [table](TObject*) { table->OnColSized(); };
  OnRowSized = [table](TObject*) { table->OnRowSized(); };
  OnEnter = [table](TObject*) { table->GridEnter(); };
  OnExit = [table](TObject*) { table->GridExit(); };
  OnBeforePaint = [table](TObject*) { table->OnBeforePaint(); };
  OnAfterPaint = [table](TObject*) { table->OnAfterPaint(); };
  OnMouseLeftDown = [table](TObject*, TMouseButton b, TShiftState s, int x, int y, bool& handle) {
    table->OnMouseLeftDown(b, s, x, y, handle);
  };
  OnMouseUp = [table](TObject*, TMouseButton b, TShiftState s, int x, int y) { table->OnMouseUp(b, s, x, y); };
  OnDrawFocusRect = [table](TObject*, TCanvas* canvas, int c, int r, TRect& rect) {
    if (canvas && table->DrawRangeFocusRect(c, r)) canvas->DrawFocusRect(rect);
  };
  if (table->HasFocusRectEvent())
    OnGetFocusRect = [table](TObject*, int c, int r, TRect& rect) { table->OnGetFocusRect(c, r, rect); };
  OnMouseWheelDown = [table](TObject*, TShiftState s, TPoint p, bool& handled) { table->OnMouseWheelDown(s, p, handled); };
  OnMouseWheelUp = [table](TObject*, TShiftState s, TPoint p, bool& handled) { table->OnMouseWheelUp(s, p, handled); };
  OnShowEditor = [table](TObject*, TInplaceEdit*, const TRect&) { table->OnShowEditor(); };
  OnHideEditor = [table](TObject*) { table->OnHideEditor(); };
  OnBeforeExit = [table](TObject*, bool& canExit) { table->OnBeforeExit(canExit); };
  OnKeyPress = [table](TObject*, char32_t& key) { table->OnKeyPress(key); };
  OnKeyUp = [table](TObject*, uint16_t& key, TShiftState shift) { table->OnKeyUp(key, shift); };
  OnGetCellStyle = [table](TObject*, int c, int r, TCellStyle& style) { table->GetMergeCellStyle(c, r, style); };
}

void InstallGridTableViews() {
  InstallTableTheme();
  SetGridViewFactory([](ITableView* owner) -> std::unique_ptr<IGridView> {
    return std::make_unique<TGridTableView>(dynamic_cast<QWidget*>(owner));
  });
}
