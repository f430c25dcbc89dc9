// The bid frames over in-memory view forms: sub-tables and their placing, the messages that
// drive the lower tables and panels, the note of the information frame, script functions,
// stream round trips and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeViews.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/frames/ZhdjjsbFrame.h"
#include "platform/objects/Variant.h"
#include "testsupport/RecordingGridView.h"

namespace {

// A control that remembers where it was docked.
using TFakeControl = TFakeView<>;

class TFakeClInfoForm : public TFakeView<IClInfoView> {
public:
  void SetTable(TClInfoFrame* frame) override { Frame = frame; }
  ITableView* ResourcePanel() override { return &Pnl1; }
  ITableView* MixPanel() override { return &PnlPbmx; }
  void SetMixPanelVisible(bool visible) override { PnlPbmx.Shown = SplitterShown = visible; }
  bool MixPanelVisible() const override { return PnlPbmx.Shown; }
  TClInfoFrame* Frame = nullptr;
  TFakeControl Pnl1, PnlPbmx;
  bool SplitterShown = true;
};

class TFakeZhdjjsbForm : public TFakeView<IZhdjjsbView> {
public:
  void SetTable(TZhdjjsbFrame* frame) override { Frame = frame; }
  ITableView* ClassPanel() override { return &Left; }
  ITableView* ProgramPanel() override { return &Right; }
  TZhdjjsbFrame* Frame = nullptr;
  TFakeControl Left, Right;
};

class TFakeGcxxForm : public TFakeView<IGcxxInfoView> {
public:
  void SetTable(TDeepGcxxFrame* frame) override { Frame = frame; }
  ITableView* InfoPanel() override { return &PnlGcxx; }
  void SetNotesPanelVisible(bool visible) override { NotesShown = visible; }
  bool NotesPanelVisible() const override { return NotesShown; }
  void SetNotesText(const std::string& text) override { Memo = text; }
  std::string NotesText() const override { return Memo; }
  TDeepGcxxFrame* Frame = nullptr;
  TFakeControl PnlGcxx;
  bool NotesShown = false;
  std::string Memo;
};

// Grid tables get in-memory grids for the rest of the test.
void BindRecordingGrids() {
  Bindings().Bind<BGridViewFactory>([](ITableView*) -> std::unique_ptr<IGridView> {
    return std::make_unique<TRecordingGridView>();
  });
}

TRcjRec* AddResource(TRcjhzb& table, const std::string& code, int lines) {
  auto rec = std::make_unique<TRcjRec>();
  rec->Cldm = code;
  for (int i = 0; i < lines; ++i) {
    auto line = std::make_unique<TPbMxbRec>();
    line->Cldm = code + "-" + std::to_string(i + 1);
    rec->AddChild(std::move(line));
  }
  TRcjRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return raw;
}

// -- Material information frame ------------------------------------------------------------------

TEST(ClInfoFrame, SubTablesAndTheirIdentity) {
  TClInfoFrame frame(nullptr);
  ASSERT_EQ(frame.GetTableCount(), 2);
  EXPECT_EQ(frame.GetSubTable(0), frame.Clb());
  EXPECT_EQ(frame.GetSubTable(1), frame.Pbmxb());
  EXPECT_EQ(frame.GetSubTable(2), nullptr);
  EXPECT_EQ(frame.Clb()->TableName, "CLMX");
  EXPECT_EQ(frame.Clb()->OwnerTable(), &frame);
  EXPECT_EQ(frame.Pbmxb()->OwnerTable(), &frame);
  EXPECT_EQ(frame.Pbmxb()->RelatedClb, frame.Clb());
  EXPECT_EQ(frame.ClmxCount(), 0);
  EXPECT_EQ(frame.Filter, "材料信息框表[*.CLINFOFRAME]|*.CLINFOFRAME");
  EXPECT_EQ(frame.DefaultExt, ".CLINFOFRAME");
  TDocMessage who;
  who.msg = 1;
  frame.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &frame);
}

