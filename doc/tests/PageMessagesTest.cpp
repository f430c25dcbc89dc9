#include <gtest/gtest.h>

#include <chrono>

#include "DocTestSupport.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "doc/model/PageList.h"
#include "macro/lang/Macro.h"
#include "testsupport/ExceptionText.h"

using namespace std::chrono_literals;

namespace {

std::vector<TDataPageBase*> Pages(std::initializer_list<TTestPage*> pages) {
  return std::vector<TDataPageBase*>(pages.begin(), pages.end());
}

class TPingPage : public TTestPage {
public:
  using TTestPage::TTestPage;
  void ReCalcTable() override {
    TTestPage::ReCalcTable();
    TDocMessage m;
    m.msg = DM_RECALC;
    SendMsgToAll(m);
  }
};

class TUnregistered : public TDataPacket {
  LUMTREX_CLASS(TUnregistered, TDataPacket)
};

struct RecordingView : IDocView {
  std::vector<std::tuple<int32_t, intptr_t, intptr_t>> Got;
  void OnDocMessage(int32_t msg, intptr_t w, intptr_t l) override { Got.emplace_back(msg, w, l); }
};

}  // namespace

TEST(PageMessages, CalcListOrdersByLevelBelowTheGivenOne) {
  TTestDoc doc;
  TTestPage* p3 = doc.AddTestPage("P3", 3);
  TTestPage* p1 = doc.AddTestPage("P1", 1);
  TTestPage* p2 = doc.AddTestPage("P2", 2);
  TTestPage* p1b = doc.AddTestPage("P1B", 1);
  doc.AddTestPage("NONE", -1);
  std::vector<TDataPageBase*> list;
  EXPECT_EQ(doc.GetCalcList(list, 3), 3);
  EXPECT_EQ(list, Pages({p1, p1b, p2}));
  (void)p3;
}

TEST(PageMessages, AddressingByTypeNameAndAll) {
  TTestDoc doc;
  TTestPage* a = doc.AddTestPage("A");
  TTestPage* b = doc.AddTestPage("B");
  TTestPage* c = doc.AddTestPage("C");
  c->SetTableType(70000);
  b->SetTableTypeSub(70000);  // only its low 16 bits count: 4464
  TDocMessage m;
  m.msg = 100;
  EXPECT_EQ(a->SendMsgTo(70000, m), 0);
  EXPECT_EQ(c->Received.size(), 1u);
  EXPECT_TRUE(b->Received.empty());
  EXPECT_EQ(a->SendMsgTo(70000 & 0xFFFF, m), 0);
  EXPECT_EQ(b->Received.size(), 1u);

  EXPECT_EQ(a->SendMsgToName("b", m), -1);  // table names are kept upper case
  EXPECT_EQ(b->Received.size(), 1u);
  EXPECT_EQ(a->SendMsgToName("B", m), 0);
  EXPECT_EQ(b->Received.size(), 2u);

  for (TTestPage* p : {a, b, c}) p->Received.clear();
  EXPECT_EQ(a->SendMsgToAll(m), 0);
  EXPECT_TRUE(a->Received.empty());
  EXPECT_EQ(b->Received.size(), 1u);
  EXPECT_EQ(c->Received.size(), 1u);

  TTestPage lonely(nullptr);
  EXPECT_EQ(lonely.SendMsgToAll(m), -1);
  EXPECT_EQ(lonely.SendMsgTo(1, m), -1);
  EXPECT_EQ(lonely.SendMsgToParentDoc(m), -1);
  // Who is this.
  TDocMessage who;
  who.msg = DM_WHOAMI;
  EXPECT_EQ(a->SendMsgToName("C", who), 0);
  EXPECT_EQ(who.obj, c);
  // The document query.
  TDocMessage q;
  q.msg = DM_DOCQUERY;
  doc.SetDocStatus(1);
  EXPECT_EQ(a->SendMsgToParentDoc(q), 5);
  EXPECT_EQ(q.p1, 1);
}

