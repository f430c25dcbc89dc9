#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DocTestSupport.h"
#include "base/core/records/XmlValues.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/DocModule.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/storage/ZipStorage.h"
#include "platform/ScopeExit.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// A project storage over a zip container: the project in its default element, each document
// in the element named by its ID.
class TZipDocStorage : public TZipStorageFile, public virtual IDocumentStorage {
  LUMTREX_CLASS(TZipDocStorage, TZipStorageFile, IDocumentStorage)
public:
  bool AttachStorage(ComPtr<IStorageFile>) override { return false; }
  void LoadDoc(TDoc& doc) override {
    auto s = OpenStream(TAllDoc::IdToFileName(doc.ID()), kOpenRead);
    doc.LoadFromStream(*s);
  }
  void SaveDoc(TDoc& doc) override {
    auto s = CreateStream(TAllDoc::IdToFileName(doc.ID()));
    doc.SaveToStream(*s);
    s->Commit();
  }
  bool DeleteDoc(TDoc& doc) override { return DeleteElement(TAllDoc::IdToFileName(doc.ID())); }
  void LoadAllDoc(TAllDoc& project) override {
    auto s = OpenStream(kDefaultDocumentElement, kOpenRead);
    project.LoadFromStream(*s);
  }
  void SaveAllDoc(TAllDoc& project) override {
    auto s = CreateStream(kDefaultDocumentElement);
    project.SaveToStream(*s);
    s->Commit();
  }
  void LoadAllDoc(TAllDoc& project, std::string&) override { LoadAllDoc(project); }
  void SaveAllDoc(TAllDoc& project, const std::string&) override { SaveAllDoc(project); }
  bool LockDoc(TDoc&) override { return true; }
  bool UnLockDoc(TDoc&) override { return true; }
  void SetFileName(const std::string&) override {}
  int32_t SaveFile(std::string&, const TStorageCheckCallback&) override { return 0; }
  int32_t SaveAsFile(const std::string&, std::string&, const TStorageCheckCallback&) override {
    return 0;
  }
  uint8_t StorageLevel() override { return 2; }
};

// A page whose XML form carries its record, as the record pages' forms do.
class TRecordXmlPage : public TTestPage {
  LUMTREX_CLASS(TRecordXmlPage, TTestPage)
public:
  static constexpr int32_t kType = 91011;
  explicit TRecordXmlPage(TDoc* doc) : TTestPage(doc) { SetTableType(kType); }
  static TObject* CreateInstance(TObject* owner) { return new TRecordXmlPage(ObjectAs<TDoc>(owner)); }
  void XMLEnCode(platform::XmlNode e) const override {
    TTestPage::XMLEnCode(e);
    Record.XMLEnCode(XmlAddChild(e, "Record"));
  }
  void XMLDecode(platform::XmlNode e) override {
    TTestPage::XMLDecode(e);
    if (XmlNode r = XmlFindChild(e, "Record")) Record.XMLDecode(r);
  }
};

TGUID Guid(uint8_t first) {
  uint8_t b[16] = {first, 1, 2, 3};
  return platform::GuidFromBytes(b);
}

}  // namespace

class DocManagersTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
    GlobalObjManager().RegisterObj<TRecordXmlPage>(TRecordXmlPage::kType);
    FStorage = ComPtr<TZipDocStorage>(new TZipDocStorage());
    FStorage->Open(FDir / "project.zip", kOpenCreate);
  }

  TDoc* AddDocWithRecord(TAllDoc& project, const TGUID& record) {
    auto doc = std::make_unique<TDoc>(&project);
    auto page = std::make_unique<TRecordXmlPage>(doc.get());
    page->TableName = "P";
    page->Record.SetUniqID(record);
    doc->AddTable(std::move(page));
    return project.AddDoc(std::move(doc));
  }

  TempFolder FDir;
  ComPtr<TZipDocStorage> FStorage;
};

TEST_F(DocManagersTest, ProjectHandsOutManagersOverItsStorage) {
  TAllDoc project;
  EXPECT_EQ(project.GetMemoManager(), nullptr);  // no storage
  project.SetStorageFile(ComPtr<IDocumentStorage>(FStorage));
  auto* memo = dynamic_cast<TStorageMemoManager*>(project.GetMemoManager());
  auto* attrib = dynamic_cast<TMemoryMemoManager*>(project.GetAttribManager());
  auto* modify = dynamic_cast<TMemoryMemoManager*>(project.GetModifyManager());
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(attrib, nullptr);
  ASSERT_NE(modify, nullptr);
  EXPECT_EQ(attrib->IndexName(), kDefaultAttribManIndexElement);
  EXPECT_EQ(modify->IndexName(), kDefaultModifyManIndexElement);
  EXPECT_EQ(project.GetMemoManager(), memo);  // made once
  EXPECT_NE(project.MemoManagerBuffer(), nullptr);
  project.EnabledAttribManager = false;
  EXPECT_EQ(project.GetAttribManager(), nullptr);
  EXPECT_EQ(project.MemoManagerBuffer(), nullptr);

  // Saving the project writes the indexes of the managers it hands out.
  memo->WriteMemoText(Guid(1), 1, "x", 0);
  TMemoryStream s;
  project.SaveToStream(s);
  EXPECT_TRUE(FStorage->ElementExists(kDefaultMemoManIndexElement));
  EXPECT_TRUE(FStorage->ElementExists(kDefaultModifyManIndexElement));
  EXPECT_FALSE(FStorage->ElementExists(kDefaultAttribManIndexElement));
}

