// The generic fee table and the project information tables: columns and defaults, numbering,
// the script lookups, the total row, pairing of information items, style messages, stream
// forms and the registry entries.
#include <gtest/gtest.h>

#include <memory>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/ProjectInfoTables.h"
#include "platform/objects/Variant.h"

namespace {

template <class TRec, class TTable>
TRec* AddRow(TTable& table, int deep) {
  auto rec = std::make_unique<TRec>();
  rec->deep = deep;
  TRec* raw = rec.get();
  table.List().Add(std::move(rec));
  table.ReCalcTable();
  return raw;
}

class TFybTable : public TGenFyb {
public:
  TFybTable() : TGenFyb(nullptr) {}
  using TGenTblBase::List;
  TGenFybRec* Add(int deep, const std::string& mc1 = {}, const std::string& je = {}) {
    TGenFybRec* rec = AddRow<TGenFybRec>(*this, deep);
    rec->Mc1 = mc1;
    rec->Je = je;
    return rec;
  }
};

Variant Call(TGenTblBase& table, const std::string& name, TVarList params) {
  Variant value;
  EXPECT_TRUE(table.ExpGetFunc(name, params, value)) << name;
  return value;
}

// -- Generic fee table ----------------------------------------------------------------------------

TEST(GenFyb, ConstructionGivesTheColumnsHiddenStatesAndTotalCaption) {
  TGenFyb table(nullptr);
  EXPECT_EQ(table.TableType(), 25008);
  EXPECT_EQ(table.Head.FileID, ".");
  EXPECT_EQ(table.Filter, "数据文件[*.]|*.");
  ASSERT_EQ(table.ColCount(), 31);
  struct Case {
    int Col;
    const char* Label;
    TDataAlign Align;
    bool Shown;
    TDisplayType Type;
  };
  const Case cases[] = {{1, "序号", tdaMid, true, dstNormal},    {3, "名称1", tdaLeft, true, dstNormal},
                        {8, "金额", tdaRight, true, dstNormal},  {10, "备注", tdaLeft, true, dstNormal},
                        {11, "文本1", tdaLeft, false, dstNormal}, {20, "整数5", tdaRight, false, dstNormal},
                        {25, "小数5", tdaRight, false, dstNormal}, {26, "选择1", tdaMid, false, dstCheck},
                        {30, "选择5", tdaMid, false, dstCheck}};
  for (const Case& c : cases) {
    const TTableField* field = table.GetFieldByID(c.Col);
    ASSERT_NE(field, nullptr) << c.Col;
    EXPECT_EQ(field->Displaylabel, c.Label) << c.Col;
    EXPECT_EQ(field->Align, c.Align) << c.Col;
    EXPECT_EQ(field->DisplayType, c.Type) << c.Col;
    EXPECT_EQ(field->DecNum, 2) << c.Col;
    EXPECT_EQ(table.GetDisplayNum(c.Col) >= 0, c.Shown) << c.Col;
  }
  EXPECT_EQ(table.TotalRec()->GetValue(3), "合计");
  EXPECT_FALSE(table.ShowTotalRow);
  EXPECT_FALSE(table.AutoCalcTotal);
  EXPECT_TRUE(table.GetStatusSetBit(0));
}

TEST(GenFyb, RowReadsAndWritesItsColumns) {
  TGenFybRec rec;
  struct Case {
    int Col;
    const char* Written;
    const char* Read;
  };
  const Case cases[] = {{0, "x", ""},          {1, "7", "7"},          {3, "土方", "土方"},
                        {8, "12.5", "12.5"},   {25, "3.14", "3.14"},   {26, "是", "TRUE"},
                        {27, "t", "TRUE"},     {28, "yes", "FALSE"},   {30, "TRUE", "TRUE"},
                        {31, "ignored", ""},   {-1, "ignored", ""}};
  for (const Case& c : cases) {
    rec.SetValue(c.Col, c.Written);
    EXPECT_EQ(rec.GetValue(c.Col), c.Read) << c.Col;
  }
  EXPECT_EQ(rec.Mc1, "土方");
  EXPECT_TRUE(rec.Check1);
  EXPECT_FALSE(rec.Check3);
  // Column 0 shows the level sign of a subtotal row only.
  rec.rtype = dtTotal;
  rec.status = dsClose;
  EXPECT_EQ(rec.GetDspValue(0), "＋");
  rec.status = dsExpand;
  EXPECT_EQ(rec.GetDspValue(0), "－");
  rec.rtype = dtData;
  EXPECT_EQ(rec.GetDspValue(0), "");
  rec.Clear();
  EXPECT_EQ(rec.GetValue(3), "");
  EXPECT_FALSE(rec.Check1);
}

TEST(GenFyb, LevelsGiveHierarchicalNumbers) {
  TFybTable table;
  const int levels[] = {1, 2, 2, 1, 2, 3, 0, 2};
  for (int deep : levels) table.Add(deep);
  table.ReCalcTable();
  const char* expected[] = {"1", "1.1", "1.2", "2", "2.1", "2.1.1", "3", "3.1"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table.FybRec(i)->Xh, expected[i]) << i;
  EXPECT_EQ(table.FybRec(6)->deep, 1);  // a level-0 row keeps level 1
  // Stored numbers are replaced on every recalculation.
  table.FybRec(1)->Xh = "stale";
  table.ReCalcTable();
  EXPECT_EQ(table.FybRec(1)->Xh, "1.1");
}

TEST(GenFyb, ScriptLooksRowsUpByFirstName) {
  TFybTable table;
  const char* names[] = {"a", "b", "c", "税金", "d", "e", "f", "税金", "5"};
  for (const char* name : names) table.Add(1, name, std::string("J") + name);
  table.FybRec(3)->Je.clear();
  EXPECT_EQ(Call(table, "RECBYMC", {Variant(std::string("税金"))}).AsInteger(), 3);
  EXPECT_EQ(Call(table, "RECBYMC", {Variant(std::string("无"))}).AsInteger(), -1);
  EXPECT_EQ(Call(table, "RECBYMC", {Variant(std::string("A"))}).AsInteger(), -1);  // exact text
  EXPECT_EQ(Call(table, "RECBYMC", {Variant(5)}).AsInteger(), 8);  // compared as values
  EXPECT_EQ(Call(table, "GETFYBYMC", {Variant(std::string("b"))}).AsString(), "Jb");
  EXPECT_EQ(Call(table, "GETFYBYMC", {Variant(std::string("税金"))}).AsString(), "");  // empty Je
  EXPECT_EQ(Call(table, "GETFYBYMC", {Variant(std::string("无"))}).AsString(), "");
  // Another argument count is not these functions.
  TVarList none;
  Variant value;
  EXPECT_FALSE(table.ExpGetFunc("RECBYMC", none, value));
}

TEST(GenFyb, ClearingTheTotalRowKeepsItsCaption) {
  TFybTable table;
  TGenTblBaseRec* total = table.TotalRec();
  total->SetValue(8, "100");
  total->SetValue(4, "x");
  table.ClearTotalRec();
  EXPECT_EQ(total->GetValue(3), "合计");
  EXPECT_EQ(total->GetValue(8), "");
  EXPECT_EQ(total->GetValue(4), "");
}

TEST(GenFyb, StreamRoundTripKeepsRowsAndChecks) {
  TFybTable table;
  TGenFybRec* rec = table.Add(1, "人工费", "10");
  rec->Real5 = "0.5";
  rec->Check5 = true;
  table.Add(2, "子项", "4");
  TMemoryStream stream;
  table.SaveToStream(stream);
  stream.SetPosition(0);
  TFybTable copy;
  copy.LoadFromStream(stream);
  ASSERT_EQ(copy.RecCount(), 2);
  EXPECT_EQ(copy.FybRec(0)->Mc1, "人工费");
  EXPECT_EQ(copy.FybRec(0)->Real5, "0.5");
  EXPECT_TRUE(copy.FybRec(0)->Check5);
  EXPECT_EQ(copy.FybRec(1)->Je, "4");
  EXPECT_EQ(copy.FybRec(1)->deep, 2);
  EXPECT_EQ(copy.TotalRec()->GetValue(3), "合计");
}

// -- Project features -------------------------------------------------------------------------------

class TTzbTable : public TGcTzb {
public:
  TTzbTable() : TGcTzb(nullptr) {}
  using TGenTblBase::List;
  void Add(const std::string& mc, const std::string& nr) {
    TGcTzbRec* rec = AddRow<TGcTzbRec>(*this, 1);
    rec->Mc = mc;
    rec->Nr = nr;
  }
};

TEST(GcTzb, ColumnsShowRowNumberAndFields) {
  TGcTzb table(nullptr);
  EXPECT_EQ(table.TableType(), 25011);
  ASSERT_EQ(table.ColCount(), 4);
  EXPECT_EQ(table.GetFieldByID(3)->Displaylabel, "内容");
  TGcTzbRec rec;
  rec.row = 4;
  rec.SetValue(0, "9");
  rec.SetValue(2, "结构类型");
  rec.SetValue(3, "框架");
  rec.SetValue(4, "ignored");
  EXPECT_EQ(rec.Xh, "9");
  EXPECT_EQ(rec.GetValue(0), "4");
  EXPECT_EQ(rec.GetValue(2), "结构类型");
  EXPECT_EQ(rec.GetDspValue(3), "框架");
  EXPECT_EQ(rec.GetValue(4), "");
}

TEST(GcTzb, GetxxIgnoresLetterCaseAndAnswersEmptyForUnknown) {
  TTzbTable table;
  table.Add("Area", "1200");
  table.Add("层数", "6");
  table.Add("AREA", "second");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("area"))}).AsString(), "1200");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("层数"))}).AsString(), "6");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("unknown"))}).AsString(), "");
  EXPECT_EQ(table.FindRec("nothing"), nullptr);
}

