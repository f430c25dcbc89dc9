// The tables' tool bar and its speed buttons in Qt: the tool-bar class and the tool-button
// factory the table page makes its buttons through (BToolBarFactory, BToolButtonFactory).
#pragma once

#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>

#include "doc/app/BaseTable.h"

// A table's tool bar: a plain, unmovable tool bar that docks into a site like a view.
class TTableToolBar : public QToolBar, public ITableView {
  Q_OBJECT
public:
  explicit TTableToolBar(QWidget* parent = nullptr);
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
};

// A speed button: with a GroupIndex above 0 it stays down when clicked and lets the others of
// its group on the same control up; with AllowAllUp a click on the down button lets it up.
class TSpeedButton : public QToolButton, public ITableToolButton {
  Q_OBJECT
public:
  TSpeedButton(QWidget* parent, bool allowAllUp, int32_t groupIndex);
  int32_t Tag() const override { return FTag; }
  void SetTag(int32_t tag) override { FTag = tag; }
  bool Down() const override { return isChecked(); }
  // Ignored for a button without a group; putting one down lets the rest of its group up.
  void SetDown(bool down) override;
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  TToolButtonClick OnClick;

private:
  void Clicked();
  void ReleaseGroup();

  bool FAllowAllUp;
  int32_t FGroupIndex;
  int32_t FTag = 0;
};

// The tool-bar class: a new hidden TTableToolBar.
std::unique_ptr<ITableView> MakeTableToolBar();
// The tool-button factory: a TSpeedButton owned by `owner`; on a TTableToolBar it is added to
// the bar, on another control it is owned but hidden (not placed). None without a Qt owner.
ITableToolButton* MakeSpeedButton(ITableView* owner, const std::string& glyph, const std::string& caption,
                                  const std::string& hint, TToolButtonClick onClick, bool allowAllUp,
                                  int32_t groupIndex);
// The drawn glyph of a program bitmap: "ENMODIFY" is a pencil; other names give a null pixmap.
QPixmap ToolButtonGlyph(const std::string& name);
