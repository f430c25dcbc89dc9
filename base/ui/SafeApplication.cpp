#include "base/ui/SafeApplication.h"

#include "base/ui/kit/GuardedSlot.h"

TSafeApplication::TSafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TSafeApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
  }
  return false;
}
