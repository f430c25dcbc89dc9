// The design surface under mouse and key events, on a recording paint box. At 180 dpi a
// quarter unit is 6 pixels; the surface's points are paint-box pixels (page offsets added).
#include <gtest/gtest.h>

#include "print/tables/DrawTable.h"
#include "PrintTableTestSupport.h"

namespace {

class TFakePaintBox : public IDesignPaintBox {
public:
  explicit TFakePaintBox(IPrintDevice& device) : FDevice(device) {}
  int32_t Width() override { return 1000; }
  int32_t Height() override { return 800; }
  IPrintDevice& Device() override { return FDevice; }
  void Invalidate() override { ++Invalidations; }
  void SetCursor(TDesignCursor c) override { Cursor = c; }
  void SetRubberBand(const TRect& r) override { Band = r; }
  void SetOutline(const TRect& r) override { Outline = r; }
  void ShowEditor(const TRect& r, std::string_view, TFontStyles, int32_t, std::string_view text) override {
    EditorShown = true;
    EditorRect = r;
    Text = text;
  }
  void HideEditor() override { EditorShown = false; }
  std::string EditorText() override { return Text; }

  int Invalidations = 0;
  TDesignCursor Cursor = dcDefault;
  TRect Band{}, Outline{}, EditorRect{};
  bool EditorShown = false;
  std::string Text;

private:
  IPrintDevice& FDevice;
};

class DrawTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    T.SetPrintEnv(Setup.Env());
    T.Add(20, ftLeft, 1, "a", "甲");
    T.Add(20, ftMid, 2, "b", "乙");
    T.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth());
    T.SetPaintbox(&Box);
    L = T.PageLeft();
    P = T.PageTop();
  }
  // A drag with the left button from (x1, y1) to (x2, y2), page-relative.
  void Drag(int x1, int y1, int x2, int y2, uint32_t shift = 0) {
    T.onMouseDown(dbLeft, shift, L + x1, P + y1);
    T.onMouseMove(shift | dsLeft, L + (x1 + x2) / 2, P + (y1 + y2) / 2);
    T.onMouseMove(shift | dsLeft, L + x2, P + y2);
    T.onMouseUp(dbLeft, shift, L + x2, P + y2);
  }
  bool SetDesign(int n) {
    TVarList args{Variant(n)};
    Variant v;
    return T.ExpGetFunc("SETDESIGN", args, v) && v.AsInteger() == 0;
  }
  print_test::TPrintSetupScope Setup;
  ComPtr<print_test::TRecordingDevice> Device{new print_test::TRecordingDevice(1800, 2400, 180)};
  TDrawTable T{nullptr};
  TFakePaintBox Box{*Device};
  int L = 0, P = 0;
};

}  // namespace

