// The news frame as a table of the document engine: its class registration, its sub-tables, the
// document messages between the strip and the list, and its docking into a window.
#include "OnlineUpGrade/ui/VqNewsFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "OnlineUpGrade/VqNewsRecords.h"
#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/ui/GroupViews.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

// Classify 1 with type 10 (3 unread of 4) and type 11 (no news).
std::unique_ptr<TVqNewsClassifyrec> MakeClassify() {
  auto classify = std::make_unique<TVqNewsClassifyrec>();
  classify->ClassifyID = 1;
  TVqNewsTypeRec* policy = classify->NewsTypeList.AddRecByNewsTypeID(10, "政策");
  for (int i = 0; i < 4; ++i) {
    auto news = std::make_unique<TVqNewsRec>();
    news->NewsId = i + 1;
    news->Title = "新闻" + std::to_string(i + 1);
    news->IsView = i == 0;
    policy->NewsList.Add(std::move(news));
  }
  policy->LastNewsNums = 3;
  classify->NewsTypeList.AddRecByNewsTypeID(11, "造价");
  classify->LastNewsNums = 3;
  return classify;
}

int32_t Send(TDoc& doc, int32_t tableType, int32_t msg, TObject* obj) {
  TDocMessage message;
  message.msg = msg;
  message.obj = obj;
  return doc.SendMsgTo(nullptr, tableType, message);
}

// A window that records the WM_NEWS_UNREAD counts it is sent.
class TUnreadWindow : public IDocView {
public:
  TUnreadWindow() : Handle(RegisterView(this)) {}
  ~TUnreadWindow() override { UnregisterView(Handle); }
  void OnDocMessage(int32_t msg, intptr_t, intptr_t lParam) override {
    if (msg == WM_NEWS_UNREAD) Counts.push_back(static_cast<int32_t>(lParam));
  }
  TViewHandle Handle;
  std::vector<int32_t> Counts;
};

TEST(VqNewsFrame, RegisteredClassesAreCreatedByIDWithTheirIdentity) {
  TObjManager registry;
  RegisterVqNewsTables(registry);
  TDoc doc;
  struct TCase {
    int32_t ID;
    const TClassInfo* Class;
    std::string TypeName, Filter, Ext, FileID, Name, TableName;
  };
  const TCase cases[] = {
      {21621, &TVqNewsFrame::StaticClass(), "新闻框架表", "新闻框表[*.VQNEWSFRAME]|*.VQNEWSFRAME", ".VQNEWSFRAME", "101",
       "新闻框架表", "VQNEWSFRAME"},
      {21616, &TVqNewsTypetbl::StaticClass(), "新闻类型", "新闻类型[*.NEWSTYPE]|*.NEWSTYPE", ".NEWSTYPE", "NEWSTYPE",
       "新闻类型", "VQNEWSTYPERAWTBL"},
      {21617, &TVqNewsDrawtbl::StaticClass(), "新闻", "新闻[*.NEWS]|*.NEWS", ".NEWS", "NEWS", "新闻", "VQNEWSRAWTBL"},
      {21618, &TVqNewsClassifyDrawtbl::StaticClass(), "新闻分类", "新闻分类[*.NEWSCLASSIFY]|*.NEWSCLASSIFY",
       ".NEWSCLASSIFY", "NEWSCLASSIFY", "新闻分类", "VQNEWSCLASSIFYRAWTBL"},
      {21620, &TVqNewsDrawSearchtbl::StaticClass(), "新闻搜素条目", "搜素条目[*.SEARCH]|*.SEARCH", ".SEARCH", "SEARCH",
       "新闻搜素条目", "VqNewsDrawSearchtbl"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ID);
    EXPECT_EQ(registry.GetByID(c.ID), c.Class);
    EXPECT_EQ(registry.TableTypeNameOf(*c.Class), c.TypeName);
    std::unique_ptr<TDataPageBase> page = registry.CreateTable(c.ID, &doc);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(&page->ClassType(), c.Class);
    EXPECT_EQ(page->TableType(), c.ID);
    EXPECT_EQ(page->Filter, c.Filter);
    EXPECT_EQ(page->DefaultExt, c.Ext);
    EXPECT_EQ(page->Head.FileID, c.FileID);
    EXPECT_EQ(page->Head.Version, 101);
    EXPECT_EQ(page->Head.Name, c.Name);
    EXPECT_EQ(page->TableName, c.TableName);
    EXPECT_EQ(page->ParentDoc(), &doc);
  }
  // The history table is made without a document.
  std::unique_ptr<TDataPageBase> search = registry.CreateTable(kTblVqNewsDrawSearch, nullptr);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->ParentDoc(), nullptr);
  EXPECT_EQ(search->TableType(), 21620);
  // No table-type list offers them to a user.
  std::vector<TClassRef> listed;
  registry.GetClassList(TDataPageBase::StaticClass(), listed);
  EXPECT_TRUE(listed.empty());
}

