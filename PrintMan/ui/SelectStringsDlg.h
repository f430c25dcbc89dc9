// The list pick dialog "选择字段": the user chooses one line of a list; OK is enabled only
// while a line is selected.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class TSelectStringsDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectStringsDlg(QWidget* parent = nullptr);
  // Enables OK exactly when a line is selected.
  void ListBox1Click();

  QListWidget* ListBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // 确认
  QPushButton* BitBtn2 = nullptr;  // 放弃

protected:
  void showEvent(QShowEvent* event) override;
};

// Shows the lines of `list` (a non-empty caption replaces the dialog's); the selected line on
// OK, otherwise the empty text.
std::string SelectString(const std::string& caption, const std::vector<std::string>& list);
