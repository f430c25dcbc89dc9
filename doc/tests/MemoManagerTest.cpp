#include <gtest/gtest.h>

#include <filesystem>

#include "DocTestSupport.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/DocModule.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/StorageManager.h"
#include "doc/storage/ZipStorage.h"
#include "base/core/services/WindsorContainer.h"

namespace {

using testing_support::TempFolder;

TGUID GuidOf(std::initializer_list<uint8_t> bytes) {
  uint8_t b[16] = {};
  size_t i = 0;
  for (uint8_t v : bytes) b[i++] = v;
  return platform::GuidFromBytes(b);
}

TGUID Owner(uint8_t first) { return GuidOf({first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}); }

// A packet class the managers keep as record memos.
class TMemoTestRec : public TDataPacket {
  LUMTREX_CLASS(TMemoTestRec, TDataPacket)
public:
  static constexpr int32_t kID = 91501;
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
    if (auto* from = ObjectAs<TMemoTestRec>(source)) Text = from->Text;
  }
  void Clear() override {
    TDataPacket::Clear();
    Text.clear();
  }
};

// A packet class that is not in the class registry.
class TUnregisteredRec : public TDataPacket {
  LUMTREX_CLASS(TUnregisteredRec, TDataPacket)
};

std::string MemoStreamBytes(const TMemoryStream& s) { return std::string(s.View()); }

}  // namespace

class MemoManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TMemoTestRec>(TMemoTestRec::kID);
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
    FContainer = Open((FDir / "memos.zip"), kOpenCreate);
  }

  static ComPtr<IStorageFile> Open(const std::string& path, int32_t mode) {
    ComPtr<IStorageFile> c(new TZipStorageFile());
    c->Open(path, mode);
    return c;
  }
  // Closes the container (writing the archive) and opens it again.
  void Reopen() {
    FContainer->Close();
    FContainer = Open((FDir / "memos.zip"), kOpenReadWrite);
  }

  TempFolder FDir;
  ComPtr<IStorageFile> FContainer;
};

TEST_F(MemoManagerTest, ElementNamesFollowTheOwnerBytes) {
  struct Case {
    TGUID Guid;
    int32_t Index;
    const char* Name;
  } cases[] = {
      {TGUID{}, 3, "AAAAAAAAAAAAAAAAAAAAAA_3"},
      {TGUID{}, -1, "AAAAAAAAAAAAAAAAAAAAAA_-1"},
      // Bytes 0F 1E 2D ... F0: the value 62 and 63 digits and the split of the last byte.
      {GuidOf({0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2,
               0xE1, 0xF0}),
       12, "Dx4tPEtaaXiHlqW0w9LhAP_12"},
      {GuidOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
               0xFF, 0xFF}),
       0, "))))))))))))))))))))PP_0"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoElementName(c.Guid, c.Index), c.Name);
}

TEST_F(MemoManagerTest, OwnersAreOrderedAsFourSignedLittleEndianIntegers) {
  // Byte 3 carries the sign of the first integer: 0x80 sorts before 0x00.
  const TGUID negative = GuidOf({0, 0, 0, 0x80});
  const TGUID small = GuidOf({1});
  const TGUID large = GuidOf({0, 1});
  EXPECT_LT(CompareOwnerID(negative, small), 0);
  EXPECT_LT(CompareOwnerID(small, large), 0);
  EXPECT_EQ(CompareOwnerID(large, large), 0);

  // The index list keeps that order whatever the insertion order, and finds every owner.
  ComPtr<TStorageMemoManager> m(new TStorageMemoManager(FContainer));
  for (const TGUID& g : {large, negative, small}) m->WriteMemoText(g, 1, "x", 0);
  ASSERT_EQ(m->List().Count(), 3);
  EXPECT_EQ(m->List().GetItem(0)->UniqID(), negative);
  EXPECT_EQ(m->List().GetItem(2)->UniqID(), large);
  for (const TGUID& g : {large, negative, small}) EXPECT_TRUE(m->HasMemos(g));
}