TEST(VqNewsFrame, OwnsTheStripAndTheListAndAnswersMessageOne) {
  TDoc doc;
  auto* frame = static_cast<TVqNewsFrame*>(doc.AddTable(std::make_unique<TVqNewsFrame>(&doc)));
  EXPECT_EQ(frame->GetTableCount(), 2);
  EXPECT_EQ(frame->GetSubTable(0), frame->VqNewsTypetbl());
  EXPECT_EQ(frame->GetSubTable(1), frame->VqNewsDrawtbl());
  EXPECT_EQ(frame->GetSubTable(2), nullptr);
  EXPECT_EQ(frame->GetSubTable(-1), nullptr);
  EXPECT_EQ(frame->VqNewsTypetbl()->OwnerTable(), frame);
  EXPECT_EQ(frame->VqNewsTypetbl()->ParentDoc(), &doc);
  EXPECT_EQ(frame->VqNewsDrawtbl()->ColWidth2, 200);
  EXPECT_EQ(frame->VqNewsDrawtbl()->ColWidth3, 200);
  EXPECT_EQ(frame->VqNewsDrawtbl()->LeftMargin, 60);
  EXPECT_EQ(frame->VqNewsTypetbl()->LeftMargin, 60);
  EXPECT_EQ(frame->MainHandle, 0);
  TDocMessage who;
  who.msg = DM_WHOAMI;
  doc.SendMsgTo(nullptr, kTblVqNewsFrame, who);
  EXPECT_EQ(who.obj, frame);
  who.obj = nullptr;
  EXPECT_EQ(frame->DispatchMsg(nullptr, who), 0);
  EXPECT_EQ(who.obj, frame);
}

// Without views: the document carries 2298 to the strip, which hands its first type on with
// 2297 to the list; 2299 lowers a type's count.
TEST(VqNewsFrame, DocumentMessagesReachTheStripAndTheList) {
  TDoc doc;
  auto* frame = static_cast<TVqNewsFrame*>(doc.AddTable(std::make_unique<TVqNewsFrame>(&doc)));
  auto classify = MakeClassify();
  TVqNewsTypeRec* policy = classify->NewsTypeList.Item(0);
  TVqNewsTypeRec* cost = classify->NewsTypeList.Item(1);

  Send(doc, kTblVqNewsType, kMsgVqNewsShowClassify, classify.get());
  EXPECT_EQ(frame->VqNewsTypetbl()->Classify(), classify.get());
  EXPECT_EQ(frame->VqNewsDrawtbl()->NewsType(), policy) << "the first type goes on to the list";

  EXPECT_EQ(Send(doc, kTblVqNewsDraw, kMsgVqNewsShowType, cost), 0);
  EXPECT_EQ(frame->VqNewsDrawtbl()->NewsType(), cost);
  Send(doc, kTblVqNewsDraw, kMsgVqNewsShowType, nullptr);
  EXPECT_EQ(frame->VqNewsDrawtbl()->NewsType(), nullptr);

  Send(doc, kTblVqNewsType, kMsgVqNewsRead, policy);
  EXPECT_EQ(policy->LastNewsNums, 2);
  Send(doc, kTblVqNewsType, kMsgVqNewsRead, nullptr);  // nothing to lower
  EXPECT_EQ(classify->LastNewsNums, 3);
  // The panel has no classify table: 2299 to it finds no receiver.
  EXPECT_EQ(Send(doc, kTblVqNewsClassifyDraw, kMsgVqNewsRead, classify.get()), -1);

  // A record of another class is no classify: the strip shows nothing, the list is told none.
  Send(doc, kTblVqNewsType, kMsgVqNewsShowClassify, cost);
  EXPECT_EQ(frame->VqNewsTypetbl()->Classify(), nullptr);
  EXPECT_EQ(frame->VqNewsDrawtbl()->NewsType(), nullptr);
}

TEST(VqNewsFrame, StreamAndCopyCarryTheSubTables) {
  TDoc doc;
  TVqNewsFrame frame(&doc);
  frame.VqNewsTypetbl()->SetRems("strip");
  frame.VqNewsDrawtbl()->SetRems("list");
  TMemoryStream stream;
  frame.SaveToStream(stream);
  stream.SetPosition(0);
  TVqNewsFrame read(&doc);
  read.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size()) << "every byte read back";
  EXPECT_EQ(read.VqNewsTypetbl()->Rems(), "strip");
  EXPECT_EQ(read.VqNewsDrawtbl()->Rems(), "list");
  frame.VqNewsTypetbl()->SetTag(16);
  frame.VqNewsDrawtbl()->SetTag(17);
  TVqNewsFrame copy(&doc);
  copy.AssignFrom(&frame);
  EXPECT_EQ(copy.VqNewsTypetbl()->Tag(), 16);
  EXPECT_EQ(copy.VqNewsDrawtbl()->Tag(), 17);
}

