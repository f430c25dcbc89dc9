// The table choice dialog (TNetSelectTablefrm, ChooseNetTable) that picks the class or template
// of a table added to a document, with a live preview; the table resource dialog (TUTableResMgrFrm) that lists the saved tables of the system or the
// personal list, with the entries of the table commands "保存表格..." (SaveTableToRes) and
// "调入表格..." (LoadTableFromRes) and the dialog itself (RunTableResMgr).
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "doc/model/Data.h"
#include "shell/ResourceListTables.h"
#include "shell/TableChoice.h"

class QLabel;
class TViewSite;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TBaseTable;
class TDoc;

class TNetSelectTablefrm : public QDialog {
  Q_OBJECT
public:
  explicit TNetSelectTablefrm(QWidget* parent = nullptr);
  ~TNetSelectTablefrm() override;
  // Fills the tree for the group button's tag (1 system list, else the personal list).
  void FillTree(int32_t tag);
  // The chosen node's entry, none when no node is chosen.
  const TTableTypeRec* ChosenEntry() const;

  QToolButton* GroupButtons[4];  // 系统表格 (1), 个人表格 (2), 共享表格 (4), 群表格 (3)
  QTreeWidget* TreeView1;
  QLabel* SM;
  QLineEdit* TableName;
  QLineEdit* DspLabel;
  TViewSite* PanelView;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  TDoc* FDoc = nullptr;  // the document the table is for

protected:
  void showEvent(QShowEvent* event) override;

private:
  void NodeChanged();
  void Confirm();
  void FreePreview();
  std::unique_ptr<TDoc> FTempDoc;
  TBaseTable* FPreview = nullptr;  // owned by FTempDoc
  TTableChoices FChoices;
};

// Opens the choice dialog (caption "选择添加表格") for the document; answers the chosen class,
// none when cancelled, with the display label, the (upper-cased) table name and the template
// file (empty for a plain class).
TClassRef ChooseNetTable(TDoc* doc, std::string& dspLabel, std::string& tableName, std::string& fileName);

// The dialog's modes.
enum TTableResMode : int32_t { trmLoad = 0, trmSave = 1 };

inline constexpr const char* kLoadTableCaption = "调入表格";

class TUTableResMgrFrm : public QDialog, public IDocView {
  Q_OBJECT
public:
  explicit TUTableResMgrFrm(QWidget* parent = nullptr);
  ~TUTableResMgrFrm() override;

  // Lists the saved tables of the owner (1 system, 2 personal) and remembers the owner.
  void ShowList(int32_t owner);
  // 2051: the current row's name goes into the name edit.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
  // "增加旧表格": asks for old table files and imports them into the personal list.
  void AddOldTables();

  QToolButton* GroupButtons[4];  // 系统表格 (1), 个人表格 (2), 共享表格 (4), 群表格 (3)
  QLabel* TableNameLabel;
  TViewSite* Panel4;  // the list table's grid
  QLineEdit* edtTblName;
  QPushButton* btnAddOld;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  std::unique_ptr<TUTableNetMgrTbl> FUTableNetMgrTbl;
  int32_t FOwnerType = 1;
  int32_t FDlgType = trmLoad;
  std::string FTableExt;
  std::string FSoftName;
  std::string FFilter;
  TBaseTable* FCurTable = nullptr;

private:
  void Confirm();
  TViewHandle FViewHandle = 0;
};

// The dialog: caption and name from the arguments; answers true on OK with the name (the
// current row's file name in load mode), the row's unique ID ("" in save mode) and the owner.
bool RunTableResMgr(TBaseTable* table, const std::string& caption, std::string& name, std::string& uniqueId,
                    int32_t& owner, int32_t mode, bool offerSystem, const std::string& ext, const std::string& filter);
// "保存表格...": saves the table as a saved table file where the dialog says; whether confirmed.
bool SaveTableToRes(TBaseTable* table, const std::string& caption, const std::string& name, const std::string& ext);
// "调入表格...": loads the chosen saved table into the table; whether it was replaced.
bool LoadTableFromRes(TBaseTable* table, TDoc* doc, const std::string& ext, const std::string& filter);
