// The system's two warning boxes (caption "警告"): TShowMsgDlg with an OK and a help button,
// and TShowMsgExDlg with the tick "下次不显示该对话框". Both are fixed-size forms laid out from
// their designed positions; they size themselves to the message when they are shown.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/process/Bindings.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Shows the help topic of a help context. The program binds one; without one the help buttons
// are disabled.
using THelpHandler = std::function<void(int32_t helpContext)>;
struct BHelpHandler {
  using Type = THelpHandler;
  static constexpr std::string_view Name = "HelpHandler";
  static Type Default() { return {}; }
};
THelpHandler HelpHandler();
class QAbstractButton;
// A dialog's help button: enabled only while a help handler is bound, a click shows the topic
// of `helpContext` (read when clicked, so a dialog may set it after building the button).
void BindHelpButton(QAbstractButton* button, std::function<int32_t()> helpContext);
inline void BindHelpButton(QAbstractButton* button, int32_t helpContext) {
  BindHelpButton(button, [helpContext] { return helpContext; });
}

// The warning box with help: client 321 × 103, the message centred at the top, "确认" (the
// default and focused button) and "帮助".
class TShowMsgDlg : public QDialog {
  Q_OBJECT
public:
  TShowMsgDlg(const QString& text, int32_t helpContext, QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* OKBtn;
  QPushButton* HelpBtn;

protected:
  // Centres the message (and widens the box to a message wider than it).
  void showEvent(QShowEvent* event) override;

private:
  int32_t FHelpContext;
};

// The warning box with the do-not-show-again tick: client 386 × 111, font 宋体 9 points.
class TShowMsgExDlg : public QDialog {
  Q_OBJECT
public:
  explicit TShowMsgExDlg(const QString& text, QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* OKBtn;
  QCheckBox* ShowNext;

  // The activation layout: a message wider than the window less 30 widens the window to it
  // plus 30 and is centred; the window's height becomes the message's height + 133; the OK
  // button is centred; the button and the tick keep their distance to the bottom. Sizes are of
  // the window with the frame it was designed with (kFrameWidth, kFrameHeight).
  void FormActivate();

  static constexpr int kFrameWidth = 6;
  static constexpr int kFrameHeight = 32;

protected:
  void showEvent(QShowEvent* event) override;
};

// Shows `text` in a TShowMsgExDlg modally; true when the tick was left off.
bool ShowMsgEx(const QString& text, QWidget* parent = nullptr);
// Shows `text` in a TShowMsgDlg modally.
void ShowWarningMsg(const QString& text, int32_t helpContext, QWidget* parent = nullptr);
