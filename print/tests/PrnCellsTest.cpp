// Page cells and pages of script-built reports: forms, merges, copying rows across merges,
// border normalisation and the merge bookkeeping of row and column edits.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/Exception.h"
#include "print/cells/PrnCells.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::StreamBytes;
using print_test::TBytesStream;

// A page of rows x cols cells whose texts name their position ("r,c").
std::unique_ptr<TPrnPage> MakePage(int32_t rows, int32_t cols) {
  auto p = std::make_unique<TPrnPage>();
  p->SetColCount(cols);
  p->SetRowCount(rows);
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= cols; ++c) p->SetCellText(c, r, std::to_string(r) + "," + std::to_string(c));
  return p;
}

std::string XmlOf(const TDataPacket& packet) {
  XmlDocument doc = NewXMLDocument();
  XmlNode root = XmlAddChild(doc.Node(), "P");
  packet.XMLEnCode(root);
  return root.Xml();
}

template <class T>
void XmlRoundTrip(const T& from, T& to) {
  XmlDocument doc = NewXMLDocument();
  XmlNode root = XmlAddChild(doc.Node(), "P");
  from.XMLEnCode(root);
  to.XMLDecode(root);
}

}  // namespace

TEST(PrnCellsTest, ConversionsAreTotal) {
  EXPECT_EQ(PrintBoundToGridBound(btDouble), grid::btDouble);
  EXPECT_EQ(PrintBoundToGridBound(btNoChange), grid::btNoChange);
  EXPECT_EQ(GridBoundToPrintBound(grid::btDot), btNoChange);
  EXPECT_EQ(GridBoundToPrintBound(grid::btNodef), btNoChange);
  EXPECT_EQ(GridBoundToPrintBound(grid::btSingle), btSingle);
  const std::pair<char, TBoundType> letters[] = {{'N', btNone}, {'s', btSingle}, {'D', btDouble}, {'x', btNoChange}, {' ', btNoChange}};
  for (auto [c, b] : letters) EXPECT_EQ(BoundOfLetter(c), b) << c;
  EXPECT_EQ(HorzAlignOfLetter("m"), 1);
  EXPECT_EQ(HorzAlignOfLetter("R"), 2);
  EXPECT_EQ(HorzAlignOfLetter("MR"), 0);
  EXPECT_EQ(VertAlignOfLetter("b"), valBottom);
  EXPECT_EQ(VertAlignOfLetter(""), valCenter);
  EXPECT_EQ(FieldAlignToVert(ftCenter), valCenter);
  EXPECT_EQ(FieldAlignToVert(ftMid), valTop);
  EXPECT_EQ(FontStyleToLetters(fsStrikeOut | fsBold | fsUnderline), "BUS");
  EXPECT_EQ(LettersToFontStyle("xSIB"), fsBold | fsItalic | fsStrikeOut);
  TCell cell;
  cell.SetTypeBit(ctCheckBox, true);
  cell.SetTypeBit(ctDateTime, true);
  EXPECT_EQ(cell.DataBindType(), 2);
  cell.SetDataBindType(4);
  EXPECT_EQ(cell.DataBindType(), 4);
  EXPECT_EQ(cell.CellType, 1 << ctRadio);
  cell.SetDataBindType(9);
  EXPECT_EQ(cell.CellType, 0);
}

