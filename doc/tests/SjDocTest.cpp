#include <gtest/gtest.h>

#include <filesystem>

#include "DocTestSupport.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "doc/DocModule.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/SjDoc.h"
#include "doc/model/StorageManager.h"
#include "platform/text/CodePage.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TSjDoc> MakeSjDoc(int32_t marker) {
  auto project = std::make_unique<TSjDoc>();
  project->gcsys().gcmc = "工程甲";
  auto doc = std::make_unique<TTestDoc>(project.get());
  doc->Head.Name = "文档";
  doc->AddTestPage("T1")->Marker = marker;
  project->AddDoc(std::move(doc));
  return project;
}

int32_t MarkerOf(const TAllDoc& project) {
  if (project.Count() < 1) return -1;
  auto* page = dynamic_cast<TTestPage*>(project.DocByIndex(0)->TableByName("T1"));
  return page ? page->Marker : -1;
}

std::string SjBytes(const TData& data) {
  TMemoryStream s;
  data.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void ReadInto(TData& data, const std::string& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), bytes.size());
  s.SetPosition(0);
  data.LoadFromStream(s);
}

}  // namespace

class SjDocTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
    GlobalObjManager().RegisterObj<TTestDoc>(91100);
    SysDir().SetMbDef(FDir.Path() + "/");
  }
  TempUserFolders FUser;
  TempFolder FDir;
};

TEST_F(SjDocTest, HeaderIsOptionalAndTheOlderMagicReadsAlike) {
  auto source = MakeSjDoc(3);
  source->gcsys().FStatus = 4;
  const std::string bytes = SjBytes(*source);
  int32_t magic = 0;
  std::memcpy(&magic, bytes.data(), 4);
  EXPECT_EQ(magic, 0x19690215);

  // The older magic: read alike, flagged, written back with the current one.
  std::string older = bytes;
  const int32_t alt = 0x19750425;
  std::memcpy(older.data(), &alt, 4);
  TSjDoc read;
  ReadInto(read, older);
  EXPECT_TRUE(AltHeaderMagic());
  EXPECT_EQ(read.gcsys().gcmc, "工程甲");
  EXPECT_EQ(read.gcsys().FStatus, 4);
  EXPECT_EQ(MarkerOf(read), 3);
  EXPECT_EQ(SjBytes(read), bytes);

  // Without header: the project stream from its start, the header keeps its values.
  TSjDoc plain;
  plain.gcsys().gcmc = "保留";
  TAllDoc bare;
  bare.AddDoc(std::make_unique<TTestDoc>(&bare));
  ReadInto(plain, SjBytes(bare));
  EXPECT_FALSE(AltHeaderMagic());
  EXPECT_EQ(plain.gcsys().gcmc, "保留");
  EXPECT_EQ(plain.Count(), 1);
  EXPECT_EQ(plain.TypeID(), 10001);
  EXPECT_TRUE(TSjDoc().GetStatusSetBit(1)) << "documents stored compressed";

  // A truncated header changes nothing.
  TSjDoc cut;
  cut.gcsys().gcmc = "原样";
  EXPECT_FALSE(MessageOf([&] { ReadInto(cut, bytes.substr(0, 9)); }).empty());
  EXPECT_EQ(cut.gcsys().gcmc, "原样");
  EXPECT_EQ(cut.Count(), 0);
}

TEST_F(SjDocTest, ModifyPasswordOpensReadOnlyUnlessOffered) {
  auto source = MakeSjDoc(1);
  const std::string bytes0 = SjBytes(*source);
  TSjDoc noPassword;
  ReadInto(noPassword, bytes0);
  EXPECT_FALSE(noPassword.ReadOnly());

  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  source->SetPassWord("", ScramblePassword("改"));
  const std::string bytes = SjBytes(*source);
  struct Case {
    std::string offered;
    bool readOnly;
  };
  for (const Case& c : {Case{"", true}, Case{ScramblePassword("错"), true}, Case{ScramblePassword("改"), false}}) {
    TSjDoc read;
    read.FPwd = c.offered;
    ReadInto(read, bytes);
    EXPECT_EQ(read.ReadOnly(), c.readOnly) << c.offered;
  }
  // Removing a password tells the user.
  source->SetPassWord(ScramblePassword("开"), "");
  source->SetPassWord("", "");
  ASSERT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[0].Text, "修改权限密码被取消");
  EXPECT_EQ(box->Calls()[1].Text, "打开权限密码被取消");
}