TEST(ClInfoFrame, SelectingAResourceFillsTheMixTableAndShowsItsPanel) {
  BindRecordingGrids();
  TClInfoFrame frame(nullptr);
  TRcjRec* mixed = AddResource(*frame.Clb(), "C1", 2);
  TRcjRec* plain = AddResource(*frame.Clb(), "C2", 0);
  frame.Clb()->ReSetLineNum();
  EXPECT_EQ(frame.ClmxCount(), 2);
  // Without a view the mix table still follows.
  TDocMessage message;
  message.msg = 11003;
  message.obj = mixed;
  frame.DispatchMsg(nullptr, message);
  EXPECT_EQ(frame.Pbmxb()->RecCount(), 2);

  TFakeClInfoForm form;
  frame.SetView(&form);
  EXPECT_EQ(form.Frame, &frame);
  EXPECT_EQ(frame.CurTable(), frame.Clb());
  ASSERT_NE(frame.Clb()->View(), nullptr);
  EXPECT_EQ(static_cast<TRecordingGridView*>(frame.Clb()->ShowGrid())->Site, &form.Pnl1);
  EXPECT_EQ(static_cast<TRecordingGridView*>(frame.Pbmxb()->ShowGrid())->Site, &form.PnlPbmx);

  // The resource table's current row drives the mix table through the frame.
  frame.Clb()->SetCurPos(1, 1);
  ASSERT_EQ(frame.Pbmxb()->RecCount(), 2);
  EXPECT_EQ(ObjectAs<TPbMxbRec>(frame.Pbmxb()->RecByIndex(1))->Cldm, "C1-2");
  EXPECT_NE(frame.Pbmxb()->RecByIndex(0), mixed->childs[0].get());  // copies
  EXPECT_TRUE(form.MixPanelVisible());
  EXPECT_TRUE(form.SplitterShown);
  frame.Clb()->SetCurPos(2, 1);
  EXPECT_EQ(frame.Pbmxb()->RecCount(), 0);
  EXPECT_FALSE(form.MixPanelVisible());
  EXPECT_FALSE(form.SplitterShown);
  message.obj = mixed;
  frame.DispatchMsg(nullptr, message);
  EXPECT_TRUE(form.MixPanelVisible());
  message.obj = nullptr;
  frame.DispatchMsg(nullptr, message);
  EXPECT_FALSE(form.MixPanelVisible());
  (void)plain;
  frame.FormDestroyed(&form);  // the form goes before the frame, as a closed window does
}

// -- Unit-price calculation frame -------------------------------------------------------------------

TZhdjJsflTblRec* AddClass(TZhdjJsflTbl& table, const std::string& id, int lines) {
  auto rec = std::make_unique<TZhdjJsflTblRec>();
  rec->FlId = id;
  rec->Mc = "类" + id;
  for (int i = 0; i < lines; ++i) {
    std::unique_ptr<TStrRec> child = rec->NewChild();
    static_cast<TZhdjjsbTblRec&>(*child).Hdh = id + std::to_string(i + 1);
    rec->AddChild(std::move(child));
  }
  TZhdjJsflTblRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return raw;
}

TEST(ZhdjjsbFrame, SelectingAClassFillsTheProgramTable) {
  BindRecordingGrids();
  TZhdjjsbFrame frame(nullptr);
  EXPECT_EQ(frame.Zhdjjsfl()->TableName, "ZHDJJSFL");
  EXPECT_EQ(frame.GetSubTable(1), frame.Zhdjjsb());
  EXPECT_EQ(frame.GetSubTable(-1), nullptr);
  TZhdjJsflTblRec* a = AddClass(*frame.Zhdjjsfl(), "A", 3);
  AddClass(*frame.Zhdjjsfl(), "B", 0);
  TDocMessage message;
  message.msg = 11005;
  message.obj = a;
  frame.DispatchMsg(nullptr, message);
  ASSERT_EQ(frame.Zhdjjsb()->RecCount(), 3);
  EXPECT_EQ(frame.Zhdjjsb()->LineRec(2)->Hdh, "A3");

  TFakeZhdjjsbForm form;
  frame.SetView(&form);
  EXPECT_EQ(form.Frame, &frame);
  EXPECT_EQ(frame.CurTable(), frame.Zhdjjsfl());
  EXPECT_EQ(static_cast<TRecordingGridView*>(frame.Zhdjjsfl()->ShowGrid())->Site, &form.Left);
  frame.FormView();  // renumbers the classes first
  EXPECT_EQ(frame.Zhdjjsfl()->ClassRec(1)->GetValue(0), "2");
  frame.Zhdjjsfl()->SetCurPos(2, 1);
  EXPECT_EQ(frame.Zhdjjsb()->RecCount(), 0);
  frame.Zhdjjsfl()->SetCurPos(1, 1);
  EXPECT_EQ(frame.Zhdjjsb()->RecCount(), 3);

  // The last class column takes what the panel leaves.
  IGridView* grid = frame.Zhdjjsfl()->ShowGrid();
  int others = 0;
  for (int col = 0; col + 1 < grid->ColCount(); ++col) others += grid->ColWidths(col);
  FitLastGridColumn(*frame.Zhdjjsfl(), 600);
  EXPECT_EQ(grid->ColWidths(grid->ColCount() - 1), 600 - others - 5);
  frame.FormDestroyed(&form);  // the form goes before the frame, as a closed window does
}

