// The program's application object. Every event goes through notify(): an exception that escapes
// an event handler, a slot or a queued call is logged and shown in the system's error box, and
// the program goes on, as the desktop's own programs report a failed command, instead of ending
// in std::terminate with the user's work. Slots are guarded where they are connected
// (kit/GuardedSlot.h), so their exceptions never pass through Qt's frames; this is the last net.
#pragma once

#include <QApplication>

class TSafeApplication : public QApplication {
  Q_OBJECT
public:
  TSafeApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