TEST(PageMessages, SubTablesReceiveThroughTheirFrame) {
  TTestDoc doc;
  TTestPage* a = doc.AddTestPage("A");
  auto frame = std::make_unique<TTestFramePage>(&doc);
  frame->TableName = "F";
  auto sub = std::make_unique<TTestPage>(&doc);
  sub->SetTableType(777);
  TTestPage* subRaw = sub.get();
  frame->Subs.push_back(std::move(sub));
  doc.AddPage(std::move(frame));
  TDocMessage m;
  m.msg = 100;
  EXPECT_EQ(a->SendMsgTo(777, m), 0);
  EXPECT_EQ(subRaw->Received.size(), 1u);
  a->SendMsgToAll(m);
  EXPECT_EQ(subRaw->Received.size(), 2u);
}

TEST(PageMessages, InvalidationAndRecalculationByLevel) {
  TTestDoc doc;
  TTestPage* low = doc.AddTestPage("LOW", 1);
  TTestPage* high = doc.AddTestPage("HIGH", 2);
  TTestPage* quiet = doc.AddTestPage("QUIET", -1);
  high->ReCalc();
  // The lower page is brought up to date first, and announces itself to the others.
  EXPECT_EQ(low->Recalcs, 1);
  EXPECT_EQ(high->Recalcs, 1);
  EXPECT_TRUE(low->Calculated());
  EXPECT_TRUE(high->Calculated());
  // Message 4 with level 1 makes level-2 pages uncalculated; level 2 does not ...
  TDocMessage m;
  m.msg = DM_CALCDONE;
  m.p2 = 2;
  high->DispatchMsg(nullptr, m);
  EXPECT_TRUE(high->Calculated());
  // ... unless the page responds to the change message.
  m.p1 = 17;
  high->Response().push_back(17);
  high->DispatchMsg(nullptr, m);
  EXPECT_FALSE(high->Calculated());
  high->Response().clear();
  high->SetCalculated(true);
  m.p1 = 0;
  m.p2 = 1;
  high->DispatchMsg(nullptr, m);
  EXPECT_FALSE(high->Calculated());
  // A page without level or change message announces nothing.
  low->Received.clear();
  quiet->ReCalc();
  EXPECT_TRUE(low->Received.empty());
}

TEST(PageMessages, RecalculationCyclesEnd) {
  // Each page's own calculation asks every other page to recalculate: without the guard the two
  // would call each other for ever.
  TTestDoc doc;
  TPingPage* a = static_cast<TPingPage*>(doc.AddPage(std::make_unique<TPingPage>(&doc)));
  TPingPage* b = static_cast<TPingPage*>(doc.AddPage(std::make_unique<TPingPage>(&doc)));
  a->ReCalc();
  EXPECT_EQ(a->Recalcs, 1);
  EXPECT_EQ(b->Recalcs, 1);
  EXPECT_TRUE(a->Calculated());
  EXPECT_TRUE(b->Calculated());
  EXPECT_FALSE(a->Calculating());
}

TEST(PageMessages, ScriptHookReadsAndWritesTheGlobals) {
  TTestDoc doc;
  TTestPage* a = doc.AddTestPage("A");
  TTestPage* b = doc.AddTestPage("B");
  TDocMessage m;
  m.msg = 100;
  m.sp1 = "old";
  EXPECT_EQ(a->SendMsgToName("B", m), 0);
  EXPECT_EQ(m.sp1, "old");
  b->SetMacroList({"FUNCTION OnMessage(SENDER, CODE)", "GLOBE Msg_SP1$", "GLOBE Msg_P2$",
                   "Msg_SP1$ := SENDER + \":\" + STR(CODE)",
                   "Msg_P2$ := Msg_P1$ + 1", "RETURN 9"});
  ASSERT_TRUE(b->HaveMessageMacro()) << b->Macro().ErrorMessage();
  m.p1 = 41;
  EXPECT_EQ(a->SendMsgToName("B", m), 9);
  EXPECT_EQ(m.sp1, "A:100");
  EXPECT_EQ(m.p2, 42);
}

