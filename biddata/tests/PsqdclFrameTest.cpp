// The reviewed-items frame: identity, its two sub-tables, the lower panel following the current
// item, the material table taking the item's materials, the stream form shared in name with the
// bill-of-quantities frame, copies and the registry entry.
#include <gtest/gtest.h>

#include <memory>

#include "FakeViews.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/frames/PsqdclFrame.h"
#include "testsupport/ExceptionText.h"

namespace {

// A form in memory: the panels' and the splitter's states.
class TFakePsForm : public TFakeView<IFrmPsqdclb> {
public:
  using TPanel = TFakeView<>;
  void SetTable(TPsqdclFrame* frame) override { Frame = frame; }
  ITableView* Panel1() override { return &Top; }
  ITableView* PnlBot() override { return &Bottom; }
  bool BotVisible() const override { return Bot; }
  void SetBotVisible(bool visible) override { Bot = visible; }
  bool Splitter1Visible() const override { return Splitter; }
  void SetSplitter1Visible(bool visible) override { Splitter = visible; }
  bool Splitter1BtnStatus() const override { return Btn; }
  void SetSplitter1BtnStatus(bool on) override { Btn = on; }

  TPsqdclFrame* Frame = nullptr;
  TPanel Top, Bottom;
  bool Bot = true, Splitter = true, Btn = true;
};

// An item with `materials` child resources, as the loader hangs them under it.
TQdbRec& AddPsqdclItem(TPsqdclFrame& frame, const std::string& name, int materials) {
  auto rec = std::make_unique<TQdbRec>();
  rec->deep = 1, rec->QdType = 2, rec->Xmmc = name;
  for (int i = 0; i < materials; ++i) {
    auto material = std::make_unique<TRcjRec>();
    material->Cldm = name + "-C" + std::to_string(i);
    material->Clmc = "材料" + std::to_string(i);
    rec->childs.push_back(std::move(material));
  }
  TQdbRec* raw = rec.get();
  frame.QdmxTable()->recs()->Add(std::move(rec));
  frame.QdmxTable()->RowsChanged();
  return *raw;
}

TEST(PsqdclFrame, IdentityAndItsTwoSubTables) {
  TDoc doc;
  TPsqdclFrame frame(&doc);
  EXPECT_EQ(frame.TableType(), kTblPsqdclFrame);
  EXPECT_EQ(frame.Head.FileID, "101");
  EXPECT_EQ(frame.Head.Name, "清单项目框架表");
  EXPECT_EQ(frame.TableName, "GCSJFRAME");
  EXPECT_EQ(frame.DefaultExt, ".GCSJFRAME");
  EXPECT_EQ(frame.Filter, "清单项目框表[*.GCSJFRAME]|*.GCSJFRAME");
  EXPECT_EQ(TPsqdclFrame::StaticTableTypeName(), "评审清单材料表");
  ASSERT_EQ(frame.GetTableCount(), 2);
  EXPECT_EQ(frame.GetSubTable(0), frame.QdmxTable());
  EXPECT_EQ(frame.GetSubTable(1), frame.ClmxTable());
  EXPECT_EQ(frame.GetSubTable(2), nullptr);
  EXPECT_EQ(frame.QdmxTable()->TableName, "QDMX");
  EXPECT_EQ(frame.ClmxTable()->TableName, "CLMX");
  EXPECT_TRUE(frame.QdmxTable()->HideTool);
  EXPECT_EQ(frame.QdmxTable()->OwnerTable(), &frame);
  EXPECT_EQ(frame.ClmxTable()->OwnerTable(), &frame);
  EXPECT_EQ(frame.SubTable(TBidSubTable::QdmxTable), frame.QdmxTable());
  EXPECT_EQ(frame.SubTable(TBidSubTable::ClmxTable), frame.ClmxTable());
  EXPECT_EQ(frame.SubTable(TBidSubTable::Clb), nullptr);
  AddPsqdclItem(frame, "甲", 0);
  EXPECT_EQ(frame.QdmxCount(), 1);
}

TEST(PsqdclFrame, TheLowerPanelFollowsTheCurrentItemAndItsButton) {
  TDoc doc;
  TPsqdclFrame frame(&doc);
  TQdbRec& three = AddPsqdclItem(frame, "清单一", 3);
  TQdbRec& none = AddPsqdclItem(frame, "清单二", 0);
  TQdXmmxb& items = *frame.QdmxTable();
  items.ReSetLineNum();
  // Without a view no panel changes, but the material table still follows.
  items.SetCurPos(items.GetRecRow(&three), 2);
  EXPECT_EQ(frame.ClmxTable()->RecCount(), 3);

  TFakePsForm form;
  frame.SetView(&form);
  EXPECT_EQ(form.Frame, &frame);
  EXPECT_EQ(frame.CurTable(), frame.QdmxTable());
  items.SetCurPos(items.GetRecRow(&three), 2);
  EXPECT_TRUE(form.Bot);
  EXPECT_TRUE(form.Splitter);
  ASSERT_EQ(frame.ClmxTable()->RecCount(), 3);
  EXPECT_EQ(frame.ClmxTable()->RcjRec(2)->Cldm, "清单一-C2");
  // A grid row without an item hides the panel and its splitter.
  items.SetCurPos(items.RowCount() + 4, 2);
  EXPECT_FALSE(form.Bot);
  EXPECT_FALSE(form.Splitter);
  // Closed by its button, the panel stays closed for the next item; the splitter shows.
  form.Btn = false;
  items.SetCurPos(items.GetRecRow(&none), 2);
  EXPECT_FALSE(form.Bot);
  EXPECT_TRUE(form.Splitter);
  EXPECT_EQ(frame.ClmxTable()->RecCount(), 0);
  // Forming the view sets the button from the panel.
  form.Bot = true;
  frame.FormView();
  EXPECT_TRUE(form.Btn);
  frame.SetView(nullptr);
}

TEST(PsqdclFrame, StreamFormKeepsBothSubTablesAndRefusesTheItemFramesFile) {
  TDoc doc;
  TPsqdclFrame frame(&doc);
  AddPsqdclItem(frame, "清单一", 2);
  auto material = std::make_unique<TRcjRec>();
  material->Cldm = "C9";
  frame.ClmxTable()->recs()->Add(std::move(material));
  TMemoryStream stream;
  frame.SaveToStream(stream);
  TPsqdclFrame back(&doc);
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(back.QdmxCount(), 1);
  EXPECT_EQ(back.QdmxTable()->QdRec(0)->Xmmc, "清单一");
  ASSERT_EQ(back.ClmxTable()->RecCount(), 1);
  EXPECT_EQ(back.ClmxTable()->RcjRec(0)->Cldm, "C9");

  TPsqdclFrame copy(&doc);
  copy.AssignFrom(&frame);
  EXPECT_EQ(copy.QdmxCount(), 1);
  EXPECT_EQ(copy.ClmxTable()->RecCount(), 1);

  // The bill-of-quantities frame's file and this one's each refuse the other, leaving the
  // reader as it was.
  TGcsjFrame items(&doc);
  TMemoryStream itemFile;
  items.SaveToStream(itemFile);
  itemFile.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { back.LoadFromStream(itemFile); }), "错误的文件类型");
  EXPECT_EQ(back.QdmxCount(), 1);
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { items.LoadFromStream(stream); }), "错误的文件类型");
  // A truncated file fails and keeps the frame.
  const std::string bytes(stream.View());
  for (size_t cut = 0; cut < bytes.size(); cut += 11) {
    TMemoryStream part;
    part.Write(bytes.data(), cut);
    part.SetPosition(0);
    TPsqdclFrame target(&doc);
    AddPsqdclItem(target, "原有", 0);
    EXPECT_ANY_THROW(target.LoadFromStream(part)) << cut;
    ASSERT_EQ(target.QdmxCount(), 1) << cut;
    EXPECT_EQ(target.QdmxTable()->QdRec(0)->Xmmc, "原有") << cut;
    EXPECT_EQ(target.ClmxTable()->RecCount(), 0) << cut;
  }
}

TEST(PsqdclFrame, CreatedByItsType) {
  TObjManager registry;
  InitBidDataModule(registry);
  TDoc doc;
  auto page = registry.CreateTable(kTblPsqdclFrame, &doc);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ClassName(), "TPsqdclFrame");
  FinalizeBidDataModule();
}

}  // namespace
