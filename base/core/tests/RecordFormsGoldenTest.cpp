// The stream and XML bytes of the packet types of the foundation, fully populated, kept as
// golden data: a change in how a record is written shows as a difference here (regenerate:
// testsupport/GoldenFile.h).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestRecords.h"
#include "base/core/crypto/EnDataPacket.h"
#include "base/core/net/CmdMessage.h"
#include "base/core/net/ErrorResult.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/GoldenPacket.h"

namespace {

// Fixed, because a newly generated identifier would make the bytes differ from run to run.
constexpr const char* kGoldenGuid = "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}";

std::unique_ptr<TDataPacket> FullErrorResult() {
  auto e = std::make_unique<TError_Result>();
  e->SetID(4);
  e->SetDataStatus(0x21);
  e->SetUniqIDStr(kGoldenGuid);
  e->Code = "-3";
  e->Msg = "用户未登陆\r\n请重新登录";
  return e;
}

std::unique_ptr<TDataPacket> FullCmdMessage() {
  auto m = std::make_unique<TCmdMessage>();
  m->SetID(9);
  m->SetCmd(11);
  m->SetResCode(-2);
  // The slots are numbered from 1, and each gets a value of its own, from -7 to -35, so two
  // swapped slots would show.
  for (int i = 1; i <= 5; ++i) {
    m->SetP(i, i * -7);
    m->SetSp(i, "参数" + std::to_string(i));
  }
  return m;
}

std::unique_ptr<TDataPacket> FullItemList() {
  auto l = std::make_unique<TTestItemList>();
  // Set before the first Add so that it is in force for both items, which arrive with ID 0.
  l->SetAutoGenID(true);
  l->Add(std::make_unique<TTestItem>(0, "甲", 1.5));
  l->Add(std::make_unique<TTestItem>(0, "b", -0.1));
  l->SetUniqIDStr(kGoldenGuid);
  return l;
}

std::unique_ptr<TDataPacket> FullKeyedList() {
  auto l = std::make_unique<TTestKeyedList>();
  l->Add(std::make_unique<TTestItem>(3, "key", 2));
  // Higher than the only ID in the list, 3, so the output tells a stored maximum from one worked
  // out from the items.
  l->SetMaxID(8);
  return l;
}

std::unique_ptr<TDataPacket> FullContainer() {
  auto c = std::make_unique<TEnDataContainer>();
  // The class has to be set first, since the next line already uses the inner packet.
  c->SetDataClass(&TTestItem::StaticClass());
  // The temporary item is gone at the end of this statement, so AssignFrom has to copy and must
  // not keep the pointer.
  c->Data()->AssignFrom(std::make_unique<TTestItem>(5, "inner", 3.25).get());
  return c;
}

std::unique_ptr<TDataPacket> TextContainer() {
  auto c = std::make_unique<TEnDataContainer>();
  c->SetDataStr("narrow text");
  return c;
}

struct TGoldenCase {
  const char* Name;
  std::function<std::unique_ptr<TDataPacket>()> Make;
};

}  // namespace

TEST(RecordForms, MatchTheGoldenBytes) {
  const TGoldenCase cases[] = {
      {"ErrorResult", FullErrorResult},
      {"EmptyErrorResult", [] { return std::make_unique<TError_Result>(); }},
      {"CmdMessage", FullCmdMessage},
      {"ItemList", FullItemList},
      {"KeyedList", FullKeyedList},
      {"Container", FullContainer},
      {"TextContainer", TextContainer},
  };
  // All forms are joined into one text and compared once, so the names and the order of the cases
  // are part of the golden data: adding, renaming or moving a case means regenerating the file.
  std::string text;
  for (const TGoldenCase& c : cases) text += testsupport::GoldenPacketForms(c.Name, *c.Make());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/record_forms.golden", text));
}