TEST_F(DocManagersTest, DocumentMovesTheMemosOfItsRecordsOnce) {
  TAllDoc project;
  project.SetStorageFile(ComPtr<IDocumentStorage>(FStorage));
  const TGUID held = Guid(1), foreign = Guid(2);
  project.GetAttribManager()->WriteMemoText(held, 3, "属性", 1);
  project.GetAttribManager()->WriteMemoText(foreign, 3, "other", 1);
  project.GetMemoManager()->WriteMemoText(held, 4, "备注", 2);
  TDoc* doc = AddDocWithRecord(project, held);
  doc->SetID(255);

  IMemoManager* own = doc->GetAttribManager();
  auto* memory = dynamic_cast<TMemoryMemoManager*>(own);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->IndexName(), kDefaultAttribManIndexElement + "0000FF");
  std::string text;
  int32_t format = 0;
  EXPECT_EQ(own->ReadMemoText(held, 3, text, format), 0);
  EXPECT_EQ(text, "属性");
  EXPECT_FALSE(own->HasMemos(foreign));
  // All three kinds moved at once; the memo kind came from the storage manager's element.
  EXPECT_TRUE(FStorage->ElementExists(kDefaultMemoManIndexElement + "0000FF"));
  EXPECT_EQ(doc->GetMemoManager()->ReadMemoText(held, 4, text, format), 0);
  EXPECT_EQ(text, "备注");
  EXPECT_EQ(doc->GetAttribManager(), own);

  // With DisTransOldAttrib nothing moves.
  project.DisTransOldAttrib = true;
  TDoc* second = AddDocWithRecord(project, held);
  EXPECT_FALSE(second->GetAttribManager()->HasMemos(held));

  // Without a storage a document has no managers.
  TAllDoc bare;
  EXPECT_EQ(AddDocWithRecord(bare, held)->GetMemoManager(), nullptr);
  TDoc alone;
  EXPECT_EQ(alone.GetModifyManager(), nullptr);
}