TEST_F(MemoManagerTest, BothManagersKeepTextsRecordsAndDataAcrossReopen) {
  for (bool storageKind : {true, false}) {
    SCOPED_TRACE(storageKind ? "storage" : "memory");
    const std::string indexName = storageKind ? kDefaultMemoManIndexElement : "\x05TestIndex";
    auto make = [&]() -> ComPtr<IMemoManager> {
      if (storageKind) return ComPtr<IMemoManager>(new TStorageMemoManager(FContainer));
      return ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, indexName));
    };
    ComPtr<IMemoManager> m = make();
    const TGUID owner = Owner(storageKind ? 1 : 2);
    EXPECT_EQ(m->WriteMemoText(owner, 1, "长文本", 7), 0);
    TMemoTestRec rec;
    rec.Text = "record";
    EXPECT_EQ(m->WriteMemoRec(owner, 2, rec, 8), 0);
    TDoc doc;
    doc.Head.Name = "子文档";
    EXPECT_EQ(m->WriteMemoData(owner, 3, doc, 9), 0);
    EXPECT_EQ(m->SaveIndex(), 0);
    Reopen();
    m = make();
    EXPECT_EQ(m->LoadIndex(), 0);

    std::string text;
    int32_t format = 0;
    EXPECT_EQ(m->ReadMemoText(owner, 1, text, format), 0);
    EXPECT_EQ(text, "长文本");
    EXPECT_EQ(format, 7);
    TMemoTestRec back;
    EXPECT_EQ(m->ReadMemoRec(owner, 2, back, format), 0);
    EXPECT_EQ(back.Text, "record");
    EXPECT_EQ(format, 8);
    std::unique_ptr<TData> data;
    EXPECT_EQ(m->ReadMemoData(owner, 3, data, format), 0);
    auto* docBack = ObjectAs<TDoc>(data.get());
    ASSERT_NE(docBack, nullptr);
    EXPECT_EQ(docBack->Head.Name, "子文档");

    // Missing owner or index: -4 and empty outputs.
    text = "stale";
    EXPECT_EQ(m->ReadMemoText(owner, 99, text, format), kMemoMissing);
    EXPECT_EQ(text, "");
    EXPECT_EQ(m->ReadMemoData(Owner(77), 3, data, format), kMemoMissing);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(m->DeleteMemo(Owner(77), 1), kMemoMissing);

    // Deleting the last memo drops the owner and its elements.
    for (int32_t i : {1, 2, 3}) EXPECT_EQ(m->DeleteMemo(owner, i), 0);
    EXPECT_FALSE(m->HasMemos(owner));
    EXPECT_FALSE(FContainer->ElementExists(MemoElementName(owner, 3)));
  }
}

TEST_F(MemoManagerTest, MemoryManagerKeepsTextsAndRecordsInItsIndexElement) {
  ComPtr<TMemoryMemoManager> m(new TMemoryMemoManager(FContainer, kDefaultAttribManIndexElement));
  const TGUID owner = Owner(3);
  m->WriteMemoText(owner, 1, "a", 0);
  TModifyRecList history;
  history.AddModify("1", "张三");
  m->WriteMemoRec(owner, 2, history, 0);
  m->SaveIndex();
  std::vector<std::string> names;
  FContainer->EnumElements(names);
  EXPECT_EQ(names, std::vector<std::string>{kDefaultAttribManIndexElement});

  // A text written over a record memo replaces the packet by a memo field; reading a record
  // from a text memo gives the text field's content only when classes match.
  m->WriteMemoText(owner, 2, "now text", 0);
  std::string text;
  int32_t format = 0;
  EXPECT_EQ(m->ReadMemoText(owner, 2, text, format), 0);
  EXPECT_EQ(text, "now text");
  TModifyRecList cleared;
  cleared.AddModify("x", "y");
  EXPECT_EQ(m->ReadMemoRec(owner, 99, cleared, format), kMemoMissing);
}