TEST_F(SjDocTest, ScrambledPasswordsAreCutAt20BytesAndHaveNoZero) {
  EXPECT_EQ(ScramblePassword(""), "");
  const std::string a = ScramblePassword("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(a.size(), 20u);
  EXPECT_EQ(a, ScramblePassword("abcdefghijklmnopqrstXXXX"));
  EXPECT_NE(ScramblePassword("abc"), ScramblePassword("abd"));
  EXPECT_EQ(ScramblePassword("中文").size(), 4u) << "code page 936 bytes";
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string text = one + one + one;
    for (char c : ScramblePassword(platform::Cp936ToUtf8(text))) EXPECT_NE(c, '\0');
  }
}

TEST_F(SjDocTest, CheckDocPasswordAsksAndTells) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto input = BindNew<BInputBox, TRecordingInputBox>();
  const std::string file = FDir / "p.gcx";
  auto source = MakeSjDoc(8);
  source->SetPassWord(ScramblePassword("open"), ScramblePassword("edit"));
  ASSERT_TRUE(source->SaveToAloneFile(file));
  const std::string junk = FDir / "junk.gcx";
  WriteTextFile(junk, "not a project");
  struct Case {
    std::string name;
    std::string file;
    std::optional<std::string> typedOpen, typedModify;
    bool passes;
    std::vector<std::string> shown;
    bool readOnly;
  };
  const std::vector<Case> cases = {
      {"wrong type", junk, std::nullopt, std::nullopt, false, {"错误的文件类型"}, false},
      {"wrong open", file, "nope", std::nullopt, false, {"口令不正确，不能打开文件"}, false},
      {"cancelled open", file, std::nullopt, std::nullopt, false, {"口令不正确，不能打开文件"}, false},
      {"wrong modify", file, "open", "nope", true, {"口令不正确，以只读方式打开文件"}, true},
      {"both right", file, "open", "edit", true, {}, false},
  };
  for (const Case& c : cases) {
    auto before = box->Calls().size();
    auto asked = input->Calls().size();
    if (c.file == file) input->QueueAnswer(c.typedOpen);
    if (c.passes) input->QueueAnswer(c.typedModify);
    std::string modify;
    EXPECT_EQ(CheckDocPassword(c.file, modify, "", ""), c.passes) << c.name;
    std::vector<std::string> shown;
    for (size_t i = before; i < box->Calls().size(); ++i) shown.push_back(box->Calls()[i].Text);
    EXPECT_EQ(shown, c.shown) << c.name;
    if (c.file == file) {
      ASSERT_GT(input->Calls().size(), asked) << c.name;
      EXPECT_EQ(input->Calls()[asked].Caption, "输入口令-p.gcx");
      EXPECT_EQ(input->Calls()[asked].Prompt, "口令:");
    }
    if (c.passes) {
      EXPECT_EQ(input->Calls().back().Caption, "输入修改权限口令-p.gcx");
      TSjDoc loaded;
      ASSERT_TRUE(loaded.LoadFromAloneFilePwd(c.file, modify)) << c.name;
      EXPECT_EQ(loaded.ReadOnly(), c.readOnly) << c.name;
    }
  }
  // Given passwords are compared as given (already scrambled): no box.
  auto asked = input->Calls().size();
  std::string modify;
  EXPECT_TRUE(CheckDocPassword(file, modify, ScramblePassword("open"), ScramblePassword("edit")));
  EXPECT_EQ(input->Calls().size(), asked);
  TSjDoc project;
  EXPECT_TRUE(LoadSjDocFile(project, file, ScramblePassword("open"), false, ScramblePassword("edit")));
  EXPECT_FALSE(project.ReadOnly());
  EXPECT_EQ(MarkerOf(project), 8);
  std::string error;
  EXPECT_FALSE(project.LoadFromAloneFilePwdEx(junk, "", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SjDocTest, TemplatesOfEveryKindSaveAndLoad) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TTestDoc holder;
  TTestPage* page = holder.AddTestPage("P1");
  page->Marker = 11;
  auto project = MakeSjDoc(12);
  TDoc* doc = project->DocByIndex(0);

  ASSERT_TRUE(SaveTemplateFile(page, FDir / "页.MBT", "页模板"));
  ASSERT_TRUE(SaveTemplateFile(doc, FDir / "文.MBD", "文档模板"));
  ASSERT_TRUE(SaveTemplateFile(project.get(), FDir / "程.MBG", "工程模板"));
  std::string description;
  EXPECT_EQ(ReadTemplateHeader(FDir / "页.MBT", description), TTestPage::kType);
  EXPECT_EQ(description, "页模板");
  EXPECT_EQ(ReadTemplateHeader(FDir / "文.MBD", description), 8000);
  EXPECT_EQ(ReadTemplateHeader(FDir / "程.MBG", description), 10001);
  EXPECT_EQ(ReadTemplateHeader(FDir / "none.MBG", description), 0);

  auto loadedPage = LoadTemplateFile(FDir / "页.mbt");  // found ignoring case
  ASSERT_TRUE(dynamic_cast<TTestPage*>(loadedPage.get()));
  EXPECT_EQ(static_cast<TTestPage*>(loadedPage.get())->Marker, 11);
  auto loadedDoc = LoadTemplateFile(FDir / "文.MBD");
  ASSERT_TRUE(dynamic_cast<TDoc*>(loadedDoc.get()));
  EXPECT_EQ(static_cast<TDoc*>(loadedDoc.get())->Head.Name, "文档");
  auto loadedProject = LoadTemplateFile(FDir / "程.MBG");
  ASSERT_TRUE(dynamic_cast<TSjDoc*>(loadedProject.get()));
  EXPECT_EQ(MarkerOf(*static_cast<TSjDoc*>(loadedProject.get())), 12);

  // Into an object: only when the stored class fits.
  TSjDoc into;
  EXPECT_EQ(LoadTemplateInto(&into, FDir / "程.MBG", description), &into);
  EXPECT_EQ(description, "工程模板");
  EXPECT_EQ(MarkerOf(into), 12);
  TAllDoc plainProject;
  EXPECT_EQ(LoadTemplateInto(&plainProject, FDir / "程.MBG", description), nullptr);
  TTestPage otherPage(nullptr);
  EXPECT_TRUE(LoadTemplateInto(&otherPage, FDir / "页.MBT", description));
  TDoc intoDoc;
  EXPECT_TRUE(LoadTemplateInto(&intoDoc, FDir / "文.MBD", description));
  EXPECT_EQ(LoadTemplateInto(&intoDoc, FDir / "页.MBT", description), nullptr);

  // A project template opens as a project file.
  TSjDoc opened;
  EXPECT_TRUE(LoadSjDocFile(opened, FDir / "程.MBG", "", false, ""));
  EXPECT_EQ(MarkerOf(opened), 12);
  EXPECT_TRUE(box->Calls().empty());
}

