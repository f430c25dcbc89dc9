// The bill-of-quantities item table: columns, material rows shown from the resource summary,
// a bill item's share of the project cost, numbering, levels, material lists, script
// functions, the stream form and the registry entry.
#include <gtest/gtest.h>

#include <memory>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidRecords.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/ProjectInfoTables.h"
#include "biddata/frames/PsqdclFrame.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tables/ResourceTables.h"
#include "biddata/tables/SummaryTables.h"
#include "biddata/tables/UnitPriceTables.h"
#include "biddata/frames/ZhdjjsbFrame.h"
#include "biddata/frames/ZivGroup.h"
#include "base/core/settings/SysIni.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempUserFolders;

// A fee line with a name and an amount, as the project summary holds them.
class TFeeLine : public TFieldRecord<TFeeLine, TGenTblBaseRec> {
  LUMTREX_CLASS(TFeeLine, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TFeeLine, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Mc1", &Self::Mc1);
    v.Elem("Je", &Self::Je);
  }
  std::string Mc1;
  std::string Je;

private:
  static void BuildPropTable(TRecPropTable& table) { table.AddFields<TFeeLine>(0); }
};

// A unit-price program class with its identifier and name; its program lines are its children.
class TProgramClass : public TFieldRecord<TProgramClass, TGenTblBaseRec> {
  LUMTREX_CLASS(TProgramClass, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TProgramClass, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FlId", &Self::FlId);
    v.Elem("Mc", &Self::Mc);
  }
  std::string FlId;
  std::string Mc;
  // A program line whose columns 1 and 2 hold the texts.
  void AddLine(const std::string& a, const std::string& b) {
    auto line = std::make_unique<TGenTblBaseRec>();
    line->SetColCount(3);
    line->SetValue(1, a);
    line->SetValue(2, b);
    childs.push_back(std::move(line));
  }

private:
  static void BuildPropTable(TRecPropTable& table) { table.AddFields<TProgramClass>(0); }
};

// A page of the unit-price program frame's table type holding its class table as sub-table 0.
class TProgramFrame : public TGenTblBase {
  LUMTREX_CLASS(TProgramFrame, TGenTblBase)
public:
  explicit TProgramFrame(TDoc* doc) : TGenTblBase(doc), Classes(std::make_unique<TGenTblBase>(doc)) {
    SetTableType(kTblZhdjjsbFrame);
    SetTableName("Q_ZHDJJSB");
  }
  static TObject* CreateInstance(TObject* owner) { return new TProgramFrame(ObjectAs<TDoc>(owner)); }
  TDataPageBase* GetSubTable(int index) override { return index == 0 ? Classes.get() : nullptr; }
  int32_t GetTableCount() override { return 1; }
  TProgramClass& AddClass(const std::string& id, const std::string& name) {
    auto rec = std::make_unique<TProgramClass>();
    rec->FlId = id, rec->Mc = name;
    TProgramClass* raw = rec.get();
    Classes->recs()->Add(std::move(rec));
    Classes->RowsChanged();
    return *raw;
  }
  std::unique_ptr<TGenTblBase> Classes;
};

// An owner table that records the messages it and its sub-table hear.
class TRecordingOwner : public TGenTblBase {
  LUMTREX_CLASS(TRecordingOwner, TGenTblBase)
public:
  TRecordingOwner() : TGenTblBase(nullptr) {}
  static TObject* CreateInstance(TObject*) { return new TRecordingOwner(); }
  int32_t DispatchMsg(TDataPageBase*, TDocMessage& message) override {
    Heard.emplace_back(message.msg, message.obj);
    return 0;
  }
  TDataPageBase* GetSubTable(int index) override { return index == 0 ? Sub : nullptr; }
  int32_t GetTableCount() override { return Sub ? 1 : 0; }
  std::vector<std::pair<int32_t, TObject*>> Heard;
  TDataPageBase* Sub = nullptr;
};

template <class TRec>
TRec& AddRow(TGenTblBase& table) {
  auto rec = std::make_unique<TRec>();
  TRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return *raw;
}

TQdbRec& AddQd(TQdXmmxb& table, int deep, int type, const std::string& code, const std::string& name = {},
               const std::string& gcl = {}) {
  TQdbRec& rec = AddRow<TQdbRec>(table);
  rec.deep = deep;
  rec.QdType = type;
  rec.Xmbm = code;
  rec.Xmmc = name;
  rec.Gcl = gcl;
  return rec;
}

