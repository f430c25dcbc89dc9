#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "DocTestSupport.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/ZStreams.h"
#include "doc/DocModule.h"
#include "doc/model/Project.h"
#include "doc/model/TableSettings.h"
#include "doc/storage/DocumentStorage.h"
#include "platform/process/ProcessReads.h"
#include "testsupport/ProcessReadsHeard.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// A page whose stream carries `Bytes` bytes of one value after its header, written and read
// in pieces: a page of a large bill without holding its stream in the test.
class TBulkPage : public TDataPageBase {
  LUMTREX_CLASS(TBulkPage, TDataPageBase)
public:
  static constexpr int32_t kType = 91003;
  explicit TBulkPage(TDoc* doc) : TDataPageBase(doc) {
    Head.FileID = "BULKP";
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TBulkPage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "大表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  int64_t Bytes = 0;
  bool Intact = false;  // every byte read back had the value written

  void SaveToStream(TStream& s) const override {
    TDataPageBase::SaveToStream(s);
    StreamWriteInt(s, static_cast<int32_t>(Bytes >> 20));
    const std::string piece(size_t{1} << 20, 'q');
    for (int64_t i = 0; i < Bytes >> 20; ++i) s.WriteBuffer(piece.data(), piece.size());
  }
  void LoadFromStream(TStream& s) override {
    TDataPageBase::LoadFromStream(s);
    int32_t pieces = 0;
    StreamReadInt(s, pieces);
    std::string piece(size_t{1} << 20, '\0');
    Intact = true;
    for (int32_t i = 0; i < pieces; ++i) {
      s.ReadBuffer(piece.data(), piece.size());
      Intact = Intact && piece.find_first_not_of('q') == std::string::npos;
    }
    Bytes = int64_t{pieces} << 20;
  }
};

void RegisterTestPages() {
  InitializeDataPages();
  GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
  GlobalObjManager().RegisterObj<TTestFramePage>(91002);
  GlobalObjManager().RegisterObj<TBulkPage>(TBulkPage::kType);
}

struct TFieldReader {
  TStream& s;
  int32_t Int() { int32_t v = 0; StreamReadInt(s, v); return v; }
  uint16_t Word() { uint16_t v = 0; StreamReadWord(s, v); return v; }
  bool Bool() { bool v = false; StreamReadBool(s, v); return v; }
  std::string Str() { std::string v; StreamReadStr(s, v); return v; }
};

// Writes a document header of an old version by hand (the fields that version carries).
void WriteOldHeader(TStream& s, int32_t version, const std::string& name) {
  StreamWriteStr(s, "DEFVQ");
  StreamWriteInt(s, version);
  StreamWriteStr(s, name);
  StreamWriteInt(s, 0);
  StreamWriteInt(s, 2);  // level
  StreamWriteWord(s, 1);
  StreamWriteWord(s, 0);
}

TTestPage* AddPage(TDoc& doc, const std::string& name, int32_t marker, bool preload = false) {
  auto page = std::make_unique<TTestPage>(&doc);
  page->TableName = name;
  page->Marker = marker;
  page->SetStatusBit(psEnPreLoad, preload);
  return static_cast<TTestPage*>(doc.AddTable(std::move(page)));
}

}  // namespace

class DocTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterTestPages(); }
};

