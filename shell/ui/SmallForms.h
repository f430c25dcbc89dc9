// The small information forms of the main window: the About box, the online-service window and
// the tip of the day.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "shell/ZivFilerApp.h"

class QIcon;
class QLabel;
class QPixmap;
class QCheckBox;
class QTextBrowser;
class QPushButton;

// The version text of the build: "V<major>.<minor>.<patch> Build <tweak>".
std::string BuildVersionText();

// A picture from its file bytes (BMP, PNG...); a null picture when they are none or unreadable.
QPixmap PictureOf(const std::string& bytes);
// The program's icon from the bytes of an ".ico" file, every size it holds; empty when none.
QIcon ProgramIcon(const std::string& bytes);

// The About box "关于我们": borderless, the OEM picture with the version label (blue, 宋体) 10
// pixels from its right edge; a click or Enter closes it.
class TAboutBox : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBox(QWidget* parent = nullptr);
  QLabel* Picture;
  QLabel* Version;
  QLabel* ProductName;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The online-service page: "OnlineChat.html" of the system folder in a small tool window at the
// right of the screen; without the page the window says that it is not installed.
inline constexpr const char* kOnlineChatPage = "OnlineChat.html";
inline constexpr const char* kMsgNoOnlineChatPage = "在线服务页面（OnlineChat.html）没有安装。";

class TOnLineSvrFrm : public QDialog {
  Q_OBJECT
public:
  explicit TOnLineSvrFrm(QWidget* parent = nullptr);
  QTextBrowser* Browser;
};

// The tip of the day over the tip list: next tip, the show-on-start box, close.
class TTips : public QDialog {
  Q_OBJECT
public:
  TTips(TTipState& state, QWidget* parent = nullptr);
  void ShowCurrent();
  void NextTip();
  QLabel* TipText;
  QCheckBox* ShowOnStart;

private:
  TTipState& FState;
};

// The question box: the text in lines, one to three buttons; answers the button's number (1 for
// the first caption) or 0 when closed otherwise.
class TQuestBoxFrm : public QDialog {
  Q_OBJECT
public:
  TQuestBoxFrm(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
               int defaultButton, QWidget* parent = nullptr);
  int SelBtnIndx() const noexcept { return FSelBtnIndx; }
  QPushButton* Buttons[3];

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<std::string> FInfoS;
  int FSelBtnIndx = 0;
};

// The question box's heights: text h = (line height + 5) x lines + 5, box H = max(100, h).
struct TQuestBoxHeights {
  int Text;
  int Box;
};
TQuestBoxHeights QuestBoxHeights(int lines, int lineHeight);
// The button width: the widest caption, at least 75.
int QuestBoxButtonWidth(const std::vector<int>& captionWidths);
int ShowQuestBox(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                 int defaultButton, QWidget* parent = nullptr);

void ShowAboutBox(QWidget* parent);
// Shows the online-service window of `parent` (made on the first call, kept afterwards),
// modeless.
void ShowOnlineServer(QWidget* parent);
// The online-service window `parent` holds, or none.
TOnLineSvrFrm* OnlineServerForm(QWidget* parent);
// Opens the tip dialog modally when the show-on-start flag is set and there are tips; the state
// keeps where the user left it.
void ShowTip(TTipState& state, QWidget* parent);
