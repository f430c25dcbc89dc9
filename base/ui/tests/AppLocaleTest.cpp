// The program's locale: the system's when it has a language, Chinese (China) for the C locale,
// so the calendar pick list and shown dates read in Chinese on a bare desktop.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>

#include "base/ui/AppLocale.h"
#include "testsupport/QtTestApp.h"

TEST(AppLocale, TheSystemsLanguageElseChinese) {
  struct Case {
    QLocale system;
    QString name;
  };
  const Case cases[] = {
      {QLocale::c(), QStringLiteral("zh_CN")},
      {QLocale(QStringLiteral("POSIX")), QStringLiteral("zh_CN")},
      {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("zh_CN")},
      {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), QStringLiteral("zh_TW")},
      {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("en_US")},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramLocale(c.system).name(), c.name) << c.system.name().toStdString();
}

TEST(AppLocale, ACalendarMadeAfterStartUpNamesItsDaysInTheProgramsLocale) {
  EnsureQtApp();
  SetProgramLocale();
  QCalendarWidget calendar;
  const QLocale expected = ProgramLocale(QLocale::system());
  EXPECT_EQ(calendar.locale(), expected);
  EXPECT_EQ(calendar.locale().dayName(1), expected.dayName(1));
  if (QLocale::system().language() == QLocale::C) {
    EXPECT_EQ(calendar.locale().dayName(1), QStringLiteral("星期一"));
  }
}
