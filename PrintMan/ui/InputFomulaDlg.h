// The formula dialog "公式输入": a calculator keypad, backspace and clear, the definition's
// variable names (a double click inserts one) and the formula memo.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TInputFomulaDlg : public QDialog {
  Q_OBJECT
public:
  explicit TInputFomulaDlg(QWidget* parent = nullptr);

  // Fills the name list and the memo (and AnsExp).
  void Load(const std::string& exp, const std::vector<std::string>& Items);
  const std::string& AnsExp() const noexcept { return FAnsExp; }
  std::string Express() const;
  // Fills the memo, selects all its text and focuses it when the dialog is visible.
  void SetExpress(const std::string& text);
  // Inserts the key of `tag` (0..9 the digits, then ".", "+", "-", "*", "/", "(", ")", blank).
  void KeyClick(int tag);

  QPushButton* Keys[18] = {};
  QPushButton* BackBtn = nullptr;   // 退格
  QPushButton* ClearBtn = nullptr;  // 清除
  QListWidget* ListBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::string FAnsExp;
};

// Shows the dialog; true on OK with `formula` replaced by the accepted text.
bool EditFomula(std::string& formula, const std::vector<std::string>& names);
