// The password dialog ("输入口令"): the label "口令:", an edit that shows "*" for every
// character, "确认" (the default button) and "放弃". The Qt password box of the core's input
// services, so the project's open and modify passwords are asked in it.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TInPassWordDlg : public QDialog {
  Q_OBJECT
public:
  explicit TInPassWordDlg(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLineEdit* Password = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// Shows the dialog modally with `caption` (the dialog's own when empty) and `prompt` (the
// dialog's own when empty); true and the typed text in `value` on "确认", false and `value`
// unchanged otherwise. The edit starts empty.
bool RunInPassWordDlg(const std::string& caption, const std::string& prompt, std::string& value);
