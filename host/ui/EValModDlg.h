// TEValModDlg, the debugger's evaluate and modify dialog: evaluates an expression with the
// interpreter's current variables and changes a variable of the running procedure. The last
// ten expressions are kept in the per-user settings ("SourceDebug", "Histroy").
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TMacro;

class TEValModDlg : public QDialog {
public:
  // The interpreter is not owned.
  TEValModDlg(TMacro* macro, QWidget* parent = nullptr);
  // Writes the history back to the settings.
  ~TEValModDlg() override;

  void EvalBtnClick();
  void ModifyBtnClick();

  QComboBox* Exp = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QComboBox* NewVal = nullptr;
  QToolButton* EvalBtn = nullptr;
  QToolButton* ModifyBtn = nullptr;
  QToolButton* HelpBtn = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void RefreshButtons();
  void ShowResult(const std::string& text);
  void AddHistory(const std::string& expression);

  TMacro* FMacro = nullptr;
  QLabel* FNewValLabel = nullptr;
};

// Shows the dialog modally on the interpreter.
void ShowEValModDlg(TMacro* macro);
