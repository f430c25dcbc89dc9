// The fixture workbook of the writer tests, built only through the object's interfaces; the
// reader tests open what the writers made of it.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "sheetserver/ExcelFileIntf.h"

namespace sheetserver_test {

// The fixture workbook, built only through the interfaces: two more sheets, texts, numbers and
// a Boolean with their formats, fonts, alignments and borders, merged areas, a column width and
// a row height, page setup, header, footer and a page break, hyperlinks, a defined name,
// formulas, and three pictures (a PNG placed twice, a JPEG anchored by encoded positions).
inline void BuildFixtureWorkbook(IExcelFile4* x) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(x->AddSheet("目录", &ok), S_OK);
  ASSERT_EQ(x->AddSheet("报表", &ok), S_OK);
  ASSERT_EQ(x->SelectSheet("目录", &ok), S_OK);
  x->PutStr(2, 2, "10", VARIANT_FALSE, 0, 0);
  ASSERT_EQ(x->SelectSheet("报表", &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  x->PutStr(1, 1, "工程量清单", VARIANT_FALSE, -4108, -4108);
  x->SetCellFont(1, 1, "黑体", 16, VARIANT_TRUE, -4108, -4108);
  x->SetMergeCell(1, 1, 1, 4);
  x->PutStr(2, 1, "序号", VARIANT_TRUE, 0, 0);
  x->PutStr(2, 2, "12.50", VARIANT_FALSE, -4152, 0);
  x->PutStr(2, 3, "007", VARIANT_FALSE, 0, 0);
  x->SetCellFontEx(2, 4, "Arial", 10, 2 | 8, 0x0000FF, 13);
  x->SetRangeBorder(5, 2, 6, 3, 2, 2, 1, 2, 2, 0, VARIANT_FALSE);
  x->SetMergeCell(7, 1, 8, 2);
  x->put_ColWidths(2, 15.5);
  x->put_RowHeights(2, 30);
  x->InitPageSetup(1, 36, 36, 72, 54, 85);
  x->put_PageHeader("&C&\"宋体,加粗\"工程量清单");
  x->put_PageFooter("&L第&P页&R共&N页");
  x->put_HeaderMargin(0.3);
  x->put_FooterMargin(0.25);
  x->SetPageBreak(10, 2);
  x->put_AsHyperlink(3, 1, "http://www.example.com/a?b=1&c=2");
  x->put_AsHyperlink(4, 1, "'目录'!B1");
  ASSERT_EQ(x->AddInName(0, 0, "合计", "'报表'!$B$2"), S_OK);
  ASSERT_EQ(x->InsertPicture(10, 1, 14, 3, TEST_DATA_DIR "/red.png"), S_OK);
  std::ifstream in(TEST_DATA_DIR "/blue.jpg", std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  int32_t id = 0;
  ASSERT_EQ(x->InsertPicBuf(-(1024 * 16 + 250), -(1024 * 2 + 500), -(1024 * 20), -(1024 * 4 + 1000), 5,
                            Variant::FromBytes(std::vector<uint8_t>(jpeg.begin(), jpeg.end())), &id),
            S_OK);
  EXPECT_EQ(id, 2);
  ASSERT_EQ(x->InsertPicId(22, 1, 25, 2, 1), S_OK);  // the PNG once more
  x->PutStr(2, 5, "42", VARIANT_FALSE, 0, 0);
  x->SetCellFontEx(2, 6, "宋体", 11, 1 | 16, 0, 0);
  x->put_VariantCells(3, 2, Variant(true));
  x->put_Formula(30, 1, "=B2*2");
  x->put_Formula(30, 2, "=ROUND(B2/3,2)");
  x->put_Formula(30, 3, "=IF(B2>0,\"是\",\"否\")");
  x->put_Formula(30, 4, "='目录'!B2*2");
  x->put_Formula(30, 5, "=SUM(B2,E2)");
}

}  // namespace sheetserver_test