TEST_F(DocTest, NewDocumentWritesCurrentVersionWithAllPagesIncluded) {
  TDoc doc;
  EXPECT_EQ(doc.Head.Name, "分项工程");
  EXPECT_EQ(doc.DocType(), 8000);
  TMemoryStream s;
  doc.SaveToStream(s);
  s.SetPosition(0);
  TFieldReader r{s};
  EXPECT_EQ(r.Str(), "DEFVQ");
  EXPECT_EQ(r.Int(), 1000);
  EXPECT_EQ(r.Str(), "分项工程");
  EXPECT_EQ(r.Int(), 0);   // attrib
  EXPECT_EQ(r.Int(), 0);   // level
  EXPECT_EQ(r.Word(), 0);  // page no
  EXPECT_EQ(r.Word(), 0);  // group no
  EXPECT_EQ(r.Int(), 0);   // ID
  EXPECT_EQ(r.Int(), 0);   // status
  EXPECT_TRUE(r.Bool());   // include tables
  EXPECT_EQ(r.Int(), 0);   // show status
  EXPECT_EQ(r.Str(), "");  // attributes
  EXPECT_EQ(r.Int(), 0);   // remi
  EXPECT_EQ(r.Int(), 0);   // compress type
  EXPECT_EQ(r.Str().size(), 36u);
  EXPECT_EQ(r.Str(), "");
  EXPECT_EQ(r.Int(), 0);  // page count
  EXPECT_EQ(r.Int(), 0);  // records
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(DocTest, RoundTripKeepsHeaderAttributesAndPagesInEveryCompression) {
  for (int32_t compress : {0, 1, 2, 3}) {
    SCOPED_TRACE(compress);
    TDoc doc;
    doc.Head.Name = "土建";
    doc.Level = 1;
    doc.SetID(7);
    doc.SetStatusSetBit(33, true);  // bit 1
    doc.SetAttrib("color", "red");
    doc.SetCompressType(compress);
    AddPage(doc, "a", 11);
    AddPage(doc, "b", 22);
    TMemoryStream s;
    doc.SaveToStream(s);
    s.SetPosition(0);
    TDoc back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.Head.Name, "土建");
    EXPECT_EQ(back.Level, 1);
    EXPECT_EQ(back.ID(), 7);
    EXPECT_TRUE(back.GetStatusSetBit(1));
    EXPECT_TRUE(back.ReadOnly());
    EXPECT_EQ(back.GetAttrib("COLOR"), "red");
    EXPECT_EQ(back.UniqIDStr(), doc.UniqIDStr());
    ASSERT_EQ(back.TableCount(), 2);
    EXPECT_EQ(static_cast<TTestPage*>(back.GetTable(1))->Marker, 22);
    EXPECT_EQ(back.GetTable(0)->ParentDoc(), &back);
    EXPECT_FALSE(back.Changed());
    EXPECT_EQ(back.GetTable(2), nullptr);
  }
}

// A fake project storage that keeps whole documents by ID.
class TFakeDocStorage {
public:
  std::map<int32_t, std::string> Elements;
  int Loads = 0;
  void Save(TDoc& doc) {
    TMemoryStream s;
    const bool include = doc.IncludeTables();
    doc.SetIncludeTables(true);
    doc.SaveToStream(s);
    doc.SetIncludeTables(include);
    Elements[doc.ID()] = std::string(s.View());
  }
  void Load(TDoc& doc) {
    ++Loads;
    TMemoryStream s;
    const std::string& bytes = Elements.at(doc.ID());
    s.WriteBuffer(bytes.data(), bytes.size());
    s.SetPosition(0);
    doc.LoadFromStream(s);
  }
};

TEST_F(DocTest, PreloadedPagesOnlyAndTheRestMountedFromTheProject) {
  TAllDoc project;
  TFakeDocStorage storage;
  project.OnNeedLoadDoc = [&](TAllDoc*, TDoc* doc, bool& loaded) {
    storage.Load(*doc);
    loaded = true;
  };
  TDoc* doc = project.AddDoc(std::make_unique<TDoc>(&project));
  AddPage(*doc, "A", 1, true);
  AddPage(*doc, "B", 2);
  doc->SetIncludeTables(false);
  storage.Save(*doc);
  TMemoryStream s;
  doc->SaveToStream(s);
  s.SetPosition(0);
  // Read it back into a second document of the project.
  auto second = std::make_unique<TDoc>(&project);
  second->LoadFromStream(s);
  EXPECT_FALSE(second->LoadedTables());
  EXPECT_EQ(second->Pages().LoadedCount(), 1);
  EXPECT_EQ(second->Pages().Loaded()[0]->TableName, "A");
  second->SetID(doc->ID());
  TDoc* read = project.AddDoc(std::move(second));
  read->SetID(doc->ID());
  EXPECT_EQ(storage.Loads, 0);
  EXPECT_EQ(read->Pages().Count(), 2);  // the stated count, nothing loaded yet
  EXPECT_EQ(storage.Loads, 0);
  TDataPageBase* b = read->GetTable(1);
  EXPECT_EQ(storage.Loads, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->TableName, "B");
  EXPECT_TRUE(read->LoadedTables());
  EXPECT_FALSE(read->IncludeTables());  // mounting does not change how it is written
}

TEST_F(DocTest, MountingWithoutProjectOrInnerDataFails) {
  TDoc doc;
  AddPage(doc, "A", 1);
  doc.SetIncludeTables(false);
  TMemoryStream s;
  doc.SaveToStream(s);
  s.SetPosition(0);
  TDoc back;
  back.LoadFromStream(s);
  try {
    back.MountData();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error in Reload Document(no AllDoc)");
  }
  EXPECT_TRUE(back.LoadedTables());
}