TEST_F(DocManagersTest, DocumentAndProjectXmlForms) {
  TAllDoc project;
  project.SetAttrib("KIND", "1");
  TDoc* doc = AddDocWithRecord(project, Guid(7));
  doc->Head.Name = "土建";
  doc->Level = 1;
  const std::string xml = project.XMLText();
  for (const char* part : {"<Attribs>", "<ChildDocs>", "<DocType>8000</DocType>", "<土建>",
                           "<ChildTables>", "<TableType>91011</TableType>", "<P>", "<Level>1</Level>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  EXPECT_NE(xml.find(platform::GuidToString(Guid(7))), std::string::npos);

  TAllDoc back;
  back.SetXMLText(xml);
  ASSERT_EQ(back.Count(), 1);
  TDoc* docBack = back.DocByIndex(0);
  EXPECT_EQ(docBack->Head.Name, "土建");
  EXPECT_EQ(docBack->Level, 1);
  EXPECT_EQ(docBack->ID(), doc->ID());
  EXPECT_EQ(back.GetAttrib("KIND"), "1");
  ASSERT_EQ(docBack->TableCount(), 1);
  auto* page = ObjectAs<TRecordXmlPage>(docBack->GetTable(0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Record.UniqID(), Guid(7));

  // Without IncludeTables a document writes no pages.
  doc->SetIncludeTables(false);
  EXPECT_EQ(doc->XMLText().find("ChildTables"), std::string::npos);

  // An unknown page class leaves the document as it was.
  std::string forged = docBack->XMLText();
  const size_t at = forged.find("91011");
  forged.replace(at, 5, "91999");
  TDoc target;
  target.Head.Name = "原样";
  EXPECT_THROW(target.SetXMLText(forged), Exception);
  EXPECT_EQ(target.Head.Name, "原样");
}

TEST_F(DocManagersTest, MemoryLimitCommitsDocumentsIntoTheStorage) {
  TAllDoc project;
  project.SetStorageFile(ComPtr<IDocumentStorage>(FStorage));
  project.SetUseStorage(true);
  project.SetIncludeTables(false);
  TDoc* kept = AddDocWithRecord(project, Guid(1));
  TDoc* related = AddDocWithRecord(project, Guid(2));
  TDoc* other = AddDocWithRecord(project, Guid(3));
  kept->SetAttrib("RELATEDOCGUID", related->UniqIDStr());
  TProjectMemLimit limit(project);
  EXPECT_EQ(limit.DocAttrib(kept, "relatedocguid"), related->UniqIDStr());
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
  CommitDocsOnMemLimit(limit, kept, nullptr, 0);
  Bindings().Unbind<BWorkingSetProbe>();
  EXPECT_TRUE(kept->LoadedTables());
  EXPECT_TRUE(related->LoadedTables());  // the kept document relates to it
  EXPECT_FALSE(other->LoadedTables());
  EXPECT_TRUE(FStorage->ElementExists(TAllDoc::IdToFileName(other->ID())));
  // The committed document mounts again from its element, whichever way its pages are asked for.
  ASSERT_EQ(other->TableCount(), 1);
  EXPECT_EQ(ObjectAs<TRecordXmlPage>(other->GetTable(0))->Record.UniqID(), Guid(3));
  const std::vector<std::function<TDataPageBase*(TDoc&)>> asks = {
      [](TDoc& d) { return d.TableByName("P"); },
      [](TDoc& d) { return d.GetTable(0); },
      [](TDoc& d) { return d.PageCount() == 1 ? d.Page(0) : nullptr; },
  };
  for (size_t i = 0; i < asks.size(); ++i) {
    SCOPED_TRACE(i);
    // A document made in memory (as a load makes them), committed before it was ever mounted.
    const TGUID guid = Guid(static_cast<uint8_t>(10 + i));
    TDoc* fresh = AddDocWithRecord(project, guid);
    for (int round = 0; round < 2; ++round) {
      project.CommitDoc(*fresh);
      ASSERT_FALSE(fresh->LoadedTables());
      auto* page = ObjectAs<TRecordXmlPage>(asks[i](*fresh));
      ASSERT_NE(page, nullptr) << "round " << round;
      EXPECT_EQ(page->Record.UniqID(), guid);
      EXPECT_TRUE(fresh->LoadedTables());
    }
  }
}

// A project with nowhere to commit to (no storage, or its pages inside its own stream, as a bid
// file loaded for printing) gives a document over the limit a memory copy of its own instead of
// raising: it unloads, and mounts again from the copy with the same pages.
TEST_F(DocManagersTest, MemoryLimitWithoutAStorageUnloadsIntoMemoryCopies) {
  struct TCase {
    const char* Name;
    bool Storage;
    bool UseStorage;
  };
  for (const TCase& c : {TCase{"no storage", false, false}, TCase{"pages in the project stream", true, false}}) {
    SCOPED_TRACE(c.Name);
    TAllDoc project;
    if (c.Storage) project.SetStorageFile(ComPtr<IDocumentStorage>(FStorage));
    project.SetUseStorage(c.UseStorage);
    project.SetIncludeTables(false);
    TDoc* kept = AddDocWithRecord(project, Guid(21));
    TDoc* other = AddDocWithRecord(project, Guid(22));
    TDoc* last = AddDocWithRecord(project, Guid(23));
    TProjectMemLimit limit(project);
    Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
    auto unbind = platform::ScopeExit([] { Bindings().Unbind<BWorkingSetProbe>(); });
    ASSERT_NO_THROW(CommitDocsOnMemLimit(limit, kept, nullptr, 1));
    EXPECT_TRUE(kept->LoadedTables());
    for (TDoc* d : {other, last}) {
      EXPECT_FALSE(d->LoadedTables());
      EXPECT_TRUE(d->HasInnerData());
    }
    EXPECT_FALSE(FStorage->ElementExists(TAllDoc::IdToFileName(other->ID()))) << "nothing written to a storage";
    // One look mounts each again from its copy, by name or by index, with its record.
    auto* byName = ObjectAs<TRecordXmlPage>(other->TableByName("P"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->Record.UniqID(), Guid(22));
    auto* byIndex = ObjectAs<TRecordXmlPage>(last->GetTable(0));
    ASSERT_NE(byIndex, nullptr);
    EXPECT_EQ(byIndex->Record.UniqID(), Guid(23));
    EXPECT_TRUE(other->LoadedTables() && last->LoadedTables());
    // The one-document form over the pass's limit does the same, and again after a mount.
    TMemLimitPass pass(1);
    ASSERT_NO_THROW(CommitDocOnMemLimit(limit, other, kept, pass));
    EXPECT_FALSE(other->LoadedTables());
    ASSERT_EQ(other->TableCount(), 1);
    EXPECT_EQ(ObjectAs<TRecordXmlPage>(other->GetTable(0))->Record.UniqID(), Guid(22));
  }
}