// A project: total document (level 0) with "Q_GCHZB", unit document with "Q_CLB" and the bill.
struct TProjectFixture {
  TAllDoc set;
  TDoc* root;
  TDoc* unit;
  TGenTblBase* gchzb;
  TRcjhzb* clb;
  TQdXmmxb* bill;
  TProjectFixture() {
    auto add = [&](int32_t level) {
      auto d = std::make_unique<TDoc>();
      d->Level = level;
      return set.AddDoc(std::move(d));
    };
    root = add(0);
    unit = add(2);
    auto fee = std::make_unique<TGenTblBase>(root);
    fee->SetTableName("Q_GCHZB");
    gchzb = static_cast<TGenTblBase*>(root->AddTable(std::move(fee)));
    auto res = std::make_unique<TRcjhzb>(unit);
    res->SetTableName("Q_CLB");
    clb = static_cast<TRcjhzb*>(unit->AddTable(std::move(res)));
    auto qd = std::make_unique<TQdXmmxb>(unit);
    qd->SetTableName("QDMX");
    bill = static_cast<TQdXmmxb*>(unit->AddTable(std::move(qd)));
  }
  TRcjRec& AddResource(const std::string& code, const std::string& name, const std::string& gg,
                       const std::string& dw, const std::string& scj) {
    TRcjRec& r = AddRow<TRcjRec>(*clb);
    r.Cldm = code, r.Clmc = name, r.Gg = gg, r.Dw = dw, r.Scj = scj;
    return r;
  }
  // The display text of row i's data column col (the grid shows the rows from row 1 on).
  std::string Show(int i, int col) {
    return bill->GetDisplayData(bill->GetRecRow(bill->RecByIndex(i)), bill->GetDisplayNum(col));
  }
};

TEST(QdXmmxb, ColumnsLabelsWidthsAndHiddenColumns) {
  TQdXmmxb table(nullptr);
  EXPECT_EQ(table.TableType(), kTblQdXmmxb);
  EXPECT_EQ(table.Head.FileID, ".");
  EXPECT_EQ(table.Filter, "数据文件[*.]|*.");
  ASSERT_EQ(table.ColCount(), 98);
  struct TCase { int col; const char* label; int width; TDataAlign align; bool hidden; bool check; };
  const TCase cases[] = {
      {0, "序号", 5, tdaMid, false, false},        {1, "项目编码", 18, tdaLeft, false, false},
      {2, "项目名称", 30, tdaLeft, false, false},  {7, "取费基数金额", 10, tdaRight, true, false},
      {11, "费率", 8, tdaRight, true, false},      {16, "主要清单", 6, tdaMid, false, true},
      {22, "项目特征", 20, tdaLeft, true, false},  {23, "工作内容", 20, tdaLeft, true, false},
      {30, "材料不计价", 6, tdaMid, false, true},  {34, "定额人工费", 8, tdaRight, false, false},
      {93, "调整后金额", 8, tdaRight, false, false}, {94, "规格型号", 8, tdaLeft, false, false},
      {96, "按费率计取", 6, tdaMid, true, true},   {97, "占总价比", 8, tdaRight, false, false},
  };
  for (const TCase& c : cases) {
    const TTableField* f = table.GetFieldByID(c.col);
    ASSERT_NE(f, nullptr) << c.col;
    EXPECT_EQ(f->Displaylabel, c.label) << c.col;
    EXPECT_EQ(f->Width, c.width * 8) << c.col;
    EXPECT_EQ(f->Align, c.align) << c.col;
    EXPECT_EQ(table.GetDisplayNum(c.col) < 0, c.hidden) << c.col;
    EXPECT_EQ(f->DisplayType == dstCheck, c.check) << c.col;
  }
  EXPECT_TRUE(table.ShowTotalRow);
  EXPECT_TRUE(table.AutoCalcTotal);
  EXPECT_EQ(static_cast<TQdbRec*>(table.TotalRec())->Xmmc, "合计");
  EXPECT_EQ(table.NewRecord()->ClassName(), "TQdbRec");
  EXPECT_EQ(table.BcclList().size(), 6u);
  EXPECT_EQ(table.BcclList().front(), "SC2015_BCJX");
  EXPECT_EQ(table.BcclList().back(), "SC2009_BCRG");
}