TEST_F(DocTest, UnmountThenMountRestoresEveryPage) {
  for (bool include : {true, false}) {
    SCOPED_TRACE(include);
    TDoc doc;
    AddPage(doc, "A", 1, true);
    AddPage(doc, "B", 2);
    AddPage(doc, "C", 3);
    doc.SetIncludeTables(include);
    doc.UnMountData();
    EXPECT_FALSE(doc.LoadedTables());
    EXPECT_TRUE(doc.HasInnerData());
    EXPECT_EQ(doc.Pages().LoadedCount(), 1);
    EXPECT_EQ(doc.Pages().Count(), 3);
    ASSERT_EQ(doc.TableCount(), 3);  // mounts again
    EXPECT_FALSE(doc.HasInnerData());
    EXPECT_TRUE(doc.LoadedTables());
    EXPECT_EQ(static_cast<TTestPage*>(doc.GetTable(2))->Marker, 3);
    EXPECT_EQ(doc.IncludeTables(), include);
  }
}

// The memory copy of a compressed document whose page streams more than a file may inflate to
// (a unit project of a large bid file) mounts again whole.
TEST_F(DocTest, UnmountThenMountRestoresAPageLargerThanTheFileCap) {
  TDoc doc;
  doc.SetCompressType(2);
  auto page = std::make_unique<TBulkPage>(&doc);
  page->Bytes = kDefaultInflateLimit + (int64_t{8} << 20);
  doc.AddTable(std::move(page));
  AddPage(doc, "B", 2);
  doc.UnMountData();
  ASSERT_TRUE(doc.HasInnerData());
  EXPECT_LT(doc.Pages().LoadedCount(), 2);
  ASSERT_EQ(doc.TableCount(), 2);  // mounts again
  auto* bulk = ObjectAs<TBulkPage>(doc.GetTable(0));
  ASSERT_NE(bulk, nullptr);
  EXPECT_EQ(bulk->Bytes, kDefaultInflateLimit + (int64_t{8} << 20));
  EXPECT_TRUE(bulk->Intact);
  EXPECT_EQ(static_cast<TTestPage*>(doc.GetTable(1))->Marker, 2);
  EXPECT_EQ(doc.CompressType(), 2);
}

TEST_F(DocTest, Version119ReadsWithoutIdStatusOrIncludeFlag) {
  TMemoryStream s;
  WriteOldHeader(s, 119, "旧");
  StreamWriteInt(s, 1);  // one record
  TTestPage page(nullptr);
  page.TableName = "OLD";
  page.Marker = 9;
  TMemoryStream body;
  page.SaveToStream(body);
  StreamWriteInt(s, TTestPage::kType);
  StreamWriteInt(s, static_cast<int32_t>(body.Size()));
  s.WriteBuffer(body.View().data(), body.View().size());
  s.SetPosition(0);
  TDoc doc;
  doc.LoadFromStream(s);
  EXPECT_EQ(doc.LoadingVer(), 119);
  EXPECT_EQ(doc.Head.Name, "旧");
  EXPECT_EQ(doc.Level, 2);
  EXPECT_EQ(doc.ID(), 0);
  EXPECT_TRUE(doc.IncludeTables());
  EXPECT_TRUE(doc.LoadedTables());
  ASSERT_EQ(doc.TableCount(), 1);
  EXPECT_EQ(static_cast<TTestPage*>(doc.GetTable(0))->Marker, 9);
}

TEST_F(DocTest, RecordsOfVersionsBefore110HaveNoSize) {
  TMemoryStream s;
  WriteOldHeader(s, 105, "x");
  StreamWriteInt(s, 2);
  for (int32_t marker : {4, 5}) {
    TTestPage page(nullptr);
    page.Marker = marker;
    StreamWriteInt(s, TTestPage::kType);
    page.SaveToStream(s);
  }
  s.SetPosition(0);
  TDoc doc;
  doc.LoadFromStream(s);
  ASSERT_EQ(doc.TableCount(), 2);
  EXPECT_EQ(static_cast<TTestPage*>(doc.GetTable(1))->Marker, 5);
}

