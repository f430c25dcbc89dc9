// The program's application object. Every event goes through notify(): an exception that escapes
// an event handler, a slot or a queued call is logged and shown in the system's error box, and
// the program goes on, as the desktop's own programs report a failed command, instead of ending
// in std::terminate with the user's work.
#pragma once

#include <QApplication>
#include <string_view>

class TSafeApplication : public QApplication {
  Q_OBJECT
public:
  TSafeApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Logs an exception that escaped an event handler and shows its text in the error box (caption
// "错误"). A failure while reporting (or one that escapes the box itself) is logged only.
void ReportEscapedException(std::string_view what) noexcept;
