#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "doc/model/ObjManager.h"
#include "tables/groups/TableFrame.h"
#include "tables/TablesModule.h"
#include "tables/tests/FrameTestSupport.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using frame_test::TFakePanel;
using frame_test::TFakeView;
using frame_test::TProbeTable;

constexpr const char* kProbeType = "探针表";

std::string Bytes(const TDataPageBase& page) {
  TMemoryStream s;
  page.SaveToStream(s);
  return std::string(s.View());
}

Variant Call(TDataPageBase& page, const std::string& name, std::vector<Variant> args) {
  TVarList p(args.begin(), args.end());
  Variant value;
  if (!page.ExpGetFunc(name, p, value)) return Variant("<unhandled>");
  return value;
}

class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterTablePages(GlobalObjManager());
    GlobalObjManager().RegisterObj<TProbeTable>(TProbeTable::kType);
    Bindings().Bind<BFramePanelFactory>([](ITableView*) { return std::make_unique<TFakePanel>(); });
  }

  TProbeTable* Probe(TFrame& f, const std::string& name) { return static_cast<TProbeTable*>(f.TableByName(name)); }

  // The frame of the script example: A in a left panel of 150 with a splitter, B beside it.
  void BuildByScript(TFrame& f) {
    f.SetMacroList({"FUNCTION BUILD()", "SPLITWIN(0,1,2,150,\"L\",TRUE,\"A\",\"B\")",
                    "ADDTABLE(\"A\",\"" + std::string(kProbeType) + "\")",
                    "ADDTABLE(\"B\",\"" + std::string(kProbeType) + "\")", "RETURN REFRESH()"});
    ASSERT_TRUE(f.MacroLoaded());
    Variant result;
    ASSERT_TRUE(f.CallMacro("BUILD", {}, result));
    ASSERT_TRUE(result.AsBoolean());
  }
};

TEST_F(FrameTest, NewFrameAndItsRegistration) {
  TFrame f(nullptr);
  EXPECT_EQ(f.Filter, "通用表格框架[*.FRM]|*.FRM");
  EXPECT_EQ(f.DefaultExt, ".FRM");
  EXPECT_EQ(f.Head.FileID, "FRAME");
  EXPECT_EQ(f.Head.Version, 101);
  EXPECT_EQ(f.Head.Name, "通用表格框架");
  EXPECT_EQ(f.TableName, "FRAME");
  EXPECT_EQ(f.TableType(), 4005);
  EXPECT_TRUE(f.EnableTabChange());
  EXPECT_EQ(f.CurTable(), nullptr);
  EXPECT_EQ(f.GetSubTable(0), nullptr);
  EXPECT_EQ(f.GetSubTable(-1), nullptr);

  TObjManager registry;
  RegisterTablePages(registry);
  EXPECT_EQ(registry.GetByID(4005), &TFrame::StaticClass());
  EXPECT_EQ(registry.GetByName("通用表格框架"), &TFrame::StaticClass());
  std::vector<TClassRef> classes;
  std::vector<int32_t> ids;
  registry.GetClassListEx(TDataPageBase::StaticClass(), classes, ids, 1);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 4005), ids.end()) << "a container carries status bit 0";
  auto made = registry.CreateTable(4005, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Is<TFrame>());
}

