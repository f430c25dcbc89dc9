// The bordered page control: a tab widget whose page area has thin lines in BorderColor on the
// sides named by BevelEdges instead of the style's sunken frame.
#pragma once

#include <QTabWidget>

#include "base/ui/kit/UiColor.h"

// The edges of a control's bevel.
enum TBevelEdge { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };

class TPageControl : public QTabWidget {
  Q_OBJECT
public:
  // BorderColor 9800841 (red 137, green 140, blue 149), all four edges.
  explicit TPageControl(QWidget* parent = nullptr);

  TColor BorderColor() const { return FBorderColor; }
  // Repaints when changed.
  void SetBorderColor(TColor color);
  int BevelEdges() const { return FBevelEdges; }
  void SetBevelEdges(int edges);
  // The page area after the adjustment: the top edge 3 up with the top edge in BevelEdges;
  // the left, right and bottom edges 3 out with their edge, else 4.
  QRect AdjustClientRect(const QRect& rect) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void PlacePages();

  TColor FBorderColor = RGBColor(137, 140, 149);
  int FBevelEdges = beLeft | beTop | beRight | beBottom;
};