TEST(PrnCellsTest, CellStreamKeepsStoredFieldsAndXmlAlsoExpressAndDataSource) {
  TCell cell;
  cell.Express = "=A1";
  cell.DataSource = "项目";
  cell.Value = "挖土方";
  cell.Format = "0.00";
  cell.Color = 0x123456;
  cell.CellType = 1 << ctWrap;
  cell.Style.BLeft = grid::btDouble;
  cell.Style.ExtCols = 2;
  cell.FontName = "黑体";
  cell.FontSize = 12;
  cell.FontColor = 0xFF;
  cell.FontStyle = fsBold | fsItalic;
  const std::string bytes = StreamBytes(cell);
  // No packet header: the text comes first (u16 length of its code page 936 form).
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 6);
  EXPECT_EQ(bytes.size(), 2u + 7 + 2 + 5 + 4 + 4 + 24 + 2 + 5 + 4 + 4 + 1);

  TBytesStream s(bytes);
  TCell back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.Value, cell.Value);
  EXPECT_EQ(back.Format, cell.Format);
  EXPECT_EQ(back.Color, cell.Color);
  EXPECT_EQ(back.CellType, cell.CellType);
  EXPECT_EQ(back.Style, cell.Style);
  EXPECT_EQ(back.FontName, cell.FontName);
  EXPECT_EQ(back.FontSize, 12);
  EXPECT_EQ(back.FontColor, 0xFF);
  EXPECT_EQ(back.FontStyle, fsBold | fsItalic);
  EXPECT_EQ(back.Express, "");
  EXPECT_EQ(back.DataSource, "");

  TCell fromXml;
  XmlRoundTrip(cell, fromXml);
  EXPECT_EQ(fromXml.Express, "=A1");
  EXPECT_EQ(fromXml.DataSource, "项目");
  EXPECT_EQ(fromXml.Style, cell.Style);
  EXPECT_EQ(fromXml.FontStyle, fsBold | fsItalic);
  EXPECT_NE(XmlOf(cell).find("<FontStyle>BI</FontStyle>"), std::string::npos);
}

// A row makes the cells of an empty row together and frees them together: every way a row is
// refilled, copied, read or widened keeps each cell's text and frees each cell once (the
// sanitizer build shows a cell used after its storage went).
TEST(PrnCellsTest, RowCellsSurviveEveryRefill) {
  auto texts = [](const TCellRow& row) {
    std::string out;
    for (int32_t c = 1; c <= row.ColCount(); ++c) out += (c > 1 ? "|" : "") + row.Cell(c)->Value;
    return out;
  };
  auto filled = [](int32_t cols, const std::string& tag) {
    auto row = std::make_unique<TCellRow>();
    row->SetColCount(cols);
    for (int32_t c = 1; c <= cols; ++c) row->Cell(c)->Value = tag + std::to_string(c) + std::string(20, '.');
    return row;
  };
  const std::string dots(20, '.');
  struct Case {
    const char* name;
    std::function<void(TCellRow&)> edit;
    std::string expected;
  } cases[] = {
      {"shrunk and grown again", [](TCellRow& r) { r.SetColCount(1), r.SetColCount(3); }, "a1" + dots + "||"},
      {"emptied and refilled", [](TCellRow& r) { r.SetColCount(0), r.SetColCount(2); }, "|"},
      {"cleared and refilled", [](TCellRow& r) { r.Clear(), r.SetColCount(1); }, ""},
      {"copied from itself", [](TCellRow& r) { r.AssignFrom(&r); }, "a1" + dots + "|a2" + dots + "|a3" + dots},
      {"copied from another row", [&](TCellRow& r) { r.AssignFrom(filled(2, "b").get()); }, "b1" + dots + "|b2" + dots},
      {"read from a stream",
       [&](TCellRow& r) {
         TBytesStream s(StreamBytes(*filled(4, "c")));
         r.LoadFromStream(s);
       },
       "c1" + dots + "|c2" + dots + "|c3" + dots + "|c4" + dots},
      {"a truncated stream",
       [&](TCellRow& r) {
         const std::string bytes = StreamBytes(*filled(4, "c"));
         TBytesStream s(bytes.substr(0, bytes.size() - 10));
         EXPECT_ANY_THROW(r.LoadFromStream(s));
       },
       "a1" + dots + "|a2" + dots + "|a3" + dots},
      {"read from XML", [&](TCellRow& r) { XmlRoundTrip(*filled(2, "d"), r); }, "d1" + dots + "|d2" + dots},
  };
  for (const Case& k : cases) {
    auto row = filled(3, "a");
    k.edit(*row);
    EXPECT_EQ(texts(*row), k.expected) << k.name;
  }
  // Columns inserted into and deleted from rows whose cells were made together.
  auto page = MakePage(3, 3);
  page->InsertCol(2);
  page->DeleteCol(1);
  page->SetColCount(4);
  page->DeleteCol(4);
  EXPECT_EQ(texts(*page->GetRow(3)), "|3,2|3,3");
  auto copy = std::make_unique<TPrnPage>();
  copy->AssignFrom(page.get());
  page.reset();
  EXPECT_EQ(texts(*copy->GetRow(2)), "|2,2|2,3");
}