// Waits until the panel has no exchange with the news service left.
void WaitIdle(TfrmFrameVqnews& form) {
  QElapsedTimer t;
  t.start();
  while (form.Pending() > 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Docked into a window: the frame's view is the panel form, the strip and the list show in its
// panels, and the strip's count changes reach the main window through the form.
TEST(VqNewsFrame, DocksThePanelFormAndReportsToTheMainWindow) {
  EnsureQtApp();
  testing_support::TempUserFolders folders;
  TUnreadWindow window;
  TViewSite site;
  site.resize(832, 466);
  auto doc = std::make_unique<TDoc>();
  auto* frame = static_cast<TVqNewsFrame*>(doc->AddTable(std::make_unique<TVqNewsFrame>(doc.get())));
  frame->MainHandle = window.Handle;
  frame->DockToWindow(&site, true);

  auto* form = dynamic_cast<TfrmFrameVqnews*>(frame->View());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->parentWidget(), &site);
  EXPECT_EQ(form->Table(), frame);
  ASSERT_NE(form->TypeView(), nullptr);
  ASSERT_NE(form->DrawView(), nullptr);
  EXPECT_EQ(form->TypeView()->parentWidget(), form->pnlNewsType);
  EXPECT_EQ(form->DrawView()->parentWidget(), form->pnlClient);
  EXPECT_EQ(frame->CurTable(), frame->VqNewsTypetbl());
  EXPECT_EQ(frame->VqNewsTypetbl()->FormViews().size(), 1u) << "the form, as a view window";
  EXPECT_EQ(frame->VqNewsDrawtbl()->FormViews().size(), 1u);
  EXPECT_EQ(form->TypeView()->Metrics.LeftMargin, 60);
  EXPECT_EQ(form->DrawView()->Metrics.ColWidth2, 200);
  WaitIdle(*form);
  ASSERT_FALSE(window.Counts.empty()) << "the count at binding";

  // 2298 shows a classify in the strip, whose first type the list shows.
  auto classify = MakeClassify();
  Send(*doc, kTblVqNewsType, kMsgVqNewsShowClassify, classify.get());
  ASSERT_EQ(form->TypeView()->Recs().size(), 2u);
  EXPECT_EQ(form->TypeView()->Recs()[0].LastNewsNums, 3);
  EXPECT_EQ(form->DrawView()->Data(), classify->NewsTypeList.Item(0));
  EXPECT_EQ(form->DrawView()->Recs().size(), 4u);

  // 2299 from the list: the badge drops and the form reports the panel's classify's count.
  window.Counts.clear();
  frame->VqNewsDrawtbl()->NewsRead(classify->NewsTypeList.Item(0));
  EXPECT_EQ(form->TypeView()->Recs()[0].LastNewsNums, 2);
  EXPECT_EQ(window.Counts, std::vector<int32_t>({form->Classify().LastNewsNums}));
  // A type the strip does not show: its count drops, nothing is reported.
  TVqNewsTypeRec other;
  other.LastNewsNums = 5;
  frame->VqNewsDrawtbl()->NewsRead(&other);
  EXPECT_EQ(other.LastNewsNums, 4);
  EXPECT_EQ(window.Counts.size(), 1u);

  // FormView rebuilds the strip and selects its first type again.
  frame->VqNewsTypetbl()->SetCurNewsTypeID(11);
  EXPECT_EQ(frame->VqNewsTypetbl()->CurNewsTypeID(), 11);
  EXPECT_EQ(form->DrawView()->Data(), classify->NewsTypeList.Item(1));
  frame->FormView();
  EXPECT_EQ(form->TypeView()->CurrentIndex(), 0);
  EXPECT_EQ(form->DrawView()->Data(), classify->NewsTypeList.Item(0));

  // The document frees the frame, its sub-tables' views and then the form.
  QPointer<QWidget> formGone(form), stripGone(form->TypeView());
  doc.reset();
  EXPECT_TRUE(formGone.isNull());
  EXPECT_TRUE(stripGone.isNull());
}

// A form made on its own makes its frame and document; it goes with them.
TEST(VqNewsFrame, AFormOnItsOwnMakesItsFrame) {
  EnsureQtApp();
  testing_support::TempUserFolders folders;
  TVqNewsPanelConfig config;
  config.Port = 1;  // nothing listens
  config.TimeOut = 500;
  auto form = std::make_unique<TfrmFrameVqnews>(config);
  EXPECT_EQ(form->Table(), nullptr);
  EXPECT_EQ(form->TypeView(), nullptr);
  form->SetTable();
  TVqNewsFrame* frame = form->Table();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->ParentDoc(), nullptr);
  EXPECT_EQ(frame->View(), form.get());
  form->SetTable();  // bound already: the same frame again
  EXPECT_EQ(form->Table(), frame);
  EXPECT_EQ(frame->View(), form.get());
  WaitIdle(*form);
  ASSERT_EQ(form->TypeView()->Recs().size(), 1u);
  EXPECT_EQ(form->TypeView()->Recs()[0].Text, "搜素结果");
  QPointer<QWidget> strip(form->TypeView());
  form.reset();
  EXPECT_TRUE(strip.isNull());
}

}  // namespace