TEST_F(MemoManagerTest, OwnerBlockLoadsUnderAnotherGuid) {
  for (bool storageKind : {true, false}) {
    SCOPED_TRACE(storageKind ? "storage" : "memory");
    auto make = [&]() -> ComPtr<IMemoManager> {
      if (storageKind) return ComPtr<IMemoManager>(new TStorageMemoManager(FContainer));
      return ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, "\x05TestIndex2"));
    };
    ComPtr<IMemoManager> m = make();
    const TGUID from = Owner(10), to = Owner(11);
    m->WriteMemoText(from, 4, "memo", 1);
    TDoc doc;
    m->WriteMemoData(from, 5, doc, 2);

    TMemoryStream block;
    EXPECT_EQ(m->SaveOwnerToStream(from, block), 0);
    block.SetPosition(0);
    EXPECT_EQ(m->LoadOwnerFromStream(to, block), 0);
    std::string text;
    int32_t format = 0;
    EXPECT_EQ(m->ReadMemoText(to, 4, text, format), 0);
    EXPECT_EQ(text, "memo");
    EXPECT_TRUE(FContainer->ElementExists(MemoElementName(to, 5)));

    // An owner without memos writes int32 0 alone; loading that block empties the owner.
    TMemoryStream empty;
    EXPECT_EQ(m->SaveOwnerToStream(Owner(12), empty), kMemoMissing);
    EXPECT_EQ(MemoStreamBytes(empty), std::string(4, '\0'));
    empty.SetPosition(0);
    EXPECT_EQ(m->LoadOwnerFromStream(to, empty), 0);
    EXPECT_FALSE(m->HasMemos(to));
    EXPECT_FALSE(FContainer->ElementExists(MemoElementName(to, 5)));

    // Every prefix of a block fails cleanly and leaves the target owner as it was.
    m->WriteMemoText(to, 1, "kept", 0);
    const std::string bytes = MemoStreamBytes(block);
    for (size_t n = 4; n < bytes.size(); ++n) {
      TMemoryStream cut;
      cut.WriteBuffer(bytes.data(), n);
      cut.SetPosition(0);
      EXPECT_THROW(m->LoadOwnerFromStream(to, cut), EReadError) << n;
      ASSERT_EQ(m->ReadMemoText(to, 1, text, format), 0) << n;
      EXPECT_EQ(text, "kept");
    }
  }
}

TEST_F(MemoManagerTest, CopyOwnerAndFullBlocks) {
  ComPtr<IMemoManager> m(new TMemoryMemoManager(FContainer, "\x05TestIndex3"));
  const TGUID a = Owner(20), b = Owner(21);
  m->WriteMemoText(a, 1, "one", 5);
  TDoc doc;
  m->WriteMemoData(a, 2, doc, 6);
  EXPECT_EQ(m->CopyOwner(b, Owner(99)), kMemoMissing);
  EXPECT_EQ(m->CopyOwner(b, a), 0);
  std::string text;
  int32_t format = 0;
  EXPECT_EQ(m->ReadMemoText(b, 1, text, format), 0);
  EXPECT_EQ(text, "one");
  EXPECT_TRUE(FContainer->ElementExists(MemoElementName(b, 2)));
  // The copy is a copy: changing it leaves the source alone.
  m->WriteMemoText(b, 1, "changed", 5);
  m->ReadMemoText(a, 1, text, format);
  EXPECT_EQ(text, "one");

  // A full block moves everything into another container's manager.
  TMemoryStream all;
  m->SaveAllToStream(all);
  ComPtr<IStorageFile> other = Open((FDir / "other.zip"), kOpenCreate);
  ComPtr<IMemoManager> n(new TMemoryMemoManager(other, "\x05TestIndex3"));
  n->WriteMemoText(Owner(50), 1, "replaced", 0);
  all.SetPosition(0);
  n->LoadAllFromStream(all);
  EXPECT_FALSE(n->HasMemos(Owner(50)));
  EXPECT_EQ(n->ReadMemoText(b, 1, text, format), 0);
  EXPECT_EQ(text, "changed");
  std::unique_ptr<TData> data;
  EXPECT_EQ(n->ReadMemoData(a, 2, data, format), 0);
  EXPECT_NE(data, nullptr);
}