// The rows a page makes share storage chunks with their neighbours: a row keeps its cells when
// rows around it are deleted, when it leaves the page and when the page is gone (the sanitizer
// build shows a cell used after its chunk went).
TEST(PrnCellsTest, PageRowsKeepTheirCellsWhereverTheyGo) {
  auto page = MakePage(60, 12);
  page->DeleteRow(2);
  page->SetRowCount(30);
  std::unique_ptr<TCellRow> kept = std::move(page->CellList[9]);
  page->CellList.erase(page->CellList.begin() + 9);
  page->AddNewLine();
  page.reset();
  ASSERT_EQ(kept->ColCount(), 12);
  EXPECT_EQ(kept->Cell(1)->Value, "11,1");
  EXPECT_EQ(kept->Cell(12)->Value, "11,12");
  kept->Cell(12)->Value = std::string(40, 'x');
  kept->SetColCount(13);
  EXPECT_EQ(kept->Cell(12)->Value, std::string(40, 'x'));
  EXPECT_EQ(kept->Cell(13)->Value, "");
}

// Font names, formats and binding definitions read and compare as the strings they hold;
// copies share them and an empty text holds nothing, whichever way a cell gets it.
TEST(PrnCellsTest, SharedCellTextsBehaveAsStrings) {
  auto cell = std::make_unique<TCell>();
  cell->FontName = std::string("宋体");
  cell->Format = "#,##0.00";
  cell->DataSource = std::string(100, 'd');
  TCell copy;
  copy.AssignFrom(cell.get());
  TCell other;
  other.FontName = std::string_view("宋体");
  EXPECT_EQ(other.FontName, copy.FontName);
  EXPECT_EQ(other.FontName.c_str(), copy.FontName.c_str()) << "one copy of each font name";
  EXPECT_EQ(copy.DataSource.c_str(), cell->DataSource.c_str()) << "a copied cell shares its definition";
  cell.reset();
  EXPECT_EQ(copy.DataSource.str(), std::string(100, 'd'));
  EXPECT_EQ(copy.Format, "#,##0.00");
  const std::string& asString = copy.FontName;
  EXPECT_EQ(asString, "宋体");
  copy.DataSource = copy.DataSource.str();  // its own text: kept
  copy.DataSource = copy.DataSource;
  EXPECT_EQ(copy.DataSource.size(), 100u);
  TSharedText moved = std::move(copy.DataSource);
  EXPECT_TRUE(copy.DataSource.empty());
  EXPECT_EQ(moved.size(), 100u);
  copy.FontName = "";
  copy.Format.clear();
  EXPECT_TRUE(copy.FontName.empty());
  EXPECT_EQ(copy.Format.str(), "");
  copy.Clear();
  copy.DataSource = std::string("x");
  TBytesStream s(StreamBytes(copy));
  TCell back;
  back.FontName = "黑体";
  back.LoadFromStream(s);
  EXPECT_TRUE(back.FontName.empty()) << "an empty name read replaces the one held";
}

// A bound cell's path made of its node's path and its field's reads as the whole text wherever
// it goes: compared, joined, copied, in XML and after a text replaces it.
TEST(PrnCellsTest, CellPathOfNodeAndFieldReadsAsOneText) {
  const TSharedText node("Items/Item[3]/");
  TCell cell;
  cell.Express.Assign(node, TInternedText("@Mc"));
  EXPECT_EQ(cell.Express.str(), "Items/Item[3]/@Mc");
  EXPECT_EQ(cell.Express.size(), 17u);
  EXPECT_FALSE(cell.Express.empty());
  struct Case {
    const char* text;
    bool equal;
  };
  for (const Case& c : {Case{"Items/Item[3]/@Mc", true}, {"Items/Item[3]/@M", false}, {"Items/Item[3]/@Mcx", false},
                        {"Items/Item[3]@Mc/", false}, {"", false}})
    EXPECT_EQ(cell.Express == c.text, c.equal) << c.text;
  EXPECT_EQ("{" + cell.Express + "}", "{Items/Item[3]/@Mc}");
  const std::string asText = cell.Express;
  EXPECT_EQ(asText, "Items/Item[3]/@Mc");

  TCell copy;
  copy.AssignFrom(&cell);
  EXPECT_EQ(copy.Express, cell.Express);
  EXPECT_EQ(copy.Express, TCellPath("Items/Item[3]/@Mc")) << "equal to the same path held whole";
  TCell fromXml;
  XmlRoundTrip(cell, fromXml);
  EXPECT_EQ(fromXml.Express, "Items/Item[3]/@Mc");
  EXPECT_NE(XmlOf(cell).find("<Express>Items/Item[3]/@Mc</Express>"), std::string::npos);

  // A node's path alone, a text in place of the path, and none.
  copy.Express.Assign(node, TInternedText());
  EXPECT_EQ(copy.Express, "Items/Item[3]/");
  copy.Express = "=A1";
  EXPECT_EQ(copy.Express.str(), "=A1");
  copy.Express.clear();
  EXPECT_TRUE(copy.Express.empty());
  EXPECT_EQ(copy.Express, "");
  copy.Clear();
  cell.Clear();
  EXPECT_TRUE(cell.Express.empty());
}

