// TColorButton: a tool-bar control for picking a text or background colour. The main half
// shows a glyph with a bar of the selected colour and applies it when clicked (OnClick); the
// narrow arrow half opens a drop-down palette: a default-colour button, forty swatches in five
// rows of eight and an other-colours button that opens the colour dialog. The drop-down can be
// torn off by the drag bar at its top and then stays open as a small tool window.
#pragma once

#include <QRect>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

#include "base/ui/kit/UiColor.h"

enum class TGlyphType { gtBackGround, gtText, gtLines };

// A speed button that paints a colour mark over its face: a bar under the glyph (the main
// button), a framed swatch beside the caption (the default button), or a swatch filling the
// button (the palette).
class TSubColorButton : public QToolButton {
  Q_OBJECT
public:
  explicit TSubColorButton(QWidget* parent = nullptr);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  // Paints the raised (hot) look while the pointer is over the paired button.
  void SetPairedHot(bool hot);
  bool PairedHot() const { return FPairedHot; }
  int Tag = 0;
  // False for a plain button (the other-colours button): no colour mark.
  bool ShowsColor = true;

signals:
  void MouseEntered();
  void MouseLeft();

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  TColor FColor = clWindow;
  bool FPairedHot = false;
};

class TColorDropDown;

class TColorButton : public QWidget {
  Q_OBJECT
public:
  using TColorSelectedEvent = std::function<void(TColorButton* Sender, TColor AColor)>;
  using TNotifyEvent = std::function<void(TColorButton* Sender)>;

  // Indexes of the ten layout values (the shared setter's index).
  enum TLayoutValue {
    lvTopMargin, lvBottomMargin, lvHoriMargin, lvDragBarHeight, lvDragBarSpace, lvColorSpace,
    lvColorSpaceTop, lvColorSpaceBottom, lvColorSize, lvButtonHeight, lvCount
  };
  // Their Word-style values, which are also their minima.
  static constexpr std::array<int, lvCount> kWordStyle = {2, 4, 7, 7, 3, 0, 4, 4, 18, 22};
  // The forty swatches, index = row × 8 + column.
  static const std::array<TColor, 40> kPalette;

  // 32 × 22, SelectedColor clDefault, GlyphType gtText, Word-style layout.
  explicit TColorButton(QWidget* parent = nullptr);
  ~TColorButton() override;

  int LayoutValue(TLayoutValue index) const { return FLayout[index]; }
  // Stores a changed value (raised to its minimum), clears WordStyle and lays out a visible
  // drop-down again.
  void SetLayoutValue(TLayoutValue index, int value);
  int TopMargin() const { return FLayout[lvTopMargin]; }
  void SetTopMargin(int v) { SetLayoutValue(lvTopMargin, v); }
  int BottomMargin() const { return FLayout[lvBottomMargin]; }
  void SetBottomMargin(int v) { SetLayoutValue(lvBottomMargin, v); }
  int HoriMargin() const { return FLayout[lvHoriMargin]; }
  void SetHoriMargin(int v) { SetLayoutValue(lvHoriMargin, v); }
  int DragBarHeight() const { return FLayout[lvDragBarHeight]; }
  void SetDragBarHeight(int v) { SetLayoutValue(lvDragBarHeight, v); }
  int DragBarSpace() const { return FLayout[lvDragBarSpace]; }
  void SetDragBarSpace(int v) { SetLayoutValue(lvDragBarSpace, v); }
  int ColorSpace() const { return FLayout[lvColorSpace]; }
  void SetColorSpace(int v) { SetLayoutValue(lvColorSpace, v); }
  int ColorSpaceTop() const { return FLayout[lvColorSpaceTop]; }
  void SetColorSpaceTop(int v) { SetLayoutValue(lvColorSpaceTop, v); }
  int ColorSpaceBottom() const { return FLayout[lvColorSpaceBottom]; }
  void SetColorSpaceBottom(int v) { SetLayoutValue(lvColorSpaceBottom, v); }
  int ColorSize() const { return FLayout[lvColorSize]; }
  void SetColorSize(int v) { SetLayoutValue(lvColorSize, v); }
  int ButtonHeight() const { return FLayout[lvButtonHeight]; }
  void SetButtonHeight(int v) { SetLayoutValue(lvButtonHeight, v); }

