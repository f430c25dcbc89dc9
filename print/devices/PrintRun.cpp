#include "print/devices/PrintRun.h"

void TPrintRun::NextTableInJob(int32_t orientation) {
  if (!FDevice) return;
  FDevice->SetOrientation(orientation);
  if (FJobOpen) {
    FDevice->NewPage();
    return;
  }
  FDevice->BeginDoc();
  FJobOpen = true;
}

void TPrintRun::EndJob() {
  if (!FJobOpen) return;
  FJobOpen = false;
  if (FDevice) FDevice->EndDoc();
}

void TPrintRun::AbortJob() noexcept {
  if (!FJobOpen) return;
  FJobOpen = false;
  try {
    if (FDevice) FDevice->Abort();
  } catch (...) {
    // Dropping a job that already failed has nothing left to report.
  }
}
