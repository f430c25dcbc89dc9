// The table views' dialogs draw in the system's dialog font, and so do their captions and
// buttons: a child with a font of its own would stand out from the rest of the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/ui/kit/CjkFonts.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/HistFileBox.h"
#include "tables/ui/ModiMemoDlg.h"
#include "tables/ui/SearchDlg.h"
#include "testsupport/ChildFonts.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

TEST(TableDialogs, UseTheDialogFontDownToTheirCaptionsAndButtons) {
  EnsureQtApp();
  testing_support::TempUserFolders folders;  // the memo dialog keeps its size in the registry
  TTestGridTable table;
  const struct {
    const char* Name;
    std::function<std::unique_ptr<QWidget>()> Make;
  } cases[] = {
      {"SearchDlg", [&table] { return std::make_unique<TSearchDlg>(table); }},
      {"ModiMemoDlg", [] { return std::make_unique<TModiMemoDlg>(); }},
      {"HistFileBox", [] { return std::make_unique<THistFileBox>(); }},
  };
  const QFont font = DialogFont();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<QWidget> widget = c.Make();
    EXPECT_EQ(widget->font(), font);
    EXPECT_EQ(ChildrenWithOtherFont(*widget, font).join(", ").toStdString(), "");
  }
}

}  // namespace
