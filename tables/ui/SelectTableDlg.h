// The table-type dialog ("选择添加表格"): a tree of the registered plain table types, each with
// the table templates ("*.MBT") of the template folder under it, a live preview of the chosen
// type or template, and the new table's name and label. SelectTableType shows it; the table
// groups ask through it for "增加新表格...". InstallTablesUi (TablesUi.h) binds it and the
// name dialog as the ones the core asks.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/ClassInfo.h"
#include "platform/process/Bindings.h"
#include "tables/SearchFile.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseTable;
class TDoc;

// One choice of the dialog.
struct TTableTypeRec {
  const TClassInfo* TblClass = nullptr;
  std::string SM;        // "基本表格" for a blank table, else the template's description
  std::string FileName;  // the template file; empty for a blank table
};

class TSelectTableDlg : public QDialog {
  Q_OBJECT
public:
  // The description of a blank table.
  static constexpr const char* kBlankTable = "基本表格";
  static constexpr int kHelpContext = 1102;

  explicit TSelectTableDlg(QWidget* parent = nullptr);
  ~TSelectTableDlg() override;

  // The document the table is meant for (its names must not be used again).
  void SetDoc(TDoc* doc) { FDoc = doc; }
  // The record behind a tree item; none for another item.
  const TTableTypeRec* RecordOf(const QTreeWidgetItem* item) const;

  QLabel* Label2;
  QLineEdit* TableName;
  QLabel* Label3;
  QLineEdit* DspLabel;
  QFrame* PanelView;
  QTreeWidget* TreeView1;
  QLabel* SM;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  TSearchFile SearchFile1;

  // The results, set on OK.
  std::string FileName;
  std::string TName;
  std::string FTitle;
  const TClassInfo* TableClass = nullptr;

  std::vector<std::unique_ptr<TTableTypeRec>> tables;
  std::vector<QTreeWidgetItem*> BaseNodes;
  TBaseTable* NewTable() const { return FNewTable.get(); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormCreate();
  void SearchFile1FindFile(const std::string& fileName);
  void TreeView1Change(QTreeWidgetItem* item);
  void OKBtnClick();
  void DropPreview();
  void ErrorBox(const char* text);

  TDoc* FDoc = nullptr;
  std::unique_ptr<TDoc> TmpDoc;
  std::unique_ptr<TBaseTable> FNewTable;
  bool FActivated = false;
};

// Shows the dialog for `doc`: on OK the chosen class, with the template file (empty for a blank
// table), the table name (upper-case) and the label; none (outputs unchanged) otherwise.
const TClassInfo* SelectTableTypeDialog(TDoc* doc, std::string& fileName, std::string& tableName,
                                        std::string& title);
