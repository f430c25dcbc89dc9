// The editor window as the view of a rich-text page: made by the page through the bound
// factory, it shows the page's text and page setup, the page's undo messages and undo go
// through its control, changes come back to the page when it saves, the script functions use
// its wrapping, and a read-only page locks the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextDocument>
#include <QStatusBar>
#include <QToolButton>

#include "base/core/streams/MemoryStreams.h"
#include "print/tables/RichEditTable.h"
#include "print/ui/PrintUi.h"
#include "print/ui/RichEditEx.h"
#include "print/ui/RichTextEditForm.h"
#include "print/ui/tests/PrintUiTestApp.h"

namespace {

class RichTextEditPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    InstallPrintUi(Bindings());
  }
};

}  // namespace

TEST_F(RichTextEditPageTest, ThePageOpensItsEditorAndTakesItsChangesBack) {
  TRichEditTable page(nullptr);
  ASSERT_TRUE(page.InsertText(0, "合同条款\v第二行\r第二段"));
  page.Paper().SetOrientation(1);
  EXPECT_EQ(page.GetLineIndex(0), -1);  // no editor yet

  std::unique_ptr<ITableView> view = page.CreateView(nullptr);
  auto* form = dynamic_cast<TRichTextEditForm*>(view.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "文本编辑");
  form->resize(1200, 600);
  page.SetView(view.get());
  form->show();
  QApplication::processEvents();
  TRichEdit& edit = *form->FRichEdit;
  EXPECT_EQ(form->Table(), &page);
  EXPECT_EQ(form->Paper(), &page.Paper());
  EXPECT_EQ(form->TextWidth(), 2670);  // landscape A4
  EXPECT_EQ(edit.GetTextRange(0, -1), "合同条款\r\n第二行\r第二段");
  EXPECT_EQ(page.GetLineIndex(1), 5);
  EXPECT_EQ(page.GetLineLength(0), 4);
  EXPECT_EQ(page.GetTextRange(0, 7), "合同条款\r\n第二");

  // The page's undo messages are the control's step kinds, also after the page's own undo.
  QApplication::clipboard()->setText(QStringLiteral("补充"));
  edit.SetSelection(4, 4, false);
  form->PasteBtn->click();
  EXPECT_EQ(page.GetUndoMessage(), "粘贴");
  EXPECT_TRUE(page.BtnEnabled(7));
  page.Undo();
  EXPECT_EQ(page.GetRedoMessage(), "粘贴");
  EXPECT_EQ(page.GetUndoMessage(), "");
  page.ReDo();
  EXPECT_EQ(page.GetUndoMessage(), "粘贴");
  EXPECT_EQ(page.GetRedoMessage(), "");

  // Formatting from the window goes through the page.
  edit.SetSelection(0, 2, false);
  form->BtnFontBold->click();
  EXPECT_TRUE(edit.SelBold());
  EXPECT_TRUE(form->FTextChanged);
  EXPECT_TRUE(page.Changed());

  // Saving takes the text from the window; another page reads it back.
  TMemoryStream stream;
  page.SaveToStream(stream);
  EXPECT_FALSE(form->FTextChanged);
  stream.SetPosition(0);
  TRichEditTable copy(nullptr);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.GetTextRange(0, -1), "合同条款补充\r\n第二行\r第二段");
  EXPECT_EQ(copy.Paper().Orientation(), 1);

  page.SetView(nullptr);
  EXPECT_EQ(page.GetLineIndex(0), -1);
}

TEST_F(RichTextEditPageTest, AReadOnlyPageLocksTheWindow) {
  TRichEditTable page(nullptr);
  page.SetReadOnly(true);
  std::unique_ptr<ITableView> view = page.CreateView(nullptr);
  auto* form = dynamic_cast<TRichTextEditForm*>(view.get());
  ASSERT_NE(form, nullptr);
  page.SetView(view.get());
  EXPECT_TRUE(form->FRichEdit->isReadOnly());
  EXPECT_FALSE(form->BtnAddLeft->isEnabled());
  EXPECT_FALSE(form->btnReplace->isEnabled());

  // The page's tool-bar switches.
  form->SimpleToolBar(1);
  EXPECT_TRUE(form->btnSearch->isHidden());
  EXPECT_TRUE(form->Toolbar971->isHidden());
  EXPECT_FALSE(form->StatusBar1->isHidden());
  form->SimpleToolBar(2);
  EXPECT_FALSE(form->btnSearch->isHidden());
  form->SimpleToolBar(0);
  EXPECT_TRUE(form->StatusBar1->isHidden());
  EXPECT_EQ(page.ToolBar(), form->FontTooBar());
  page.SetView(nullptr);
}
