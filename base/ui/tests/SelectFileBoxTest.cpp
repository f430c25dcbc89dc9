#include "base/ui/dialogs/SelectFileBox.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "base/ui/dialogs/FileDialogs.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using testing_support::TempFolder;
using testing_support::WriteTextFile;

namespace {

// A box whose dialog answers at once with the name the test gives.
class TFakeChoiceBox : public TCustomSelectFileBox {
public:
  QString Choice;
  QString SelectFile() override { return Choice; }
};

struct TEvents {
  std::vector<std::string> Order;
  void Hook(TCustomSelectFileBox& box) {
    box.OnTextChange = [this](TCustomSelectFileBox*) { Order.push_back("text"); };
    box.OnBtnClick = [this](TCustomSelectFileBox*) { Order.push_back("button"); };
  }
};

}  // namespace

TEST(SelectFileBox, LayoutPutsASquareButtonRightOfTheEdit) {
  EnsureQtApp();
  TOpenFileBox box;
  box.SetEditHeight(21);
  box.show();
  box.resize(300, 40);
  EXPECT_EQ(box.height(), 21);  // the box is as high as its edit
  EXPECT_EQ(box.Edit()->geometry(), QRect(0, 0, 279, 21));
  EXPECT_EQ(box.Button()->geometry(), QRect(279, 0, 21, 21));
  box.resize(120, 21);
  EXPECT_EQ(box.Edit()->width(), 99);
  EXPECT_EQ(box.Button()->x(), 99);
  box.SetFileName(QStringLiteral("/工程/招标文件.ZWQ"));
  EXPECT_TRUE(RenderToPng(box, PngPath(QStringLiteral("SelectFileBox"))));
}

TEST(SelectFileBox, OnlyTheUserAndTheButtonFireTextChange) {
  EnsureQtApp();
  TFakeChoiceBox box;
  TEvents events;
  events.Hook(box);
  box.SetFileName(QStringLiteral("a.txt"));
  EXPECT_TRUE(events.Order.empty());
  EXPECT_EQ(box.FileName(), QStringLiteral("a.txt"));

  box.show();
  QTest::keyClicks(box.Edit(), QStringLiteral("b"));
  EXPECT_EQ(events.Order, std::vector<std::string>{"text"});

  events.Order.clear();
  box.Choice = QStringLiteral("/tmp/chosen.xls");
  QTest::mouseClick(box.Button(), Qt::LeftButton);
  EXPECT_EQ(events.Order, (std::vector<std::string>{"text", "button"}));
  EXPECT_EQ(box.FileName(), QStringLiteral("/tmp/chosen.xls"));

  events.Order.clear();
  box.Choice.clear();  // cancelled
  box.ClickButton();
  EXPECT_EQ(events.Order, std::vector<std::string>{"button"});
  EXPECT_EQ(box.FileName(), QStringLiteral("/tmp/chosen.xls"));
}

TEST(SelectFileBox, AHandlerThatRaisesLeavesTheBoxUsable) {
  EnsureQtApp();
  TFakeChoiceBox box;
  int calls = 0;
  box.OnTextChange = [&](TCustomSelectFileBox*) {
    ++calls;
    throw std::runtime_error("handler");
  };
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  // The handler runs from Qt's signal: its error is shown there and goes no further.
  EXPECT_NO_THROW(box.Edit()->setText(QStringLiteral("x")));
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "handler");
  box.OnTextChange = [&](TCustomSelectFileBox*) { ++calls; };
  box.Edit()->setText(QStringLiteral("y"));
  EXPECT_EQ(calls, 2);  // the flag came down after the error
}

TEST(SelectFileBox, DialogStartsWhereThePropertiesSay) {
  EnsureQtApp();
  TOpenFileBox box;
  box.InitialDir = QStringLiteral("/srv/init");
  box.SetFileName(QStringLiteral("/home/u/docs/a.zwq"));
  TFileDialogOptions options = box.DialogOptions(false);
  EXPECT_EQ(options.InitialDir, "/srv/init");
  EXPECT_EQ(options.FileName, "/home/u/docs/a.zwq");
  EXPECT_EQ(options.Filter, "全部文件(*.*)|*.*");
  EXPECT_FALSE(options.OverwritePrompt);

  box.UseFileDir = true;
  EXPECT_EQ(box.DialogOptions(false).InitialDir, "/home/u/docs/");
  box.UseFileDir = false;
  box.InitialDir.clear();
  box.SetFileName(QStringLiteral("C:\\bid\\files\\"));  // a folder: no file name offered
  options = box.DialogOptions(true);
  EXPECT_EQ(options.InitialDir, "C:/bid/files/");
  EXPECT_EQ(options.FileName, "");
  EXPECT_TRUE(options.OverwritePrompt);
}

TEST(SelectFileBox, DelphiFiltersBecomeQtFilters) {
  EnsureQtApp();
  EXPECT_EQ(QtNameFilters("全部文件(*.*)|*.*"), QStringList{QStringLiteral("全部文件(*.*) (*)")});
  EXPECT_EQ(QtNameFilters("模板(*.MBT)|*.MBT;*.mbd|文本|*.txt"),
            (QStringList{QStringLiteral("模板(*.MBT) (*.[mM][bB][tT] *.[mM][bB][dD])"),
                         QStringLiteral("文本 (*.[tT][xX][tT])")}));
  TFileDialogOptions options;
  options.Filter = "Excel(*.xls)|*.xls|全部文件(*.*)|*.*";
  options.FilterIndex = 2;
  auto dialog = CreateFileDialog(options, true);
  EXPECT_EQ(dialog->nameFilters().size(), 2);
  EXPECT_EQ(SelectedFilterIndex(*dialog), 2);
  EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("全部文件(*.*)"));  // shown without patterns
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("另存为"));
}

TEST(SelectFileBox, TheRealDialogOpensInTheFolderAndListsNamesIgnoringCase) {
  EnsureQtApp();
  TempFolder root;
  WriteTextFile(root / "model.mbt", "m");
  TOpenFileBox box;
  box.Filter = QStringLiteral("模板(*.MBT)|*.MBT");
  box.InitialDir = QString::fromStdString(root.Path());
  TEvents events;
  events.Hook(box);
  QString openedIn;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    openedIn = dialog->directory().absolutePath();
    EXPECT_TRUE(AnswerFileDialog(*dialog, QStringLiteral("model.mbt")));
  });
  box.ClickButton();
  EXPECT_EQ(openedIn, QString::fromStdString(root.Path()));
  EXPECT_EQ(box.FileName(), QString::fromStdString(root / "model.mbt"));
  EXPECT_EQ(events.Order, (std::vector<std::string>{"text", "button"}));
}
