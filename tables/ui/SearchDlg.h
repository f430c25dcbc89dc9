// TSearchDlg ("搜索"): finds a text in a grid table's cells from its current cell, by rows or
// by columns, upward, downward or through the whole table, in the displayed or the stored
// texts, with a search history kept in the registry. InstallTablesUi (TablesUi.h) binds it as
// the dialog every grid table's search command opens.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TGridTable;

class TSearchDlg : public QDialog {
  Q_OBJECT
public:
  // Reads the history (FormCreate).
  explicit TSearchDlg(TGridTable& table, QWidget* parent = nullptr);
  // Writes the history back (FormDestroy).
  ~TSearchDlg() override;

  // "找下一个": the text moves to the top of the history and the next matching cell becomes
  // the grid's current cell; "找不到匹配的文字" when there is none.
  void BitBtn1Click();

  QLabel* Label1 = nullptr;
  QComboBox* Edit1 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* SchType = nullptr;
  QCheckBox* CBCase = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* CBContext = nullptr;
  QRadioButton* RBUp = nullptr;
  QRadioButton* RBDown = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

private:
  TGridTable& FTable;
};

// Shows the find dialog for the table modally (the find dialog InstallTablesUi binds).
void ShowSearchDlg(TGridTable& table);
