// Undo and redo of a document window whose current table is a frame (the frame header cannot
// share a file with the main-form header, so this test lives apart).
#include <gtest/gtest.h>

#include "doc/DocModule.h"
#include "shell/ChildBaseForm.h"
#include "tables/groups/TableFrame.h"

namespace {

class TUndoTable : public TBaseTable {
public:
  explicit TUndoTable(TDoc* doc) : TBaseTable(doc) {}
  std::vector<std::string> Calls;
  void Undo() override { Calls.push_back("Undo"); }
  void ReDo() override { Calls.push_back("ReDo"); }
};

class TUndoFrame : public TFrameBase {
public:
  explicit TUndoFrame(TDoc* doc) : TFrameBase(doc) {}
  std::vector<std::string> Calls;
  void ArrangeSubViews(ITableView*) override {}
  void CreatePanels(ITableView*) override {}
  void Undo() override { Calls.push_back("Undo"); }
  void ReDo() override { Calls.push_back("ReDo"); }
};

class TFrameForm : public TMDIChildBaseForm {
public:
  using TMDIChildBaseForm::TMDIChildBaseForm;
  void Show(TBaseTable* table) {
    FCurDoc = FSjDoc->DocByIndex(0);
    FCurTable = table;
  }
};

TEST(ChildFrameUndoTest, UndoGoesToTheSubTableRedoToTheFrame) {
  InitializeDataPages();
  TFrameForm form(nullptr);
  TDoc* doc = form.SjDoc()->DocByIndex(0);
  TUndoFrame frame(doc);
  TUndoTable sub(doc);
  frame.SetCurTable(&sub);
  form.Show(&frame);
  form.UndoClick();
  EXPECT_EQ(sub.Calls, std::vector<std::string>{"Undo"});
  EXPECT_TRUE(frame.Calls.empty());
  form.RedoClick();
  EXPECT_EQ(frame.Calls, std::vector<std::string>{"ReDo"}) << "redo has no frame case";
  EXPECT_EQ(sub.Calls.size(), 1u);
  EXPECT_EQ(form.GetLastCurTable(), &sub);
  frame.SetCurTable(nullptr);
}

}  // namespace
