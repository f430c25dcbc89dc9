#include "tables/ui/FramePanel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "doc/model/ObjManager.h"
#include "base/ui/controls/SplitterEx.h"
#include "tables/groups/TableFrame.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// A grid table a frame script can add by its type name.
class TFrameGridTable : public TTestGridTable {
  LUMTREX_CLASS(TFrameGridTable, TTestGridTable)
public:
  static constexpr int32_t kType = 94101;
  explicit TFrameGridTable(TDoc* doc) : TTestGridTable(doc, 3) { SetTableType(kType); }
  static TObject* CreateInstance(TObject* owner) { return new TFrameGridTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "框架测试表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }
};

class FrameViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    Bindings().Bind<BFramePanelFactory>(MakeFramePanel);
    GlobalObjManager().RegisterObj<TFrameGridTable>(TFrameGridTable::kType);
  }
  void TearDown() override { frame.reset(); }

  // The frame of the script example, docked into a window of 520 x 260.
  void BuildAndShow() {
    frame = std::make_unique<TFrame>(nullptr);
    frame->SetMacroList({"FUNCTION BUILD()", "SPLITWIN(0,1,2,150,\"L\",TRUE,\"A\",\"B\")",
                         "ADDTABLE(\"A\",\"框架测试表\")", "RETURN ADDTABLE(\"B\",\"框架测试表\")"});
    Variant result;
    ASSERT_TRUE(frame->CallMacro("BUILD", {}, result));
    ASSERT_TRUE(result.AsBoolean());
    for (const char* name : {"A", "B"}) {
      auto* t = static_cast<TFrameGridTable*>(frame->TableByName(name));
      t->Rows = 6;
      for (int r = 1; r <= 6; ++r) t->SetCell(r, 0, std::string(name) + std::to_string(r));
    }
    window.resize(520, 260);
    frame->DockToWindow(&window, true);
    TVarList none;
    ASSERT_TRUE(frame->ExpGetFunc("REFRESH", none, result));
    for (const char* name : {"A", "B"}) dynamic_cast<TGridTableView*>(Table(name)->View())->SetRowCount(7);
    window.show();
    QApplication::processEvents();
    root = dynamic_cast<TFramePanel*>(frame->View());
    ASSERT_NE(root, nullptr);
  }
  TFrameGridTable* Table(const char* name) { return static_cast<TFrameGridTable*>(frame->TableByName(name)); }
  QWidget* Widget(IFramePanel* panel) { return dynamic_cast<QWidget*>(panel); }
  TSplitterEx* Splitter() { return root->findChild<TSplitterEx*>(QString(), Qt::FindDirectChildrenOnly); }

  struct TAppFirst {
    TAppFirst() { EnsureQtApp(); }
  } app;
  TFramePanel window;
  std::unique_ptr<TFrame> frame;
  TFramePanel* root = nullptr;
};

TEST_F(FrameViewTest, ScriptBuiltFrameShowsTwoPanelsWithASplitter) {
  BuildAndShow();
  QWidget* left = Widget(frame->FindPanel(1));
  QWidget* client = Widget(frame->FindPanel(2));
  ASSERT_TRUE(left && client);
  EXPECT_EQ(root->geometry(), QRect(0, 0, 520, 260));
  EXPECT_EQ(left->geometry(), QRect(0, 0, 150, 260));
  TSplitterEx* splitter = Splitter();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->Align(), TAlign::alLeft);
  EXPECT_EQ(splitter->geometry(), QRect(150, 0, 7, 260));
  EXPECT_EQ(client->geometry(), QRect(157, 0, 363, 260));
  // Each table's grid fills its panel.
  auto* gridA = dynamic_cast<TGridTableView*>(Table("A")->View());
  auto* gridB = dynamic_cast<TGridTableView*>(Table("B")->View());
  ASSERT_TRUE(gridA && gridB);
  EXPECT_EQ(gridA->parentWidget(), left);
  EXPECT_EQ(gridB->parentWidget(), client);
  EXPECT_EQ(gridB->geometry(), QRect(0, 0, 363, 260));
  EXPECT_TRUE(gridA->isVisible());

  const QString png = PngPath("frame-two-panels");
  ASSERT_TRUE(RenderToPng(window, png));
  QImage image(png);
  // The splitter's button and both grids' fixed cells are painted.
  EXPECT_LT(qGray(image.pixel(153, 110)), 240);
  EXPECT_LT(qGray(image.pixel(3, 26)), 250);
  EXPECT_LT(qGray(image.pixel(160, 26)), 250);
}