TEST(PrnCellsTest, PageStreamHoldsColumnWidthsTwiceAndRoundTrips) {
  auto p = MakePage(3, 2);
  p->SetColWidth(1, 33);
  p->SetRowHeight(2, 7);
  p->GetRow(2)->SetDataStatus(4);
  p->PageType = prtHead;
  ASSERT_TRUE(p->MergerCells(1, 1, 2, 2, ftMid, ftCenter, false));
  const std::string bytes = StreamBytes(*p);
  // The widths "2, 33, 20" stand right after the counts and again at the very end.
  const std::string widths("\x02\0\0\0\x21\0\0\0\x14\0\0\0", 12);
  EXPECT_EQ(bytes.substr(bytes.size() - 12), widths);
  EXPECT_NE(bytes.find(widths), bytes.size() - 12);

  TBytesStream s(bytes);
  TPrnPage back;
  back.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(back.RowCount(), 3);
  EXPECT_EQ(back.ColCount(), 2);
  EXPECT_EQ(back.ColWidths, (std::vector<int32_t>{33, 20}));
  EXPECT_EQ(back.PageType, prtHead);
  EXPECT_EQ(back.GetRowHeight(2), 7);
  EXPECT_EQ(back.GetRow(2)->DataStatus(), 4);
  EXPECT_EQ(back.GetCell(2, 3)->Value, "3,2");
  EXPECT_EQ(back.GetCell(2, 3)->Row, 3);
  EXPECT_EQ(back.GetCell(1, 1)->Style.ExtRows, 1);
  EXPECT_EQ(StreamBytes(back), bytes);

  // The XML form has no current row: it reads as the last row.
  p->SetCurRow(3);
  TPrnPage fromXml;
  XmlRoundTrip(*p, fromXml);
  EXPECT_EQ(StreamBytes(fromXml), StreamBytes(*p));
}

TEST(PrnCellsTest, StoredPagesAreCheckedWhileRead) {
  auto good = MakePage(2, 2);
  good->MergerCells(1, 1, 2, 1, ftLeft, ftTop, false);
  const std::string bytes = StreamBytes(*good);
  auto target = MakePage(1, 1);
  const std::string before = StreamBytes(*target);
  // Every prefix fails cleanly and leaves the page as it was.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TBytesStream s(bytes.substr(0, n));
    EXPECT_ANY_THROW(target->LoadFromStream(s)) << n;
    EXPECT_EQ(StreamBytes(*target), before) << n;
  }
  // A merge reaching below the grid, and a covered cell pointing at no origin.
  auto outside = MakePage(2, 2);
  outside->GetCell(2, 2)->Style.ExtRows = 3;
  auto dangling = MakePage(2, 2);
  dangling->GetCell(2, 2)->Style.OftLeft = -1;
  for (const auto* bad : {outside.get(), dangling.get()}) {
    TBytesStream s(StreamBytes(*bad));
    EXPECT_THROW(target->LoadFromStream(s), EReadError);
    EXPECT_EQ(StreamBytes(*target), before);
    TPrnPage viaXml;
    EXPECT_THROW(XmlRoundTrip(*bad, viaXml), EReadError);
  }
}

