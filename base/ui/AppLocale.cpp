#include "base/ui/AppLocale.h"

QLocale ProgramLocale(const QLocale& system) {
  if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  return system;
}

void SetProgramLocale() { QLocale::setDefault(ProgramLocale(QLocale::system())); }