// -- Levelled project information frame ------------------------------------------------------------

void AddItem(TDeepGcxx& table, int deep, const std::string& mc, const std::string& value) {
  TDeepXxData item;
  item.deep = deep;
  item.Mc = mc;
  item.Value = value;
  table.AddXxData(item);
}

TEST(DeepGcxxFrame, StyleMessageOfTheTableShowsOrHidesTheNotePanel) {
  BindRecordingGrids();
  TDeepGcxxFrame frame(nullptr);
  EXPECT_TRUE(frame.HasBzsm);
  EXPECT_EQ(frame.GetTableCount(), 1);
  EXPECT_EQ(frame.GetSubTable(1), nullptr);
  EXPECT_EQ(frame.GcxxTbl()->OwnerTable(), &frame);
  frame.Bzsm = "第一行\n第二行";
  TFakeGcxxForm form;
  frame.SetView(&form);
  EXPECT_EQ(form.Frame, &frame);
  EXPECT_TRUE(form.NotesShown);
  frame.FormView();
  EXPECT_EQ(form.Memo, "第一行\n第二行");

  // The style dialog cleared "显示编制说明": the table tells its frame through 11007.
  TDeepGcxx& table = *frame.GcxxTbl();
  table.SetStatusSetBit(3, false);
  TDocMessage style;
  style.msg = 11006;
  table.DispatchMsg(nullptr, style);
  EXPECT_FALSE(frame.HasBzsm);
  EXPECT_FALSE(form.NotesShown);
  table.SetStatusSetBit(3, true);
  style.msg = 11006;
  table.DispatchMsg(nullptr, style);
  EXPECT_TRUE(frame.HasBzsm);
  EXPECT_TRUE(form.NotesShown);
  frame.FormDestroyed(&form);  // the form goes before the frame, as a closed window does
}

TEST(DeepGcxxFrame, ScriptFunctionsAndTheNoteMemo) {
  TDeepGcxxFrame frame(nullptr);
  AddItem(*frame.GcxxTbl(), 2, "工程名称", "办公楼");
  frame.Bzsm = "说明";
  struct Case {
    const char* Name;
    TVarList Params;
    const char* Answer;
  };
  const Case cases[] = {{"GETXX", {Variant(std::string("工程名称"))}, "办公楼"},
                        {"GETXX", {Variant(std::string("无此项"))}, "0"},
                        {"BZSM", {}, "说明"},
                        {"SUBCOUNT", {}, "1"},
                        {"SUBNAME", {Variant(0)}, "GCXXMX"}};
  for (const Case& c : cases) {
    TVarList params = c.Params;
    Variant value;
    ASSERT_TRUE(frame.ExpGetFunc(c.Name, params, value)) << c.Name;
    EXPECT_EQ(value.AsString(), c.Answer) << c.Name;
  }
  // The memo's text is kept only from an enabled memo in developer mode.
  for (bool developer : {false, true}) {
    RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", developer);
    frame.Bzsm = "old";
    frame.NotesEdited("new", true);
    EXPECT_EQ(frame.Bzsm, developer ? "new" : "old");
    frame.NotesEdited("disabled", false);
    EXPECT_EQ(frame.Bzsm, developer ? "new" : "old");
  }
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", false);
}

