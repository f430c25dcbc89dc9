// Comparison cells, rows and configuration.
#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "biddata/model/Comparison.h"
#include "doc/model/DataPage.h"
#include "platform/Exception.h"

namespace {

TEST(DCellDataTest, ValueFollowsExpressionFactorAndType) {
  TDCellData cell;
  EXPECT_EQ(cell.Version(), 1200);
  cell.SetnType(kCellReal);
  cell.SetTzxs("1.5");
  cell.Setexpression("2*3");
  EXPECT_DOUBLE_EQ(cell.Value(), 9);
  cell.SetTzxs("");
  EXPECT_DOUBLE_EQ(cell.Value(), 6);
  cell.Setexpression("2*(");  // an evaluation error reads 0
  EXPECT_DOUBLE_EQ(cell.Value(), 0);

  TDCellData integer;
  integer.SetnType(kCellInteger);
  integer.Setexpression("12");
  EXPECT_DOUBLE_EQ(integer.Value(), 12);
  integer.Setexpression("1.5");
  EXPECT_DOUBLE_EQ(integer.Value(), 0);

  // With an owner the owner's expression engine evaluates; the factor still multiplies.
  TDataPageBase owner(nullptr);
  TDCellData owned;
  owned.SetOwnerTable(&owner);
  owned.SetnType(kCellReal);
  owned.SetTzxs("2");
  owned.Setexpression("2*3");
  EXPECT_DOUBLE_EQ(owned.Value(), 12);
  owned.Setexpression("不是数");
  EXPECT_DOUBLE_EQ(owned.Value(), 0);

  TDCellData text;
  text.SetValue(4);
  text.Setexpression("2*3");
  EXPECT_DOUBLE_EQ(text.Value(), 4);
}

// The bytes an older writer of `version` stores for a cell: the packet header, then the fields
// that version has.
std::string OldCellBytes(int32_t version) {
  TDataPacket header;
  header.SetMinVersion(version);
  TMemoryStream s;
  header.SaveToStream(s);
  StreamWriteInt(s, kCellReal);
  StreamWriteDouble(s, 6);
  StreamWriteStr(s, "2*3");
  StreamWriteStr(s, "");
  StreamWriteInt(s, 3);
  if (version > 1100) StreamWriteStrings(s, {"x1", "x2"});
  if (version > 1101) StreamWriteDouble(s, 7.5);
  StreamWriteInt(s, 0x5A5A5A5A);  // what follows the cell
  return std::string(s.View());
}

TEST(DCellDataTest, StreamsOfEachVersion) {
  struct TCase {
    int32_t version;
    int32_t texts;
    const char* firstText;
    double xValue;
  };
  for (const TCase& c : {TCase{1100, 1, "", 0}, TCase{1101, 1, "x1", 0}, TCase{1200, 1, "x1", 7.5}}) {
    SCOPED_TRACE(c.version);
    TMemoryStream s;
    s.WriteBuffer(OldCellBytes(c.version).data(), OldCellBytes(c.version).size());
    s.SetPosition(0);
    TDCellData cell;
    cell.LoadFromStream(s);
    int32_t after = 0;
    StreamReadInt(s, after);
    EXPECT_EQ(after, 0x5A5A5A5A) << "the reader stops where the cell ends";
    EXPECT_EQ(cell.expression(), "2*3");
    EXPECT_EQ(cell.DecimalDec(), 3);
    EXPECT_DOUBLE_EQ(cell.Value(), 6);
    EXPECT_EQ(cell.ExXsArrCnt(), c.texts);
    EXPECT_EQ(cell.ExXsArr()[0], c.firstText);
    EXPECT_DOUBLE_EQ(cell.XValue(), c.xValue);
  }
}

TEST(DCellDataTest, RoundTripsAssignAndClear) {
  TDCellData cell;
  cell.SetnType(kCellReal);
  cell.Setexpression("1+1");
  cell.SetXValue(3.25);
  cell.ExXsArr()[0] = "f";
  cell.ContrastResult = crDiff;
  TMemoryStream s;
  cell.SaveToStream(s);
  s.SetPosition(0);
  TDCellData back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.expression(), "1+1");
  EXPECT_DOUBLE_EQ(back.Value(), 2);
  EXPECT_DOUBLE_EQ(back.XValue(), 3.25);
  EXPECT_EQ(back.ExXsArr()[0], "f");
  EXPECT_EQ(back.ContrastResult, crNone);

  TDCellData xml;
  xml.SetXMLText(cell.GetXMLText());
  EXPECT_EQ(xml.expression(), "1+1");
  EXPECT_DOUBLE_EQ(xml.XValue(), 3.25);

  TDCellData copy;
  copy.AssignFrom(&cell);
  EXPECT_EQ(copy.nType(), kCellReal);
  EXPECT_EQ(copy.ContrastResult, crNone);
  copy.Clear();
  EXPECT_EQ(copy.nType(), kCellText);
  EXPECT_EQ(copy.DecimalDec(), 2);
  EXPECT_EQ(copy.ExXsArrCnt(), 1);
  EXPECT_EQ(copy.ExXsArr()[0], "");
  EXPECT_EQ(copy.OwnerTable(), nullptr);
}

std::unique_ptr<TDCellData> Cell(const std::string& text) {
  auto cell = std::make_unique<TDCellData>();
  cell->Setexpression(text);
  return cell;
}

std::unique_ptr<TZivGenContrastBaseRec> MakeRow() {
  auto row = std::make_unique<TZivGenContrastBaseRec>();
  row->deep = 3;
  row->row = 7;
  row->KeyCols.push_back(Cell("k1"));
  row->KeyCols.push_back(Cell("k2"));
  for (const char* t : {"c1", "c2", "c3"}) row->CtaCols.push_back(Cell(t));
  return row;
}

