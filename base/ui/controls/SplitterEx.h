// TSplitterEx: a splitter bar with a collapse button in its middle. Dragging the bar resizes
// the pane beside it (Control) as the platform's splitter does; clicking the button flips
// BtnStatus and calls OnSizeBtnClick, whose handler shows or hides that pane.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

#include "base/ui/kit/UiColor.h"

// Which side of its parent a control keeps to.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TSplitterEx : public QWidget {
  Q_OBJECT
public:
  using TNotifyEvent = std::function<void(TSplitterEx* Sender)>;

  // Width 7, BtnSize 30, PColor clWhite, LColor 15780518, HotColor 7585275, aligned left.
  explicit TSplitterEx(QWidget* parent = nullptr);

  TAlign Align() const { return FAlign; }
  // Also sets the bar's fixed thickness across the split.
  void SetAlign(TAlign align);
  // The thickness of the bar (the platform's Width of a left- or right-aligned splitter).
  int Thickness() const { return FThickness; }
  void SetThickness(int thickness);
  // The pane the bar resizes (beside it, on the side of its alignment) and its least size.
  QWidget* Control = nullptr;
  int MinSize = 30;

  TColor PColor() const { return FPColor; }
  void SetPColor(TColor color);
  TColor LColor() const { return FLColor; }
  void SetLColor(TColor color);
  TColor HotColor = RGBColor(251, 189, 115);
  int BtnSize() const { return FBtnSize; }
  // Takes a changed value from 20 to 50; ignores others.
  void SetBtnSize(int size);
  bool BtnStatus = false;
  // The button's rectangle (right and bottom edges excluded).
  QRect BtnBound() const;
  TNotifyEvent OnSizeBtnClick;

  // The hint over the button for the current alignment and BtnStatus.
  QString ButtonHint() const;
  // Whether the pointer is over the button.
  bool MouseOverButton() const { return FOverButton; }

signals:
  void SizeBtnClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  bool Vertical() const { return FAlign == TAlign::alLeft || FAlign == TAlign::alRight; }
  void SetOverButton(bool over);

  TAlign FAlign = TAlign::alLeft;
  int FThickness = 7;
  TColor FPColor = clWhite;
  TColor FLColor = RGBColor(166, 202, 240);
  int FBtnSize = 30;
  bool FOverButton = false;
  bool FDragging = false;
  QPoint FDragStart;
  int FStartSize = 0;
};
