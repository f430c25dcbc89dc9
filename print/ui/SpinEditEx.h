// An edit holding a real number with an up/down button at its right: the buttons and the Up and
// Down keys add or subtract Increment, the value stays within MinValue ... MaxValue (no limit
// when both are equal), and only number characters can be typed.
#pragma once

#include <QLineEdit>

class QToolButton;

class TSpinEditEx : public QLineEdit {
  Q_OBJECT
public:
  explicit TSpinEditEx(QWidget* parent = nullptr);

  double MinValue() const { return FMinValue; }
  void SetMinValue(double v) { FMinValue = v; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double v) { FMaxValue = v; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double v) { FIncrement = v; }
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool v) { FEditorEnabled = v; }
  // Selects the whole text when the control is entered by the keyboard.
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool v) { FAutoSelect = v; }

  // The text as a real number ("." as decimal point); MinValue when it is not a number.
  double Value() const;
  // Writes the value limited to MinValue ... MaxValue.
  void SetValue(double v);
  // The value limited to the bounds (unchanged when MinValue equals MaxValue).
  double CheckValue(double v) const;

  // What the up and down buttons do: add or subtract Increment, or beep when read-only.
  void UpClick();
  void DownClick();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The room the spin button takes at the right of the edit.
  static constexpr int kButtonWidth = 15;
  static constexpr int kButtonHeight = 17;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void PlaceButtons();

  double FMinValue = 0;
  double FMaxValue = 0;
  double FIncrement = 1;
  bool FEditorEnabled = true;
  bool FAutoSelect = true;
  QToolButton* FUp = nullptr;
  QToolButton* FDown = nullptr;
};