// -- Levelled project information ---------------------------------------------------------------------

class TGcxxTable : public TDeepGcxx {
public:
  TGcxxTable() : TDeepGcxx(nullptr) {}
  void Add(int deep, const std::string& mc, const std::string& value) {
    TDeepXxData item;
    item.deep = deep;
    item.Mc = mc;
    item.Value = value;
    AddXxData(item);
  }
};

TEST(DeepGcxx, ConstructionNamesTheTable) {
  TDeepGcxx table(nullptr);
  EXPECT_EQ(table.TableType(), 25013);
  EXPECT_EQ(table.TableName, "GCXXMX");
  EXPECT_EQ(table.Head.Name, "工程信息明细");
  EXPECT_EQ(table.ColCount(), 5);
  // The labels stay empty; the title row shows the captions (none over the sign column).
  const char* captions[] = {"", "名称", "内容", "名称", "内容"};
  for (int col = 0; col < 5; ++col) {
    EXPECT_EQ(table.GetFieldByID(col)->Displaylabel, "") << col;
    EXPECT_EQ(table.GetDisplayData(0, col), captions[table.TransDisplayCol(col)]) << col;
  }
  ASSERT_GE(table.StatusNames().size(), 5u);
  EXPECT_EQ(table.StatusNames()[2], "显示折叠列");
  EXPECT_EQ(table.StatusNames()[3], "显示编制说明");
  EXPECT_EQ(table.StatusNames()[4], "第一列展叠");
  EXPECT_FALSE(table.ShowXhCol);
}