TEST(DeepGcxxFrame, ValueColumnsShareThePanelWidth) {
  TRecordingGridView view;
  TDeepGcxx table(nullptr);
  FitGcxxColumns(table, 500);  // no grid: nothing
  table.SetView(&view);
  view.SetColCount(5);
  const int widths[] = {16, 100, 50, 90, 50};
  for (int col = 0; col < 5; ++col) view.SetColWidths(col, widths[col]);
  table.ShowXhCol = true;
  FitGcxxColumns(table, 601);
  EXPECT_EQ(view.ColWidths(2), 198);  // (601 - 100 - 90 - 16) / 2 = 197.5, to even
  EXPECT_EQ(view.ColWidths(4), 601 - 16 - 100 - 198 - 90 - 8);
  table.ShowXhCol = false;
  view.SetColCount(4);
  for (int col = 0; col < 4; ++col) view.SetColWidths(col, 100);
  FitGcxxColumns(table, 500);
  EXPECT_EQ(view.ColWidths(1), 150);
  EXPECT_EQ(view.ColWidths(3), 500 - 100 - 150 - 100 - 8);
  table.SetView(nullptr);
}

// -- Every frame: streams and copies -------------------------------------------------------------

TEST(BidFrames, StreamRoundTripKeepsTheSubTables) {
  TClInfoFrame cl(nullptr);
  AddResource(*cl.Clb(), "C1", 2);
  auto line = std::make_unique<TPbMxbRec>();
  line->Cldm = "L1";
  cl.Pbmxb()->recs()->Add(std::move(line));
  TZhdjjsbFrame zh(nullptr);
  AddClass(*zh.Zhdjjsfl(), "A", 2);
  auto progLine = std::make_unique<TZhdjjsbTblRec>();
  progLine->Fl = "3.5";
  zh.Zhdjjsb()->recs()->Add(std::move(progLine));
  TDeepGcxxFrame gx(nullptr);
  AddItem(*gx.GcxxTbl(), 2, "A", "1");
  gx.HasBzsm = false;
  gx.Bzsm = "编制说明正文";

  auto roundTrip = [](const TDataPageBase& from, TDataPageBase& to) {
    TMemoryStream stream;
    from.SaveToStream(stream);
    stream.SetPosition(0);
    to.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size()) << from.ClassName();
  };
  TClInfoFrame cl2(nullptr);
  roundTrip(cl, cl2);
  ASSERT_EQ(cl2.ClmxCount(), 1);
  EXPECT_EQ(cl2.Clb()->RcjRec(0)->childs.size(), 2u);
  ASSERT_EQ(cl2.Pbmxb()->RecCount(), 1);
  EXPECT_EQ(ObjectAs<TPbMxbRec>(cl2.Pbmxb()->RecByIndex(0))->Cldm, "L1");
  TZhdjjsbFrame zh2(nullptr);
  roundTrip(zh, zh2);
  ASSERT_EQ(zh2.Zhdjjsfl()->RecCount(), 1);
  EXPECT_EQ(zh2.Zhdjjsfl()->ClassRec(0)->childs.size(), 2u);
  EXPECT_EQ(zh2.Zhdjjsb()->LineRec(0)->Fl, "3.5");
  TDeepGcxxFrame gx2(nullptr);
  roundTrip(gx, gx2);
  EXPECT_FALSE(gx2.HasBzsm);
  EXPECT_EQ(gx2.Bzsm, "编制说明正文");
  EXPECT_EQ(gx2.GcxxTbl()->GetXMXXValue("A"), "1");

  // Frames share the FileID "101": another frame's file is refused before anything is read.
  TMemoryStream other;
  gx.SaveToStream(other);
  other.SetPosition(0);
  TClInfoFrame wrong(nullptr);
  EXPECT_ANY_THROW(wrong.LoadFromStream(other));
  EXPECT_EQ(other.Position(), 0);
  EXPECT_EQ(wrong.TableName, "CLINFOFRAME");
}

