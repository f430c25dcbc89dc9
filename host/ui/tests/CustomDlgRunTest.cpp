// RUNCUSTOMDLG with the Qt form: a dialog file of the test writer shown modally, looked at,
// and closed with its OK button as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/ui/dialogs/CustomDlgForm.h"
#include "macro/funcs/AdvMacro.h"
#include "macro/funcs/CustomDlg.h"
#include "testsupport/DlgFileWriter.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteTextFile;

template <class W>
W* Find(QWidget* form, const char* name) {
  return form->findChild<W*>(QString::fromLatin1(name));
}

class CustomDlgRun : public testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
  TempFolder dir;
  std::shared_ptr<TQtCustomDlgs> dlgs = BindNew<BCustomDlgs, TQtCustomDlgs>();
  std::shared_ptr<TRecordingMessageBox> box = BindNew<BMessageBox, TRecordingMessageBox>();
};

TEST_F(CustomDlgRun, OkReturnsTheValuesOfTheShownForm) {
  WriteTextFile(dir / "ask.Dlg", SampleDlgBytes());
  QString seen;
  WhenModal([&](QWidget* modal) {
    // The initial values are in the controls before the user sees them.
    seen = Find<QLineEdit>(modal, "Edit1")->text();
    EXPECT_EQ(Find<QListWidget>(modal, "List1")->currentRow(), 1);
    RenderToPng(*modal, PngPath(QStringLiteral("custom-dlg-sample")));
    Find<QPushButton>(modal, "OkBtn")->click();
  });
  TAdvMacro m;
  m.SetMacros({"RETURN RUNCUSTOMDLG(\"" + std::string(dir / "ask.txt") + "\", \"EDIT1=\\'abc\\', LIST1=2\")"});
  ASSERT_EQ(m.ErrorNum(), 0);
  Variant result;
  m.RunFunc(result);
  EXPECT_EQ(result.AsString(), "OKBTN=\"1\",EDIT1=\"abc\",LIST1=\"2\",LIST1_S=\"010\"");
  EXPECT_EQ(seen, QStringLiteral("abc"));
  EXPECT_TRUE(box->Calls().empty());
}

TEST_F(CustomDlgRun, CheckBoxIsTickedOnlyByOne) {
  TDlgFileWriter w;
  w.Begin("TForm", "F").Int("ClientWidth", 200).Int("ClientHeight", 80);
  w.Begin("TCheckBox", "Tax").Str("Caption", "Tax").Int("Left", 10).Int("Top", 10).End();
  w.Begin("TButton", "OkBtn").Str("Caption", "OK").Int("ModalResult", 1).Int("Left", 110).Int("Top", 45).End();
  w.End();
  WriteTextFile(dir / "tick.Dlg", w.Bytes());
  struct Case {
    const char* value;
    bool ticked;
  } cases[] = {{"1", true}, {"\"1\"", true}, {"0", false}, {"\"yes\"", false}, {"\"\"", false}};
  for (const auto& c : cases) {
    bool shown = !c.ticked;
    WhenModal([&](QWidget* modal) {
      shown = Find<QCheckBox>(modal, "Tax")->isChecked();
      Find<QPushButton>(modal, "OkBtn")->click();
    });
    std::string result = RunCustomDialog(dir / "tick.txt", std::string("TAX=") + c.value);
    EXPECT_EQ(shown, c.ticked) << c.value;
    EXPECT_EQ(result, std::string("OKBTN=\"1\",TAX=\"") + (c.ticked ? "1" : "0") + "\"") << c.value;
  }
}

TEST_F(CustomDlgRun, ClosingTheWindowGivesNothing) {
  WriteTextFile(dir / "ask.Dlg", SampleDlgBytes());
  WhenModal([](QWidget* modal) { modal->close(); });
  EXPECT_EQ(RunCustomDialog(dir / "ask.Dlg", "EDIT1=\"abc\""), "");
  EXPECT_TRUE(box->Calls().empty());
}

}  // namespace
