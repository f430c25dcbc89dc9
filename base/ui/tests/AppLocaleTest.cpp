// The program's locale: the system's when it has a language, Chinese (China) for the C locale,
// so the calendar pick list and shown dates read in Chinese on a bare desktop.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "base/ui/AppLocale.h"
#include "base/ui/dialogs/FileDialogs.h"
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

// Qt's own dialogs in Chinese: the standard buttons, the file dialog (with the access keys of
// our labels underlined, not shown as "&I" and "&T") and the print dialog. Their pictures go to
// test-png for a look.
TEST(AppLocale, QtsOwnDialogsSpeakChinese) {
  EnsureQtApp();
  ASSERT_TRUE(LoadQtTranslations(QLocale(QLocale::Chinese, QLocale::China))) << "qt6-translations-l10n";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

  TFileDialogOptions options;
  options.Filter = "四川造价电子数据标准文件|*.ZWQ;*.ZWQX";
  std::unique_ptr<QFileDialog> dialog = CreateFileDialog(options, false);
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_NE(label->buddy(), nullptr) << name << ": its \"&\" marks an access key";
  }
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("文件夹"));
  auto* detail = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
  ASSERT_NE(detail, nullptr);
  EXPECT_FALSE(detail->toolTip().contains(QStringLiteral("Detail"))) << detail->toolTip().toStdString();
  dialog->show();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(*dialog, PngPath("AppLocale-open-dialog")));
  dialog->hide();

  QPrinter printer;
  QPrintDialog print(&printer);
  EXPECT_EQ(print.windowTitle(), QStringLiteral("打印"));
  print.show();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(print, PngPath("AppLocale-print-dialog")));
  print.hide();
  SetProgramLocale();
}