TEST_F(SjDocTest, DocumentTemplateOfClass10000LoadsAsDocument) {
  TDoc doc;
  doc.Head.Name = "旧文档";
  TMemoryStream s;
  StreamWriteAnsiStr(s, "GCMB100");
  StreamWriteStr(s, "old");
  StreamWriteInt(s, 10000);
  doc.SaveToStream(s);
  const std::string bytes(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  WriteTextFile(FDir / "old.mbd", bytes);
  WriteTextFile(FDir / "old.bin", bytes);
  auto loaded = LoadTemplateFile(FDir / "old.mbd");
  ASSERT_TRUE(dynamic_cast<TDoc*>(loaded.get()));
  EXPECT_EQ(static_cast<TDoc*>(loaded.get())->Head.Name, "旧文档");
  EXPECT_EQ(LoadTemplateFile(FDir / "old.bin"), nullptr) << "elsewhere 10000 is a project";
  TDoc into;
  std::string description;
  EXPECT_TRUE(LoadTemplateInto(&into, FDir / "old.bin", description));
  WriteTextFile(FDir / "broken.mbd", bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(LoadTemplateFile(FDir / "broken.mbd"), nullptr);
  EXPECT_FALSE(MessageOf([&] { LoadTemplateInto(&into, FDir / "broken.mbd", description); }).empty());
}

TEST_F(SjDocTest, SavingTemplatesReportsAndRefuses) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TObject plain;
  EXPECT_FALSE(SaveAsTemplate(&plain, ""));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "不支持的类型");

  TTestDoc holder;
  TTestPage* page = holder.AddTestPage("P1");
  const std::string bad = FDir / "no/such/folder/x.MBT";
  EXPECT_FALSE(SaveTemplateFile(page, bad, ""));
  EXPECT_EQ(box->Calls().back().Text, "保存模板 " + bad + " 失败");

  // The entered name stays inside the template folder.
  EXPECT_EQ(CleanTemplateName("  ../../etc/evil.txt\t"), "evil.txt");
  EXPECT_EQ(CleanTemplateName("a..b"), "ab");
  EXPECT_EQ(CleanTemplateName(" \x01 "), "");
  Bindings().Bind<BTemplateNameQuery>([](std::string& name, std::string& description) {
    name = "../逃出";
    description = "说明";
    return true;
  });
  EXPECT_TRUE(SaveAsTemplate(page, ""));
  EXPECT_TRUE(fs::exists(FDir / "逃出.MBT"));
  EXPECT_FALSE(fs::exists(fs::path(FDir.Path()).parent_path() / "逃出.MBT"));
  Bindings().Bind<BTemplateNameQuery>([](std::string&, std::string&) { return false; });
  EXPECT_FALSE(SaveAsTemplate(page, ".MBX"));
}