TEST(PrnCellsTest, MergingAColumnRangeMarksOriginAndCoveredCells) {
  auto p = MakePage(5, 2);
  ASSERT_TRUE(p->MergerCells(2, 1, 4, 1, ftRight, ftBottom, false));
  const TCellStyle& origin = p->GetCell(1, 2)->Style;
  EXPECT_EQ(origin.ExtRows, 2);
  EXPECT_EQ(origin.ExtCols, 0);
  EXPECT_EQ(origin.Horz, halRight);
  EXPECT_EQ(origin.Vert, valBottom);
  EXPECT_EQ(p->GetCell(1, 3)->Style.OftTop, -1);
  EXPECT_EQ(p->GetCell(1, 4)->Style.OftTop, -2);
  struct {
    int32_t col, row;
    bool end;
  } const cases[] = {{1, 1, true}, {1, 2, false}, {1, 3, false}, {1, 4, true}, {1, 5, true}, {2, 3, true}};
  for (const auto& c : cases) EXPECT_EQ(p->IsEndHiCell(*p->GetCell(c.col, c.row)), c.end) << c.col << "," << c.row;
  EXPECT_EQ(p->GetTopLeftCell(p->GetCell(1, 4)), p->GetCell(1, 2));
}

TEST(PrnCellsTest, MergingMergedCellsNeedsForce) {
  std::shared_ptr<TRecordingMessageBox> box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto p = MakePage(3, 3);
  ASSERT_TRUE(p->MergerCells(1, 1, 2, 2, ftLeft, ftTop, false));
  EXPECT_FALSE(p->MergerCells(2, 2, 3, 3, ftLeft, ftTop, false));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "不能合并已合并单元");
  EXPECT_EQ(box->Calls()[0].Caption, "提示");
  EXPECT_EQ(p->GetCell(1, 1)->Style.ExtRows, 1);
  EXPECT_EQ(p->GetCell(3, 3)->Style.OftTop, 0);
  // Forced, the overlapping merge is released and the new one made.
  EXPECT_TRUE(p->MergerCells(2, 2, 3, 3, ftLeft, ftTop, true));
  EXPECT_EQ(p->GetCell(1, 1)->Style.ExtRows, 0);
  EXPECT_EQ(p->GetCell(1, 2)->Style.OftTop, 0);
  EXPECT_EQ(p->GetCell(2, 2)->Style.ExtCols, 1);
  EXPECT_TRUE(p->MergesValid());
}

TEST(PrnCellsTest, AppendingPartOfAMergeSplitsItsLines) {
  auto block = MakePage(3, 2);
  block->PageType = prtBody;
  block->GetCell(1, 1)->Value = "一\n二\r\n  三";
  block->GetCell(1, 1)->FontName = "黑体";
  block->MergerCells(1, 1, 3, 1, ftLeft, ftTop, false);

  TPrnPage first;
  first.SetColCount(2);
  first.AppendRange(*block, 1, 2);
  ASSERT_EQ(first.RowCount(), 2);
  EXPECT_EQ(first.GetCell(1, 1)->Style.ExtRows, 1);
  EXPECT_EQ(first.GetCell(1, 1)->Value, "一\n二");
  EXPECT_EQ(first.GetCell(1, 2)->Style.OftTop, -1);
  EXPECT_EQ(first.GetCell(2, 2)->Value, "2,2");
  EXPECT_TRUE(first.MergesValid());

  TPrnPage rest;
  rest.SetColCount(2);
  rest.AppendRange(*block, 3, 1);
  ASSERT_EQ(rest.RowCount(), 1);
  const TCell& origin = *rest.GetCell(1, 1);
  EXPECT_FALSE(origin.IsCombine());
  EXPECT_FALSE(origin.IsExtCell());
  EXPECT_EQ(origin.Value, "  三") << "the third line as it stands";
  EXPECT_EQ(origin.FontName, "黑体");
  EXPECT_EQ(rest.GetRow(1)->PageType, prtBody);
  EXPECT_TRUE(rest.MergesValid());
  // Lines as the layout counts them, one a row: blank lines and lines ended by a CR alone too.
  const struct {
    const char* Text;
    int32_t Skip, Take;
    const char* Lines;
  } lines[] = {
      {"a\n\n  b\nc", 1, 1, ""},   {"a\n\n  b\nc", 2, 1, "  b"},  {"a\n\n  b\nc", 1, 2, "\n  b"},
      {"a\nb", 2, 1, ""},           {"a\rb\r\nc", 1, 2, "b\r\nc"}, {"a\rb\r\nc", 0, 1, "a"},
      {"a\r\n", 1, 1, ""},          {"a\r\n", 0, 5, "a\r\n"},     {"", 0, 1, ""},
  };
  for (const auto& c : lines) EXPECT_EQ(GetTextLines(c.Text, c.Skip, c.Take), c.Lines) << c.Text << c.Skip;
}

