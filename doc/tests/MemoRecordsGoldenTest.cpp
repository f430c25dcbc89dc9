// The stream and XML bytes of the memo field, with nested ID packets and empty, kept as golden
// data (regenerate: testsupport/GoldenFile.h); the bytes read back into an equal field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "doc/DocModule.h"
#include "doc/model/MemoRecords.h"
#include "platform/xml/XmlDom.h"
#include "testsupport/GoldenPacket.h"

namespace {

// A memo with texts, negative and positive numbers and two ID packets: a history list and a
// memo field nested in it.
std::unique_ptr<TStdMemoField> FullMemo() {
  auto memo = std::make_unique<TStdMemoField>();
  memo->SetID(4);
  memo->IVal1 = 7;
  memo->IVal2 = -300000;
  memo->Memo = "备注第一行\r\n第二行 <&>";
  memo->Items = std::make_unique<TNorDataList>();
  auto history = std::make_unique<TModifyRecList>();
  auto* rec = history->AddModify("旧值", "张三");
  rec->ModifyTime = 45000.25;
  memo->Items->AddItem(std::move(history));
  auto inner = std::make_unique<TStdMemoField>();
  inner->Memo = "内";
  inner->IVal1 = 1;
  memo->Items->AddItem(std::move(inner));
  return memo;
}

std::string StreamOf(const TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

std::string XmlOf(const TDataPacket& p) {
  platform::XmlDocument doc;
  p.XMLEnCode(doc.Node().AppendElement("M"));
  return doc.Text();
}

}  // namespace

TEST(MemoRecords, MemoFieldMatchesTheGoldenBytesAndReadsBack) {
  InitializeDataPages();
  const auto full = FullMemo();
  std::string text = testsupport::GoldenPacketForms("StdMemoField", *full);
  text += testsupport::GoldenPacketForms("EmptyStdMemoField", TStdMemoField());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/memo_records.golden", text));

  // The stream reads back whole, the ID packets with their classes.
  const std::string bytes = StreamOf(*full);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), bytes.size());
  in.SetPosition(0);
  TStdMemoField back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(back.IVal1, 7);
  EXPECT_EQ(back.IVal2, -300000);
  EXPECT_EQ(back.Memo, full->Memo);
  ASSERT_TRUE(back.Items);
  ASSERT_EQ(back.Items->Count(), 2);
  const auto* history = ObjectAs<TModifyRecList>(back.Items->GetItem(0));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Item(0)->Value, "旧值");
  EXPECT_EQ(ObjectAs<TStdMemoField>(back.Items->GetItem(1))->Memo, "内");
  EXPECT_EQ(StreamOf(back), bytes);

  // The XML form carries the three fields and no items; read into a filled field, the
  // fields are replaced and the items kept.
  platform::XmlDocument doc;
  platform::XmlNode node = doc.Node().AppendElement("M");
  full->XMLEnCode(node);
  TStdMemoField fromXml;
  fromXml.IVal2 = 9;
  fromXml.Items = std::make_unique<TNorDataList>();
  fromXml.XMLDecode(node);
  EXPECT_EQ(fromXml.IVal1, 7);
  EXPECT_EQ(fromXml.IVal2, -300000);
  EXPECT_EQ(fromXml.Memo, full->Memo);
  ASSERT_TRUE(fromXml.Items);
  EXPECT_EQ(XmlOf(fromXml), XmlOf(*full));

  // A copy carries the items as copies; Clear drops them.
  TStdMemoField copy;
  copy.AssignFrom(full.get());
  EXPECT_EQ(StreamOf(copy), bytes);
  ASSERT_TRUE(copy.Items);
  EXPECT_NE(copy.Items.get(), full->Items.get());
  copy.Clear();
  EXPECT_FALSE(copy.Items);
  EXPECT_EQ(StreamOf(copy), StreamOf(TStdMemoField()));

  // A stream cut anywhere fails and leaves the target as it was.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TStdMemoField target;
    target.Memo = "原";
    EXPECT_ANY_THROW(target.LoadFromStream(cut)) << n;
    EXPECT_EQ(target.Memo, "原") << n;
    EXPECT_FALSE(target.Items) << n;
  }
}