TEST_F(FrameTest, ScriptBuildsPanelsAndEnteringAPanelSwitchesTables) {
  TFrame f(nullptr);
  BuildByScript(f);
  ASSERT_EQ(f.GetTableCount(), 2);
  ASSERT_EQ(f.SplitCount(), 1);
  const TSplitParam& s = *f.Split(0);
  EXPECT_EQ(s.FParentID, 0);
  EXPECT_EQ(s.FID1, 1);
  EXPECT_EQ(s.FID2, 2);
  EXPECT_EQ(s.Align(), paLeft);
  EXPECT_EQ(s.FSize, 150);
  EXPECT_TRUE(s.FSizeable);
  EXPECT_EQ(s.FTable1, "A");
  EXPECT_EQ(s.FTable2, "B");
  TProbeTable* a = Probe(f, "A");
  TProbeTable* b = Probe(f, "B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Count("Initial"), 1);
  EXPECT_EQ(a->Count("FisrtAppend"), 1);

  // The frame gets its view: the panel cut into a sized panel, its splitter and a client panel.
  ITableView* view = f.GetView(nullptr);
  f.SetView(view);
  auto* root = static_cast<TFakePanel*>(view);
  ASSERT_EQ(root->Children.size(), 3u);
  TFakePanel* left = root->Children[0].get();
  TFakePanel* client = root->Children[2].get();
  EXPECT_EQ(left->Align, paLeft);
  EXPECT_EQ(left->Size, 150);
  EXPECT_TRUE(root->Children[1]->IsSplitter);
  EXPECT_EQ(root->Children[1]->Beside, left);
  EXPECT_EQ(client->Align, paClient);
  EXPECT_EQ(f.FindPanel(1), left);
  EXPECT_EQ(f.FindPanel(2), client);
  EXPECT_EQ(f.FindPanel(3), nullptr);
  EXPECT_EQ(root->AlignDisabled, 0);
  EXPECT_TRUE(root->Visible());
  EXPECT_EQ(static_cast<TFakeView*>(a->View())->Site, left);
  EXPECT_EQ(static_cast<TFakeView*>(b->View())->Site, client);
  EXPECT_EQ(left->Tag, a);
  EXPECT_EQ(client->Tag, b);

  left->Enter();
  EXPECT_EQ(f.CurTable(), a);
  a->Messages.clear();
  b->Messages.clear();
  client->Enter();
  EXPECT_EQ(f.CurTable(), b);
  EXPECT_EQ(f.CurTableName(), "B");
  for (TProbeTable* t : {a, b}) {
    ASSERT_EQ(t->Messages.size(), 1u) << t->TableName;
    EXPECT_EQ(t->Messages[0], (std::pair<int32_t, TObject*>{kMsgCurTableChanged, a}));
  }

  EXPECT_EQ(Call(f, "b@CELLS", {Variant(2), Variant(5)}).AsString(), "B:2,5");
  EXPECT_EQ(Call(f, "SUBCOUNT", {}).AsInteger(), 2);
  EXPECT_EQ(Call(f, "SUBNAME", {Variant(5)}).AsString(), "");
  EXPECT_EQ(Call(f, "SUBNAME", {Variant(1)}).AsString(), "B");

  // REFRESH cuts again: the old views are freed and placed anew, the current table stays.
  const int freed = a->Count("FreeView");
  EXPECT_TRUE(Call(f, "REFRESH", {}).AsBoolean());
  EXPECT_EQ(root->Children.size(), 3u);
  EXPECT_EQ(f.CurTable(), b);
  EXPECT_EQ(a->Count("FreeView"), freed + 1);
  EXPECT_EQ(static_cast<TFakeView*>(a->View())->Site, root->Children[0].get());

  f.FreeView();
  EXPECT_EQ(f.FindPanel(1), nullptr);
  EXPECT_EQ(f.CurTable(), nullptr);
}

TEST_F(FrameTest, SplitwinSidesAndArgumentCounts) {
  struct Case {
    std::string side;
    TPanelAlign align;
  } cases[] = {{"T", paTop}, {"B", paBottom}, {"R", paRight}, {"L", paLeft}, {"X", paLeft}, {"", paLeft}, {"t", paLeft}};
  TFrame f(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    EXPECT_TRUE(Call(f, "SPLITWIN", {Variant(0), Variant(1), Variant(2), Variant(40), Variant(c.side), Variant(false)})
                    .AsBoolean());
    EXPECT_EQ(f.Split(f.SplitCount() - 1)->Align(), c.align);
    EXPECT_EQ(f.Split(f.SplitCount() - 1)->FTable1, "");
  }
  const int32_t before = f.SplitCount();
  EXPECT_EQ(Call(f, "SPLITWIN", {Variant(0), Variant(1), Variant(2), Variant(40), Variant("T"), Variant(false),
                                 Variant("x")}).AsString(),
            "<unhandled>");
  EXPECT_EQ(f.SplitCount(), before);

  // A right-aligned sized panel gets its splitter on its inner (left) side: after it.
  TFrame right(nullptr);
  right.AddSplit(0, 1, 2, 80, paRight, true, "", "");
  auto* root = static_cast<TFakePanel*>(right.GetView(nullptr));
  ASSERT_EQ(root->Children.size(), 3u);
  EXPECT_EQ(root->Children[0]->Align, paRight);
  EXPECT_EQ(root->Children[1]->Align, paRight);
  EXPECT_TRUE(root->Children[1]->IsSplitter);
}

TEST_F(FrameTest, SettableAndAddtable) {
  TFrame f(nullptr);
  f.AddSplit(0, 1, 2, 50, paTop, false, "", "");
  f.AddSplit(1, 3, 1, 50, paLeft, false, "", "");
  f.SetChanged(false);
  EXPECT_TRUE(Call(f, "SETTABLE", {Variant(1), Variant("abc")}).AsBoolean());
  EXPECT_TRUE(f.Changed());
  EXPECT_EQ(f.Split(0)->FTable1, "ABC");
  EXPECT_EQ(f.Split(1)->FTable2, "");
  EXPECT_TRUE(Call(f, "SETTABLE", {Variant(2), Variant("q")}).AsBoolean());
  EXPECT_EQ(f.Split(0)->FTable2, "Q");
  EXPECT_FALSE(Call(f, "SETTABLE", {Variant(9), Variant("q")}).AsBoolean());

  EXPECT_TRUE(Call(f, "ADDTABLE", {Variant("Abc"), Variant(kProbeType)}).AsBoolean());
  EXPECT_FALSE(Call(f, "ADDTABLE", {Variant("ABC"), Variant(kProbeType)}).AsBoolean());  // name taken
  EXPECT_FALSE(Call(f, "ADDTABLE", {Variant("D"), Variant("没有的类型")}).AsBoolean());
  EXPECT_FALSE(Call(f, "ADDTABLE", {Variant("D"), Variant("通用表格框")}).AsBoolean());  // exact names only
  EXPECT_EQ(f.GetTableCount(), 1);

  auto hidden = f.AddSubTable("H", kProbeType, "标签", "h.prn", false);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->StatusBit(psIsHide));
  EXPECT_EQ(hidden->Head.Name, "标签");
  EXPECT_EQ(hidden->PrintFile(), "h.prn");
  EXPECT_EQ(f.GetTableCount(), 1);  // not added yet
  auto plain = f.AddSubTable("P", kProbeType, "", "", true);
  EXPECT_FALSE(plain->StatusBit(psIsHide));
  EXPECT_EQ(plain->Head.Name, TProbeTable(nullptr).Head.Name);
  EXPECT_EQ(f.AddSubTable("abc", kProbeType, "", "", true), nullptr);

  // Appending gives the frame's document and views and refuses a taken name.
  f.AddFormView(77);
  EXPECT_TRUE(f.AppendTable(std::move(hidden)));
  EXPECT_EQ(f.TableByName("h")->FormViews(), std::vector<TViewHandle>{77});
  auto twin = std::make_unique<TProbeTable>(nullptr);
  twin->TableName = "h";
  EXPECT_FALSE(f.AppendTable(std::move(twin)));
  EXPECT_EQ(f.GetTableCount(), 2);
}