TEST(PrnCellsTest, SharedEdgesAreKeptOnceAndTheStrongerWins) {
  auto p = MakePage(2, 2);
  p->GetCell(1, 1)->Style.BRight = grid::btSingle;
  p->GetCell(2, 1)->Style.BLeft = grid::btDouble;
  p->GetCell(1, 1)->Style.BBottom = grid::btDot;
  p->GetCell(1, 2)->Style.BTop = grid::btSingle;
  p->GetCell(2, 1)->Style.BBottom = grid::btDash;
  p->PreProcessBound();
  EXPECT_EQ(p->GetCell(1, 1)->Style.BRight, grid::btNone);
  EXPECT_EQ(p->GetCell(2, 1)->Style.BLeft, grid::btDouble);
  EXPECT_EQ(p->GetCell(1, 1)->Style.BBottom, grid::btNone);
  EXPECT_EQ(p->GetCell(1, 2)->Style.BTop, grid::btSingle);
  EXPECT_EQ(p->GetCell(2, 2)->Style.BTop, grid::btNone);
}

TEST(PrnCellsTest, SizesFontsAndColumns) {
  auto p = MakePage(2, 3);
  p->SetLineHeight(1, 1.5, 4);
  EXPECT_EQ(p->GetRowHeight(1), 6);
  p->SetCellFont(1, 1, "楷体", 2.5, true, halRight, valTop);
  EXPECT_EQ(p->GetCell(1, 1)->FontSize, 23);
  EXPECT_EQ(p->GetCell(1, 1)->FontStyle, fsBold);
  p->SetColCount(5);
  EXPECT_EQ(p->ColWidths, (std::vector<int32_t>{20, 20, 20, 20, 20}));
  p->SetColCount(2);
  EXPECT_EQ(p->GetRow(2)->ColCount(), 2);
  EXPECT_EQ(p->GetCell(2, 2)->Value, "2,2");
  EXPECT_EQ(p->GetCell(3, 2), nullptr);
  EXPECT_EQ(p->GetCell(1, 0), nullptr);
  p->SetCurRow(4);
  EXPECT_EQ(p->RowCount(), 4);
  EXPECT_EQ(p->AddNewLine(), 5);
  p->SetRangeBorder(1, 1, 2, 2, btDouble, btSingle, btDouble, btSingle, btNone, btNoChange);
  EXPECT_EQ(p->GetCell(1, 1)->Style.BBottom, grid::btNone);
  EXPECT_EQ(p->GetCell(2, 2)->Style.BBottom, grid::btDouble);
  EXPECT_EQ(p->GetCell(2, 1)->Style.BLeft, grid::btNodef);
}

TEST(PrnCellsTest, RowAndColumnEditsKeepEveryMergeWhole) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 40; ++round) {
    auto p = MakePage(6, 5);
    for (int m = 0; m < 4; ++m) {
      const int32_t r = 1 + static_cast<int32_t>(rng() % 6), c = 1 + static_cast<int32_t>(rng() % 5);
      p->MergerCells(r, c, std::min(6, r + static_cast<int32_t>(rng() % 3)), std::min(5, c + static_cast<int32_t>(rng() % 3)),
                     ftLeft, ftTop, true);
    }
    ASSERT_TRUE(p->MergesValid());
    for (int step = 0; step < 25; ++step) {
      const int op = static_cast<int>(rng() % 4);
      const int32_t n = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(1, op < 2 ? p->RowCount() : p->ColCount())));
      if (op == 0) p->InsertRow(n);
      if (op == 1 && p->RowCount() > 1) p->DeleteRow(n);
      if (op == 2) p->InsertCol(n);
      if (op == 3 && p->ColCount() > 1) p->DeleteCol(n);
      ASSERT_TRUE(p->MergesValid()) << "round " << round << " step " << step << " op " << op << " at " << n;
      for (int32_t r = 1; r <= p->RowCount(); ++r)
        for (int32_t c = 1; c <= p->ColCount(); ++c) {
          ASSERT_EQ(p->GetCell(c, r)->Row, r);
          ASSERT_EQ(p->GetCell(c, r)->Col, c);
        }
    }
  }
}

