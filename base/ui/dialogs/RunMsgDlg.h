// The progress window of long macro runs: caption "正在运行", a message line, a gauge and the
// stop button "中断", which hides the window (the run sees that as the wish to stop).
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class TRunMsgDlg : public QDialog {
  Q_OBJECT
public:
  // Client 347 × 106, always on top, font 宋体; without owner.
  explicit TRunMsgDlg(QWidget* parent = nullptr);

  void SetProgress(int32_t position);
  void SetMax(int32_t maximum);
  void SetName(const QString& caption);
  // Sets the message line, then processes pending events so the window repaints and the stop
  // button can be pressed during a long run.
  void SetMsg(const QString& text);

  QLabel* Label1;
  QProgressBar* Gauge1;
  QPushButton* CancelBtn;
};