TEST_F(DrawTableTest, RubberBandCreatesCellsOfNineAndMorePixels) {
  ASSERT_TRUE(SetDesign(1));
  T.FCanDraw = true;
  struct Case {
    int x1, y1, x2, y2;
    size_t cells;
  };
  // The two head cells are there from the start.
  for (const Case& c : {Case{100, 100, 108, 108, 2}, Case{100, 100, 92, 95, 2}, Case{100, 100, 140, 120, 3},
                        Case{300, 300, 291, 300, 4}}) {
    Drag(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(T.Cells.size(), c.cells) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
  const TTableCell& made = *T.Cells[2];
  EXPECT_EQ(made.left, 100);
  EXPECT_EQ(made.width, 41);
  EXPECT_EQ(made.height, 21);
  EXPECT_EQ(made.fleft, 17);   // round(100 x 4 / 24)
  EXPECT_EQ(made.fwidth, 7);   // round(41 x 4 / 24)
  EXPECT_EQ(made.oriFontSize, 9);
  EXPECT_EQ(Box.Cursor, dcCross);
  EXPECT_EQ(Box.Band.Right, 0);  // hidden after the release
}

TEST_F(DrawTableTest, CornerResizesEdgesAndInsideMoves) {
  ASSERT_TRUE(SetDesign(1));
  TTableCell& c = *T.Cells[0];  // 0,0 120 x 42
  // Within 4 pixels of the bottom-right corner: both ways.
  Drag(118, 40, 130, 52);
  EXPECT_EQ(c.width, 132);
  EXPECT_EQ(c.height, 54);
  EXPECT_EQ(c.fwidth, 22);   // round(132 x 4 / 24)
  EXPECT_EQ(c.fheight, 9);   // trunc(54 x 4 / 24)
  // The right edge only: width only.
  Drag(130, 20, 142, 30);
  EXPECT_EQ(c.fwidth, 24);
  EXPECT_EQ(c.fheight, 9);
  // Inside: the cell moves, in whole units.
  const int redraws = T.FullRedraws;
  Drag(50, 20, 74, 32);
  EXPECT_EQ(c.fleft, 4);
  EXPECT_EQ(c.ftop, 2);
  EXPECT_GT(T.FullRedraws, redraws);
  // Back to where it is: no whole-surface redraw.
  const int again = T.FullRedraws;
  Drag(60, 30, 70, 40);
  T.onMouseDown(dbLeft, 0, L + 70, P + 40);
  T.onMouseMove(dsLeft, L + 80, P + 45);
  T.onMouseMove(dsLeft, L + 70, P + 40);
  T.onMouseUp(dbLeft, 0, L + 70, P + 40);
  EXPECT_EQ(T.FullRedraws, again + 1);  // only the first of the two drags moved it
}

TEST_F(DrawTableTest, DesignOffDisablesTheMouseAndOnMovesCells) {
  ASSERT_TRUE(SetDesign(0));
  EXPECT_EQ(T.DrawType, TBaseDrawType::dtNone);
  const int left = T.Cells[0]->left;
  Drag(50, 20, 80, 30);
  T.onDblClick();
  EXPECT_EQ(T.Cells[0]->left, left);
  EXPECT_FALSE(T.Cells[0]->Selected);
  EXPECT_FALSE(Box.EditorShown);
  ASSERT_TRUE(SetDesign(1));
  Drag(50, 20, 80, 30);
  EXPECT_EQ(T.Cells[0]->fleft, 5);
  ASSERT_TRUE(SetDesign(7));
  EXPECT_EQ(T.DrawType, TBaseDrawType::dtDrag);
  bool checked = false;
  T.PopMenuClick(1, checked);
  EXPECT_TRUE(checked && T.FCanDrag);
  T.PopMenuClick(2, checked);  // other items leave it
  EXPECT_TRUE(checked && T.FCanDrag);
  T.PopMenuClick(1, checked);
  EXPECT_FALSE(checked || T.FCanDrag);
}

TEST_F(DrawTableTest, ColumnSizingByTheRightEdge) {
  ASSERT_TRUE(SetDesign(2));
  TDataField& first = *T.Fields[0];
  TTableCell& second = *T.Cells[1];
  // Narrowing by more than the cell's width less 4 pixels changes nothing.
  Drag(120, 20, 3, 20);
  EXPECT_EQ(first.FWidth, 20);
  EXPECT_EQ(second.fleft, 20);
  EXPECT_EQ(T.fwidth, 40);
  // Widening by 24 pixels: 4 units for the column, the next one moves.
  Drag(120, 20, 144, 20);
  EXPECT_EQ(first.FWidth, 24);
  EXPECT_EQ(T.Cells[0]->fwidth, 24);
  EXPECT_EQ(second.fleft, 24);
  EXPECT_EQ(T.Fields[1]->FLeft, 24);
  EXPECT_EQ(T.fwidth, 44);
  EXPECT_EQ(T.Tablewidth, 264);
}

TEST_F(DrawTableTest, DoubleClickEditsACaptionAndATitle) {
  T.onMouseDown(dbLeft, 0, L + 30, P + 20);
  T.onMouseUp(dbLeft, 0, L + 30, P + 20);
  EXPECT_TRUE(T.Cells[0]->Selected);
  T.onDblClick();
  ASSERT_TRUE(Box.EditorShown);
  EXPECT_EQ(Box.Text, "甲");
  EXPECT_EQ(Box.EditorRect.Left, L + 4);
  Box.Text = "序号";
  T.onKeyUp(65);  // not Enter: still editing
  EXPECT_TRUE(T.FEditing);
  T.onKeyUp(13);
  EXPECT_EQ(T.Cells[0]->Caption(), "序号");
  EXPECT_FALSE(Box.EditorShown);
  EXPECT_FALSE(T.FEditing);

  T.Titlerect[0] = TRect{500, 500, 560, 530};
  T.onMouseDown(dbLeft, 0, 510, 510);
  T.onDblClick();
  ASSERT_TRUE(Box.EditorShown);
  EXPECT_EQ(T.FEditTitle, 0);
  Box.Text = "新标题";
  T.onKeyUp(13);
  EXPECT_EQ(T.title, "新标题");
  EXPECT_EQ(T.FEditTitle, -1);
}

TEST_F(DrawTableTest, WrappedBodyLinesAndSplitTexts) {
  // 120-pixel columns less half the font height: 108 pixels, nine characters a line.
  EXPECT_EQ(T.LineHeightStr({"123456789", ""}), 42);
  EXPECT_EQ(T.LineHeightStr({"1234567890123456789", ""}), 3 * 42);
  EXPECT_EQ(T.LineHeightStr({"一$二$三", ""}), 3 * 42);
  EXPECT_EQ(T.LineHeightStr({"1234567890123456789", "@"}), 42);  // 240 wide when merged
  EXPECT_EQ(T.LogStrHeight("1234567890123456789", 120), 3 * 7);
  Device->ClearDrawing();
  EXPECT_EQ(T.DrawStringsEx(500, {"上$下", "x"}, true, ""), 500 + 2 * 42);  // two lines, a half each
  const int mid = 500 + 42 + P;
  EXPECT_TRUE(std::any_of(Device->Lines.begin(), Device->Lines.end(), [&](const auto& l) {
    return l.Y1 == mid && l.Y2 == mid && l.X1 == L && l.X2 == L + 120;
  }));
}

TEST_F(DrawTableTest, SelectionWithCtrlAndDeletion) {
  T.onMouseDown(dbLeft, 0, L + 30, P + 20);
  T.onMouseDown(dbLeft, dsCtrl, L + 150, P + 20);
  EXPECT_EQ(T.GetSelectedCells().size(), 2u);
  T.onMouseDown(dbLeft, 0, L + 150, P + 20);  // a selected cell keeps the selection
  EXPECT_EQ(T.GetSelectedCells().size(), 2u);
  T.SetSelCellsAlign(ftRight);
  EXPECT_EQ(T.Cells[0]->Align, ftRight);
  T.onMouseDown(dbRight, 0, L + 500, P + 500);
  EXPECT_TRUE(T.GetSelectedCells().empty());
  T.onMouseDown(dbLeft, 0, L + 30, P + 20);
  T.DelSelCells();
  ASSERT_EQ(T.Cells.size(), 1u);
  EXPECT_EQ(T.Cells[0]->Caption(), "乙");
  EXPECT_EQ(T.CurCell(), nullptr);
}