TEST(ContrastRowTest, GridColumnsAndVisibility) {
  TZivGenContrastBaseRec& row = *MakeRow().release();
  std::unique_ptr<TZivGenContrastBaseRec> owner(&row);
  const char* expected[] = {"  7", "k1", "k2", "c1", "c2", "c3", ""};
  for (int col = 0; col < 7; ++col) EXPECT_EQ(row.GetDspValue(col), expected[col]) << col;
  EXPECT_EQ(row.GetCellRecByCol(3), row.CtaCols[0].get());
  EXPECT_EQ(row.GetCellRecByCol(6), nullptr);
  EXPECT_EQ(row.GetCellRecByCol(0), nullptr);
  EXPECT_EQ(row.ShowRows(), 1);
  row.IsHide = true;
  EXPECT_EQ(row.ShowRows(), 0);
}

TEST(ContrastRowTest, StreamAssignClearAndBadCounts) {
  std::unique_ptr<TZivGenContrastBaseRec> owner = MakeRow();
  TZivGenContrastBaseRec& row = *owner;
  TMemoryStream s;
  row.SaveToStream(s);
  const std::string bytes(s.View());
  s.SetPosition(0);
  TZivGenContrastBaseRec back;
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(back.KeyCols.size(), 2u);
  ASSERT_EQ(back.CtaCols.size(), 3u);
  EXPECT_EQ(back.GetDspValue(5), "c3");

  // Every shorter prefix fails and leaves the target as it was.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    std::unique_ptr<TZivGenContrastBaseRec> target = MakeRow();
    target->CtaCols.pop_back();
    EXPECT_ANY_THROW(target->LoadFromStream(cut)) << n;
    EXPECT_EQ(target->CtaCols.size(), 2u) << n;
  }

  TZivGenContrastBaseRec copy;
  copy.AssignFrom(&row);
  ASSERT_EQ(copy.CtaCols.size(), 3u);
  EXPECT_NE(copy.CtaCols[0].get(), row.CtaCols[0].get());
  EXPECT_EQ(copy.GetDspValue(0), "  7");

  TStrRec related;
  copy.RelRec = &related;
  copy.CurColName = "c";
  copy.CtaGuids.push_back("{g}");
  copy.Clear();
  copy.Clear();
  EXPECT_TRUE(copy.KeyCols.empty() && copy.CtaCols.empty() && copy.CtaGuids.empty());
  EXPECT_EQ(copy.RelRec, nullptr);
  EXPECT_EQ(copy.CurColName, "");
}

TEST(CtaTableManagerTest, LookupAndFileDefaults) {
  // The configuration file as an editor writes it: booleans and SortCol absent in the second.
  constexpr const char* kFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<VqDataPacket><FDataList>
  <TZivCtaTablesDefRec><TableName>Q_JJB</TableName><TableTypeName>清单</TableTypeName>
    <NeedContrast>FALSE</NeedContrast><NeedConfig>TRUE</NeedConfig><SortCol>2</SortCol>
    <CtaTableCols><FDataList><TZivCtaTableColsDefRec><MasName>单价</MasName><PCol>5</PCol>
      <CtaColPrty>2</CtaColPrty><CtaValPrty>3</CtaValPrty><IsFix>TRUE</IsFix></TZivCtaTableColsDefRec></FDataList></CtaTableCols>
  </TZivCtaTablesDefRec>
  <TZivCtaTablesDefRec><TableName>Q_FYB</TableName></TZivCtaTablesDefRec>
</FDataList></VqDataPacket>)";
  TZivCtaTableManager config;
  EXPECT_EQ(config.Count(), 0);
  EXPECT_NE(config.GetDefaultFile().find("SysCtaTablesCfg.XML"), std::string::npos);
  config.SetXMLText(kFile);
  ASSERT_EQ(config.Count(), 2);
  TZivCtaTablesDefRec* jjb = config.GetRecByTableName("q_jjb", "清单");
  ASSERT_NE(jjb, nullptr);
  EXPECT_FALSE(jjb->NeedContrast);
  EXPECT_TRUE(config.CheckTblIsNeedContrast("Q_JJB", "清单"));
  EXPECT_FALSE(config.CheckTblIsNeedContrast("Q_JJB", "其他"));
  ASSERT_EQ(jjb->CtaTableCols.Count(), 1);
  const auto* col = ObjectAs<TZivCtaTableColsDefRec>(jjb->CtaTableCols.GetItem(0));
  EXPECT_EQ(col->PCol, 5);
  EXPECT_EQ(col->CtaColPrty, ctacolprty_Double);
  EXPECT_EQ(col->CtaValPrty, ctavalprty_DifPer);
  EXPECT_TRUE(col->IsFix);
  TZivCtaTablesDefRec* fyb = config.GetRecByTableName("Q_FYB", "");
  ASSERT_NE(fyb, nullptr);
  EXPECT_FALSE(fyb->NeedContrast);
  EXPECT_FALSE(fyb->NeedConfig);
  EXPECT_EQ(fyb->SortCol, 0);
  // A fresh entry has the defaults; a stream round trip keeps every field.
  TZivCtaTablesDefRec fresh;
  EXPECT_TRUE(fresh.NeedContrast && fresh.NeedConfig);
  EXPECT_EQ(fresh.SortCol, -1);
  TMemoryStream s;
  jjb->SaveToStream(s);
  s.SetPosition(0);
  fresh.LoadFromStream(s);
  EXPECT_FALSE(fresh.NeedContrast);
  EXPECT_EQ(fresh.SortCol, 2);
  EXPECT_EQ(ObjectAs<TZivCtaTableColsDefRec>(fresh.CtaTableCols.GetItem(0))->MasName, "单价");
}

}  // namespace