// A new row has one attribute entry per column and no variable cells: every column of the
// item table is a field of the row.
TEST(QdXmmxb, NewRowsHaveAnAttributeEntryPerColumn) {
  TQdXmmxb table(nullptr);
  std::unique_ptr<TStrRec> made = table.NewRecord();
  auto* rec = ObjectAs<TQdbRec>(made.get());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->CellCount(), table.ColCount());
  EXPECT_EQ(rec->ColCount(), 0);
}

TEST(QdXmmxb, MaterialRowsShowTheResourceOrThatItIsMissing) {
  TProjectFixture p;
  p.AddResource("C1", "水泥", "P.O42.5", "t", "480");
  AddQd(*p.bill, 1, 4, "C1");
  AddQd(*p.bill, 1, 4, "C9");
  p.bill->ReSetLineNum();
  EXPECT_EQ(p.Show(0, 2), "  水泥 P.O42.5");
  EXPECT_EQ(p.Show(0, 3), "t");
  EXPECT_EQ(p.Show(0, 14), "480");
  EXPECT_EQ(p.Show(0, 1), "");  // HideCldm
  EXPECT_EQ(p.Show(1, 2), "材料未找到");
  EXPECT_EQ(p.Show(1, 3), "");
  EXPECT_EQ(p.Show(1, 14), "");
  // A resource added later is found: the index follows its source.
  p.AddResource("C9", "砂", "", "m3", "90");
  EXPECT_EQ(p.Show(1, 2), "  砂 ");
  // An edited code is found under its new code, no longer under the old one.
  static_cast<TRcjRec*>(p.clb->RecByIndex(0))->Cldm = "C2";
  EXPECT_EQ(p.Show(0, 2), "材料未找到");
  p.bill->HideCldm = false;
  EXPECT_EQ(p.Show(0, 1), "C1");
  p.bill->ClFromClb = false;
  p.bill->RecByIndex(0)->SetValue(2, "自有名称");
  EXPECT_EQ(p.Show(0, 2), "自有名称");
}

TEST(QdXmmxb, MaterialListEntriesAnswerTheirResource) {
  TProjectFixture p;
  TRcjRec& cement = p.AddResource("C1", "水泥", "", "t", "480");
  cement.Fylb = "材料";
  AddQd(*p.bill, 1, 2, "Q1", "清单");
  AddQd(*p.bill, 2, 3, "D1", "定额");
  AddQd(*p.bill, 3, 4, "C1", "", "2");
  AddQd(*p.bill, 3, 4, "C7", "", "1");
  p.bill->ReFormClData();
  struct TCase { const char* fn; int i; std::string expect; };
  const TCase cases[] = {{"RECGETDECLMC", 0, "水泥"}, {"RECGETDECLDW", 0, "t"}, {"RECGETDECLMC", 1, ""},
                         {"RECGETDECLDW", 1, ""},     {"RECGETDECLMC", 2, ""},  {"RECGETDECLDM", 1, "C7"}};
  for (const TCase& c : cases) {
    TVarList args{Variant(0), Variant(c.i)};
    Variant out;
    ASSERT_TRUE(p.bill->ExpGetFunc(c.fn, args, out)) << c.fn;
    EXPECT_EQ(out.AsString(), c.expect) << c.fn << " " << c.i;
  }
  EXPECT_EQ(p.bill->RecGetDecllx(0, 0), "材料");
  EXPECT_EQ(p.bill->RecGetDecllx(5, 0), "");
}

TEST(QdXmmxb, ABillItemShowsItsShareOfTheProjectCost) {
  TProjectFixture p;
  AddQd(*p.bill, 1, 2, "010101001", "挖土方").Zhhj = "2500";
  AddQd(*p.bill, 1, 2, "010101002", "回填").Zhhj = "abc";
  p.bill->ReSetLineNum();
  EXPECT_EQ(p.Show(0, kQdShareCol), "");  // no "工程费合计" yet
  TFeeLine& other = AddRow<TFeeLine>(*p.gchzb);
  other.Mc1 = "其他", other.Je = "1";
  TFeeLine& total = AddRow<TFeeLine>(*p.gchzb);
  total.Mc1 = "工程费合计", total.Je = "10000";
  EXPECT_EQ(p.Show(0, kQdShareCol), "25.00%");
  EXPECT_EQ(p.Show(1, kQdShareCol), "");  // unreadable amount
  EXPECT_EQ(p.Show(0, 2), "挖土方");  // other columns of an item as stored
  total.Je = "";
  EXPECT_EQ(p.Show(0, kQdShareCol), "");
}

