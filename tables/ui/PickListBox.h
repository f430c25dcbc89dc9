// The Qt pick controls of a grid table's cells: the pick button (a small flat button at the
// cell's right edge), the pick list (the drop-down list box THistFileBox) and the month
// calendar. Each wrapper owns its widget and frees it with itself; a widget that its Qt parent
// took along first is simply forgotten.
#pragma once

#include <QPointer>
#include <QWidget>

#include "tables/grid/GridPick.h"

class QCalendarWidget;
class QToolButton;
class THistFileBox;

// The glyph of a pick button, drawn once per name ("DETAILBTN" three dots, "DRAGDOWN" a
// down-pointing triangle).
QPixmap PickButtonGlyph(const std::string& name);

class TGridPickButton : public IGridPickButton {
public:
  // A hidden button on `parent` (the grid's client area).
  explicit TGridPickButton(QWidget* parent);
  ~TGridPickButton() override;
  void SetBounds(const TRect& r) override;
  TRect Bounds() const override;
  void SetVisible(bool value) override;
  bool Visible() const override;
  void SetGlyph(const std::string& name) override;
  QToolButton* Button() const;

private:
  QPointer<QToolButton> FButton;
};

class TGridPickList : public IGridPickList {
public:
  // A hidden list on `parent` (the grid's parent).
  explicit TGridPickList(QWidget* parent);
  ~TGridPickList() override;
  void SetBounds(const TRect& r) override;
  TRect Bounds() const override;
  void SetVisible(bool value) override;
  bool Visible() const override;
  void SetFocus() override;
  void SetFont(const std::string& name, int size) override;
  void SetItemHeight(int value) override;
  int ItemHeight() const override;
  void SetItems(const std::vector<std::string>& items) override;
  int Count() const override;
  std::string Item(int index) const override;
  int TextWidth(const std::string& text) const override;
  int ItemIndex() const override;
  void SetItemIndex(int value) override;
  THistFileBox* Box() const;

private:
  QPointer<THistFileBox> FBox;
  QMetaObject::Connection FFocusWatch;
};

class TGridPickCalendar : public IGridPickCalendar {
public:
  explicit TGridPickCalendar(QWidget* parent);
  ~TGridPickCalendar() override;
  void SetBounds(const TRect& r) override;
  TRect Bounds() const override;
  void SetVisible(bool value) override;
  bool Visible() const override;
  void SetFocus() override;
  double Date() const override;
  void SetDate(double value) override;
  TSize ContentSize() const override;
  QCalendarWidget* Calendar() const;

private:
  QPointer<QCalendarWidget> FCalendar;
  QMetaObject::Connection FFocusWatch;
};