TEST(PrnCellsTest, InsertingARowInsideAMergeGrowsItAndCopiesBorders) {
  auto p = MakePage(3, 2);
  p->MergerCells(1, 1, 2, 1, ftLeft, ftTop, false);
  p->GetCell(2, 2)->Style.BLeft = grid::btDouble;
  p->InsertRow(3);
  EXPECT_EQ(p->RowCount(), 4);
  EXPECT_EQ(p->GetCell(1, 1)->Style.ExtRows, 1);  // the merge ends above the new row
  EXPECT_EQ(p->GetCell(2, 3)->Style.BLeft, grid::btDouble);
  p->InsertRow(2);
  EXPECT_EQ(p->GetCell(1, 1)->Style.ExtRows, 2);
  EXPECT_EQ(p->GetCell(1, 2)->Style.OftTop, -1);
  EXPECT_EQ(p->GetCell(1, 3)->Style.OftTop, -2);
  EXPECT_EQ(p->GetCell(1, 3)->Value, "2,1");
  // Deleting the origin's row hands its content to the cell below.
  p->DeleteRow(1);
  EXPECT_EQ(p->GetCell(1, 1)->Value, "1,1");
  EXPECT_EQ(p->GetCell(1, 1)->Style.ExtRows, 1);
  EXPECT_TRUE(p->MergesValid());
}

TEST(PrnCellsTest, PagesListAndCommandsRoundTrip) {
  TPrnPages pages;
  pages.BaseFontSize = 4;
  pages.PageInfo->Top = 150;
  auto page = MakePage(2, 2);
  pages.AddItem(std::move(page));
  const std::string bytes = StreamBytes(pages);
  TBytesStream s(bytes);
  TPrnPages back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Page(0)->GetCell(2, 1)->Value, "1,2");
  EXPECT_EQ(back.BaseFontSize, 4);
  EXPECT_EQ(back.PageInfo->Top, 150);

  TPrnCmdList cmds;
  cmds.AddItem(TPrnCmd::CreateCmd(3, "参数", 7));
  TBytesStream cs(StreamBytes(cmds));
  TPrnCmdList cmdsBack;
  cmdsBack.LoadFromStream(cs);
  ASSERT_EQ(cmdsBack.Count(), 1);
  const auto* cmd = cmdsBack.ItemAs<TPrnCmd>(0);
  EXPECT_EQ(cmd->Cmd, 3);
  EXPECT_EQ(cmd->Para, "参数");
  EXPECT_EQ(cmd->Option, 7);
}

// The stored forms of print commands, kept as golden data; a command read from a short stream
// stays as it was, and Clear empties it.
TEST(PrnCellsTest, CommandFormsMatchTheGoldenBytes) {
  std::unique_ptr<TPrnCmd> cmd = TPrnCmd::CreateCmd(-2, "参数\r\n第二行", 0x10000);
  cmd->SetID(9);
  std::string text = testsupport::GoldenPacketForms("PrnCmd", *cmd);
  text += testsupport::GoldenPacketForms("EmptyPrnCmd", TPrnCmd());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/prn_cmd.golden", text));

  const std::string bytes = StreamBytes(*cmd);
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::unique_ptr<TPrnCmd> target = TPrnCmd::CreateCmd(1, "kept", 2);
    TBytesStream part(bytes.substr(0, n));
    EXPECT_ANY_THROW(target->LoadFromStream(part)) << n;
    EXPECT_EQ(target->Cmd, 1) << n;
    EXPECT_EQ(target->Para, "kept") << n;
    EXPECT_EQ(target->Option, 2) << n;
  }
  TPrnCmd copy;
  copy.AssignFrom(cmd.get());
  EXPECT_EQ(StreamBytes(copy), bytes);
  copy.Clear();
  EXPECT_EQ(copy.Cmd, 0);
  EXPECT_EQ(copy.Para, "");
  EXPECT_EQ(copy.Option, 0);
}