TEST(QdXmmxb, NumberingLevelsAndMaterialLists) {
  TQdXmmxb table(nullptr);
  AddQd(table, 1, 1, "A", "分部一").Xh = "一";
  AddQd(table, 2, 2, "Q1", "清单一");
  AddQd(table, 3, 3, "D1", "定额一");
  AddQd(table, 4, 4, "C1", "", "1.5");
  AddQd(table, 3, 3, "D2", "定额二");
  AddQd(table, 4, 4, "C1", "", "2.25");
  AddQd(table, 4, 4, "C2", "", "1");
  AddQd(table, 2, 2, "Q2", "清单一");
  AddQd(table, 1, 1, "B", "分部二").Xh = "二";
  AddQd(table, 2, 2, "Q3", "清单三");
  table.ReSetLineNum();
  auto row = [&](int i) { return table.QdRec(i); };
  EXPECT_EQ(row(1)->Xh, "1");
  EXPECT_EQ(row(7)->Xh, "2");
  EXPECT_EQ(row(9)->Xh, "3");
  EXPECT_EQ(row(0)->Xh, "一");
  EXPECT_EQ(row(8)->Xh, "二");

  table.SetShowLevel(3);
  EXPECT_EQ(row(0)->status, dsExpand);
  EXPECT_EQ(row(1)->status, dsExpand);
  EXPECT_EQ(row(2)->status, dsClose);
  EXPECT_EQ(row(4)->status, dsClose);
  EXPECT_TRUE(row(2)->Showable());
  EXPECT_FALSE(row(3)->Showable());

  EXPECT_EQ(table.RecGetDeclCount(1), 0);  // nothing before the lists are made
  TVarList none;
  Variant v;
  ASSERT_TRUE(table.ExpGetFunc("REFORMCLDATA", none, v));
  ASSERT_EQ(table.RecGetDeclCount(1), 2);
  EXPECT_EQ(table.RecGetDecldm(1, 0), "C1");
  EXPECT_EQ(row(1)->Clmx().ItemAs<TQdbRec>(0)->Gcl, "3.75");
  EXPECT_EQ(table.RecGetDecldm(1, 1), "C2");
  EXPECT_EQ(table.RecGetDeclCount(2), 1);
  EXPECT_EQ(row(2)->Clmx().ItemAs<TQdbRec>(0)->Gcl, "1.5");
  EXPECT_EQ(row(3)->Gcl, "1.5");  // the rows themselves are not changed
  EXPECT_EQ(table.RecGetDeclCount(4), 2);
  EXPECT_EQ(table.RecGetDeclCount(99), 0);
  EXPECT_EQ(table.RecGetDecldm(1, 5), "");

  struct TCall { const char* name; std::vector<Variant> args; std::string expect; };
  const TCall calls[] = {
      {"RECBYMC", {Variant("清单一")}, "1"},       {"RECBYMC", {Variant("没有")}, "-1"},
      {"RECLINESTATUS", {Variant(-1)}, ""},       {"RECLINESTATUS", {Variant(0)}, "QDFB"},
      {"RECLINESTATUS", {Variant(1)}, "QDXM"},    {"RECLINESTATUS", {Variant(2)}, "DESJ"},
      {"RECLINESTATUS", {Variant(3)}, "CLSJ"},    {"RECGETDECLCOUNT", {Variant(1)}, "2"},
      {"RECGETDECLDM", {Variant(1), Variant(1)}, "C2"},
  };
  for (const TCall& c : calls) {
    TVarList args(c.args.begin(), c.args.end());
    Variant out;
    ASSERT_TRUE(table.ExpGetFunc(c.name, args, out)) << c.name;
    EXPECT_EQ(out.AsString(), c.expect) << c.name;
  }
  EXPECT_EQ(table.GetParentRec(*row(3), 0), row(2));
  EXPECT_EQ(table.GetParentRec(*row(3), 2), row(1));
  EXPECT_EQ(table.GetParentRec(*row(0), 0), nullptr);
  EXPECT_EQ(table.GetChildCount(*row(1)), 2);
  EXPECT_EQ(table.GetChildCount(*row(0)), 2);
}

