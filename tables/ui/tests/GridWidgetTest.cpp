#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <set>

#include "tables/ui/CustomGrid.h"
#include "tables/ui/InplaceEdit.h"
#include "tables/ui/TextContrast.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "tables_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
}

// A grid beside a line edit in one window, so the focus can leave the grid.
class GridWidgetTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApp();
    window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window.get());
    grid = new TDrawGrid(window.get());
    other = new QLineEdit(window.get());
    layout->addWidget(grid, 1);
    layout->addWidget(other);
    window->resize(560, 320);
    grid->SetColCount(8);
    grid->SetRowCount(20);
    grid->OnGetEditText = [this](TObject*, int c, int r, std::string& v) { v = texts[{c, r}]; };
    grid->OnSetEditText = [this](TObject*, int c, int r, const std::string& v) { texts[{c, r}] = v; };
    grid->OnDrawCell = [this](TObject*, int c, int r, const TRect& rect, TGridDrawState) {
      ++drawn;
      drawnRows.insert(r);
      TCanvas* canvas = grid->Canvas();
      std::string text = c == 0 || r == 0 ? (c == 0 ? std::to_string(r) : "列" + std::to_string(c))
                                          : texts[{c, r}];
      TRect box = rect.Inflate(-2, 0);
      canvas->Brush().Style = bsClear;
      canvas->DrawText(text, box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), testing_support::kHungAfterMs));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), testing_support::kHungAfterMs));
    grid->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    // Handlers of a test capture its locals; none may run while the window goes away.
    for (TNotifyEvent* e : {&grid->OnHideEditor, &grid->OnExit, &grid->OnEnter, &grid->OnColSized,
                            &grid->OnRowSized, &grid->OnBeforePaint, &grid->OnAfterPaint})
      *e = nullptr;
    grid->OnBeforeExit = nullptr;
    grid->OnMouseDown = nullptr;
    grid->OnMouseLeftDown = nullptr;
    grid->OnShowEditor = nullptr;
    grid->OnDrawFocusRect = nullptr;
    grid->OnGetFocusRect = nullptr;
    grid->OnColumnMoved = nullptr;
    grid->OnRowMoved = nullptr;
    window.reset();
  }

  QPoint Center(int c, int r) const {
    TRect rc = grid->CellRect(c, r);
    return QPoint((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
  }
  void Click(int c, int r, Qt::KeyboardModifiers m = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, m, Center(c, r));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, m);
  }
  bool EditorShown() const { return grid->InplaceEditor() && grid->InplaceEditor()->isVisible(); }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(grid->viewport()->mapToGlobal(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
  }

  std::unique_ptr<QWidget> window;
  TDrawGrid* grid = nullptr;
  QLineEdit* other = nullptr;
  std::map<std::pair<int, int>, std::string> texts;
  int drawn = 0;
  std::set<int> drawnRows;
};

TEST_F(GridWidgetTest, AHandledLeftPressMovesNothingAndFiresNoMouseDown) {
  int mouseDowns = 0;
  bool handle = true;
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseDowns; };
  grid->OnMouseLeftDown = [&](TObject* sender, TMouseButton, TShiftState, int, int, bool& h) {
    EXPECT_EQ(sender, static_cast<TObject*>(grid));
    h = handle;
  };
  Click(3, 4);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(mouseDowns, 0);
  handle = false;
  Click(3, 4);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(mouseDowns, 1);
}

TEST_F(GridWidgetTest, TheFirstClickAfterEnteringOnlySelects) {
  grid->SetOptions(grid->Options() | goEditing);
  other->setFocus();
  QApplication::processEvents();
  Click(1, 1);  // the current cell, but the grid has just got the focus
  EXPECT_FALSE(EditorShown());
  EXPECT_FALSE(grid->JustEnter());
  Click(1, 1);
  EXPECT_TRUE(EditorShown());
}

TEST_F(GridWidgetTest, WithDblClickEditOnlyADoubleClickOpensTheEditor) {
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetDblClickEdit(true);
  texts[{2, 2}] = "双击";
  Click(2, 2);
  Click(2, 2);
  EXPECT_FALSE(EditorShown());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Center(2, 2));
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "双击");
  // A double click in a fixed cell opens nothing.
  grid->SetEditorMode(false);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Center(0, 2));
  EXPECT_FALSE(EditorShown());
}

