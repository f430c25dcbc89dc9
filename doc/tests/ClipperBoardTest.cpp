#include "doc/app/ClipperBoard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DocTestSupport.h"
#include "doc/DocModule.h"
#include "doc/model/MemoManager.h"
#include "platform/process/ProcessRelease.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/ZStreams.h"
#include "macro/lang/Macro.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

class TClipBaseRec : public TDataPacket {
  LUMTREX_CLASS(TClipBaseRec, TDataPacket)
public:
  std::string Text;
  void SaveToStream(TStream& s) const override {
    TDataPacket::SaveToStream(s);
    StreamWriteStr(s, Text);
  }
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadStr(s, Text);
  }
  void AssignFrom(const TDataPacket* source) override {
    TDataPacket::AssignFrom(source);
    if (auto* r = ObjectAs<TClipBaseRec>(source)) Text = r->Text;
  }
};
class TClipRecA : public TClipBaseRec {
  LUMTREX_CLASS(TClipRecA, TClipBaseRec)
};
class TClipRecB : public TClipBaseRec {
  LUMTREX_CLASS(TClipRecB, TClipBaseRec)
};
class TClipUnlisted : public TClipBaseRec {
  LUMTREX_CLASS(TClipUnlisted, TClipBaseRec)
};

struct Registered {
  Registered() {
    static bool once = [] {
      InitializeDataPages();
      GlobalObjManager().RegisterObj(93001, &TClipRecA::StaticClass(), 0);
      GlobalObjManager().RegisterObj(93002, &TClipRecB::StaticClass(), 0);
      GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType, 0);
      return true;
    }();
    (void)once;
  }
};

std::unique_ptr<TClipRecA> Rec(const std::string& text) {
  auto r = std::make_unique<TClipRecA>();
  r->Text = text;
  return r;
}

// The memo manager of a clipboard memo buffer.
IMemoManager* MemoOf(IMemoManagerBuffer* buffer) {
  return dynamic_cast<TMemoManagerBuffer&>(*buffer).Memo();
}
IMemoManager* MemoOf(const ComPtr<IMemoManagerBuffer>& buffer) { return MemoOf(buffer.Get()); }

// A recording logger, bound for the test.
ComPtr<TLevelRecordingLog> BindRecordingLog() {
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  return log;
}

}  // namespace

TEST(ClipperBoard, RecordsPageAndMemosMoveBetweenTwoClipboards) {
  Registered reg;
  ClipboardService()->Clear();
  TTestDoc doc;
  TClipperBoard source, target;
  auto a = Rec("甲");
  a->UniqID();
  source.Add(a.get());
  source.Add(Rec("乙").get());
  source.Add(std::make_unique<TClipUnlisted>().get());  // no class ID: missing after the paste

  TTestPage page(&doc);
  page.TableName = "SYS";
  page.SetMacroList({"FUNCTION INITIAL()", "GLOBE RAN", "RAN := 1", "RETURN 1"});
  source.SetSysTable(&page);

  // The memo of the first record, held by the document's memo buffer.
  ComPtr<IMemoManagerBuffer> docMemos = NewClipboardMemoBuffer();
  MemoOf(docMemos)->WriteMemoText(a->UniqID(), 2, "abc", 5);
  source.CopyToSysCliperBoard(0, docMemos.Get());

  EXPECT_EQ(target.GetObjCount(0), 1);
  const auto& objs = target.GetObjs(TClipBaseRec::StaticClass(), 0);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(ObjectAs<TClipRecA>(objs[0].get())->Text, "甲");
  EXPECT_EQ(ObjectAs<TClipRecA>(objs[1].get())->Text, "乙");
  EXPECT_FALSE(target.Modify());
  ASSERT_NE(target.SysTable(), nullptr);
  auto* pasted = ObjectAs<TTestPage>(target.SysTable());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->TableName, "SYS");
  EXPECT_EQ(pasted->Macro().GetGloabVar("RAN").AsInteger(), 0);  // its INITIAL did not run

  std::string text;
  int32_t format = 0;
  EXPECT_EQ(MemoOf(target.MemoClipboard())->ReadMemoText(a->UniqID(), 2, text, format), 0);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(format, 5);
}

TEST(ClipperBoard, StaleMemosAreDroppedOnTheNextCopy) {
  Registered reg;
  TClipperBoard board;
  ComPtr<IMemoManagerBuffer> docMemos = NewClipboardMemoBuffer();
  auto first = Rec("1"), second = Rec("2");
  for (auto* r : {first.get(), second.get()}) MemoOf(docMemos)->WriteMemoText(r->UniqID(), 1, "m", 0);
  board.Add(first.get());
  board.CopyToSysCliperBoard(0, docMemos.Get());
  board.Clear();
  board.Add(second.get());
  board.CopyToSysCliperBoard(0, docMemos.Get());
  EXPECT_FALSE(MemoOf(board.MemoClipboard())->HasMemos(first->UniqID()));
  EXPECT_TRUE(MemoOf(board.MemoClipboard())->HasMemos(second->UniqID()));
}