TEST(PageMessages, ViewsGetTheChangeMessagePosted) {
  auto loop = std::make_shared<TEventLoopDispatcher>();
  Bindings().Bind<BMainThreadDispatcher>(loop);
  TTestDoc doc;
  TTestPage* page = doc.AddTestPage("A");
  RecordingView view;
  TViewHandle handle = RegisterView(&view);
  page->AddFormView(handle);
  page->AddFormView(handle);
  page->SetChanged(true);
  EXPECT_TRUE(doc.Changed());
  EXPECT_TRUE(view.Got.empty());  // posted: nothing before the loop runs
  loop->ProcessPendingCalls(0ms);
  ASSERT_EQ(view.Got.size(), 1u);
  EXPECT_EQ(view.Got[0], std::make_tuple(int32_t{3124}, intptr_t{TTestPage::kType},
                                         intptr_t{TTestPage::kType}));
  // A view gone before delivery gets nothing.
  page->SetChanged(true);
  UnregisterView(handle);
  loop->ProcessPendingCalls(0ms);
  EXPECT_EQ(view.Got.size(), 1u);
}

TEST(PageList, PartlyLoadedListsLoadOnDemand) {
  TTestDoc doc;
  TManageObjList list;
  for (int i = 0; i < 3; ++i) list.Add(std::make_unique<TTestPage>(&doc));
  int loads = 0;
  list.OnNeedLoad = [&](TManageObjList& l) {
    ++loads;
    while (l.LoadedCount() < 12) l.Add(std::make_unique<TTestPage>(&doc));
  };
  list.ClearPart();  // none has EnPreLoad: all go
  EXPECT_EQ(list.LoadedCount(), 0);
  for (int i = 0; i < 3; ++i) {
    auto keep = std::make_unique<TTestPage>(&doc);
    keep->SetStatusBit(psEnPreLoad, true);
    list.Add(std::move(keep));
  }
  list.SetCount(12);
  EXPECT_EQ(list.Count(), 12);
  EXPECT_EQ(loads, 0);
  EXPECT_NE(list.Item(2), nullptr);
  EXPECT_EQ(loads, 0);
  EXPECT_NE(list.Item(5), nullptr);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(list.LoadedCount(), 12);
  EXPECT_TRUE(list.LoadedAll());
  list.ClearPart();
  EXPECT_EQ(list.LoadedCount(), 3);
  list.ClearPart();  // not fully loaded: nothing
  EXPECT_EQ(list.LoadedCount(), 3);
  EXPECT_ANY_THROW(list.Move(0, 40));
}

TEST(RecContainer, CarriesOneRecord) {
  static bool once = [] {
    GlobalObjManager().RegisterObj<TDataPacket>(15999, 0);
    return true;
  }();
  (void)once;
  TTestDoc doc;
  TRecContainerTable empty(&doc);
  TMemoryStream s;
  empty.SaveToStream(s);
  TDataPageBase base(&doc);
  TMemoryStream baseOnly;
  base.SaveToStream(baseOnly);
  EXPECT_EQ(s.Size(), baseOnly.Size() + 4);

  TDataPacket record;
  record.SetID(31);
  TRecContainerTable box(&doc);
  box.SetInnerRec(&record);
  EXPECT_EQ(box.InnerTypeId(), 15999);
  TMemoryStream full;
  box.SaveToStream(full);
  full.SetPosition(0);
  TRecContainerTable read(&doc);
  read.LoadFromStream(full);
  ASSERT_NE(read.InnerRec(), nullptr);
  EXPECT_EQ(read.InnerRec()->ID(), 31);

  TUnregistered unknown;
  EXPECT_EQ(MessageOf([&] { box.SetInnerRec(&unknown); }), "未注册数据类型：0");
  EXPECT_NE(box.InnerRec(), nullptr);
}