TEST(BidFrames, CopiesKeepSubTablesNoteAndColumnSwitches) {
  TDeepGcxxFrame source(nullptr);
  AddItem(*source.GcxxTbl(), 1, "概况", "");
  AddItem(*source.GcxxTbl(), 2, "名称", "大楼");
  source.GcxxTbl()->FirstColExpand = false;
  source.GcxxTbl()->ShowXhCol = true;
  source.HasBzsm = false;
  source.Bzsm = "说明";
  std::unique_ptr<TDataPageBase> clone = source.Clone();
  auto* copy = ObjectAs<TDeepGcxxFrame>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GcxxTbl()->RecCount(), 2);
  EXPECT_EQ(copy->GcxxTbl()->GetXMXXValue("名称"), "大楼");
  EXPECT_FALSE(copy->GcxxTbl()->FirstColExpand);
  EXPECT_TRUE(copy->GcxxTbl()->ShowXhCol);
  EXPECT_FALSE(copy->HasBzsm);
  EXPECT_EQ(copy->Bzsm, "说明");
  EXPECT_EQ(copy->GcxxTbl()->OwnerTable(), copy);

  TClInfoFrame cl(nullptr);
  AddResource(*cl.Clb(), "C1", 1);
  TClInfoFrame clCopy(nullptr);
  clCopy.AssignFrom(&cl);
  EXPECT_EQ(clCopy.ClmxCount(), 1);
  EXPECT_EQ(clCopy.Pbmxb()->RelatedClb, clCopy.Clb());
  TZhdjjsbFrame zh(nullptr);
  AddClass(*zh.Zhdjjsfl(), "Z", 1);
  TZhdjjsbFrame zhCopy(nullptr);
  zhCopy.AssignFrom(&zh);
  EXPECT_EQ(zhCopy.Zhdjjsfl()->GetRecByFlId("Z")->childs.size(), 1u);
}

TEST(BidFrames, LocateBringsTheFrameToTheFront) {
  TDeepGcxxFrame frame(nullptr);
  EXPECT_EQ(FindBidPageByID(frame.LiveID()), &frame);
  EXPECT_EQ(FindBidTableByID(frame.LiveID()), nullptr);  // a frame is no table
  TDocMessage locate;
  locate.msg = 2087;
  EXPECT_EQ(frame.DispatchMsg(nullptr, locate), 0);
  int32_t id = 0;
  {
    TClInfoFrame gone(nullptr);
    id = gone.LiveID();
  }
  EXPECT_EQ(FindBidPageByID(id), nullptr);
}

}  // namespace

namespace {

TEST(BidFrames, AreTheLoadersTargets) {
  TClInfoFrame cl(nullptr);
  TZhdjjsbFrame zh(nullptr);
  TDeepGcxxFrame gx(nullptr);
  struct Case {
    IBidLoadTable* Frame;
    TBidSubTable Which;
    TDataPageBase* Expected;
  };
  const Case cases[] = {{&cl, TBidSubTable::Clb, cl.Clb()},
                        {&cl, TBidSubTable::Pbmxb, cl.Pbmxb()},
                        {&cl, TBidSubTable::GcxxTbl, nullptr},
                        {&zh, TBidSubTable::Zhdjjsfl, zh.Zhdjjsfl()},
                        {&zh, TBidSubTable::Zhdjjsb, zh.Zhdjjsb()},
                        {&gx, TBidSubTable::GcxxTbl, gx.GcxxTbl()},
                        {&gx, TBidSubTable::QdmxTable, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(dynamic_cast<TDataPageBase*>(c.Frame->SubTable(c.Which)), c.Expected) << static_cast<int>(c.Which);
  EXPECT_EQ(cl.BidTableType(), 25004);
  EXPECT_EQ(gx.BidTableName(), "DEEPGCXXFRAME");
  EXPECT_EQ(cl.NewLoadRow(), nullptr);

  // Information items are filled by name and paired into the information table.
  for (const char* name : {"A", "B", "C"}) {
    std::unique_ptr<IBidLoadRow> item = gx.NewLoadXxData();
    ASSERT_NE(item, nullptr);
    item->SetLevel(2);
    item->SetStrProp(item->FindProp("mc"), name);
    item->SetStrProp(item->FindProp("VALUE"), std::string("v") + name);
    EXPECT_FALSE(item->FindProp("Other"));
    gx.AddLoadXxData(*item);
  }
  ASSERT_EQ(gx.GcxxTbl()->RecCount(), 2);
  EXPECT_EQ(gx.GcxxTbl()->InfoRec(0)->Mc2, "B");
  EXPECT_EQ(gx.GcxxTbl()->InfoRec(1)->Value1, "vC");
  gx.SetNotes("编制说明");
  EXPECT_EQ(gx.Bzsm, "编制说明");

  // The end of the load clears the attributes of the resource table's rows and numbers them.
  TRcjRec* rec = AddResource(*cl.Clb(), "C1", 0);
  rec->SetCellCount(3);
  rec->GetCellAttribs(1)->BackColor = 0x123456;
  rec->Xh = "stale";
  cl.FinishLoad();
  EXPECT_EQ(rec->GetCellAttribs(1)->BackColor, 0xFFFFFF);
  EXPECT_EQ(rec->Xh, "1");
}

}  // namespace
