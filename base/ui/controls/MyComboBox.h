// TMyComboBox: a combo box whose dropped-down list is at least as wide as its longest item.
#pragma once

#include <QComboBox>

class TMyComboBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;

  // The least width of the dropped-down list: the widest item text, measured in the control's
  // font at normal weight (bold when the font is bold), -1 without items, plus the room of a
  // vertical scroll bar and its thumb.
  int DropDownMinWidth() const;
  // Sets the list's least width, then drops it down; the list is never narrower than the box.
  void showPopup() override;
};
