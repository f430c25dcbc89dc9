// Typed names that become file names: forbidden characters cannot be typed or pasted, and
// names that name no file of their own are refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "base/ui/dialogs/FileNameFilter.h"
#include "testsupport/QtTestApp.h"

TEST(FileNameFilter, ForbiddenCharactersCannotBeTyped) {
  EnsureQtApp();
  QLineEdit edit;
  ApplyFileNameFilter(edit);
  edit.show();
  QTest::keyClicks(&edit, "../x");
  EXPECT_EQ(edit.text().toStdString(), "..x");
  edit.clear();
  for (const char* typed : {"a/b", "a\\b", "a*b", "a?b", "a:b", "a\"b", "a|b", "a<b", "a>b"}) {
    edit.clear();
    QTest::keyClicks(&edit, typed);
    EXPECT_EQ(edit.text().toStdString(), "ab") << typed;
  }
  edit.clear();
  edit.insert(QString::fromUtf8("审核/版"));  // a paste with a forbidden character is refused whole
  EXPECT_EQ(edit.text().toStdString(), "");
  edit.insert(QString::fromUtf8("审核版"));
  EXPECT_EQ(edit.text().toStdString(), "审核版");
}

TEST(FileNameFilter, NamesThatNameNoFileAreRefused) {
  struct TCase {
    const char* name;
    bool usable;
  } cases[] = {{"A", true}, {"审核版 2", true}, {"", false}, {"   ", false}, {".", false}, {"..", false},
               {" .. ", false}, {"a/b", false}, {"..x", true}, {"a<b", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsUsableFileName(c.name), c.usable) << "[" << c.name << "]";
}