namespace {

// A stream of three pages whose middle page body is damaged.
std::string DocWithBrokenMiddle(int32_t compress) {
  TDoc doc;
  doc.SetCompressType(compress);
  AddPage(doc, "A", 1);
  AddPage(doc, "B", 2);
  AddPage(doc, "C", 3);
  TMemoryStream s;
  doc.SaveToStream(s);
  std::string bytes(s.View());
  // The second record's body starts after the first record: find it by its class ID.
  const std::string id(reinterpret_cast<const char*>(&TTestPage::kType), 4);
  const size_t first = bytes.find(id);
  int32_t firstSize = 0;
  std::memcpy(&firstSize, bytes.data() + first + 4, 4);
  const size_t second = first + 8 + static_cast<size_t>(firstSize);
  // Damage the body's first bytes (the zlib header or the page tag).
  bytes[second + 8] = '\x7f';
  bytes[second + 9] = '\x7f';
  bytes[second + 10] = '\x7f';
  return bytes;
}

}  // namespace

TEST_F(DocTest, IgnoredFailureGoesOnOnlyForCompressedPagesAndMarksPartlyLoaded) {
  for (int32_t compress : {2, 0}) {
    SCOPED_TRACE(compress);
    const std::string bytes = DocWithBrokenMiddle(compress);
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), bytes.size());
    s.SetPosition(0);
    TDoc doc;
    int calls = 0;
    doc.OnLoadError = [&](TObject* sender, TObject*, const std::exception&,
                          TFileLoadErrorAction& action) {
      EXPECT_EQ(sender, &doc);
      ++calls;
      action = flaIgnore;
    };
    doc.LoadFromStream(s);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(doc.PartlyLoaded());
    EXPECT_TRUE(doc.ReadOnly());
    std::vector<int32_t> markers;
    for (int i = 0; i < doc.TableCount(); ++i)
      markers.push_back(static_cast<TTestPage*>(doc.GetTable(i))->Marker);
    // The broken page is kept as created (its marker never read).
    if (compress == 2)
      EXPECT_EQ(markers, (std::vector<int32_t>{1, 0, 3}));
    else
      EXPECT_EQ(markers, (std::vector<int32_t>{1, 0}));
    // A partly read document is not written over its file.
    EXPECT_FALSE(doc.SaveToAloneFile("/nonexistent-dir/x.fgc"));
  }
}

// A document of a set read only partly tells it in the box the set was handed, not the
// process's. Below an operation's edge (a batch run mounting documents again) that reads nothing
// of the process.
TEST_F(DocTest, ADocumentOfASetReadOnlyPartlyTellsItInTheSetsBox) {
  auto processBox = BindNew<BMessageBox, TRecordingMessageBox>();
  auto setBox = std::make_shared<TRecordingMessageBox>();
  TAllDoc set;
  TTableSettings settings;
  settings.Box = setBox;
  set.SetTableSettings(settings);
  testing_support::TProcessReadsHeard heard;
  platform::TBelowEdge below("the test's run");

  const std::string bytes = DocWithBrokenMiddle(2);
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  TDoc doc(&set);
  doc.OnLoadError = [](TObject*, TObject*, const std::exception&, TFileLoadErrorAction& action) {
    action = flaIgnore;
  };
  doc.LoadFromStream(s);
  const auto told = setBox->Calls();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].Text, "文档未能完整调入，已按只读方式打开");
  EXPECT_TRUE(processBox->Calls().empty());
  EXPECT_TRUE(heard.Reads().empty()) << ::testing::PrintToString(heard.Reads());
}

TEST_F(DocTest, AbortKeepsThePagesBeforeAndUnhandledFailureChangesNothing) {
  const std::string bytes = DocWithBrokenMiddle(2);
  {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), bytes.size());
    s.SetPosition(0);
    TDoc doc;
    doc.OnLoadError = [](TObject*, TObject*, const std::exception&, TFileLoadErrorAction& a) {
      a = flaAbort;
    };
    doc.LoadFromStream(s);
    EXPECT_EQ(doc.TableCount(), 1);
  }
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  TDoc doc;
  doc.Head.Name = "mine";
  AddPage(doc, "KEEP", 5);
  EXPECT_THROW(doc.LoadFromStream(s), std::exception);
  EXPECT_EQ(doc.Head.Name, "mine");
  ASSERT_EQ(doc.TableCount(), 1);
  EXPECT_EQ(doc.GetTable(0)->TableName, "KEEP");
}

TEST_F(DocTest, WrongTagPutsTheStreamBack) {
  TMemoryStream s;
  StreamWriteStr(s, "XXXXX");
  StreamWriteInt(s, 1000);
  s.SetPosition(0);
  TDoc doc;
  try {
    doc.LoadFromStream(s);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "错误的文件类型");
  }
  EXPECT_EQ(s.Position(), 0);
}

