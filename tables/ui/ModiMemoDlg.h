// TModiMemoDlg ("输入备注"): the remark dialog. It shows the remark page of a cell (a small
// table of its own, for instance a calculation sheet) docked in its panel; "确认" recalculates
// the page and confirms, "放弃" cancels. Its size is kept in the registry section
// "Users\MemoDlg". InstallTablesUi (TablesUi.h) binds it as the dialog grid tables edit
// remarks in.
#pragma once

#include <QDialog>
#include <QWidget>

#include "doc/app/BaseTable.h"

class QPushButton;

// The panel a remark page's view docks into.
class TMemoPanel : public QWidget, public ITableView {
  Q_OBJECT
public:
  explicit TMemoPanel(QWidget* parent = nullptr);
  void SetVisible(bool value) override { setVisible(value); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
};

class TModiMemoDlg : public QDialog {
  Q_OBJECT
public:
  // The size from "Users\MemoDlg" "Width" and "Height", else the designed size.
  explicit TModiMemoDlg(QWidget* parent = nullptr);
  // Writes the size back and releases a page still docked.
  ~TModiMemoDlg() override;

  // Docks the page's view into PanelMemo; the dialog does not own the page.
  void Load(TBaseTable* table);
  TBaseTable* Table() const noexcept { return FTable; }

  TMemoPanel* PanelMemo = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "确认"
  QPushButton* BitBtn2 = nullptr;  // "放弃"

  static constexpr int kDesignedWidth = 560;
  static constexpr int kDesignedHeight = 400;

protected:
  // FormShow: the page is entered and its view takes the focus.
  void showEvent(QShowEvent* event) override;
  // FormClose: the page's view goes.
  void done(int result) override;

private:
  // Recalculates the page, then closes with OK.
  void BitBtn1Click();
  void ReleaseTable();

  TBaseTable* FTable = nullptr;
};

// Shows the page modally in a new remark dialog and answers whether it was confirmed.
bool EditRemarkInDialog(TBaseTable& page);