// A project of three levels: the total document holds the program frame the unit's quota rows
// name; the single-project document between them may hold one of its own.
struct TProgramFixture {
  TAllDoc set;
  TDoc* root;
  TDoc* single;
  TDoc* unit;
  TQdXmmxb* bill;
  TProgramFixture() {
    auto add = [&](int32_t level) {
      auto d = std::make_unique<TDoc>();
      d->Level = level;
      return set.AddDoc(std::move(d));
    };
    root = add(0);
    single = add(1);
    unit = add(2);
    auto qd = std::make_unique<TQdXmmxb>(unit);
    qd->SetTableName("QDMX");
    bill = static_cast<TQdXmmxb*>(unit->AddTable(std::move(qd)));
  }
  TProgramFrame& Frame(TDoc* doc) {
    return *static_cast<TProgramFrame*>(doc->AddTable(std::make_unique<TProgramFrame>(doc)));
  }
  std::string Show(int i, int col) {
    return bill->GetDisplayData(bill->GetRecRow(bill->RecByIndex(i)), bill->GetDisplayNum(col));
  }
};

TEST(QdXmmxb, AQuotaRowShowsItsProgramClassFoundUpTheProjectTree) {
  TProgramFixture p;
  AddQd(*p.bill, 1, 3, "D1", "定额").Djgcwj = "2";
  AddQd(*p.bill, 1, 3, "D2", "定额").Djgcwj = "x";
  AddQd(*p.bill, 1, 2, "Q1", "清单").Djgcwj = "2";
  p.bill->ReSetLineNum();
  EXPECT_EQ(p.Show(0, kQdProgramCol), "2");  // no frame anywhere: the stored value
  TProgramFrame& top = p.Frame(p.root);
  top.AddClass("1", "建筑工程");
  TProgramClass& second = top.AddClass("2", "装饰工程");
  top.AddClass("2", "重复");
  second.AddLine("人工费", "RGF");
  second.AddLine("材料费", "CLF");
  EXPECT_EQ(p.Show(0, kQdProgramCol), "装饰工程");  // the first class of that identifier
  EXPECT_EQ(p.Show(1, kQdProgramCol), "x");          // identifier not found
  EXPECT_EQ(p.Show(2, kQdProgramCol), "2");          // only quota rows look it up
  // The single-project document (the parent) is not searched; the unit's own frame wins.
  p.Frame(p.single).AddClass("2", "单项的");
  EXPECT_EQ(p.Show(0, kQdProgramCol), "装饰工程");
  p.Frame(p.unit).AddClass("2", "本工程的");
  EXPECT_EQ(p.Show(0, kQdProgramCol), "本工程的");
  p.unit->DeleteTable(p.unit->TableByName("Q_ZHDJJSB"));
  p.bill->InvalidateLookups();

  // The program lines of the row's class, through the script functions.
  struct TCall { const char* name; std::vector<Variant> args; std::string expect; };
  const TCall calls[] = {
      {"RECFJFYCOUNT", {Variant(0)}, "2"},
      {"RECFJFYCOUNT", {Variant(1)}, "0"},
      {"RECFJFYCOUNT", {Variant(9)}, "0"},
      {"RECFJFYRHDLCELLS", {Variant(0), Variant(1), Variant(1)}, "材料费"},
      {"RECFJFYRHDLCELLS", {Variant(0), Variant(0), Variant(2)}, "RGF"},
      {"RECFJFYRHDLCELLS", {Variant(0), Variant(2), Variant(1)}, ""},
      {"RECFJFYRHDLCELLS", {Variant(1), Variant(0), Variant(1)}, ""},
  };
  for (const TCall& c : calls) {
    TVarList args(c.args.begin(), c.args.end());
    Variant out;
    ASSERT_TRUE(p.bill->ExpGetFunc(c.name, args, out)) << c.name;
    EXPECT_EQ(out.AsString(), c.expect) << c.name << " " << c.args[0].AsString();
  }
  // Identifiers are compared exactly.
  TQdbRec& lower = AddQd(*p.bill, 1, 3, "D3", "定额");
  lower.Djgcwj = "A";
  top.AddClass("a", "小写");
  EXPECT_EQ(p.bill->GetRelatedDjjsbRec(lower), nullptr);
  // A wrong argument count goes to the inherited functions, which do not know the name.
  TVarList one{Variant(0)};
  Variant out;
  EXPECT_FALSE(p.bill->ExpGetFunc("RECFJFYRHDLCELLS", one, out));
}

