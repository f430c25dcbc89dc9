// The locale dates, day names and numbers are shown in: set once at start-up from the system's;
// a system without a language of its own (the C or POSIX locale of a service or a bare
// desktop) gives Chinese (China), the language of the program's users. Qt's own dialogs (file
// and print dialogs, the standard buttons of message boxes) speak that language too, through
// Qt's translations (Debian's qt6-translations-l10n).
#pragma once

#include <QLocale>
#include <QString>

// The locale the program uses on a system whose locale is `system`.
QLocale ProgramLocale(const QLocale& system);
// Makes ProgramLocale(QLocale::system()) the default of every widget made from now on and
// loads Qt's translations for it (once the application object exists).
void SetProgramLocale();
// Loads Qt's own translations ("qtbase") for `locale` from `folder` (default: Qt's translation
// folder) in place of those loaded before; false when there are none for it (English stays).
bool LoadQtTranslations(const QLocale& locale, const QString& folder = {});