TEST_F(DocTest, UnknownClassWithSizeIsKeptRawAndWrittenBack) {
  TDoc doc;
  AddPage(doc, "A", 1);
  TMemoryStream s;
  doc.SaveToStream(s);
  std::string bytes(s.View());
  const std::string id(reinterpret_cast<const char*>(&TTestPage::kType), 4);
  const int32_t unknown = 91999;
  bytes.replace(bytes.find(id), 4, reinterpret_cast<const char*>(&unknown), 4);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), bytes.size());
  in.SetPosition(0);
  TDoc back;
  back.LoadFromStream(in);
  ASSERT_EQ(back.TableCount(), 1);
  EXPECT_TRUE(back.GetTable(0)->InheritsFrom(TSaveDataPage::StaticClass()));
}

TEST_F(DocTest, EveryTruncationAndForgedCountFailsCleanly) {
  TDoc doc;
  doc.SetCompressType(2);
  AddPage(doc, "A", 1);
  AddPage(doc, "B", 2);
  TMemoryStream s;
  doc.SaveToStream(s);
  const std::string bytes(s.View());
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TDoc target;
    target.Head.Name = "keep";
    EXPECT_THROW(target.LoadFromStream(cut), std::exception) << n;
    EXPECT_EQ(target.Head.Name, "keep");
    EXPECT_EQ(target.TableCount(), 0);
  }
  // A huge record count.
  std::string forged = bytes;
  const std::string id(reinterpret_cast<const char*>(&TTestPage::kType), 4);
  const size_t recordCount = forged.find(id) - 4;
  const int32_t huge = 0x7fffffff;
  forged.replace(recordCount, 4, reinterpret_cast<const char*>(&huge), 4);
  TMemoryStream in;
  in.WriteBuffer(forged.data(), forged.size());
  in.SetPosition(0);
  TDoc target;
  EXPECT_THROW(target.LoadFromStream(in), EReadError);
}

TEST_F(DocTest, PageListOperations) {
  TDoc doc;
  TTestPage* a = AddPage(doc, "summary", 1);
  AddPage(doc, "b", 2);
  EXPECT_EQ(a->TableName, "SUMMARY");
  EXPECT_TRUE(doc.Changed());
  doc.ClearChangedStatus();
  EXPECT_EQ(doc.TableByName("Summary"), a);
  TTestPage stray(nullptr);
  EXPECT_EQ(doc.DeleteTable(&stray), -1);
  EXPECT_EQ(doc.TableCount(), 2);
  doc.MoveTable(0, 1);
  EXPECT_EQ(doc.IndexOfTable(a), 1);
  EXPECT_EQ(doc.DeleteTable(a), 1);
  EXPECT_EQ(doc.TableCount(), 1);
  doc.ClearTables();
  EXPECT_EQ(doc.TableCount(), 0);
}

TEST_F(DocTest, TableByNameExFindsSubTables) {
  TDoc doc;
  auto frame = std::make_unique<TTestFramePage>(&doc);
  frame->TableName = "SUMMARY";
  auto detail = std::make_unique<TTestPage>(&doc);
  detail->TableName = "DETAIL";
  TDataPageBase* sub = detail.get();
  frame->Subs.push_back(std::move(detail));
  TDataPageBase* top = doc.AddTable(std::move(frame));
  EXPECT_EQ(doc.TableByNameEx("SUMMARY@DETAIL"), sub);
  EXPECT_EQ(doc.TableByNameEx("summary"), top);
  EXPECT_EQ(doc.TableByNameEx("NONE@DETAIL"), nullptr);
  EXPECT_EQ(doc.TableByTypeEx(91002), top);
}

TEST_F(DocTest, ChangesMarkTheProjectAndCloneCopiesPages) {
  TAllDoc project;
  int fired = 0;
  TDoc* doc = project.AddDoc(std::make_unique<TDoc>(&project));
  doc->OnDocChanged = [&](TDoc*) { ++fired; };
  AddPage(*doc, "A", 4);
  EXPECT_TRUE(project.Changed());
  EXPECT_EQ(fired, 1);
  doc->SetChanged(false);
  EXPECT_TRUE(doc->Changed());  // sticky
  doc->UniqIDStr();
  std::unique_ptr<TDoc> copy = doc->Clone();
  ASSERT_EQ(copy->TableCount(), 1);
  EXPECT_EQ(copy->GetTable(0)->TableName, "A");
  EXPECT_NE(copy->GetTable(0), doc->GetTable(0));
  EXPECT_EQ(copy->UniqIDStr(), doc->UniqIDStr());
  EXPECT_EQ(copy->Parent(), &project);
}
