// What the news panel's hand-drawn vertical lists (the classify table, the search history)
// share: the paint-box view whose painting and pointer events go to its table, the table base
// that makes and feeds that view, and the item record's rectangle and look.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "OnlineUpGrade/ui/VqNewsLayout.h"
#include "base/core/records/RecordFields.h"
#include "doc/app/BaseTable.h"
#include "platform/gfx/GdiTypes.h"

class QPainter;

// The view of a hand-drawn news table: a paint box whose painting and pointer events go to its
// table through the hooks.
class TVqNewsPaintView : public QWidget, public ITableView {
  Q_OBJECT
public:
  explicit TVqNewsPaintView(QWidget* parent = nullptr);
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  // The width items take: the client width less the right margin.
  int PaintWidth() const { return contentsRect().width(); }

  std::function<void(QPainter&)> OnPaint;
  std::function<void(QPoint)> OnMouseMove, OnMouseUp;
  std::function<void()> OnMouseLeave, OnResize;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
};

// The rectangle and look of one item of such a list. Stream and XML carry Left, Top, Width and
// Height; the look (the item's font and brush colours) is in memory only.
class TVqNewsItemDrawRec : public TFieldRecord<TVqNewsItemDrawRec> {
  LUMTREX_CLASS(TVqNewsItemDrawRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Left", &Self::Left);
    v.Attr("Top", &Self::Top);
    v.Attr("Width", &Self::Width);
    v.Attr("Height", &Self::Height);
  }

  TNewsRect CellRect() const { return {Left, Top, Left + Width, Top + Height}; }

  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  TColor FontColor = clBlack;   // the item's font
  TColor BrushColor = clWhite;  // the item's background
};

// A news table drawn by hand on a TVqNewsPaintView of its own (font "微软雅黑", right and
// bottom margins 10), which sends it its painting and pointer events.
class TVqNewsPaintTable : public TBaseTable {
  LUMTREX_CLASS(TVqNewsPaintTable, TBaseTable)
public:
  using TBaseTable::TBaseTable;
  // Paints.
  void FormView() override;
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;

  // Pointer events on the view, in its coordinates.
  virtual void MouseMove(int x, int y) = 0;
  virtual void MouseUp(int x, int y) = 0;
  virtual void MouseLeave() = 0;

  int32_t ItemHeight = 40;  // height of one item

protected:
  // Draws the whole list.
  virtual void Paint(QPainter& painter) = 0;
  // The view's width changed: the items take PaintWidth().
  virtual void ViewResized() = 0;
  // The own view, bound or not: it draws the table from its creation; none before.
  TVqNewsPaintView* PaintView() const;
  // The width items take; 0 without a view.
  int32_t PaintWidth() const;
  // Gives `rec` that font and brush colour and redraws it.
  void SetLook(TVqNewsItemDrawRec* rec, TColor font, TColor brush) const;
  void RedrawItem(const TVqNewsItemDrawRec* rec) const;
  // Fills the view with `back` and sets its font at size 12 on `painter`.
  void BeginPaint(QPainter& painter, TColor back) const;
};