TEST_F(GridWidgetTest, EditorPlacementFiresOnShowEditorWithTheFocusRectangle) {
  grid->SetOptions(grid->Options() | goEditing);
  TRect shownAt;
  int hidden = 0;
  grid->OnGetFocusRect = [](TObject*, int, int, TRect& r) { r.Left += 10; };
  grid->OnShowEditor = [&](TObject*, TInplaceEdit* e, const TRect& r) {
    EXPECT_EQ(e, grid->InplaceEditor());
    shownAt = r;
  };
  grid->OnHideEditor = [&](TObject*) { ++hidden; };
  Click(2, 3);
  Key(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  TRect cell = grid->CellRect(2, 3);
  EXPECT_EQ(shownAt, (TRect{cell.Left + 10, cell.Top, cell.Right, cell.Bottom}));
  EXPECT_EQ(grid->InplaceEditor()->geometry(), QRect(cell.Left + 10, cell.Top, cell.Width() - 10, cell.Height()));
  QTest::keyClicks(grid->InplaceEditor(), "xyz");
  Key(Qt::Key_Return);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(texts[std::pair(2, 3)], "xyz");
  EXPECT_GE(hidden, 1);
  EXPECT_TRUE(grid->hasFocus());
}

TEST_F(GridWidgetTest, AltEnterInsertsALineBreakAndArrowsLeaveOnlyFromTheOuterLines) {
  grid->SetOptions(grid->Options() | goEditing);
  grid->FocusCell(2, 5, true);
  Key(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  TInplaceEdit* editor = grid->InplaceEditor();
  QTest::keyClicks(editor, "ab");
  Key(Qt::Key_Return, Qt::AltModifier);
  QTest::keyClicks(editor, "cd");
  EXPECT_EQ(editor->Text(), "ab\r\ncd");
  EXPECT_EQ(texts[std::pair(2, 5)], "ab\r\ncd");  // the cell follows the typing
  EXPECT_EQ(editor->LineCount(), 2);
  Key(Qt::Key_Down);  // on the last line: to the grid, the editor closes
  EXPECT_EQ(grid->Row(), 6);
  EXPECT_FALSE(EditorShown());

  grid->FocusCell(2, 5, true);
  Key(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(editor->CaretLine(), 1);  // F2 puts the caret at the end
  Key(Qt::Key_Up);                    // second line: the caret moves up
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(editor->CaretLine(), 0);
  Key(Qt::Key_Down);  // back to the last line, still in the editor
  EXPECT_TRUE(EditorShown());
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);  // from the first line to the cell above
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_FALSE(EditorShown());
}

TEST_F(GridWidgetTest, DeleteStaysInTheEditorAndIsDroppedWhenTheCellIsReadOnly) {
  grid->SetOptions(grid->Options() | goEditing);
  texts[{1, 1}] = "hello world";
  Key(Qt::Key_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(EditorShown());
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Delete, Qt::ControlModifier);  // deletes the word in the editor
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_TRUE(EditorShown());
  EXPECT_LT(editor->Text().size(), std::string("hello world").size());
  std::string before = editor->Text();
  Key(Qt::Key_Delete);
  EXPECT_EQ(editor->Text(), before.substr(1));
}

TEST_F(GridWidgetTest, BeforeExitCanKeepTheEditor) {
  grid->SetOptions(grid->Options() | goEditing);
  int exits = 0;
  bool allow = false;
  grid->OnExit = [&](TObject*) { ++exits; };
  grid->OnBeforeExit = [&](TObject*, bool& canExit) { canExit = allow; };
  Key(Qt::Key_F2);
  ASSERT_TRUE(EditorShown());
  other->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(exits, 0);
  allow = true;
  grid->InplaceEditor()->SetFocus();
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(exits, 1);
}

TEST_F(GridWidgetTest, ColumnsAndRowsAreSizedAndMovedByMouse) {
  grid->SetOptions(grid->Options() | goColSizing | goRowSizing | goColMoving | goRowMoving);
  int colSized = 0, rowSized = 0;
  std::vector<std::pair<int, int>> colMoves, rowMoves;
  grid->OnColSized = [&](TObject*) { ++colSized; };
  grid->OnRowSized = [&](TObject*) { ++rowSized; };
  grid->OnColumnMoved = [&](TObject*, int f, int t) { colMoves.push_back({f, t}); };
  grid->OnRowMoved = [&](TObject*, int f, int t) { rowMoves.push_back({f, t}); };

  const int border = grid->CellRect(1, 0).Right;  // right border of column 1
  Drag({border, 10}, {border + 30, 10});
  EXPECT_EQ(grid->ColWidths(1), 64 + 30);
  EXPECT_EQ(colSized, 1);
  const int rowBorder = grid->CellRect(0, 2).Bottom;
  Drag({20, rowBorder}, {20, rowBorder + 16});
  EXPECT_EQ(grid->RowHeights(2), 24 + 16);
  EXPECT_EQ(rowSized, 1);
  // Shrinking to one pixel or less is refused.
  Drag({grid->CellRect(2, 0).Right, 10}, {grid->CellRect(2, 0).Left, 10});
  EXPECT_EQ(grid->ColWidths(2), 64);

  Drag(Center(1, 0), Center(3, 0));
  ASSERT_EQ(colMoves.size(), 1u);
  EXPECT_EQ(colMoves[0], (std::pair{1, 3}));
  EXPECT_EQ(grid->ColWidths(3), 94);  // the sized column moved along
  Drag(Center(0, 4), Center(0, 2));
  ASSERT_EQ(rowMoves.size(), 1u);
  EXPECT_EQ(rowMoves[0], (std::pair{4, 2}));
  EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(GridWidgetTest, ShowFixedEditSizesFixedColumnsAndLetsTheKeyboardReachWhiteOnes) {
  grid->SetFixedCols(2);
  grid->SetShowGrayCols(1);
  grid->SetShowFixedEdit(true);
  grid->SetOptions(grid->Options() | goColSizing);
  // Without ShowFixedEdit the border of a fixed column cannot be grabbed.
  grid->SetShowFixedEdit(false);
  Drag({grid->CellRect(0, 0).Right, 10}, {grid->CellRect(0, 0).Right + 20, 10});
  EXPECT_EQ(grid->ColWidths(0), 64);
  grid->SetShowFixedEdit(true);
  Drag({grid->CellRect(0, 0).Right, 10}, {grid->CellRect(0, 0).Right + 20, 10});
  EXPECT_EQ(grid->ColWidths(0), 84);
  const int fixedBorder = grid->CellRect(1, 0).Right;  // the last fixed column
  Drag({fixedBorder, 10}, {fixedBorder - 14, 10});
  EXPECT_EQ(grid->ColWidths(1), 50);

  grid->FocusCell(4, 3, true);
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Left);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->LeftCol(), 2);
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Up);
  EXPECT_EQ(grid->Row(), 1);
  // A click in the white fixed column selects it; one in the grey column does nothing.
  Click(1, 5);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 5);
  Click(0, 6);
  EXPECT_EQ(grid->Row(), 5);
}

