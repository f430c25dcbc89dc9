// The filter pop-ups of the general row table: TSelectItemsDlg ("选择", a ticked value list) and
// TFilterExpressDlg ("条件", a condition), borderless pop-up frames placed under the filter
// row's cell. "确认" stores the pop-up into its filter copy and sends message 2100 with it to
// the table (MasterTable); "放弃" closes. MakeGenTableUi makes them, with the scheme editor,
// the table's user interface (InstallTablesUi binds it).
#pragma once

#include <QFrame>
#include <memory>

#include "platform/gfx/GdiTypes.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFilterColData;
class TGenStrtbl;
class IGenTableUi;

// What both pop-ups share: the table, the filter copy, placing and the frame painting.
class TGenFilterPopup : public QFrame {
  Q_OBJECT
public:
  TGenFilterPopup(const char* name, int width, int height, QWidget* parent);
  TGenStrtbl* MasterTable = nullptr;
  // Places the pop-up under the rectangle (screen pixels) and loads the filter.
  void SetViewData(TFilterColData& filter, const TRect& rect);
  // The same at a left and top given directly.
  void SetViewData(TFilterColData& filter, int left, int top);
  // Modal use: placed at left - 2 and top, true on OK (after StoreFilter).
  bool Run(TFilterColData& filter, int left, int top);
  virtual void LoadFilter(TFilterColData& filter) = 0;
  virtual void StoreFilter(TFilterColData& filter) = 0;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

protected:
  void paintEvent(QPaintEvent* event) override;
  // "确认" and "放弃" at the right of a row.
  QHBoxLayout* ButtonRow();
  // "确认": StoreFilter, 2100 to the table, close.
  void Confirm();
  TFilterColData* FFilter = nullptr;
  bool FModalOk = false;
};

class TSelectItemsDlg : public TGenFilterPopup {
  Q_OBJECT
public:
  explicit TSelectItemsDlg(QWidget* parent = nullptr);
  void LoadFilter(TFilterColData& filter) override;
  void StoreFilter(TFilterColData& filter) override;
  QCheckBox* AllCheck;
  QPushButton* SwapBtn;
  QListWidget* ItemList;

private:
  void FollowItems();
  bool FLoading = false;
};

class TFilterExpressDlg : public TGenFilterPopup {
  Q_OBJECT
public:
  explicit TFilterExpressDlg(QWidget* parent = nullptr);
  void LoadFilter(TFilterColData& filter) override;
  void StoreFilter(TFilterColData& filter) override;
  QLineEdit* ExpEdit;
  QListWidget* OpList;
};

// The table's user interface: the scheme editor and the filter pop-ups.
std::shared_ptr<IGenTableUi> MakeGenTableUi();
// The open filter pop-up of a table; none.
TGenFilterPopup* GenFilterPopupOf(const TGenStrtbl& table);
