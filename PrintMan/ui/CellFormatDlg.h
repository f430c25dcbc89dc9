// The cell format dialog "单元格格式" (form TCellFormat, page "数字"): a category list, the code
// built so far, the decimals, what a zero shows, thousands separators, parentheses for
// negatives and stripping trailing zeros. The caller loads a cell's code with SetData, shows
// the dialog modally and, on OK, applies FormatText() to the selected cells; ExecCellFormatDlg
// does exactly that for a grid report.
#pragma once

#include <QDialog>
#include <string>

#include "PrintMan/reports/CellFormat.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TGenReportBase;

class TCellFormat : public QDialog {
  Q_OBJECT
public:
  explicit TCellFormat(QWidget* parent = nullptr);

  // The code of the controls' present state (every check box counts, shown or not).
  std::string BuildFormat() const;
  // The controls' choices.
  printman::TCellFormatOptions Options() const;
  // Loads a cell's code into the controls and shows its category.
  void SetData(const std::string& sou);
  // The category changed: shows the controls it uses and the code.
  void lbFLClick();
  // A number control changed: the code is built again.
  void SpDecChange();
  // The code shown ("常规" for the general category).
  std::string FormatText() const;

  // The controls, in tab order.
  QTabWidget* PageControl = nullptr;
  QLabel* lbFLLabel = nullptr;
  QListWidget* lbFL = nullptr;
  QGroupBox* NumberGroup = nullptr;
  QLabel* edFormatLabel = nullptr;
  QLineEdit* edFormat = nullptr;
  QLabel* SpDecLabel = nullptr;
  QSpinBox* SpDec = nullptr;
  QLabel* cbZeroLabel = nullptr;
  QComboBox* cbZero = nullptr;
  QCheckBox* cbSplit = nullptr;
  QCheckBox* cbKh = nullptr;
  QCheckBox* cbLastZero = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool FLoading = false;  // SetData fills the controls: no code is built meanwhile
};

// Shows the dialog for the current cell of `report` and, on OK, gives the selected cells the
// code (TextFormatClick). True when the user confirmed.
bool ExecCellFormatDlg(TGenReportBase& report, QWidget* parent = nullptr);