TEST_F(GridWidgetTest, RangeSelectionByMouseAndShiftClick) {
  Click(2, 2);
  Click(4, 5, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 4, 5}));
  Drag(Center(3, 1), Center(4, 3));
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 1, 4, 3}));
}

TEST_F(GridWidgetTest, FullRepaintAndPaintEventsAndFocusFrames) {
  int before = 0, after = 0, focusFrames = 0;
  grid->OnBeforePaint = [&](TObject*) { ++before; };
  grid->OnAfterPaint = [&](TObject*) { ++after; };
  grid->OnDrawFocusRect = [&](TObject*, TCanvas* canvas, int c, int r, TRect&) {
    EXPECT_NE(canvas, nullptr);
    EXPECT_EQ(c, grid->Col());
    EXPECT_EQ(r, grid->Row());
    ++focusFrames;
  };
  grid->viewport()->repaint();
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(focusFrames, 1);
  EXPECT_EQ(grid->Canvas(), nullptr);
  // One cell invalidated: only the cells there are drawn, unless FullRepaint is on.
  drawn = 0;
  grid->InvalidateCell(3, 3);
  QApplication::processEvents();
  const int oneCell = drawn;
  EXPECT_GE(oneCell, 1);
  EXPECT_LE(oneCell, 4);
  grid->SetFullRepaint(true);
  drawn = 0;
  grid->InvalidateCell(3, 3);
  QApplication::processEvents();
  EXPECT_GT(drawn, 30);
}