// A material list follows the material rows under its item each time it is formed again;
// items without material rows, and items whose list was never formed, answer none.
TEST(QdXmmxb, MaterialListsAreFormedAgainFromTheRows) {
  TProjectFixture p;
  AddQd(*p.bill, 1, 2, "Q1", "清单");
  AddQd(*p.bill, 2, 3, "D1", "定额");
  TQdbRec& material = AddQd(*p.bill, 3, 4, "C1", "", "2");
  AddQd(*p.bill, 2, 3, "D2", "定额");
  auto count = [&](int index) {
    TVarList args{Variant(index)};
    Variant out;
    EXPECT_TRUE(p.bill->ExpGetFunc("RECGETDECLCOUNT", args, out));
    return out.AsInteger();
  };
  EXPECT_EQ(count(0), 0);
  p.bill->ReFormClData();
  EXPECT_EQ(count(0), 1);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(3), 0);
  material.QdType = 3;
  p.bill->ReFormClData();
  EXPECT_EQ(count(0), 0);
  EXPECT_EQ(count(1), 0);
  EXPECT_EQ(count(2), 0);
}

TEST(QdXmmxb, MaterialQuantitiesAndPricesEvaluateAsExpressions) {
  TProjectFixture p;
  TRcjRec& cement = p.AddResource("C1", "水泥", "", "t", "480");
  cement.Dej = "10+5";
  cement.Ysj = "不是数";
  AddQd(*p.bill, 1, 2, "Q1", "清单");
  AddQd(*p.bill, 2, 3, "D1", "定额");
  AddQd(*p.bill, 3, 4, "C1", "", "1.5").Xhl = "2*3";
  AddQd(*p.bill, 2, 3, "D2", "定额");
  AddQd(*p.bill, 3, 4, "C1", "", "2.25");
  AddQd(*p.bill, 3, 4, "C8", "", "abc");
  p.bill->ReFormClData();
  struct TCase { const char* fn; int index; int i; double expect; };
  const TCase cases[] = {
      {"RECGETDECLSL", 0, 0, 3.75}, {"RECGETDECLSL", 1, 0, 1.5},  {"RECGETDECLHL", 1, 0, 6},
      {"RECGETDECLDEJ", 0, 0, 15},  {"RECGETDECLYSJ", 0, 0, 0},   {"RECGETDECLDEJ", 0, 1, 0},
      {"RECGETDECLSL", 0, 1, 0},    {"RECGETDECLSL", 0, 2, 0},    {"RECGETDECLSL", -1, 0, 0},
  };
  for (const TCase& c : cases) {
    TVarList args{Variant(c.index), Variant(c.i)};
    Variant out;
    ASSERT_TRUE(p.bill->ExpGetFunc(c.fn, args, out)) << c.fn;
    EXPECT_DOUBLE_EQ(out.AsDouble(), c.expect) << c.fn << " " << c.index << " " << c.i;
  }
}

TEST(QdXmmxb, RowKindsGiveTheirColoursUnderTheCellAttributes) {
  TQdXmmxb table(nullptr);
  for (int kind = 0; kind <= 4; ++kind) AddQd(table, 1, kind, "K" + std::to_string(kind));
  table.ReSetLineNum();
  auto colour = [&](int i, int col, TColor& font, TColor& back) {
    font = 0x123456, back = 0x654321;
    return table.GetDisplayColor(table.GetRecRow(table.RecByIndex(i)), col, font, back);
  };
  const TColor expected[] = {0xC2CDFE, 0xFDFBD8, 0xFFECF5, 0xE1FFE1};
  TColor font, back;
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_TRUE(colour(kind, 2, font, back)) << kind;
    EXPECT_EQ(back, expected[kind]) << kind;
    EXPECT_EQ(font, clBlack) << kind;
  }
  colour(4, 2, font, back);  // a material row keeps the bid table's colours
  for (TColor c : expected) EXPECT_NE(back, c);
  // Current-row highlighting wins from column 1 on; column 0 keeps the kind's colour.
  table.SetShowCurrentRow(true);
  table.SetCurPos(table.GetRecRow(table.RecByIndex(1)), 2);
  EXPECT_TRUE(colour(1, 2, font, back));
  EXPECT_EQ(back, kBidCurrentRowBackColor);
  EXPECT_EQ(font, 0xFFFFFFu);
  colour(1, 0, font, back);
  EXPECT_EQ(back, expected[1]);
  // A cell attribute is applied last.
  table.QdRec(2)->SetCellCount(98);
  table.QdRec(2)->GetCellAttribs(3)->BackColor = 0x0000FF;
  EXPECT_TRUE(colour(2, table.GetDisplayNum(3), font, back));
  EXPECT_EQ(back, 0x0000FFu);
  EXPECT_EQ(font, clBlack);
}