TEST_F(SjDocTest, ContainerProjectTemplateKeepsItsDocuments) {
  const std::string file = FDir / "stored.zbx";
  auto project = MakeSjDoc(21);
  {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(file, kOpenReadWrite, 0, storage);
    project->SetStorageFile(storage);
    project->SetUseStorage(true);
    project->SetIncludeTables(false);
    project->SaveDocsToStorage(*storage, true);
    project->SaveToStgFile(*storage);
    std::string message;
    ASSERT_EQ(storage->SaveFile(message, {}), 0) << message;
    ASSERT_TRUE(SaveTemplateFile(project.get(), FDir / "容器.MBG", "容器模板"));
    project->SetStorageFile({});
  }
  std::string description;
  EXPECT_EQ(ReadTemplateHeader(FDir / "容器.MBG", description), 10001);
  EXPECT_EQ(description, "容器模板");
  TSjDoc opened;
  ASSERT_TRUE(LoadSjDocFile(opened, FDir / "容器.MBG", "", true, ""));
  EXPECT_EQ(MarkerOf(opened), 21);
}

TEST_F(SjDocTest, NewDocumentsFromTemplatesOrEmpty) {
  TSjDoc project;
  auto source = MakeSjDoc(30);
  ASSERT_TRUE(SaveTemplateFile(source->DocByIndex(0), FDir / "模.MBD", ""));
  int fired = 0;
  project.AfterCreateNewDocEnvent = [&](TSjDoc* sender, TDoc* doc) {
    EXPECT_EQ(sender, &project);
    EXPECT_TRUE(doc);
    ++fired;
  };
  std::unique_ptr<TDoc> fromTemplate(project.CreateNewDoc(FDir / "模.MBD", true));
  ASSERT_TRUE(fromTemplate);
  EXPECT_EQ(fromTemplate->Parent(), &project);
  EXPECT_NE(fromTemplate->UniqIDStr(), source->DocByIndex(0)->UniqIDStr());
  EXPECT_TRUE(fromTemplate->TableByName("T1"));
  EXPECT_EQ(project.CreateNewDoc("", true), nullptr);
  std::unique_ptr<TDoc> empty(project.CreateNewDoc(FDir / "(无模板).MBD", true));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Head.Name, "新工程");
  EXPECT_EQ(empty->CurPageNo, 1);
  EXPECT_EQ(empty->TableCount(), 0);
  Bindings().Bind<BDefaultPageClass>(&TTestPage::StaticClass());
  std::unique_ptr<TDoc> withPage(project.CreateNewDoc("", false));
  Bindings().Unbind<BDefaultPageClass>();
  EXPECT_EQ(withPage->TableCount(), 1);
  EXPECT_EQ(fired, 3);
}

