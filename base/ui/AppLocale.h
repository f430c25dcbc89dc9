// The locale dates, day names and numbers are shown in: set once at start-up from the system's;
// a system without a language of its own (the C or POSIX locale of a service or a bare
// desktop) gives Chinese (China), the language of the program's users.
#pragma once

#include <QLocale>

// The locale the program uses on a system whose locale is `system`.
QLocale ProgramLocale(const QLocale& system);
// Makes ProgramLocale(QLocale::system()) the default of every widget made from now on.
void SetProgramLocale();