TEST(DeepGcxx, ItemsPairUpWithinOneLevel) {
  TGcxxTable table;
  table.Add(2, "A", "1");
  table.Add(2, "B", "2");
  table.Add(1, "X", "");
  table.Add(2, "C", "3");
  ASSERT_EQ(table.RecCount(), 3);
  EXPECT_EQ(table.InfoRec(0)->Mc1, "A");
  EXPECT_EQ(table.InfoRec(0)->Mc2, "B");
  EXPECT_EQ(table.InfoRec(0)->Value2, "2");
  EXPECT_EQ(table.InfoRec(1)->Mc1, "X");
  EXPECT_EQ(table.InfoRec(1)->deep, 1);
  EXPECT_EQ(table.InfoRec(2)->Mc1, "C");
  EXPECT_EQ(table.InfoRec(2)->Mc2, "");
  // A row already holding two pairs starts a new row even on the same level.
  table.Add(2, "D", "4");
  table.Add(2, "E", "5");
  EXPECT_EQ(table.RecCount(), 4);
  EXPECT_EQ(table.InfoRec(3)->Mc1, "E");
}

TEST(DeepGcxx, GetxxAnswersThePairedValueOrZero) {
  TGcxxTable table;
  table.Add(2, "工程名称", "办公楼");
  table.Add(2, "建设单位", "某公司");
  table.Add(2, "建设单位", "later");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("工程名称"))}).AsString(), "办公楼");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("建设单位"))}).AsString(), "某公司");
  EXPECT_EQ(Call(table, "GETXX", {Variant(std::string("unknown"))}).AsString(), "0");
  EXPECT_EQ(table.GetXMXXValue("工程名称 "), "0");  // exact comparison
}