TEST_F(MemoManagerTest, ListByFormatClearsFirstAndListsInOrder) {
  ComPtr<IMemoManager> m(new TStorageMemoManager(FContainer));
  m->WriteMemoText(Owner(2), 9, "x", 1);
  m->WriteMemoText(Owner(1), 4, "x", 1);
  m->WriteMemoText(Owner(1), 3, "x", 2);
  m->WriteMemoText(Owner(1), 2, "x", 1);
  TNorDataList list;
  list.AddItem(std::make_unique<TDataPacket>());
  EXPECT_EQ(m->ListByFormat(1, list), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->UniqID(), Owner(1));
  EXPECT_EQ(list.GetItem(0)->ID(), 4);  // index order is insertion order
  EXPECT_EQ(list.GetItem(1)->ID(), 2);
  EXPECT_EQ(list.GetItem(2)->UniqID(), Owner(2));
  EXPECT_EQ(m->ListByFormat(77, list), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(MemoManagerTest, DamagedIndexIsReportedAndNotOverwritten) {
  {
    auto s = FContainer->CreateStream(kDefaultMemoManIndexElement);
    s->WriteBuffer("\x01\x02\x03", 3);
    s->Commit();
  }
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  ComPtr<TStorageMemoManager> m(new TStorageMemoManager(FContainer));
  EXPECT_EQ(m->LoadIndex(), kMemoIndexDamaged);
  EXPECT_TRUE(m->IndexDamaged());
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_NE(box->Calls()[0].Text.find("备注索引调入错"), std::string::npos);
  m->WriteMemoText(Owner(1), 1, "new", 0);
  EXPECT_EQ(m->SaveIndex(), kMemoIndexDamaged);
  auto read = FContainer->OpenStream(kDefaultMemoManIndexElement, kOpenRead);
  EXPECT_EQ(read->View(), std::string_view("\x01\x02\x03", 3));
  read.reset();
  // Saving deliberately writes the index again.
  m->AcceptDamagedIndex();
  EXPECT_EQ(m->SaveIndex(), 0);
  ComPtr<TStorageMemoManager> again(new TStorageMemoManager(FContainer));
  EXPECT_EQ(again->LoadIndex(), 0);
  EXPECT_TRUE(again->HasMemos(Owner(1)));
}

TEST_F(MemoManagerTest, IndexRecordForms) {
  TMemoIndexsRec rec;
  rec.SetUniqID(Owner(1));
  rec.AddIndex(5, 1);
  auto field = std::make_unique<TStdMemoField>();
  field->Memo = "m";
  rec.AddIndex(6, 2, std::move(field));
  rec.AddIndex(5, 3);  // present: only the format changes
  EXPECT_EQ(rec.Count(), 2);
  EXPECT_EQ(rec.Formats()[0], 3);

  TMemoryStream s;
  rec.SaveToStream(s);
  s.SetPosition(0);
  TMemoIndexsRec back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 2);
  auto* memo = ObjectAs<TStdMemoField>(back.DataAt(1));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Memo, "m");
  EXPECT_EQ(back.DataAt(0), nullptr);

  // A version-1099 record: the two arrays, no packets.
  TMemoryStream old;
  StreamWriteInt(old, 1099);
  StreamWriteInt(old, 0);
  StreamWriteInt(old, 0);
  StreamWriteWord(old, 0);
  StreamWriteIntArray(old, {7, 8});
  StreamWriteIntArray(old, {1, 2});
  old.SetPosition(0);
  TMemoIndexsRec oldRec;
  oldRec.LoadFromStream(old);
  EXPECT_EQ(oldRec.Indexs(), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(oldRec.DataAt(1), nullptr);
  EXPECT_EQ(old.Remaining(), 0);

  // Unregistered and wrong classes.
  TMemoIndexsRec bad;
  bad.AddIndex(1, 0, std::make_unique<TUnregisteredRec>());
  TMemoryStream sink;
  EXPECT_EQ(MessageOf([&] { bad.SaveToStream(sink); }), "类未注册:TUnregisteredRec");
  for (auto [id, message] : {std::pair{424242, std::string("类未注册：424242")},
                             std::pair{kDocClassID, std::string("TDoc 类必须是TDataPacket")}}) {
    TMemoryStream forged;
    StreamWriteInt(forged, id);
    forged.SetPosition(0);
    EXPECT_EQ(MessageOf([&] { ReadIdPacket(forged); }), message);
  }

  // Every prefix of the record fails cleanly and leaves the target as it was.
  const std::string bytes = MemoStreamBytes(s);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TMemoIndexsRec target;
    target.AddIndex(1, 1);
    EXPECT_THROW(target.LoadFromStream(cut), Exception) << n;
    EXPECT_EQ(target.Count(), 1);
  }
}

