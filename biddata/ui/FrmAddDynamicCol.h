// The column property dialog "设置列属性": display label, alignment, data type, decimals, shown
// decimals, automatic sum and check-box display of one column of a grid table. Bid tables open
// it from their developer popup ("设置列风格") through EditColumnProperties (ColumnPropertyEditor.h);
// InstallBidDataUi (BidDataUi.h) binds this dialog as the one behind it.
#pragma once

#include <QDialog>
#include <functional>

#include "biddata/model/ColumnPropertyEditor.h"
#include "platform/process/Bindings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TTableField;

class TFrmAddDynamicCol : public QDialog {
  Q_OBJECT
public:
  explicit TFrmAddDynamicCol(QWidget* parent = nullptr);

  // Fills the controls from the state below (nothing of the column when there is none) and
  // sets which controls are enabled; runs when the dialog is shown.
  void FormShow();
  // Enables the decimal editors only for the type "实数" and the type box only when the type
  // may change.
  void CmbTypeChange();
  // Writes the controls back into the column (when there is one) and the options.
  void WriteBack();

  // State set by the caller before showing.
  TTableField* Field = nullptr;
  TColumnOptions Options;
  bool SumAllowed = true;
  bool TypeMayChange = true;

  QPushButton* BitBtn1 = nullptr;  // "确定"
  QPushButton* BitBtn2 = nullptr;  // "取消"
  QLabel* Label3 = nullptr;        // "显示标题"
  QPlainTextEdit* Edtlabel = nullptr;
  QLabel* Label1 = nullptr;        // "对齐方式"
  QComboBox* CmbAlign = nullptr;   // "居左", "居中", "居右"
  QLabel* Label4 = nullptr;        // "数据类型"
  QComboBox* CmbType = nullptr;    // "字符", "实数", "整数", "布尔"
  QLabel* Label2 = nullptr;        // "小数位数"
  QSpinBox* SpinEdit = nullptr;
  QLabel* Label5 = nullptr;        // "显示位数"
  QSpinBox* spColDisXsDec = nullptr;
  QLabel* Label6 = nullptr;        // "列　　号:"
  QLabel* Label7 = nullptr;        // the column's ID
  QCheckBox* CBSum = nullptr;      // "自动合计"
  QCheckBox* chkDj = nullptr;      // "单价", hidden
  QCheckBox* chkMulSel = nullptr;  // "复选列"
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool FFilled = false;
};

// The dialog behind EditColumnProperties: made, filled, shown modally and freed; on OK the
// column and the options are written back and the answer is true.
bool ShowColumnPropertyDialog(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options);
