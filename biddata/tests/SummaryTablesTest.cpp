// The main item and reviewed material summaries: column 0 numbers rows whatever Xh holds,
// fields by column and by name, no totals, grid sizes, stream and XML forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "biddata/tables/SummaryTables.h"
#include "testsupport/RecordingGridView.h"

namespace {

// The table takes ownership of the record, and the raw pointer lets the test go on filling it.
// RowsChanged follows the insertion so that the table takes note of the new row.
template <class TRec, class TTable>
TRec* AddRow(TTable& table) {
  auto rec = std::make_unique<TRec>();
  TRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return raw;
}

TEST(SummaryRows, ColumnZeroShowsTheRunningNumberAndWritesXh) {
  TZyQdHzb table(nullptr);
  TZyQdHzbRec* first = AddRow<TZyQdHzbRec>(table);
  TZyQdHzbRec* second = AddRow<TZyQdHzbRec>(table);
  second->Xh = "A-1";
  table.ReCalcTable();
  EXPECT_EQ(first->GetValue(0), "1");
  EXPECT_EQ(second->GetValue(0), "2");
  // Grid row 2 is the second record, because row 0 of the grid is not a record.
  EXPECT_EQ(table.GetDisplayData(2, 0), "2");
  // Column 0 is asymmetric: writing stores the text in Xh, while reading returns the running
  // number. B-7 is therefore kept but never displayed there.
  second->SetValue(0, "B-7");
  EXPECT_EQ(second->Xh, "B-7");
  EXPECT_EQ(second->GetDspValue(0), "2");
  // The other columns by position and by name.
  const char* zyNames[] = {"Xmbm", "Xmmc", "Dw", "Gcl", "Zhdj", "Zhhj", "Bz"};
  for (int col = 1; col <= 7; ++col) {
    second->SetValue(col, "z" + std::to_string(col));
    EXPECT_EQ(second->GetValueByName(zyNames[col - 1]), "z" + std::to_string(col)) << col;
  }
  // Column 8 lies just past the last field; writing to it is ignored, and reading it or a negative
  // column gives an empty text.
  second->SetValue(8, "ignored");
  EXPECT_EQ(second->GetValue(8), "");
  EXPECT_EQ(second->GetValue(-1), "");

  TPsClHzbRec material;
  // This record belongs to no table, so its row number is set by hand. Column 0 must return that 5
  // and not the A-1 in Xh.
  material.row = 5;
  material.Xh = "A-1";
  const char* psNames[] = {"Dm", "Mc", "Gg", "Dw", "Scj"};
  for (int col = 1; col <= 5; ++col) {
    material.SetValue(col, "p" + std::to_string(col));
    EXPECT_EQ(material.GetValueByName(psNames[col - 1]), "p" + std::to_string(col)) << col;
  }
  EXPECT_EQ(material.GetValue(0), "5");
  EXPECT_EQ(material.GetValue(6), "");
  material.Clear();
  EXPECT_EQ(material.Scj, "");
  EXPECT_EQ(material.Xh, "");
}

TEST(SummaryTables, RecalculationNumbersButNeverTotals) {
  TPsClHzb ps(nullptr);
  TZyQdHzb zy(nullptr);
  for (TGenTblBase* table : {static_cast<TGenTblBase*>(&ps), static_cast<TGenTblBase*>(&zy)}) {
    table->AutoCalcTotal = true;  // even so
    // Column 5 is registered for totals and holds 10 in three rows, so a working total would be
    // 30. The expected empty text shows that these tables skip the sum even when it is switched
    // on.
    table->TotalCols.Add("5");
    for (int i = 0; i < 3; ++i) {
      // NewRecord lets each table create its own record type, so one loop can serve both through
      // the base class.
      std::unique_ptr<TStrRec> rec = table->NewRecord();
      rec->SetValue(5, "10");
      table->recs()->Add(std::move(rec));
    }
    table->RowsChanged();
    table->ReCalcTable();
    EXPECT_EQ(table->TotalRec()->GetValue(5), "") << table->ClassName();
    EXPECT_EQ(table->RecByIndex(2)->GetValue(0), "3") << table->ClassName();
    EXPECT_FALSE(TGenTblBase(nullptr).ShowTotalRow);
  }
  EXPECT_FALSE(ps.ShowTotalRow);
  EXPECT_FALSE(TZyQdHzb(nullptr).AutoCalcTotal);
}

TEST(SummaryTables, GridRowsOfTheReviewedMaterials) {
  struct Case {
    int Rows;
    int Grid;
  };
  // Three rows still get a grid of 20, while 30 rows get 32, two more than there are records.
  for (const Case c : {Case{3, 20}, Case{30, 32}}) {
    TRecordingGridView view;
    TPsClHzb table(nullptr);
    table.SetView(&view);
    for (int i = 0; i < c.Rows; ++i) AddRow<TPsClHzbRec>(table);
    table.ReCalcTable();
    table.SetViewTitle();
    table.FormView();
    EXPECT_EQ(view.RowCount(), c.Grid) << c.Rows;
    EXPECT_EQ(view.FixedCols(), 3);
    table.SetView(nullptr);
  }
  // The main items keep the bid table's title set-up count.
  TRecordingGridView view;
  TZyQdHzb table(nullptr);
  table.SetView(&view);
  for (int i = 0; i < 3; ++i) AddRow<TZyQdHzbRec>(table);
  table.SetViewTitle();
  table.FormView();
  // With the same three rows the main items get 50 grid rows, where the reviewed materials got 20.
  EXPECT_EQ(view.RowCount(), 50);
  table.SetView(nullptr);
}

TEST(SummaryTables, StreamAndXmlKeepEveryField) {
  TPsClHzb table(nullptr);
  for (int i = 0; i < 2; ++i) {
    TPsClHzbRec* rec = AddRow<TPsClHzbRec>(table);
    // The row index goes into three of the fields, so records swapped or read twice would be
    // noticed.
    rec->Xh = "X" + std::to_string(i);
    rec->Dm = "D" + std::to_string(i);
    rec->Mc = "名称" + std::to_string(i);
    rec->Gg = "G";
    rec->Dw = "t";
    rec->Scj = "12.5";
  }
  TMemoryStream stream;
  table.SaveToStream(stream);
  // Saving leaves the position at the end, so the copy can be read only after a rewind.
  stream.SetPosition(0);
  TPsClHzb copy(nullptr);
  copy.LoadFromStream(stream);
  ASSERT_EQ(copy.RecCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TPsClHzbRec* rec = copy.MaterialRec(i);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Xh, "X" + std::to_string(i));
    EXPECT_EQ(rec->Dm, "D" + std::to_string(i));
    EXPECT_EQ(rec->Mc, "名称" + std::to_string(i));
    EXPECT_EQ(rec->Gg, "G");
    EXPECT_EQ(rec->Dw, "t");
    EXPECT_EQ(rec->Scj, "12.5");
  }
  // The main items' file is not the reviewed materials' file.
  stream.SetPosition(0);
  // The stream was rewound first, so the refusal comes from its content and not from a lack of
  // data.
  TZyQdHzb other(nullptr);
  EXPECT_ANY_THROW(other.LoadFromStream(stream));

  TZyQdHzbRec item;
  item.Xmbm = "010101001001";
  item.Zhhj = "100";
  const std::string xml = item.GetXMLText();
  EXPECT_NE(xml.find("<Xmbm>010101001001</Xmbm>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Xmmc"), std::string::npos) << xml;  // empty texts are not written
  // Reading starts from an empty record, so both values can only have come from the XML text.
  TZyQdHzbRec back;
  back.SetXMLText(xml);
  EXPECT_EQ(back.Xmbm, "010101001001");
  EXPECT_EQ(back.Zhhj, "100");
}

}  // namespace
