#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "doc/DocModule.h"
#include "doc/model/Project.h"

namespace {

TDoc* AddDoc(TAllDoc& project, const std::string& caption, int32_t level) {
  auto doc = std::make_unique<TDoc>(&project);
  doc->Head.Name = caption;
  doc->Level = level;
  return project.AddDoc(std::move(doc));
}

}  // namespace

class ProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
  }
};

TEST_F(ProjectTest, EmptyProjectWritesTheCurrentForm) {
  TAllDoc project;
  TMemoryStream s;
  project.SaveToStream(s);
  s.SetPosition(0);
  int32_t v = 0;
  std::string text;
  StreamReadInt(s, v);
  EXPECT_EQ(v, -788);
  StreamReadInt(s, v);
  EXPECT_EQ(v, 1000);
  StreamReadInt(s, v);
  EXPECT_EQ(v, 0);
  StreamReadStr(s, text);
  EXPECT_EQ(text, "");
  StreamReadStr(s, text);
  EXPECT_EQ(text, "");
  StreamReadInt(s, v);
  EXPECT_EQ(v, 0);
  StreamReadStr(s, text);
  EXPECT_EQ(text, "");
  StreamReadInt(s, v);
  EXPECT_EQ(v, 0);  // no system document
  StreamReadInt(s, v);
  EXPECT_EQ(v, 0);  // no documents
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(ProjectTest, RoundTripWithSystemDocumentAndDocuments) {
  TAllDoc project;
  project.SetAttrib("owner", "张三");
  project.SetStatusSetBit(1, true);
  auto sys = std::make_unique<TDoc>(nullptr);
  sys->Head.Name = "系统";
  project.SetSysDoc(std::move(sys));
  TDoc* a = AddDoc(project, "A", 0);
  auto page = std::make_unique<TTestPage>(a);
  page->Marker = 3;
  a->AddTable(std::move(page));
  AddDoc(project, "B", 1);
  TMemoryStream s;
  project.SaveToStream(s);
  s.SetPosition(0);
  TAllDoc back;
  back.LoadFromStream(s);
  ASSERT_NE(back.SysDoc(), nullptr);
  EXPECT_EQ(back.SysDoc()->Head.Name, "系统");
  EXPECT_EQ(back.GetAttrib("OWNER"), "张三");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.DocByIndex(1)->Level, 1);
  EXPECT_EQ(back.DocByIndex(0)->ID(), 1);
  EXPECT_EQ(back.DocByIndex(0)->Parent(), &back);
  EXPECT_EQ(back.DocByIndex(0)->CompressType(), 2);
  EXPECT_EQ(static_cast<TTestPage*>(back.DocByIndex(0)->GetTable(0))->Marker, 3);
}

TEST_F(ProjectTest, OldFormStartsWithTheDocumentCount) {
  TMemoryStream s;
  StreamWriteInt(s, 2);
  for (const char* caption : {"一", "二"}) {
    TDoc doc;
    doc.Head.Name = caption;
    StreamWriteInt(s, 8000);
    doc.SaveToStream(s);
  }
  s.SetPosition(0);
  TAllDoc project;
  project.SetAttrib("x", "1");
  project.LoadFromStream(s);
  ASSERT_EQ(project.Count(), 2);
  EXPECT_EQ(project.DocByIndex(1)->Head.Name, "二");
  EXPECT_TRUE(project.GetStatusSetBit(1));
  EXPECT_TRUE(project.AttribList().empty());
  // Documents read with ID 0 get IDs in list order.
  EXPECT_EQ(project.DocByIndex(0)->ID(), 1);
  EXPECT_EQ(project.DocByIndex(1)->ID(), 2);
}

TEST_F(ProjectTest, CreateDocAndIds) {
  TAllDoc project;
  std::unique_ptr<TDoc> doc = project.CreateDoc(10000);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(&doc->ClassType(), &TDoc::StaticClass());
  EXPECT_EQ(doc->Parent(), &project);
  EXPECT_EQ(project.CreateDoc(TTestPage::kType), nullptr);
  EXPECT_EQ(project.CreateDoc(424242), nullptr);
  TDoc* a = AddDoc(project, "a", 0);
  TDoc* b = AddDoc(project, "b", 0);
  a->SetID(3);
  b->SetID(7);
  EXPECT_EQ(AddDoc(project, "c", 0)->ID(), 8);
  EXPECT_EQ(project.DocByID(7), b);
  EXPECT_EQ(TAllDoc::IdToFileName(255), std::string("\x05MainDoc000000FF"));
}

