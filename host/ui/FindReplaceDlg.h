// The find and the replace dialog of the macro editor: non-modal, they call back the window to
// search or replace.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class TFindReplaceDlg : public QDialog {
public:
  struct TOptions {
    QString Text, ReplaceWith;
    bool Backwards = false, MatchCase = false, WholeWord = false;
  };
  // `replace`: the replace dialog (with the replacement text and its two buttons).
  TFindReplaceDlg(bool replace, QWidget* parent);
  TOptions Options() const;
  void SetBackwards(bool backwards);
  QLineEdit* FindText = nullptr;
  QLineEdit* ReplaceText = nullptr;

  std::function<void()> OnFind;
  std::function<void(bool all)> OnReplace;

private:
  QCheckBox* FMatchCase = nullptr;
  QCheckBox* FWholeWord = nullptr;
  QRadioButton* FUp = nullptr;
  QRadioButton* FDown = nullptr;
};