TEST_F(FrameTest, PanelsOfNestedAndMisorderedSplits) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TFrame f(nullptr);
  f.AddSplit(0, 1, 2, 100, paTop, false, "", "");
  f.AddSplit(2, 3, 4, 60, paBottom, true, "", "");  // splits the client panel of the first
  f.AddSplit(6, 7, 8, 30, paLeft, false, "", "");   // parent made only by the next split
  f.AddSplit(4, 5, 6, 20, paRight, false, "", "");
  auto* root = static_cast<TFakePanel*>(f.GetView(nullptr));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "Error Create Site Panel");
  EXPECT_EQ(f.FindPanel(7), nullptr);
  ASSERT_EQ(root->Children.size(), 2u);  // no splitter: the first split is not sizeable
  auto* client = static_cast<TFakePanel*>(f.FindPanel(2));
  ASSERT_EQ(client->Children.size(), 3u);
  EXPECT_EQ(client->Children[0]->Align, paBottom);
  EXPECT_EQ(client->Children[0]->Size, 60);
  EXPECT_TRUE(client->Children[1]->IsSplitter);
  auto* inner = static_cast<TFakePanel*>(f.FindPanel(4));
  ASSERT_EQ(inner->Children.size(), 2u);
  EXPECT_EQ(f.FindPanel(5), inner->Children[0].get());
  EXPECT_EQ(inner->Children[0]->Align, paRight);
}

