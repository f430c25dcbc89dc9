// The data-input definition dialog "数据输入定义" of a data-bound cell: the bind type chooses the
// page (输入, 图表, 图像, 标签); the page becomes the XML text of a data-binding definition
// (TDataBindDef) or, for charts, of a chart definition (TChartInfo). Pages follow the bind
// type only: the user cannot switch them by their tabs.
#pragma once

#include <QDialog>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TDataBindDlg : public QDialog {
  Q_OBJECT
public:
  explicit TDataBindDlg(QWidget* parent = nullptr);

  // Shows the dialog for a definition and its bind type; on OK both are replaced and true is
  // answered, else both stay.
  static bool Run(std::string& def, int32_t& dataBindType);

  // Selects the bind type and loads the definition into that type's page; a text that is no
  // readable record loads the empty defaults.
  void Load(const std::string& def, int32_t dataBindType);
  // The selected bind type and the definition text of its page.
  void GetResult(int32_t& dataBindType, std::string& def) const;
  int32_t BindType() const;
  // Page switching and the chart page's visibility rules.
  void InputTypeClick();
  void cbChartTypeChange();
  void cbChartShowlegendClick();

  QGroupBox* InputType = nullptr;  // 绑定类型
  QButtonGroup* InputTypeButtons = nullptr;
  QTabWidget* PageControl1 = nullptr;
  // 输入
  QPlainTextEdit* EdSource = nullptr;
  QComboBox* ValType = nullptr;
  QLineEdit* EdValidity = nullptr;
  QCheckBox* CbEnEmpty = nullptr;
  QLineEdit* EdRight = nullptr;
  QLineEdit* edHint = nullptr;
  QPlainTextEdit* edUDef = nullptr;
  QComboBox* cbGroup = nullptr;
  QLineEdit* edValId = nullptr;
  // 图表
  QComboBox* cbChartType = nullptr;
  QLineEdit* edChartTitle = nullptr;
  QComboBox* cbChartTitleX = nullptr;
  QCheckBox* cbChartShowLb = nullptr;
  QCheckBox* cbChartShowlegend = nullptr;
  QLabel* cbChartLegendXLabel = nullptr;
  QComboBox* cbChartLegendX = nullptr;
  QLabel* cbChartLegendYLabel = nullptr;
  QComboBox* cbChartLegendY = nullptr;
  QLineEdit* edChartNodeX = nullptr;
  QLabel* edChartTitleXLabel = nullptr;
  QLineEdit* edChartTitleX = nullptr;
  QLabel* cbChartXLableRoateLabel = nullptr;
  QComboBox* cbChartXLableRoate = nullptr;
  QLabel* cbChartXLableRoateUnit = nullptr;
  QLineEdit* edChartNodeY = nullptr;
  QLabel* edChartTitleYLabel = nullptr;
  QLineEdit* edChartTitleY = nullptr;
  QComboBox* cbDataSourceType = nullptr;
  QLineEdit* edSvrAds = nullptr;
  // 图像, 标签
  QComboBox* cbGraphType = nullptr;
  QPlainTextEdit* edUDefG = nullptr;
  QPlainTextEdit* edUDefL = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  int PageOf(int32_t type) const;
  bool FSwitching = false;
};