// CREATEDOC places the document from an .MBD template by its reference document.
TEST_F(SjDocTest, CreateDocScriptPlacesTheNewDocument) {
  auto source = MakeSjDoc(40);
  ASSERT_TRUE(SaveTemplateFile(source->DocByIndex(0), FDir / "模.MBD", ""));
  struct Case {
    std::string reference;
    bool asChild, afterSubtree;
    std::vector<std::string> order;  // captions, with level
  };
  const std::vector<Case> cases = {
      {"R", true, false, {"R0", "N1", "C1", "S0"}},
      {"R", false, false, {"N0", "R0", "C1", "S0"}},
      {"R", false, true, {"R0", "C1", "N0", "S0"}},
      {"S", true, true, {"R0", "C1", "S0", "N1"}},
      {"none", true, false, {"R0", "C1", "S0", "N0"}},
  };
  for (const Case& c : cases) {
    TSjDoc project;
    for (auto [caption, level] : {std::pair{"R", 0}, std::pair{"C", 1}, std::pair{"S", 0}}) {
      auto doc = std::make_unique<TDoc>(&project);
      doc->Head.Name = caption;
      doc->Level = level;
      project.AddDoc(std::move(doc));
    }
    TVarList args{Variant("N"), Variant(c.reference), Variant("模.txt"), Variant(c.asChild)};
    if (c.afterSubtree) args.push_back(Variant(true));
    Variant value;
    ASSERT_TRUE(project.ExpGetFunc("CREATEDOC", args, value));
    std::vector<std::string> order;
    for (int32_t i = 0; i < project.Count(); ++i)
      order.push_back(project.DocByIndex(i)->Head.Name + std::to_string(project.DocByIndex(i)->Level));
    EXPECT_EQ(order, c.order) << c.reference << c.asChild << c.afterSubtree;
    EXPECT_EQ(value.AsString(), project.DocByName("N")->DocNameID());
    EXPECT_TRUE(project.DocByName("N")->TableByName("T1")) << "made from the template";
  }
}

TEST_F(SjDocTest, CreateDocScriptTellsTheProjectViews) {
  auto source = MakeSjDoc(40);
  ASSERT_TRUE(SaveTemplateFile(source->DocByIndex(0), FDir / "模.MBD", ""));
  struct View : IDocView {
    std::vector<std::pair<int32_t, intptr_t>> Got;
    void OnDocMessage(int32_t msg, intptr_t, intptr_t l) override { Got.emplace_back(msg, l); }
  } view;
  TSjDoc project;
  TViewHandle handle = RegisterView(&view);
  project.AddFormView(handle);
  TVarList args{Variant("N"), Variant(""), Variant("模"), Variant(false)};
  Variant value;
  ASSERT_TRUE(project.ExpGetFunc("CREATEDOC", args, value));
  ASSERT_EQ(view.Got.size(), 1u);
  EXPECT_EQ(view.Got[0], std::make_pair(int32_t{3126}, reinterpret_cast<intptr_t>(project.DocByIndex(0))));
  TVarList missing{Variant("M"), Variant(""), Variant("没有"), Variant(false)};
  ASSERT_TRUE(project.ExpGetFunc("CREATEDOC", missing, value));
  EXPECT_EQ(value.AsString(), "");
  EXPECT_EQ(project.Count(), 1);
  UnregisterView(handle);
}