TEST_F(FrameTest, FrameWithoutSplitsShowsAnEmptyPanel) {
  TFrame f(nullptr);
  ASSERT_TRUE(Call(f, "ADDTABLE", {Variant("A"), Variant(kProbeType)}).AsBoolean());
  auto* root = static_cast<TFakePanel*>(f.GetView(nullptr));
  f.SetView(root);
  EXPECT_TRUE(root->Children.empty());
  EXPECT_EQ(Probe(f, "A")->View(), nullptr);
  EXPECT_EQ(Call(f, "CELLS", {Variant(1), Variant(2)}).AsString(), "A:1,2");
}

// Writes a frame stream by hand: the page header and names of an empty frame, then `records`
// (already formed) and `splits` split streams.
std::string FrameBytes(const std::vector<std::string>& records, const std::vector<TSplitParam*>& splits = {}) {
  TFrame empty(nullptr);
  std::string head = Bytes(empty);
  head.resize(head.size() - 8);  // the two zero counts
  TMemoryStream s;
  s.WriteBuffer(head.data(), head.size());
  StreamWriteInt(s, static_cast<int32_t>(records.size()));
  for (const std::string& r : records) s.WriteBuffer(r.data(), r.size());
  StreamWriteInt(s, static_cast<int32_t>(splits.size()));
  for (TSplitParam* p : splits) p->SaveToStream(s);
  return std::string(s.View());
}

std::string Record(const TDataPageBase& page, int32_t type, int32_t sizeDelta = 0) {
  const std::string body = Bytes(page);
  TMemoryStream s;
  StreamWriteInt(s, type);
  StreamWriteInt(s, static_cast<int32_t>(body.size()) + sizeDelta);
  s.WriteBuffer(body.data(), body.size());
  return std::string(s.View());
}

void Load(TFrame& f, const std::string& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  f.LoadFromStream(s);
}

TEST_F(FrameTest, StreamRoundTripGivesAnEqualFrame) {
  TFrame f(nullptr);
  BuildByScript(f);
  f.AddSplit(2, 3, 4, 33, paBottom, false, "", "b");
  Probe(f, "A")->Payload = "数据 A";
  Probe(f, "B")->Payload = "数据 B";
  f.SetCurTable(Probe(f, "B"));
  const std::string saved = Bytes(f);

  // The layout: page header, the current name twice, the records, the splits.
  TMemoryStream s;
  s.WriteBuffer(saved.data(), saved.size());
  s.SetPosition(0);
  std::string tag;
  int32_t version = 0;
  StreamReadStr(s, tag);
  StreamReadInt(s, version);
  EXPECT_EQ(tag, "FRAME");
  EXPECT_GE(version, 2000);

  TFrame g(nullptr);
  Load(g, saved);
  EXPECT_EQ(Bytes(g), saved);
  EXPECT_EQ(g.CurTableName(), "B");
  EXPECT_EQ(g.CurTable(), nullptr);
  ASSERT_EQ(g.GetTableCount(), 2);
  EXPECT_EQ(Probe(g, "B")->Payload, "数据 B");
  ASSERT_EQ(g.SplitCount(), 2);
  EXPECT_EQ(g.Split(1)->FTable2, "B");
  EXPECT_EQ(g.Split(1)->Align(), paBottom);
  EXPECT_FALSE(g.Changed());

  // The file form.
  testing_support::TempFolder dir;
  const std::string file = dir / "x.FRM";
  ASSERT_TRUE(f.SaveToAloneFile(file));
  TFrame h(nullptr);
  ASSERT_TRUE(h.LoadFromAloneFile(file));
  EXPECT_EQ(Bytes(h), saved);

  // A copy holds copies of the sub-tables and splits.
  TFrame c(nullptr);
  c.AssignFrom(&f);
  EXPECT_EQ(Bytes(c), saved);
  EXPECT_NE(c.TableByName("A"), f.TableByName("A"));
  c.ClearAll();
  EXPECT_EQ(c.GetTableCount(), 0);
  EXPECT_EQ(c.SplitCount(), 0);
}

