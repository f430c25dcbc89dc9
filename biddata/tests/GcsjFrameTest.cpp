// The bill-of-quantities frame: identity and its one sub-table, the memos of the current item,
// the panels following the stored switches, script functions, the stream form with its file
// identity, copies and the registry entry.
#include <gtest/gtest.h>

#include <memory>

#include "FakeViews.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "biddata/frames/GcsjFrame.h"
#include "testsupport/ExceptionText.h"

namespace {

// A form in memory that records what the frame set.
class TFakeQdForm : public TFakeView<IFrmQdInfo> {
public:
  using TPanel = TFakeView<>;
  void SetTable(TGcsjFrame* frame) override { Frame = frame; }
  ITableView* Panel1() override { return &Panel; }
  bool BotVisible() const override { return Bot; }
  void SetBotVisible(bool visible) override { Bot = visible; }
  bool GznrVisible() const override { return Gznr; }
  void SetGznrVisible(bool visible) override { Gznr = visible; }
  void SetSplitter1BtnStatus(bool on) override { Btn1 = on; }
  void SetSplitter2BtnStatus(bool on) override { Btn2 = on; }
  void SetXmtzText(const std::string& text) override { Xmtz = text; }
  void SetGznrText(const std::string& text) override { GznrText = text; }

  TGcsjFrame* Frame = nullptr;
  TPanel Panel;
  bool Bot = true, Gznr = true, Btn1 = true, Btn2 = true;
  std::string Xmtz = "?", GznrText = "?";
};

TQdbRec& AddGcsjItem(TQdXmmxb& table, const std::string& name, const std::string& xmtz, const std::string& gznr) {
  auto rec = std::make_unique<TQdbRec>();
  rec->deep = 1, rec->QdType = 2, rec->Xmmc = name, rec->Xmtz = xmtz, rec->Gznr = gznr;
  TQdbRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return *raw;
}

TEST(GcsjFrame, IdentityAndItsItemTable) {
  TDoc doc;
  TGcsjFrame frame(&doc);
  EXPECT_EQ(frame.TableType(), kTblGcsjFrame);
  EXPECT_EQ(frame.Head.FileID, "101");
  EXPECT_EQ(frame.Head.Name, "清单项目框架表");
  EXPECT_EQ(frame.TableName, "GCSJFRAME");
  EXPECT_EQ(frame.DefaultExt, ".GCSJFRAME");
  EXPECT_EQ(frame.Filter, "清单项目框表[*.GCSJFRAME]|*.GCSJFRAME");
  EXPECT_EQ(TGcsjFrame::StaticTableTypeName(), "清单项目表");
  ASSERT_EQ(frame.GetTableCount(), 1);
  EXPECT_EQ(frame.GetSubTable(0), frame.QdmxTable());
  EXPECT_EQ(frame.GetSubTable(1), nullptr);
  EXPECT_EQ(frame.GetSubTable(-1), nullptr);
  EXPECT_EQ(frame.QdmxTable()->TableName, "QDMX");
  EXPECT_EQ(frame.QdmxTable()->OwnerTable(), &frame);
  EXPECT_EQ(frame.QdmxTable()->ParentDoc(), &doc);
  EXPECT_FALSE(frame.ViewXmtz);
  EXPECT_FALSE(frame.ViewGznr);
  AddGcsjItem(*frame.QdmxTable(), "挖土方", "", "");
  EXPECT_EQ(frame.QdmxCount(), 1);
  EXPECT_EQ(frame.GetQdmxRec(0)->Xmmc, "挖土方");
  EXPECT_EQ(frame.GetQdmxRec(1), nullptr);
  TDocMessage who;
  who.msg = DM_WHOAMI;
  frame.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &frame);
}

TEST(GcsjFrame, TheMemosFollowTheCurrentItemAndThePanelsTheSwitches) {
  TDoc doc;
  TGcsjFrame frame(&doc);
  TQdbRec& first = AddGcsjItem(*frame.QdmxTable(), "挖土方", "1.土壤类别\n2.挖土深度", "1.排地表水");
  AddGcsjItem(*frame.QdmxTable(), "回填", "", "");
  frame.QdmxTable()->ReSetLineNum();
  // Without a view the message changes nothing and answers 0.
  TDocMessage current;
  current.msg = BTM_QDROWCHANGED;
  current.obj = &first;
  EXPECT_EQ(frame.DispatchMsg(nullptr, current), 0);

  TFakeQdForm form;
  frame.SetView(&form);
  EXPECT_EQ(form.Frame, &frame);
  EXPECT_EQ(frame.CurTable(), frame.QdmxTable());
  frame.FormView();
  EXPECT_FALSE(form.Bot);  // a new frame shows neither memo
  EXPECT_FALSE(form.Gznr);
  EXPECT_FALSE(form.Btn1);
  EXPECT_FALSE(form.Btn2);
  frame.ViewXmtz = true;
  frame.FormView();
  EXPECT_TRUE(form.Bot);
  EXPECT_TRUE(form.Btn1);
  EXPECT_FALSE(form.Gznr);
  frame.ViewGznr = true;
  frame.FormView();
  EXPECT_TRUE(form.Gznr);
  EXPECT_TRUE(form.Btn2);

  // Selecting a row in the item table reaches the frame.
  frame.QdmxTable()->SetCurPos(frame.QdmxTable()->GetRecRow(&first), 2);
  EXPECT_EQ(form.Xmtz, "1.土壤类别\n2.挖土深度");
  EXPECT_EQ(form.GznrText, "1.排地表水");
  frame.QdmxTable()->SetCurPos(frame.QdmxTable()->RowCount() + 4, 2);  // no record there
  EXPECT_EQ(form.Xmtz, "");
  EXPECT_EQ(form.GznrText, "");
  frame.SetView(nullptr);
}