TEST_F(ProjectTest, TreeQueries) {
  TAllDoc project;
  TDoc* a = AddDoc(project, "A", 0);
  AddDoc(project, "B", 1);
  AddDoc(project, "C", 2);
  AddDoc(project, "D", 1);
  AddDoc(project, "E", 0);
  EXPECT_EQ(project.GetChildCount("A", false), 2);
  EXPECT_EQ(project.GetChildCount("A", true), 3);
  EXPECT_EQ(project.GetChildCount("", false), 2);
  EXPECT_EQ(project.GetChildCount("none", false), -1);
  EXPECT_EQ(project.GetChildName("A", 2, false, false, false), "D");
  EXPECT_EQ(project.GetChildName("A", 3, false, false, false), "");
  EXPECT_EQ(project.GetChildName("A", 1, true, false, false), project.DocByName("B")->DocNameID());
  EXPECT_EQ(project.GetParentName("C", false), "B");
  EXPECT_EQ(project.GetParentName("A", false), "");
  EXPECT_FALSE(project.DeleteDocEx(a, false));
  EXPECT_EQ(project.Count(), 5);
  EXPECT_TRUE(project.DeleteDocEx(project.DocByName("D"), false));
  EXPECT_TRUE(project.DeleteDocEx(a, true));
  ASSERT_EQ(project.Count(), 1);
  EXPECT_EQ(project.DocByIndex(0)->Head.Name, "E");
  std::vector<std::string> names;
  EXPECT_EQ(project.GetChilds(names), 1);
}

TEST_F(ProjectTest, DocByNameWithGuidWinsOverCaption) {
  TAllDoc project;
  TDoc* target = AddDoc(project, "target", 0);
  const std::string name = "@_" + target->UniqIDStr();
  TDoc* impostor = AddDoc(project, name, 0);
  project.MoveDocTo(impostor, 0);
  EXPECT_EQ(project.DocByName(name), target);
  EXPECT_EQ(project.DocByName("TARGET"), target);
  EXPECT_EQ(project.DocByName(""), nullptr);
}

TEST_F(ProjectTest, IncludeTablesIsTrueWithoutStorage) {
  TAllDoc project;
  project.SetIncludeTables(false);
  EXPECT_TRUE(project.IncludeTables());
  project.SetUseStorage(true);
  EXPECT_FALSE(project.IncludeTables());
  TDoc* doc = AddDoc(project, "d", 0);
  EXPECT_THROW(project.CommitDoc(*doc), Exception);
  bool loaded = false;
  try {
    project.NeedLoadDoc(doc, loaded);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "调入doc错");
  }
}

TEST_F(ProjectTest, IgnoredDocumentFailureStopsReadingAndMarksPartlyLoaded) {
  TAllDoc project;
  AddDoc(project, "A", 0);
  AddDoc(project, "B", 0);
  AddDoc(project, "C", 0);
  TMemoryStream s;
  project.SaveToStream(s);
  std::string bytes(s.View());
  // Break the second document's tag.
  const size_t first = bytes.find("DEFVQ");
  const size_t second = bytes.find("DEFVQ", first + 5);
  bytes[second] = 'X';
  for (TFileLoadErrorAction action : {flaIgnore, flaAbort}) {
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), bytes.size());
    in.SetPosition(0);
    TAllDoc back;
    back.OnLoadError = [&](TObject* sender, TObject*, const std::exception&,
                           TFileLoadErrorAction& a) {
      if (sender == &back) a = action;
    };
    back.LoadFromStream(in);
    EXPECT_EQ(back.Count(), action == flaIgnore ? 2 : 1);
    EXPECT_TRUE(back.PartlyLoaded());
    EXPECT_TRUE(back.ReadOnly());
    EXPECT_TRUE(back.DocByIndex(0)->ReadOnly());
    EXPECT_FALSE(back.SaveToAloneFile("/nonexistent-dir/p.zwq"));
  }
}

TEST_F(ProjectTest, TruncatedAndForgedStreamsLeaveTheProjectAsItWas) {
  TAllDoc project;
  AddDoc(project, "A", 0);
  TMemoryStream s;
  project.SaveToStream(s);
  const std::string bytes(s.View());
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TAllDoc target;
    AddDoc(target, "keep", 0);
    EXPECT_THROW(target.LoadFromStream(cut), std::exception) << n;
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.DocByIndex(0)->Head.Name, "keep");
  }
  TMemoryStream forged;
  StreamWriteInt(forged, 0x7fffffff);  // old form with a huge count
  forged.SetPosition(0);
  TAllDoc target;
  EXPECT_THROW(target.LoadFromStream(forged), EReadError);
  TMemoryStream unknown;
  StreamWriteInt(unknown, 1);
  StreamWriteInt(unknown, 777777);
  unknown.SetPosition(0);
  try {
    target.LoadFromStream(unknown);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "错误的文件类型");
  }
}

TEST_F(ProjectTest, CloneCopiesDocumentsWithNewIds) {
  TAllDoc project;
  TDoc* a = AddDoc(project, "A", 0);
  a->SetID(5);
  project.SetAttrib("k", "v");
  std::unique_ptr<TAllDoc> copy = project.Clone();
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->DocByIndex(0)->Head.Name, "A");
  EXPECT_EQ(copy->DocByIndex(0)->ID(), 1);
  EXPECT_EQ(copy->DocByIndex(0)->Parent(), copy.get());
  EXPECT_EQ(copy->GetAttrib("K"), "v");
}