TEST(ClipperBoard, TextOnlyClipboardGivesNothing) {
  Registered reg;
  TClipperBoard board;
  board.Add(Rec("x").get());
  ClipboardService()->SetText("plain");
  EXPECT_EQ(board.GetObjCount(0), 0);
  EXPECT_TRUE(board.GetObjs(TClipBaseRec::StaticClass(), 0).empty());
  EXPECT_TRUE(board.Objs().empty());  // cleared
}

TEST(ClipperBoard, RelatedClassIsConvertedOnlyWhenTheUserAgrees) {
  Registered reg;
  TClipperBoard source, target;
  source.Add(Rec("甲").get());
  source.CopyToSysCliperBoard(0, nullptr);
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  // Unrelated without a listed ancestor: no question.
  EXPECT_TRUE(target.GetObjs(TClipRecB::StaticClass(), 0).empty());
  EXPECT_TRUE(box->Calls().empty());
  target.AddAutoChangeClass(TClipBaseRec::StaticClass());
  target.AddAutoChangeClass(TClipBaseRec::StaticClass());
  box->QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(target.GetObjs(TClipRecB::StaticClass(), 0).empty());
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "转换数据类型?");
  EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNo);
  box->QueueAnswer(TModalResult::mrYes);
  const auto& objs = target.GetObjs(TClipRecB::StaticClass(), "Velmoran System Clipboard");
  ASSERT_EQ(objs.size(), 1u);
  ASSERT_TRUE(objs[0]->Is<TClipRecB>());
  EXPECT_EQ(ObjectAs<TClipRecB>(objs[0].get())->Text, "甲");
}

TEST(ClipperBoard, CorruptBlocksAreLoggedAndPasteNothing) {
  Registered reg;
  auto log = BindRecordingLog();
  TClipperBoard board;
  // A valid stream whose record ends early, a bad length, a short block, garbage to inflate.
  std::string truncated;
  {
    TMemoryStream s;
    StreamWriteInt(s, 1);
    StreamWriteInt(s, 93001);
    std::string z = ZCompressBytes(s.View(), 1);
    int32_t n = static_cast<int32_t>(z.size());
    truncated.assign(reinterpret_cast<const char*>(&n), 4);
    truncated += z;
  }
  const std::string blocks[] = {truncated, std::string("\x50\0\0\0abc", 7), std::string("\x01", 1),
                                std::string("\x04\0\0\0junk", 8)};
  for (const std::string& block : blocks) {
    board.Add(Rec("old").get());
    ClipboardService()->SetData(kSystemClipboardFormat, block);
    EXPECT_TRUE(board.GetObjs(TClipBaseRec::StaticClass(), 0).empty());
    EXPECT_TRUE(board.Objs().empty());
  }
  const auto entries = log->Entries();
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& e : entries) {
    EXPECT_EQ(e.Action, "TClipperBoard.GetObjs");
    EXPECT_EQ(e.Msg, "Invalid data in Clipboard!");
    EXPECT_EQ(e.Level, llError);
  }
}

TEST(ClipperBoard, UnknownRecordClassFailsTheLoad) {
  TClipperBoard board;
  TMemoryStream s;
  StreamWriteInt(s, 1);
  StreamWriteInt(s, 93999);
  s.SetPosition(0);
  try {
    board.LoadFromStream(s);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "未注册数据类型：93999");
  }
}

TEST(ClipperBoard, WithoutTheSystemClipboardTheRecordsStayLocal) {
  Registered reg;
  TClipperBoard board;
  board.SetUseSysClipboard(false);
  board.Add(Rec("a").get());
  board.Add(Rec("b").get());
  ClipboardService()->SetText("t");
  EXPECT_EQ(board.GetObjCount(0), 2);
  const auto& first = board.GetObjs(TClipRecA::StaticClass(), 0);
  ASSERT_EQ(first.size(), 2u);
  const TDataPacket* old = first[0].get();
  const auto& second = board.GetObjs(TClipRecA::StaticClass(), 0);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(second[0].get(), old);
  EXPECT_EQ(RegisterClipboardFormat("X fmt"), RegisterClipboardFormat("X fmt"));
}

// The program's clipboard holds a temporary archive with memos; it is let go with the other
// process-wide objects before exit, not by a static destructor after the crypto library that
// the archive's commit uses has shut down (which crashed test programs at exit).
TEST(ClipperBoard, TheProgramsClipboardIsReleasedWithTheProcessObjects) {
  Registered reg;
  ComPtr<IMemoManagerBuffer> docMemos = NewClipboardMemoBuffer();
  auto rec = Rec("1");
  MemoOf(docMemos)->WriteMemoText(rec->UniqID(), 1, "m", 0);
  ClipperBoard().Add(rec.get());
  ClipperBoard().CopyToSysCliperBoard(0, docMemos.Get());
  ASSERT_EQ(ClipperBoard().Objs().size(), 1u);
  platform::ReleaseProcessObjects();
  EXPECT_TRUE(ClipperBoard().Objs().empty()) << "a new clipboard after the release";
  platform::ReleaseProcessObjects();
}