TEST_F(MemoManagerTest, MemoObjectBlocks) {
  TMemoryStream s;
  TDoc doc;
  doc.Head.Name = "压缩";
  WriteMemoObject(s, &doc);
  s.SetPosition(0);
  int32_t id = 0, size = 0;
  StreamReadInt(s, id);
  StreamReadInt(s, size);
  EXPECT_EQ(id, kDocClassID);
  EXPECT_EQ(size, s.Remaining());
  s.SetPosition(0);
  std::unique_ptr<TData> back = ReadMemoObject(s);
  ASSERT_NE(ObjectAs<TDoc>(back.get()), nullptr);
  EXPECT_EQ(ObjectAs<TDoc>(back.get())->Head.Name, "压缩");

  // L = 0: the object follows uncompressed.
  TMemoryStream plain;
  StreamWriteInt(plain, kDocClassID);
  StreamWriteInt(plain, 0);
  doc.SaveToStream(plain);
  plain.SetPosition(0);
  EXPECT_NE(ObjectAs<TDoc>(ReadMemoObject(plain).get()), nullptr);

  TMemoryStream unknown;
  StreamWriteInt(unknown, 424243);
  StreamWriteInt(unknown, 0);
  unknown.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { ReadMemoObject(unknown); }), "错误的文件类型");

  class TPlainData : public TData {
  public:
    void SaveToStream(TStream&) const override {}
    void LoadFromStream(TStream&) override {}
  } other;
  EXPECT_EQ(MessageOf([&] { WriteMemoObject(s, &other); }), "未知的类型: TData");
}

TEST_F(MemoManagerTest, AddModifySkipsARepeatedValue) {
  TModifyRecList list;
  TModifyRec* first = list.AddModify("10", "张三");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Modify, "张三");
  EXPECT_GT(first->ModifyTime, 40000.0);
  EXPECT_EQ(list.AddModify("10", "李四"), nullptr);
  EXPECT_NE(list.AddModify("11", "李四"), nullptr);
  EXPECT_NE(list.AddModify("10", "李四"), nullptr);  // only the last value counts
  EXPECT_EQ(list.Count(), 3);

  // Round trip through the list's stream and a memory manager's index element.
  ComPtr<IMemoManager> m(new TMemoryMemoManager(FContainer, kDefaultModifyManIndexElement));
  m->WriteMemoRec(Owner(1), 4, list, 0);
  m->SaveIndex();
  ComPtr<IMemoManager> again(new TMemoryMemoManager(FContainer, kDefaultModifyManIndexElement));
  again->LoadIndex();
  TModifyRecList back;
  int32_t format = 0;
  EXPECT_EQ(again->ReadMemoRec(Owner(1), 4, back, format), 0);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Item(1)->Value, "11");
  EXPECT_EQ(back.Item(2)->Modify, "李四");
}

TEST_F(MemoManagerTest, BufferMovesTheThreeManagersInOrder) {
  ComPtr<TMemoManagerCliper> clip(new TMemoManagerCliper());
  const std::string file = clip->FileName();
  EXPECT_NE(std::filesystem::path(file).filename().string().find("clip"), std::string::npos);
  clip->Memo()->WriteMemoText(Owner(1), 1, "memo", 0);
  clip->Attrib()->WriteMemoText(Owner(1), 1, "attrib", 0);
  TModifyRecList history;
  history.AddModify("v", "u");
  clip->Modify()->WriteMemoRec(Owner(1), 1, history, 0);

  ComPtr<TMemoManagerBuffer> dest(new TMemoManagerBuffer(
      ComPtr<IMemoManager>(new TStorageMemoManager(FContainer)),
      ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, kDefaultAttribManIndexElement)),
      ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, kDefaultModifyManIndexElement))));
  // A record's memos move under a new GUID.
  TDataPacket rec;
  rec.SetUniqID(Owner(1));
  EXPECT_EQ(rec.CopyMemoBuffer(dest.Get(), clip.Get(), true), 0);
  EXPECT_NE(rec.UniqID(), Owner(1));
  std::string text;
  int32_t format = 0;
  EXPECT_EQ(dest->Memo()->ReadMemoText(rec.UniqID(), 1, text, format), 0);
  EXPECT_EQ(text, "memo");
  EXPECT_EQ(dest->Attrib()->ReadMemoText(rec.UniqID(), 1, text, format), 0);
  EXPECT_EQ(text, "attrib");
  TModifyRecList back;
  EXPECT_EQ(dest->Modify()->ReadMemoRec(rec.UniqID(), 1, back, format), 0);
  EXPECT_EQ(back.Count(), 1);

  clip = nullptr;
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(MemoManagerBufferOf(dest->Memo(), nullptr, dest->Modify()), nullptr);
}