TEST(GcsjFrame, ScriptFunctionsOfTheItemTable) {
  TGcsjFrame frame(nullptr);
  AddGcsjItem(*frame.QdmxTable(), "甲", "", "");
  AddGcsjItem(*frame.QdmxTable(), "乙", "", "");
  struct TCall { const char* name; Variant arg; std::string expect; };
  const TCall calls[] = {{"RECBYMC", Variant("乙"), "1"}, {"RECBYMC", Variant("丙"), "-1"},
                         {"RECLINESTATUS", Variant(0), "QDXM"}, {"RECLINESTATUS", Variant(5), ""},
                         {"SUBCOUNT", Variant(), "1"}};
  for (const TCall& c : calls) {
    TVarList args;
    if (!c.arg.IsEmpty()) args.push_back(c.arg);
    Variant out;
    ASSERT_TRUE(frame.ExpGetFunc(c.name, args, out)) << c.name;
    EXPECT_EQ(out.AsString(), c.expect) << c.name;
  }
}

TEST(GcsjFrame, StreamFormCopiesAndAForeignFrameFile) {
  TDoc doc;
  TGcsjFrame frame(&doc);
  frame.Head.Name = "分部分项清单";
  frame.ViewXmtz = true;
  frame.QdmxTable()->HideCldm = false;
  AddGcsjItem(*frame.QdmxTable(), "挖土方", "特征", "内容");
  TMemoryStream stream;
  frame.SaveToStream(stream);

  TGcsjFrame back(&doc);
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(back.Head.Name, "分部分项清单");
  EXPECT_TRUE(back.ViewXmtz);
  EXPECT_FALSE(back.ViewGznr);
  EXPECT_FALSE(back.QdmxTable()->HideCldm);
  ASSERT_EQ(back.QdmxCount(), 1);
  EXPECT_EQ(back.GetQdmxRec(0)->Xmtz, "特征");

  TGcsjFrame copy(&doc);
  copy.AssignFrom(&frame);
  EXPECT_TRUE(copy.ViewXmtz);
  ASSERT_EQ(copy.QdmxCount(), 1);
  EXPECT_EQ(copy.GetQdmxRec(0)->Gznr, "内容");

  // The same file tag under another table type (the reviewed-items frame shares it) and every
  // truncation are refused; the frame keeps what it held.
  TGcsjFrame foreign(&doc);
  foreign.SetTableType(kTblPsqdclFrame);
  TMemoryStream other;
  foreign.SaveToStream(other);
  other.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { back.LoadFromStream(other); }), "错误的文件类型");
  EXPECT_EQ(other.Position(), 0);
  const std::string bytes(stream.View());
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TMemoryStream part;
    part.Write(bytes.data(), cut);
    part.SetPosition(0);
    TGcsjFrame target(&doc);
    AddGcsjItem(*target.QdmxTable(), "原有", "", "");
    target.ViewGznr = true;
    EXPECT_ANY_THROW(target.LoadFromStream(part)) << cut;
    ASSERT_EQ(target.QdmxCount(), 1) << cut;
    EXPECT_EQ(target.GetQdmxRec(0)->Xmmc, "原有") << cut;
    EXPECT_TRUE(target.ViewGznr) << cut;
    EXPECT_EQ(target.Head.Name, "清单项目框架表") << cut;
  }
}

TEST(GcsjFrame, CreatedByItsTypeWithTheItemTableInTheSameDocument) {
  TObjManager registry;
  InitBidDataModule(registry);
  TDoc doc;
  auto page = registry.CreateTable(kTblGcsjFrame, &doc);
  ASSERT_NE(page, nullptr);
  auto* frame = ObjectAs<TGcsjFrame>(page.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->QdmxTable()->ParentDoc(), &doc);
  FinalizeBidDataModule();
}

}  // namespace