TEST_F(FrameTest, UnregisteredSubTableSurvivesByteForByte) {
  TProbeTable stranger(nullptr);
  stranger.SetTableType(98765);  // no class under this ID
  stranger.TableName = "外来表";
  stranger.Payload = std::string("\x00\x01\xff raw", 7);
  TProbeTable known(nullptr);
  known.TableName = "K";
  const std::string bytes = FrameBytes({Record(stranger, 98765), Record(known, TProbeTable::kType)});

  TFrame f(nullptr);
  Load(f, bytes);
  ASSERT_EQ(f.GetTableCount(), 2);
  EXPECT_TRUE(f.GetSubTable(0)->Is<TSaveDataPage>());
  EXPECT_EQ(f.GetSubTable(0)->TableName, "外来表");
  EXPECT_EQ(Bytes(f), bytes);

  TFrame copy(nullptr);
  copy.AssignFrom(&f);
  EXPECT_EQ(Bytes(copy), bytes);
}

TEST_F(FrameTest, DuplicateNamesLoadOnlyTheFirst) {
  TProbeTable first(nullptr), second(nullptr);
  first.TableName = "A";
  first.Payload = "first";
  second.TableName = "a";
  second.Payload = "second";
  TFrame f(nullptr);
  Load(f, FrameBytes({Record(first, TProbeTable::kType), Record(second, TProbeTable::kType)}));
  ASSERT_EQ(f.GetTableCount(), 1);
  EXPECT_EQ(Probe(f, "A")->Payload, "first");
}

// A bad record leaves the frame exactly as it was, with its sub-tables and splits.
TEST_F(FrameTest, BadRecordsAreRejectedAndLeaveTheFrameAsItWas) {
  TProbeTable page(nullptr);
  page.TableName = "P";
  page.Payload = "payload";
  TProbeTable raw(nullptr);
  raw.SetTableType(98765);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"record longer than the table reads", FrameBytes({Record(page, TProbeTable::kType, 0) + "xyz"})},
      {"size larger than the table", FrameBytes({Record(page, TProbeTable::kType, 3) + "xyz"})},
      {"size smaller than the table", FrameBytes({Record(page, TProbeTable::kType, -3)})},
      {"unregistered type without bytes", FrameBytes({[] {
         TMemoryStream s;
         StreamWriteInt(s, 98765);
         StreamWriteInt(s, 0);
         return std::string(s.View());
       }()})},
      {"negative size", FrameBytes({[] {
         TMemoryStream s;
         StreamWriteInt(s, TProbeTable::kType);
         StreamWriteInt(s, -5);
         return std::string(s.View());
       }()})},
  };
  // "record longer": the stated size covers the extra bytes the table does not read.
  cases[0].bytes = FrameBytes({[&] {
    std::string body = Bytes(page) + "xyz";
    TMemoryStream s;
    StreamWriteInt(s, TProbeTable::kType);
    StreamWriteInt(s, static_cast<int32_t>(body.size()));
    s.WriteBuffer(body.data(), body.size());
    return std::string(s.View());
  }()});

  TFrame f(nullptr);
  BuildByScript(f);
  f.SetView(f.GetView(nullptr));
  f.SetCurTable(Probe(f, "A"));
  const std::string before = Bytes(f);
  TBaseTable* a = f.CurTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf([&] { Load(f, c.bytes); }), "错误的文件类型");
    EXPECT_EQ(Bytes(f), before);
    EXPECT_EQ(f.CurTable(), a);
    EXPECT_EQ(f.TableByName("A"), a);
  }
}

// Every prefix of a valid frame stream fails cleanly and leaves the frame untouched.
TEST_F(FrameTest, TruncatedStreamsFailCleanly) {
  TFrame source(nullptr);
  BuildByScript(source);
  const std::string bytes = Bytes(source);
  TFrame f(nullptr);
  f.AddSplit(0, 9, 10, 5, paTop, false, "Z", "");
  const std::string before = Bytes(f);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), n);
    s.SetPosition(0);
    try {
      f.LoadFromStream(s);
      ADD_FAILURE() << "prefix " << n << " loaded";
    } catch (const Exception&) {
    }
    ASSERT_EQ(Bytes(f), before) << "prefix " << n;
  }
  // Another page's stream is not a frame.
  TProbeTable other(nullptr);
  EXPECT_EQ(MessageOf([&] { Load(f, Bytes(other)); }), "错误的文件类型");
}

}  // namespace