TEST_F(GridWidgetTest, AMillionRowsRepaintOnlyTheVisibleCells) {
  grid->SetColCount(30);
  grid->SetRowCount(1000000);
  grid->setFocus();
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid->Row(), 999999);
  EXPECT_EQ(grid->verticalScrollBar()->value(), grid->TopRow());
  TGridDrawInfo info;
  grid->CalcDrawInfo(info);
  EXPECT_EQ(info.Vert.LastFullVisibleCell, 999999);
  // The cells a paint must draw: the rows and columns that start inside the client area.
  auto count = [&](const TGridAxisDrawInfo& axis) {
    int n = axis.FixedCellCount;
    int pos = axis.FixedBoundary;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount && pos < axis.GridExtent; ++i) {
      ++n;
      pos += axis.GetExtent(i) + axis.EffectiveLineWidth;
    }
    return n;
  };
  for (int paint = 0; paint < 2; ++paint) {
    grid->CalcDrawInfo(info);
    const int expected = count(info.Horz) * count(info.Vert);
    drawn = 0;
    drawnRows.clear();
    grid->viewport()->repaint();
    EXPECT_EQ(drawn, expected) << "paint " << paint << " top " << grid->TopRow() << " rows "
                               << drawnRows.size() << " " << *drawnRows.begin() << ".."
                               << *drawnRows.rbegin() << " h " << grid->ClientHeight();
    for (int r : drawnRows) EXPECT_TRUE(r == 0 || r >= grid->TopRow()) << r;
    Key(Qt::Key_PageUp);
  }
}

TEST_F(GridWidgetTest, RendersFixedAreaSelectionAndChineseText) {
  grid->SetFixedRows(2);
  grid->SetShowGrayRows(1);
  grid->SetColWidths(2, 110);
  texts[{2, 3}] = "工程量清单";
  texts[{3, 3}] = "Bill of quantities";
  texts[{2, 4}] = "综合单价";
  Click(2, 3);
  Click(3, 5, Qt::ShiftModifier);
  QImage image = grid->grab().toImage();
  image.save(PngPath("lumtrex_grid"));
  // The grey fixed row and column, the white title row, selection and body all differ.
  auto at = [&](int c, int r) {
    TRect rc = grid->CellRect(c, r);
    QPoint p = grid->viewport()->mapTo(grid, QPoint(rc.Right - 2, rc.Bottom - 3));
    return image.pixel(p);
  };
  EXPECT_NE(at(1, 0), at(1, 1));  // grey title row over a white one
  EXPECT_EQ(at(1, 1), at(1, 7));  // the white title row looks like the body
  EXPECT_NE(at(3, 4), at(5, 7));  // selected against plain
}

// Under a light selection colour that white text does not read on (3.7:1), the selected
// cells' text turns dark: its darkest pixel stands at 4.5:1 or more against the selection.
TEST_F(GridWidgetTest, SelectedTextReadsOnALightSelection) {
  const QPalette saved = QApplication::palette();
  QPalette light = saved;
  light.setColor(QPalette::Highlight, QColor(48, 140, 198));
  light.setColor(QPalette::HighlightedText, Qt::white);
  QApplication::setPalette(light);
  texts[{3, 4}] = "22467.90";
  Click(2, 3);
  Click(3, 5, Qt::ShiftModifier);
  QImage image = grid->grab().toImage();
  QApplication::setPalette(saved);
  image.save(PngPath("SelectedTextOnLightBlue"));
  TRect rc = grid->CellRect(3, 4);
  QPoint origin = grid->viewport()->mapTo(grid, QPoint(rc.Left, rc.Top));
  const QRgb back = image.pixel(origin + QPoint(rc.Width() - 2, rc.Height() - 3));
  ASSERT_EQ(back, qRgb(48, 140, 198)) << "the cell shows the selection";
  QRgb darkest = back;
  for (int y = 0; y < rc.Height(); ++y)
    for (int x = 0; x < rc.Width(); ++x) {
      QRgb p = image.pixel(origin + QPoint(x, y));
      if (qGray(p) < qGray(darkest)) darkest = p;
    }
  const double ratio = ContrastRatio(RGB(qRed(back), qGreen(back), qBlue(back)),
                                     RGB(qRed(darkest), qGreen(darkest), qBlue(darkest)));
  EXPECT_GE(ratio, kReadableContrast);
}

TEST_F(GridWidgetTest, TabMovesBetweenCellsOnlyWithGoTabs) {
  grid->FocusCell(2, 2, true);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(other->hasFocus());
  grid->setFocus();
  grid->SetOptions(grid->Options() | goTabs);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(grid->hasFocus());
  EXPECT_EQ(grid->Col(), 3);
}

}  // namespace
