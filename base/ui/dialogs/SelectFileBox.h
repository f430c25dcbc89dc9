// The file-name edit box: a one-line edit holding a file name with a square browse button at
// its right. TOpenFileBox picks an existing file, TSaveFileBox a name to save under.
#pragma once

#include <QFrame>
#include <QIcon>
#include <functional>

#include "base/core/services/UiServices.h"

class QLineEdit;
class QToolButton;

class TCustomSelectFileBox : public QFrame {
  Q_OBJECT
public:
  using TNotifyEvent = std::function<void(TCustomSelectFileBox* Sender)>;

  // The edit (21 high) and the button inside a frameless panel whose height is the edit's.
  explicit TCustomSelectFileBox(QWidget* parent = nullptr);

  TNotifyEvent OnBtnClick;    // after a button click, also when nothing was chosen
  TNotifyEvent OnTextChange;  // the edit's text changed, not by FileName
  QString Filter;             // "description|mask|..."; empty: all files
  QString InitialDir;
  QString DefaultExt;
  QString Title;
  bool UseFileDir = false;    // open the dialog in the folder of FileName

  QString FileName() const;
  // Sets the edit's text without firing OnTextChange.
  void SetFileName(const QString& name);
  QIcon ButtonGrp() const;
  void SetButtonGrp(const QIcon& glyph);
  // The edit's height, which is also the button's size and the box's height.
  int EditHeight() const { return FEditHeight; }
  void SetEditHeight(int height);

  QLineEdit* Edit() const { return FEdit; }
  QToolButton* Button() const { return FButton; }

  // The chosen file name, empty when nothing was chosen. The base chooses nothing.
  virtual QString SelectFile();
  // What the dialog of SelectFile starts with: the title, the filter (all files when empty),
  // the default extension, the initial folder (the folder of FileName when UseFileDir is set
  // or InitialDir is empty), the proposed name (not a FileName ending with a separator), and
  // for save dialogs the overwrite question.
  TFileDialogOptions DialogOptions(bool save) const;
  // Runs the button's action as a click does.
  void ClickButton();

signals:
  void TextChanged();
  void BtnClicked();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void AdjustLayout();
  void EditChanged();

  QLineEdit* FEdit;
  QToolButton* FButton;
  int FEditHeight = 21;
  bool FAdjusting = false;    // the layout is being adjusted
  bool FTextChanging = false; // the control itself changes the edit's text
};

class TOpenFileBox : public TCustomSelectFileBox {
  Q_OBJECT
public:
  using TCustomSelectFileBox::TCustomSelectFileBox;
  QString SelectFile() override;
};

class TSaveFileBox : public TCustomSelectFileBox {
  Q_OBJECT
public:
  using TCustomSelectFileBox::TCustomSelectFileBox;
  QString SelectFile() override;
};