TEST(DeepGcxx, RowColumnsAndSigns) {
  TDeepGcxxRec rec;
  rec.SetValue(0, "ignored");
  rec.SetValue(1, "名称");
  rec.SetValue(4, "值");
  rec.SetValue(5, "ignored");
  EXPECT_EQ(rec.GetValue(0), "");
  EXPECT_EQ(rec.Mc1, "名称");
  EXPECT_EQ(rec.Value2, "值");
  EXPECT_EQ(rec.GetValue(5), "");
  rec.rtype = dtTotal;
  rec.status = dsClose;
  EXPECT_EQ(rec.GetDspValue(0), "＋");
  rec.status = dsExpand;
  EXPECT_EQ(rec.GetDspValue(0), "－");
}

// Records the messages it receives, as an owner frame would.
class TFeeOwnerPage : public TGenTblBase {
public:
  TFeeOwnerPage() : TGenTblBase(nullptr) {}
  int32_t DispatchMsg(TDataPageBase*, TDocMessage& message) override {
    Received.push_back({message.msg, message.p1});
    return 0;
  }
  std::vector<std::pair<int32_t, intptr_t>> Received;
};

TEST(DeepGcxx, StyleMessageSetsColumnsAndTellsTheOwner) {
  struct Case {
    bool XhCol, Notes, Expand;
  };
  for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
    TFeeOwnerPage owner;
    TDeepGcxx table(nullptr);
    table.SetOwnerTable(&owner);
    table.SetStatusSetBit(2, c.XhCol);
    table.SetStatusSetBit(3, c.Notes);
    table.SetStatusSetBit(4, c.Expand);
    TDocMessage message;
    message.msg = 11006;
    EXPECT_EQ(table.DispatchMsg(nullptr, message), 0);
    EXPECT_EQ(table.ShowXhCol, c.XhCol);
    EXPECT_EQ(table.FirstColExpand, c.Expand);
    ASSERT_EQ(owner.Received.size(), 1u);
    EXPECT_EQ(owner.Received[0].first, 11007);
    EXPECT_EQ(owner.Received[0].second, c.Notes ? 1 : 0);
  }
  // Other messages have no effect, not even those the bid table base handles.
  TDeepGcxx table(nullptr);
  table.SetStatusSetBit(1, true);
  TDocMessage other;
  other.msg = 11006 + 1;
  EXPECT_EQ(table.DispatchMsg(nullptr, other), 0);
  TDocMessage who;
  who.msg = 1;
  table.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &table);
}

TEST(DeepGcxx, StreamRoundTripKeepsShowXhColAndRows) {
  TGcxxTable table;
  table.Add(1, "概况", "");
  table.Add(2, "A", "1");
  table.ShowXhCol = true;
  TMemoryStream stream;
  table.SaveToStream(stream);
  stream.SetPosition(0);
  TGcxxTable copy;
  copy.LoadFromStream(stream);
  EXPECT_TRUE(copy.ShowXhCol);
  ASSERT_EQ(copy.RecCount(), 2);
  EXPECT_EQ(copy.InfoRec(1)->Value1, "1");
  // A fee table's stream is refused by the information table.
  TFybTable fee;
  TMemoryStream feeStream;
  fee.SaveToStream(feeStream);
  feeStream.SetPosition(0);
  TGcxxTable wrong;
  EXPECT_ANY_THROW(wrong.LoadFromStream(feeStream));
}

TEST(FeeAndInfoTables, RegisteredUnderTheirTypes) {
  TObjManager registry;
  InitBidDataModule(registry);
  struct Case {
    int32_t ID;
    const char* Class;
    const char* TypeName;
  };
  const Case tables[] = {{25008, "TGenFyb", "通用费用表"},
                         {25011, "TGcTzb", "工程特征表"},
                         {25013, "TDeepGcxx", "工程信息表（带级别）"}};
  for (const Case& c : tables) {
    auto page = registry.CreateTable(c.ID, nullptr);
    ASSERT_NE(page, nullptr) << c.ID;
    EXPECT_EQ(page->ClassName(), c.Class);
    EXPECT_EQ(page->TableType(), c.ID);
    EXPECT_EQ(registry.TableTypeNameOf(page->ClassType()), c.TypeName);
  }
  const Case rows[] = {{27007, "TDeepGcxxRec", ""}, {27008, "TGcTzbRec", ""}, {27009, "TGenFybRec", ""}};
  for (const Case& c : rows) {
    auto obj = registry.CreateObject(c.ID, nullptr);
    EXPECT_EQ(obj ? obj->ClassName() : "", c.Class) << c.ID;
  }
  FinalizeBidDataModule();
}

}  // namespace
