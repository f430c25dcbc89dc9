#include "base/ui/SafeApplication.h"

#include "base/ui/kit/GuardedSlot.h"
#include "platform/process/ProcessReads.h"

TSafeApplication::TSafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TSafeApplication::notify(QObject* receiver, QEvent* event) {
  // An event runs the windows' own code, also when an operation below its edge (a batch run)
  // lets the windows answer: a call up out of the operation.
  const platform::TAboveEdge up;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
  }
  return false;
}