TEST(QdXmmxb, TheCurrentRowIsAnnouncedToTheOwnerAndItsSubTables) {
  TRecordingOwner owner;
  TQdXmmxb table(nullptr);
  owner.Sub = &table;
  table.SetOwnerTable(&owner);
  TQdbRec& item = AddQd(table, 1, 2, "Q1", "清单");
  table.ReSetLineNum();
  table.SetCurPos(table.GetRecRow(&item), 2);
  ASSERT_EQ(owner.Heard.size(), 1u);
  EXPECT_EQ(owner.Heard[0], (std::pair<int32_t, TObject*>{BTM_QDROWCHANGED, &item}));
  table.SetCurPos(table.RowCount() + 5, 2);  // a grid row without a record
  ASSERT_EQ(owner.Heard.size(), 2u);
  EXPECT_EQ(owner.Heard[1].second, nullptr);
  table.SetOwnerTable(nullptr);
  table.SetCurPos(1, 1);  // without an owner nothing is sent
  EXPECT_EQ(owner.Heard.size(), 2u);
}

TEST(QdXmmxb, FormingTheViewHidesSupplementaryMaterialsUnlessTheSettingShowsThem) {
  TempUserFolders folders;
  TRecordingGridView view;
  TQdXmmxb table(nullptr);
  AddQd(table, 1, 2, "Q1", "清单");
  AddQd(table, 2, 4, "SC2015_BCCL");
  AddQd(table, 2, 4, "C1");
  AddQd(table, 2, 3, "SC2015_BCCL");  // not a material row: never hidden
  table.SetView(&view);
  table.Initial();
  table.SetShowLevel(4);
  EXPECT_TRUE(table.QdRec(1)->HideRec);
  EXPECT_FALSE(table.QdRec(2)->HideRec);
  EXPECT_FALSE(table.QdRec(3)->HideRec);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(view.RowCount(), 20);  // at least 20 grid rows
  RegSysIni().WriteBoolean("SYSTEM", "SHOWBCCL", true);
  table.FormView();
  EXPECT_FALSE(table.QdRec(1)->HideRec);
  EXPECT_EQ(table.RowCount(), 4);
  for (int i = 0; i < 30; ++i) AddQd(table, 1, 2, "Q" + std::to_string(i));
  table.FormView();
  EXPECT_EQ(view.RowCount(), table.RowCount() + 2);
  table.SetViewTitle();
  EXPECT_EQ(view.FixedCols(), 3);
  table.SetView(nullptr);
}

// The item and resource tables of a document set take the supplementary codes and the ShowBccl
// switch from the set's settings, not from the process's.
TEST(QdXmmxb, SupplementaryMaterialsFollowTheSettingsOfTheDocumentSet) {
  TempUserFolders folders;
  TSysIni ini;
  ini.IniFileName = folders.Root / "SET.INI";
  ini.WriteString("BCCLDM", "A", "MY_BC");
  TRegSysIni reg;
  reg.IniFileName = "\\Software\\Velmoran\\QdXmmxbSettingsTest";
  reg.WriteBoolean("system", "ShowBccl", true);
  TAllDoc set;
  TTableSettings settings;
  settings.Ini = &ini;
  settings.Reg = &reg;
  set.SetTableSettings(settings);
  TDoc doc(&set);
  TQdXmmxb table(&doc);
  EXPECT_EQ(table.BcclList(), std::vector<std::string>{"MY_BC"});
  EXPECT_EQ(TRcjhzb(&doc).BcclList(), std::vector<std::string>{"MY_BC"});
  AddQd(table, 1, 2, "Q1", "清单");
  AddQd(table, 2, 4, "MY_BC");
  table.FormView();
  EXPECT_FALSE(table.QdRec(1)->HideRec);
  reg.WriteBoolean("system", "ShowBccl", false);
  table.FormView();
  EXPECT_TRUE(table.QdRec(1)->HideRec);
}