  QString CaptionAutoColor() const;
  void SetCaptionAutoColor(const QString& caption);
  QString CaptionOtherColor() const;
  void SetCaptionOtherColor(const QString& caption);
  QString DropDownCaption() const;
  void SetDropDownCaption(const QString& caption);
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int width);
  bool DropDownMove() const { return FDropDownMove; }
  // Closes a torn-off drop-down.
  void SetDropDownMove(bool move);
  bool DropDownFlat() const { return FDropDownFlat; }
  void SetDropDownFlat(bool flat);
  bool Flat() const { return FFlat; }
  void SetFlat(bool flat);
  TColor SelectedColor() const { return FSelectedColor; }
  // A changed colour goes to the main button, puts down the default button or the first
  // swatch of that colour, and calls OnColorSelected.
  void SetSelectedColor(TColor color);
  TGlyphType GlyphType() const { return FGlyphType; }
  void SetGlyphType(TGlyphType type);
  bool WordStyle() const { return FWordStyle; }
  // True restores the Word-style layout and flat look; false only stores it.
  void SetWordStyle(bool on);
  // The colour dialog's custom colours, "ColorA=BBGGRR" lines (hexadecimal colour values).
  QStringList CustomColors;

  TColorSelectedEvent OnColorSelected;
  TNotifyEvent OnClick;   // the main half was clicked
  TNotifyEvent OnUpdate;  // the control's own action update (every 250 ms while visible)

  // The drop-down's client size by the layout values, with or without its drag bar.
  QSize DropDownClientSize(bool withDragBar) const;
  // Where the drop-down opens: at the main button's left below the control, moved left to end
  // at the screen's right edge and above the control when it would pass the screen's bottom.
  static QPoint DropDownPosition(const QRect& controlOnScreen, const QSize& dropDownSize,
                                 const QRect& screen);
  // Opens the drop-down as a press on the arrow half does.
  void OpenDropDown();
  // The drop-down window, its buttons and its drag bar.
  QWidget* DropDown() const;
  TSubColorButton* MainButton() const { return FMainButton; }
  TSubColorButton* ArrowButton() const { return FArrowButton; }
  TSubColorButton* AutoButton() const { return FAutoButton; }
  TSubColorButton* Swatch(int index) const { return FSwatches[index]; }
  TSubColorButton* OtherButton() const { return FOtherButton; }
  QRect DragBarRect() const;
  bool TornOff() const;

signals:
  void clicked();
  void ColorSelected(TColor color);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  friend class TColorDropDown;
  void AdjustSize();
  // What a click on a drop-down button does (a swatch, the default button, or the other-colours
  // button, which opens the colour dialog).
  void ChooseButton(TSubColorButton* button);
  void LayoutDropDown(bool withDragBar);
  void DropDownHidden();
  QIcon GlyphIcon(TGlyphType type) const;

  std::array<int, lvCount> FLayout = kWordStyle;
  int FDropDownWidth = 9;
  bool FDropDownMove = true;
  bool FDropDownFlat = true;
  bool FFlat = true;
  bool FWordStyle = false;
  TColor FSelectedColor = clDefault;
  TGlyphType FGlyphType = TGlyphType::gtText;
  TSubColorButton* FMainButton;
  TSubColorButton* FArrowButton;
  TColorDropDown* FDropDown;
  TSubColorButton* FAutoButton;
  std::array<TSubColorButton*, 40> FSwatches{};
  TSubColorButton* FOtherButton;
  class QTimer* FUpdateTimer;
};
