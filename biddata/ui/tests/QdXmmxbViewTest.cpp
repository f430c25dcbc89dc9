// The bill-of-quantities item table in its Qt view: the level buttons above the grid, their
// clicks, the hidden button panel, the kind colours drawn offscreen, and the view going away
// before or after its table.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "doc/model/Doc.h"
#include "biddata/model/BidRecords.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/QdXmmxbView.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"

namespace {

QColor XmmxbRgb(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TQdbRec& AddQd(TQdXmmxb& table, int deep, int type, const std::string& code, const std::string& name) {
  auto rec = std::make_unique<TQdbRec>();
  rec->deep = deep, rec->QdType = type, rec->Xmbm = code, rec->Xmmc = name;
  TQdbRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return *raw;
}

class QdXmmxbViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    Bindings().Bind<BQdXmmxbViewFactory>(MakeQdXmmxbView);
    table = std::make_unique<TQdXmmxb>(nullptr);
    AddQd(*table, 1, 1, "0101", "土石方工程");
    AddQd(*table, 2, 2, "010101001001", "平整场地");
    AddQd(*table, 3, 3, "AA0001", "人工平整场地");
    AddQd(*table, 4, 4, "C1", "");
    AddQd(*table, 2, 2, "010101002001", "挖一般土方");
    AddQd(*table, 1, 1, "0104", "砌筑工程");
    AddQd(*table, 2, 2, "010401001001", "砖基础");
  }
  // The table's view in a window of its own, bound and formed as a document window does it.
  TQdXmmxbView* Show() {
    window = std::make_unique<TBidViewPanel>();
    window->resize(760, 300);
    table->DockToWindow(window.get(), true);
    window->show();
    QApplication::processEvents();
    return dynamic_cast<TQdXmmxbView*>(table->View());
  }

  std::unique_ptr<TQdXmmxb> table;
  std::unique_ptr<TBidViewPanel> window;
};

TEST_F(QdXmmxbViewTest, TheLevelButtonsSitAboveTheGridAndShowTheirLevel) {
  TQdXmmxbView* view = Show();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->objectName(), "tpanel");
  ASSERT_NE(view->Grid(), nullptr);
  EXPECT_EQ(table->ShowGrid(), view->Grid());
  EXPECT_EQ(table->FGrid, view->Grid());
  EXPECT_EQ(table->FToolPnl, view->ToolPanel());
  auto* grid = dynamic_cast<QWidget*>(view->Grid());
  EXPECT_EQ(grid->objectName(), "FGrid");
  auto* tools = dynamic_cast<QWidget*>(view->ToolPanel());
  EXPECT_EQ(tools->objectName(), "ToolPanel");
  EXPECT_EQ(tools->height(), 20);
  EXPECT_LE(tools->geometry().bottom(), grid->geometry().top());
  const char* captions[] = {"部", "清", "定", "材"};
  int lastRight = -1;
  for (int tag = 1; tag <= 4; ++tag) {
    QToolButton* button = view->LevelButton(tag);
    ASSERT_NE(button, nullptr) << tag;
    EXPECT_EQ(button->text(), QString::fromUtf8(captions[tag - 1]));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_GT(button->geometry().left(), lastRight);  // left to right in tag order
    lastRight = button->geometry().right();
  }
  // After the initial set-up divisions and bill items show, the items collapsed.
  EXPECT_EQ(table->RowCount(), 5);
  QTest::mouseClick(view->LevelButton(4), Qt::LeftButton);
  EXPECT_EQ(table->RowCount(), 7);
  QTest::mouseClick(view->LevelButton(1), Qt::LeftButton);
  EXPECT_EQ(table->RowCount(), 2);
  QTest::mouseClick(view->LevelButton(3), Qt::LeftButton);
  EXPECT_EQ(table->RowCount(), 6);

  // Kind colours on screen: a division row, a bill item row, a quota row (row 1 is current).
  QApplication::processEvents();
  auto* gridView = view->Grid();
  QImage image = view->grab().toImage();
  image.save(PngPath(QStringLiteral("QdXmmxbView")));
  auto pixel = [&](int row) {
    const TRect r = gridView->CellRect(4, row);
    // The middle of the cell: the line after the fixed columns runs along the left edge.
    return image.pixelColor(grid->geometry().left() + (r.Left + r.Right) / 2,
                            grid->geometry().top() + r.Top + 3);
  };
  EXPECT_EQ(pixel(5), XmmxbRgb(0xFDFBD8));
  EXPECT_EQ(pixel(2), XmmxbRgb(0xFFECF5));
  EXPECT_EQ(pixel(3), XmmxbRgb(0xE1FFE1));
}

TEST_F(QdXmmxbViewTest, HideToolHidesTheButtonPanel) {
  table->HideTool = true;
  TQdXmmxbView* view = Show();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->ToolPanel()->Visible());
  table->HideTool = false;
  table->SetView(view);
  EXPECT_TRUE(view->ToolPanel()->Visible());
}

TEST_F(QdXmmxbViewTest, TheViewAndTheTableMayGoInEitherOrder) {
  TQdXmmxbView* view = Show();
  ASSERT_NE(view, nullptr);
  table->FreeView();  // the table drops its own view
  EXPECT_EQ(table->View(), nullptr);
  EXPECT_EQ(table->ShowGrid(), nullptr);
  // A view the table did not make, freed by its window before the table.
  auto other = table->CreateView(window.get());
  auto* panel = dynamic_cast<TQdXmmxbView*>(other.get());
  ASSERT_NE(panel, nullptr);
  table->SetView(panel);
  other.reset();
  EXPECT_EQ(table->View(), nullptr);
  EXPECT_EQ(table->ShowGrid(), nullptr);
  // A view that outlives its table no longer calls it.
  auto last = table->CreateView(window.get());
  table->SetView(last.get());
  table.reset();
  QTest::mouseClick(static_cast<TQdXmmxbView*>(last.get())->LevelButton(2), Qt::LeftButton);
  last.reset();
}

}  // namespace
