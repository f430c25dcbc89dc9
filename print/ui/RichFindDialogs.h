// The find and replace dialogs of the rich-text control: modeless windows with the search text
// (and the replacement), whole-word and match-case options and the search direction. They
// only collect what the user asks for; the control that owns them does the searching.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGridLayout;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
  Q_OBJECT
public:
  explicit TFindDialog(QWidget* parent = nullptr);

  QString FindText() const;
  void SetFindText(const QString& text);
  // Search downwards (the default); upwards when false.
  bool Down() const;
  void SetDown(bool down);
  bool WholeWord() const;
  bool MatchCase() const;

  QLineEdit* edFind = nullptr;
  QCheckBox* cbWholeWord = nullptr;
  QCheckBox* cbMatchCase = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnCancel = nullptr;

signals:
  // "查找下一个" was pressed.
  void Find();
  // The window was closed (Cancel, Esc or its close box).
  void Closed();

protected:
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;
  // The grid the replace dialog adds its rows and buttons to.
  QGridLayout* Grid() const noexcept { return FGrid; }
  QVBoxLayout* Buttons() const noexcept { return FButtons; }

private:
  QGridLayout* FGrid = nullptr;
  QVBoxLayout* FButtons = nullptr;
};

class TReplaceDialog : public TFindDialog {
  Q_OBJECT
public:
  explicit TReplaceDialog(QWidget* parent = nullptr);

  QString ReplaceText() const;
  void SetReplaceText(const QString& text);

  QLineEdit* edReplace = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnReplaceAll = nullptr;

signals:
  void Replace();
  void ReplaceAll();
};