TEST(QdXmmxb, InitialShowsDivisionsAndCollapsedBillItems) {
  TQdXmmxb table(nullptr);
  AddQd(table, 1, 1, "A", "分部");
  AddQd(table, 2, 2, "Q1", "清单");
  AddQd(table, 3, 3, "D1", "定额");
  AddQd(table, 4, 4, "C1");
  table.ReSetLineNum();
  table.SetShowLevel(0);  // only renumbers
  for (int i = 0; i < 3; ++i) EXPECT_NE(table.QdRec(i)->status, dsClose) << i;
  EXPECT_TRUE(table.Initial());
  EXPECT_EQ(table.QdRec(0)->status, dsExpand);
  EXPECT_EQ(table.QdRec(1)->status, dsClose);
  EXPECT_TRUE(table.QdRec(1)->Showable());
  EXPECT_FALSE(table.QdRec(2)->Showable());
}

// A quota row left open inside a closed division reads as closed after renumbering; opening the
// division for the quota level must still leave its materials hidden.
TEST(QdXmmxb, ShowingALevelAfterACoarserOneClosesTheLevelsRows) {
  TQdXmmxb table(nullptr);
  AddQd(table, 1, 1, "A", "分部");
  AddQd(table, 2, 2, "Q1", "清单");
  AddQd(table, 3, 3, "D1", "定额");
  AddQd(table, 4, 4, "C1");
  AddQd(table, 2, 2, "Q2", "清单");
  AddQd(table, 1, 1, "B", "分部");
  AddQd(table, 2, 2, "Q3", "清单");
  table.Initial();
  struct TStep { int kind; int rows; };
  const TStep steps[] = {{4, 7}, {1, 2}, {3, 6}, {2, 5}, {4, 7}, {2, 5}, {1, 2}, {4, 7}};
  for (const TStep& step : steps) {
    table.SetShowLevel(step.kind);
    EXPECT_EQ(table.RowCount(), step.rows) << "level " << step.kind;
    for (int i = 0; i < table.RecCount(); ++i) {
      const TQdbRec* rec = table.QdRec(i);
      EXPECT_EQ(rec->Showable(), rec->QdType <= step.kind) << "level " << step.kind << " row " << i;
    }
  }
}

TEST(QdXmmxb, StreamFormAndCopiesKeepTheSwitches) {
  TQdXmmxb table(nullptr);
  table.HideCldm = false;
  table.ClFromClb = false;
  table.HideTool = true;
  AddQd(table, 1, 2, "Q1", "清单");
  TMemoryStream stream;
  table.SaveToStream(stream);
  stream.SetPosition(0);
  TQdXmmxb back(nullptr);
  back.LoadFromStream(stream);
  EXPECT_FALSE(back.HideCldm);
  EXPECT_FALSE(back.ClFromClb);
  EXPECT_FALSE(back.HideTool);  // not stored
  ASSERT_EQ(back.RecCount(), 1);
  EXPECT_EQ(back.QdRec(0)->Xmmc, "清单");
  TQdXmmxb copy(nullptr);
  copy.AssignFrom(&table);
  EXPECT_FALSE(copy.HideCldm);
  EXPECT_FALSE(copy.ClFromClb);
}

TEST(QdXmmxb, RegisteredUnderItsTableType) {
  TObjManager registry;
  InitBidDataModule(registry);
  auto page = registry.CreateTable(kTblQdXmmxb, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ClassName(), "TQdXmmxb");
  EXPECT_EQ(page->TableType(), kTblQdXmmxb);
  // The start-up's fixed order among the tables that have joined.
  auto positionOf = [&](const auto& cls) {
    for (int i = 0; i <= registry.lastIndex(); ++i)
      if (registry.GetByIndex(i) == &cls) return i;
    return -1;
  };
  const int order[] = {positionOf(TGenTblBase::StaticClass()), positionOf(TRcjhzb::StaticClass()),
                       positionOf(TPbMxb::StaticClass()),      positionOf(TRcjfl::StaticClass()),
                       positionOf(TZhdjJsflTbl::StaticClass()), positionOf(TZhdjjsbTbl::StaticClass()),
                       positionOf(TGenFyb::StaticClass()),     positionOf(TQdXmmxb::StaticClass()),
                       positionOf(TGcsjFrame::StaticClass()),  positionOf(TZyQdHzb::StaticClass()),
                       positionOf(TPsClHzb::StaticClass()),    positionOf(TGcTzb::StaticClass()),
                       positionOf(TDeepGcxx::StaticClass()),   positionOf(TDeepGcxxFrame::StaticClass()),
                       positionOf(TPsqdclFrame::StaticClass()), positionOf(TZivGroup::StaticClass())};
  EXPECT_GE(order[0], 0);
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_GT(order[i], order[i - 1]) << i;
  FinalizeBidDataModule();
}

}  // namespace
