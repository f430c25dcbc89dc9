// The template dialog ("保存为模板"): the template's name ("模板名称", one line) and its
// description ("模板说明", several lines), "确认", "放弃" and "&帮助" (help context 420).
// "确认" keeps the dialog open while the name is empty or only blanks.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TSaveAsMbDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int32_t kHelpContext = 420;

  explicit TSaveAsMbDlg(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* EdName = nullptr;
  QTextEdit* MemoSM = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  // Set by "确认": the name without surrounding blanks and control characters, the description.
  std::string MBFileName;
  std::string MBSM;

private:
  void OkClick();
};

// Shows the dialog modally; true with the entered name and description on "确认". The form
// InstallDocUi binds as the template-name query of the document layer.
bool QueryTemplateName(std::string& name, std::string& description);