TEST_F(FrameViewTest, EnteringPanelBMakesBCurrentAndTellsEverySubTable) {
  BuildAndShow();
  int viewEnters = 0;
  frame->OnViewEnter = [&](TBaseTable* s) { viewEnters += s == frame.get(); };
  // A control of the window outside the frame's view holds the focus first.
  auto* outside = new QLineEdit(&window);
  outside->setFixedHeight(20);
  window.AlignLayout()->AddAligned(outside, paTop);
  outside->show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing_support::kHungAfterMs));
  outside->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(outside->hasFocus());
  viewEnters = 0;
  auto* gridA = dynamic_cast<TGridTableView*>(Table("A")->View());
  auto* gridB = dynamic_cast<TGridTableView*>(Table("B")->View());
  gridA->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(frame->CurTable(), Table("A"));
  EXPECT_EQ(viewEnters, 1);
  Table("A")->Received.clear();
  Table("B")->Received.clear();

  gridB->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(frame->CurTable(), Table("B"));
  EXPECT_EQ(frame->CurTableName(), "B");
  EXPECT_EQ(viewEnters, 1);  // the focus stayed inside the frame's view
  for (const char* name : {"A", "B"}) {
    const auto& got = Table(name)->Received;
    EXPECT_EQ(std::count(got.begin(), got.end(), kMsgCurTableChanged), 1) << name;
  }
  // Requests of the document window now reach B.
  Table("B")->Selected = {2, 3};
  EXPECT_TRUE(frame->HaveSelected());
  EXPECT_EQ(frame->UnSelectAll(), 2);
}

TEST_F(FrameViewTest, SplitterCollapsesAndResizesTheSizedPanel) {
  BuildAndShow();
  QWidget* left = Widget(frame->FindPanel(1));
  QWidget* client = Widget(frame->FindPanel(2));
  TSplitterEx* splitter = Splitter();
  QTest::mouseClick(splitter, Qt::LeftButton, {}, splitter->BtnBound().center());
  QApplication::processEvents();
  EXPECT_FALSE(left->isVisible());
  EXPECT_EQ(splitter->geometry().left(), 0);
  EXPECT_EQ(client->geometry(), QRect(7, 0, 513, 260));
  QTest::mouseClick(splitter, Qt::LeftButton, {}, splitter->BtnBound().center());
  QApplication::processEvents();
  EXPECT_TRUE(left->isVisible());
  EXPECT_EQ(client->geometry().left(), 157);

  // Dragging the bar 40 pixels to the right widens the panel by as much.
  const QPoint grip(3, 20);
  QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 0)), splitter->mapToGlobal(QPointF(grip + QPoint(40, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splitter, &move);
  QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(40, 0));
  QApplication::processEvents();
  EXPECT_EQ(left->width(), 190);
  EXPECT_EQ(client->geometry().left(), 197);
}

TEST_F(FrameViewTest, SplitOfALaterPanelIsReportedThroughTheMessageBox) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  frame = std::make_unique<TFrame>(nullptr);
  frame->AddSplit(2, 3, 4, 40, paTop, false, "", "");  // panel 2 is made by the next split
  frame->AddSplit(0, 1, 2, 100, paTop, true, "", "");
  window.resize(300, 200);
  frame->DockToWindow(&window, true);
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "Error Create Site Panel");
  EXPECT_EQ(frame->FindPanel(3), nullptr);
  QWidget* top = Widget(frame->FindPanel(1));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 100));
  EXPECT_EQ(Widget(frame->FindPanel(2))->geometry(), QRect(0, 107, 300, 93));
}

// A view placed before it is docked stays out of sight rather than opening a window of its own.
TEST_F(FrameViewTest, AViewBeforeDockingNeverShowsAsAWindow) {
  frame = std::make_unique<TFrame>(nullptr);
  frame->AddSplit(0, 1, 2, 60, paLeft, true, "", "");
  ITableView* view = frame->GetView(nullptr);
  frame->SetView(view);
  auto* widget = dynamic_cast<QWidget*>(view);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(view->Visible());
  EXPECT_FALSE(widget->isVisible());
  window.resize(200, 100);
  frame->DockToWindow(&window, true);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->parentWidget(), &window);
  EXPECT_EQ(Widget(frame->FindPanel(1))->width(), 60);
}

// Freeing the frame's view leaves the tables' grids to their tables, and a table going away
// first leaves the panels intact.
TEST_F(FrameViewTest, ViewsAreFreedOnceInEitherOrder) {
  BuildAndShow();
  frame->FreeView();
  EXPECT_EQ(Table("A")->View(), nullptr);
  EXPECT_EQ(frame->View(), nullptr);
  EXPECT_EQ(window.findChildren<QWidget*>().size(), 0);

  frame->DockToWindow(&window, true);
  QApplication::processEvents();
  ASSERT_NE(Table("B")->View(), nullptr);
  frame.reset();  // the frame frees its view, then its tables
  EXPECT_EQ(window.findChildren<QWidget*>().size(), 0);
}

}  // namespace
