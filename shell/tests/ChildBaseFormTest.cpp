#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "BuildInfo.h"
#include "ShellTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/DocStorageProxy.h"
#include "host/MacroHostEnvStores.h"
#include "platform/text/AsciiCase.h"
#include "shell/ChildBaseForm.h"
#include "shell/PrjUserInfoManager.h"
#include "shell/ShellModule.h"
#include "tables/InfoSet.h"
#include "testsupport/TestBindings.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

// The window the core talks to, recorded.
class TRecordingWindow : public IChildWindow {
public:
  std::string CaptionText = "窗口";
  std::vector<std::string> Calls;
  void SetCaption(const std::string& caption) override { CaptionText = caption; }
  std::string Caption() const override { return CaptionText; }
  void SetAutoSaveTimer(bool enabled, int32_t interval) override {
    Calls.push_back(std::string(enabled ? "timer on " : "timer off ") + std::to_string(interval));
  }
  ITableView* ViewSite() override { return nullptr; }
  void CloseWindow() override { Calls.push_back("close"); }
  void NotifyMainWindow(int32_t msg) override { Calls.push_back("notify " + std::to_string(msg)); }
};

// A page of type 1 that answers the default-name message with its own text.
class TNamePage : public TBaseTable {
  LUMTREX_CLASS(TNamePage, TBaseTable)
public:
  explicit TNamePage(TDoc* doc) : TBaseTable(doc) { SetTableType(1); }
  static TObject* CreateInstance(TObject* owner) { return new TNamePage(ObjectAs<TDoc>(owner)); }
  std::string Name;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& m) override {
    if (m.msg == 1033) m.sp1 = Name;
    return TBaseTable::DispatchMsg(sender, m);
  }
};

// A window whose save check can be made to fail, and that counts its hooks.
class TTestChildForm : public TMDIChildBaseForm {
public:
  using TMDIChildBaseForm::TMDIChildBaseForm;
  int32_t CheckResult = 0;
  std::function<void()> OnSetDocView;
  std::vector<int32_t> SubMarkers;  // T1 markers of the documents handed to AfterLoadSub
  void AfterLoadSub(TDoc* doc) override {
    auto* t = ObjectAs<TShellTestTable>(doc->TableByName("T1"));
    SubMarkers.push_back(t ? t->Marker : -1);
  }
  int32_t SaveDocToStorage(IDocumentStorage* storage, std::string& msg) override {
    if (CheckResult != 0) {
      msg = "检查失败";
      return CheckResult;
    }
    return TMDIChildBaseForm::SaveDocToStorage(storage, msg);
  }
  void SetDocView() override {
    if (OnSetDocView) OnSetDocView();
  }
  void ReplaceStorage(ComPtr<IDocumentStorage> storage) {
    FStorageFile = storage;
    FSjDoc->SetStorageFile(storage);
  }
};

// A storage at a remote address that records what is written and answers element
// information from a table.
class TRemoteProxy : public TDocStorageFileProxy {
public:
  std::vector<std::string> Written;
  std::map<std::string, std::string> Locks;  // element -> lock text
  std::string GetUri() override { return "https://files.example/p.pdt"; }
  void CopyToFile(const std::string& path) override { Written.push_back(path); }
  void SaveAllDoc(TAllDoc&) override { Written.push_back("project"); }
  void Commit() override {}
  void GetSummaryInfo(TSummerInfo&) override {}
  void SetSummaryInfo(const TSummerInfo&) override {}
  bool GetFileInfo(const std::string& name, TFileInformation& info) override {
    auto it = Locks.find(name);
    if (it == Locks.end()) return false;
    info.LastLock = it->second;
    return true;
  }
};

class ChildBaseFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    static std::once_flag once;
    std::call_once(once, [] {
      RegisterShellPages();
      GlobalObjManager().RegisterObj<TNamePage>(94402);
    });
    SetProductString(kProductStringWVK);
    SysDir().SetWork(Dir.Path() + "/work/");
    std::filesystem::create_directories(Dir.Path() + "/work");
  }
  void TearDown() override { SetProductString(kDefaultProductString); }

  std::unique_ptr<TTestChildForm> NewForm() {
    auto form = std::make_unique<TTestChildForm>(&Window);
    form->AfterConstruction();
    return form;
  }

  // A project of two documents ("甲" with T1, "乙" with T2) saved through a window as a zip
  // container; the user-info page names the second document as current.
  std::string SaveTwoDocProject(const std::string& name) {
    auto form = NewForm();
    TSjDoc& set = *form->SjDoc();
    set.DocByIndex(0)->Head.Name = "甲";
    AddTable(*set.DocByIndex(0), "T1", 11);
    auto second = std::make_unique<TDoc>(&set);
    second->Head.Name = "乙";
    second->Level = 1;
    TDoc* added = set.AddDoc(std::move(second));
    AddTable(*added, "T2", 22);
    auto sys = std::make_unique<TDoc>(&set);
    auto info = std::make_unique<TPrjUserInfoManagertbl>(sys.get());
    info->CurDocGUID = added->UniqIDStr();
    sys->AddTable(std::move(info));
    set.SetSysDoc(std::move(sys));
    const std::string path = Dir.Path() + "/" + name;
    form->SaveFile(path);
    return path;
  }

  TempUserFolders User;
  TempFolder Dir;
  TRecordingWindow Window;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::shared_ptr<TRecordingWarnings> Warnings = BindNew<BWarningBoxes, TRecordingWarnings>();
};

int32_t MarkerOf(TDoc* doc, const std::string& table) {
  auto* t = ObjectAs<TShellTestTable>(doc->TableByName(table));
  return t ? t->Marker : -1;
}

TEST_F(ChildBaseFormTest, OpensZipProjectOnStoredCurrentDocumentWithSummary) {
  const std::string path = SaveTwoDocProject("工程.PDT");
  {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK") << "a zip container";
  }
  auto form = NewForm();
  form->LoadFromFile(path, false, "", false);
  ASSERT_NE(form->CurDoc(), nullptr);
  EXPECT_EQ(form->CurDoc()->TableName(), "乙");
  EXPECT_EQ(MarkerOf(form->CurDoc(), "T2"), 22) << "loaded on demand from its element";
  EXPECT_EQ(MarkerOf(form->SjDoc()->DocByIndex(0), "T1"), 11);
  EXPECT_EQ(form->FileName(), path);
  EXPECT_EQ(Window.CaptionText, "工程.PDT");
  EXPECT_FALSE(form->DataChanged());
  EXPECT_TRUE(form->FileLoaded());
  EXPECT_FALSE(form->InLoadingFile());

  TSummerInfo info;
  ASSERT_TRUE(ReadSummaryInfoFromFile(path, info));
  EXPECT_EQ(info.SoftType, "WVK");
  EXPECT_EQ(info.DataVer, "7.0.11");
  const std::string build = std::to_string(LUMTREX_VERSION_MAJOR) + "." + std::to_string(LUMTREX_VERSION_MINOR) +
                            "." + std::to_string(LUMTREX_VERSION_RELEASE) + "." +
                            std::to_string(LUMTREX_VERSION_BUILD);
  EXPECT_EQ(info.SoftBuild, build);
  EXPECT_TRUE(info.Modifier.empty());
}

TEST_F(ChildBaseFormTest, CloseQuestionSavesDiscardsOrKeeps) {
  struct TCase {
    TModalResult Answer;
    int32_t Check;  // result of the save check: not 0 makes the save fail
    bool Result;
    int32_t MarkerOnDisk;
    bool ChangedAfter;
  };
  const TCase cases[] = {
      {TModalResult::mrYes, 0, true, 99, false},
      {TModalResult::mrYes, 4, false, 11, true},  // the failed save keeps the window
      {TModalResult::mrNo, 0, true, 11, true},
      {TModalResult::mrCancel, 0, false, 11, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Answer) * 10 + c.Check);
    const std::string path = SaveTwoDocProject("q.PDT");
    auto form = NewForm();
    form->LoadFromFile(path, false, "", false);
    form->CheckResult = c.Check;
    TDoc* first = form->SjDoc()->DocByIndex(0);
    ObjectAs<TShellTestTable>(first->TableByName("T1"))->Marker = 99;
    first->SetChanged(true);
    ASSERT_TRUE(form->DataChanged());
    const size_t before = Box->Calls().size();
    Box->QueueAnswer(c.Answer);
    EXPECT_EQ(form->QueryFormClose(), c.Result);
    ASSERT_EQ(Box->Calls().size(), before + (c.Check ? 2 : 1));
    EXPECT_EQ(Box->Calls()[before].Text, "数据已被更改，保存?");
    EXPECT_EQ(Box->Calls()[before].Caption, "q.PDT");
    EXPECT_EQ(Box->Calls()[before].Buttons, TMsgDlgButtons::mbYesNoCancel);
    if (c.Check) {
      EXPECT_EQ(Box->Calls().back().Text.rfind(kMsgSaveFailed, 0), 0u);
    }
    EXPECT_EQ(form->DataChanged(), c.ChangedAfter);

    auto reader = NewForm();
    reader->LoadFromFile(path, false, "", false);
    EXPECT_EQ(MarkerOf(reader->SjDoc()->DocByIndex(0), "T1"), c.MarkerOnDisk);
  }
}

TEST_F(ChildBaseFormTest, FailingSaveKeepsOldFileAndReportsTheName) {
  const std::string path = SaveTwoDocProject("keep.PDT");
  auto form = NewForm();
  form->LoadFromFile(path, false, "", false);
  TDoc* first = form->SjDoc()->DocByIndex(0);
  ObjectAs<TShellTestTable>(first->TableByName("T1"))->Marker = 55;
  first->SetChanged(true);
  form->CheckResult = 7;
  try {
    form->SaveFile(path);
    FAIL() << "the save must fail";
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("工程保存失败，请稍后继续或使用另存方式保存工程。", 0), 0u) << text;
    EXPECT_NE(text.find("“" + path + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("检查失败"), std::string::npos) << text;
  }
  EXPECT_TRUE(form->DataChanged());
  EXPECT_EQ(form->FileName(), path) << "the old address comes back";

  // SaveClick reports the failure in a box and the window stays changed.
  const size_t before = Box->Calls().size();
  form->SaveClick(nullptr);
  ASSERT_EQ(Box->Calls().size(), before + 1);
  EXPECT_NE(Box->Calls().back().Text.find("工程保存失败"), std::string::npos);
  EXPECT_FALSE(form->SaveFileSucess());

  auto reader = NewForm();
  reader->LoadFromFile(path, false, "", false);
  EXPECT_EQ(MarkerOf(reader->SjDoc()->DocByIndex(0), "T1"), 11) << "the old file is intact";

  form->CheckResult = 0;
  form->SaveFile(path);
  EXPECT_FALSE(form->DataChanged());
  auto again = NewForm();
  again->LoadFromFile(path, false, "", false);
  EXPECT_EQ(MarkerOf(again->SjDoc()->DocByIndex(0), "T1"), 55);
}

TEST_F(ChildBaseFormTest, CopiesAreCompleteAndAFailedCheckNamesTheCopy) {
  const std::string path = SaveTwoDocProject("src.PDT");
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "SaveToFileEx" : "SaveToFile");
    auto form = NewForm();
    form->LoadFromFile(path, false, "", false);
    const std::string copy = Dir.Path() + (full ? "/full.PDT" : "/copy.PDT");
    if (full)
      form->SaveToFileEx(copy);
    else
      form->SaveToFile(copy);
    EXPECT_EQ(form->FileName(), path) << "the window keeps its own file";
    auto reader = NewForm();
    reader->LoadFromFile(copy, false, "", false);
    EXPECT_EQ(reader->CurDoc()->TableName(), "乙");
    EXPECT_EQ(MarkerOf(reader->CurDoc(), "T2"), 22);

    form->CheckResult = 3;
    try {
      if (full)
        form->SaveToFileEx(copy);
      else
        form->SaveToFile(copy);
      FAIL() << "the check must fail";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "工程保存失败: “" + copy + "\"\r\n检查失败");
    }
  }
}

TEST_F(ChildBaseFormTest, TemplateLoadLeavesUnnamedProjectWithoutSummary) {
  TSjDoc source;
  auto doc = std::make_unique<TDoc>(&source);
  doc->Head.Name = "模板文档";
  TDoc* added = source.AddDoc(std::move(doc));
  AddTable(*added, "T1", 5);
  const std::string mbDir = Dir.Path() + "/mb/";
  std::filesystem::create_directories(mbDir);
  SysDir().SetMbDef(mbDir);
  const std::string file = mbDir + "One.MBG";
  ASSERT_TRUE(SaveTemplateFile(&source, file, "说明一"));

  auto form = NewForm();
  form->LoadFromFile(file, true, "", false);
  EXPECT_EQ(form->FileName(), "");
  EXPECT_EQ(form->Mbsm(), "说明一");
  ASSERT_NE(form->CurDoc(), nullptr);
  EXPECT_EQ(form->CurDoc()->TableName(), "模板文档");
  EXPECT_EQ(MarkerOf(form->CurDoc(), "T1"), 5);
  EXPECT_FALSE(form->StorageFile()->ElementExists(kSummerInfoElement));
  EXPECT_EQ(form->SjDoc()->GetAttrib(kAttrMadeFromTemplate), "TRUE");
  EXPECT_EQ(form->SjDoc()->GetAttrib(kAttrCreateMbPath), "ONE.MBG");

  // Saved, the new project starts a fresh summary that carries the program summary record.
  const std::string saved = Dir.Path() + "/fromTemplate.PDT";
  form->SaveFile(saved);
  TSummerInfo info;
  ASSERT_TRUE(ReadSummaryInfoFromFile(saved, info));
  EXPECT_NE(info.Summer.find("[墨岚软件公司]"), std::string::npos) << info.Summer;
  EXPECT_EQ(info.SoftType, "WVK");
  auto reader = NewForm();
  reader->LoadFromFile(saved, false, "", false);
  EXPECT_EQ(reader->SoftSummerRec().SysCaption, "[墨岚软件公司]");
  EXPECT_EQ(MarkerOf(reader->CurDoc(), "T1"), 5);
}

TEST_F(ChildBaseFormTest, ReadOnlyAndMissingFiles) {
  const std::string path = SaveTwoDocProject("ro.PDT");
  ::chmod(path.c_str(), 0444);
  auto form = NewForm();
  form->LoadFromFile(path, false, "", false);
  ASSERT_FALSE(Warnings->Texts.empty());
  EXPECT_EQ(Warnings->Texts.back(), "ro.PDT 为只读文件, 数据以只读方式打开");
  EXPECT_TRUE(form->SjDoc()->ReadOnly());
  form->SaveClick(nullptr);
  EXPECT_EQ(Warnings->Texts.back(), "ro.PDT 为只读文件.");
  ::chmod(path.c_str(), 0644);

  auto other = NewForm();
  TDoc* shown = other->CurDoc();
  other->LoadFromFile(Dir.Path() + "/none.PDT", false, "", false);
  EXPECT_EQ(Warnings->Texts.back(), "错误: 文件不存在");
  EXPECT_EQ(other->CurDoc(), shown) << "the window keeps its content";

  // A file that is no project: the load raises the read error and the window keeps its
  // document; the interactive open shows the error and starts a new project.
  const std::string junk = Dir.Path() + "/junk.PDT";
  std::ofstream(junk) << "not a project";
  try {
    other->LoadFromFile(junk, false, "", false);
    FAIL() << "the load must fail";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("文件 " + junk + " 调入错误\r\n", 0), 0u) << e.what();
  }
  EXPECT_EQ(other->CurDoc(), shown);
  EXPECT_FALSE(other->InLoadingFile());
  EXPECT_TRUE(other->FileLoaded());
  const size_t boxes = Box->Calls().size();
  other->LoadGcFromFile(junk);
  ASSERT_EQ(Box->Calls().size(), boxes + 1);
  EXPECT_EQ(Box->Calls().back().Caption, "错误");
  ASSERT_NE(other->CurDoc(), nullptr);
  EXPECT_EQ(other->CurDoc()->TableName(), "新工程");
  EXPECT_EQ(other->SjDoc()->Count(), 1);
}

TEST_F(ChildBaseFormTest, SecondDocumentSwitchDuringOneIsRefused) {
  auto form = NewForm();
  TDoc* doc = form->CurDoc();
  std::string error;
  form->OnSetDocView = [&] {
    try {
      form->SetCurDoc(doc);
    } catch (const std::exception& e) {
      error = e.what();
    }
  };
  form->SetCurDoc(doc);
  EXPECT_EQ(error, "数据正在加载，请稍候...");
  EXPECT_FALSE(form->InSetCurDoc());
}

TEST_F(ChildBaseFormTest, FailingInitialHookShowsItsMessage) {
  const std::string path = SaveTwoDocProject("hook.PDT");
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.Macro()->SetMacros({"FUNCTION INITIALXM()", "X := 1 / \"A\"", "RETURN 1"});
  ASSERT_GT(host.Macro()->GetFuncEnter("INITIALXM"), 0) << host.Macro()->ErrorMessage();
  auto form = NewForm();
  form->AppMacroHost = &host;
  form->LoadFromFile(path, false, "", false);
  ASSERT_FALSE(Warnings->Texts.empty());
  EXPECT_EQ(Warnings->Texts.back(), "命令 InitialXM  运行失败");
  EXPECT_EQ(host.OriDoc(), form->CurDoc()) << "the hook ran on the shown document";
}

TEST_F(ChildBaseFormTest, AutoSaveTicks) {
  struct TCase {
    const char* Name;
    bool WithSysDoc;
    int32_t Minutes;
    int Ticks;
    int SavesExpected;
    int32_t TagAfter;
  };
  const TCase cases[] = {
      {"no system document", false, 1, 5, 0, 0},
      {"AutoSaveTime 0", true, 0, 6, 0, 6},
      {"AutoSaveTime 1", true, 1, 6, 2, 0},
      {"AutoSaveTime 3", true, 3, 6, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = SaveTwoDocProject("auto.PDT");
    auto form = NewForm();
    form->LoadFromFile(path, false, "", false);
    TDoc sysHolder;
    TSysDoc sys(&sysHolder);
    sys.AutoSaveTime = c.Minutes;
    if (c.WithSysDoc) form->SysConfigDoc = &sys;
    const std::string autoFile = SysDir().Work() + "$$AutoSave$$auto.PDT";
    std::filesystem::remove(autoFile);
    int saves = 0;
    for (int i = 0; i < c.Ticks; ++i) {
      form->AutoSaveTimer();
      if (std::filesystem::exists(autoFile)) {
        ++saves;
        std::filesystem::remove(autoFile);
      }
    }
    EXPECT_EQ(saves, c.SavesExpected);
    EXPECT_EQ(form->AutoSaveTag(), c.TagAfter);
    if (c.SavesExpected > 0) {
      EXPECT_EQ(form->AutoSaveFiles().size(), 1u);
    }
  }
}

TEST_F(ChildBaseFormTest, AutoSaveOfRemoteProjectWritesNothingAndFilesGoAway) {
  // A local auto-save file is deleted with the window.
  const std::string path = SaveTwoDocProject("gone.PDT");
  TDoc sysHolder;
  TSysDoc sys(&sysHolder);
  sys.AutoSaveTime = 1;
  std::string autoFile;
  {
    auto form = NewForm();
    form->LoadFromFile(path, false, "", false);
    form->SysConfigDoc = &sys;
    for (int i = 0; i < 3; ++i) form->AutoSaveTimer();
    ASSERT_EQ(form->AutoSaveFiles().size(), 1u);
    autoFile = form->AutoSaveFiles()[0];
    EXPECT_TRUE(std::filesystem::exists(autoFile));
    // The copy is a loadable project.
    auto reader = NewForm();
    reader->LoadFromFile(autoFile, false, "", false);
    EXPECT_EQ(MarkerOf(reader->SjDoc()->DocByIndex(1), "T2"), 22);
  }
  EXPECT_FALSE(std::filesystem::exists(autoFile));

  auto form = NewForm();
  ComPtr<TRemoteProxy> remote(new TRemoteProxy());
  form->ReplaceStorage(ComPtr<IDocumentStorage>(remote.Get()));
  form->SysConfigDoc = &sys;
  for (int i = 0; i < 3; ++i) form->AutoSaveTimer();
  EXPECT_TRUE(remote->Written.empty());
  EXPECT_TRUE(form->AutoSaveFiles().empty());
  EXPECT_EQ(form->AutoSaveTag(), 0);
}

TEST_F(ChildBaseFormTest, AutoSaveOfUnnamedProjectAsksThenWritesACopy) {
  TDoc sysHolder;
  TSysDoc sys(&sysHolder);
  sys.AutoSaveTime = 1;
  auto form = NewForm();
  form->SysConfigDoc = &sys;
  form->SetDataChanged(true);
  Box->QueueAnswer(TModalResult::mrYes);
  for (int i = 0; i < 3; ++i) form->AutoSaveTimer();
  ASSERT_EQ(Box->Calls().size(), 1u);
  EXPECT_EQ(Box->Calls()[0].Caption, "保存工程提示");
  EXPECT_EQ(Box->Calls()[0].Text, "新建工程[窗口]还未保存，是否保存？");
  // The base has no "save as": the copy goes to the auto-save file named after the caption.
  ASSERT_EQ(form->AutoSaveFiles().size(), 1u);
  EXPECT_EQ(form->AutoSaveFiles()[0], SysDir().Work() + "$$AutoSave$$窗口");
  EXPECT_TRUE(std::filesystem::exists(form->AutoSaveFiles()[0]));
  EXPECT_TRUE(form->DataChanged()) << "an auto-save copy is no save";
  EXPECT_EQ(std::count(Window.Calls.begin(), Window.Calls.end(), "timer off 60000"), 1);

  // A failing copy is reported and the ticks go on.
  form->CheckResult = 9;
  Box->QueueAnswer(TModalResult::mrNo);
  for (int i = 0; i < 3; ++i) form->AutoSaveTimer();
  ASSERT_FALSE(Warnings->Texts.empty());
  EXPECT_EQ(Warnings->Texts.back().rfind("自动保存失败\r\n工程保存失败: “", 0), 0u) << Warnings->Texts.back();
  EXPECT_EQ(form->AutoSaveTag(), 0);
}

TEST_F(ChildBaseFormTest, DocumentLookups) {
  auto form = NewForm();
  TSjDoc& set = *form->SjDoc();
  // Levels: 0 (the blank document), 1, 2, 1, 0.
  const int32_t levels[] = {1, 2, 1, 0};
  for (int32_t level : levels) {
    auto doc = std::make_unique<TDoc>(&set);
    doc->Level = level;
    set.AddDoc(std::move(doc));
  }
  struct TCase {
    int Doc;
    int32_t Level;
    int32_t ParentIdx;
    bool HasParent;
  };
  const TCase cases[] = {
      {0, -1, 0, false},  // top-level: its own index, no parent
      {4, -1, 4, false},
      {2, -1, 1, true},
      {2, 0, 0, true},
      {3, -1, 0, true},
      {1, 1, 1, false},  // no level-1 document before it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Doc);
    TDoc* doc = set.DocByIndex(c.Doc);
    EXPECT_EQ(form->FindParentDocIdx(doc, c.Level), c.ParentIdx);
    EXPECT_EQ(form->FindParentDoc(doc, c.Level), c.HasParent ? set.DocByIndex(c.ParentIdx) : nullptr);
  }
  EXPECT_EQ(form->FindDocEndPos(set.DocByIndex(0)), 3);
  EXPECT_EQ(form->FindDocEndPos(set.DocByIndex(2)), 2);
  EXPECT_EQ(form->FindLastDoc(1), set.DocByIndex(3));
  EXPECT_EQ(form->FindLastDoc(7), nullptr);
  EXPECT_EQ(form->FIndDocByGUID(set.DocByIndex(2)->UniqIDStr()), set.DocByIndex(2));
  EXPECT_EQ(form->FIndDocByGUID("none"), nullptr);
}

TEST_F(ChildBaseFormTest, GroupTableSkipsHiddenOtherGroupsAndNonTables) {
  auto form = NewForm();
  TDoc* doc = form->CurDoc();
  TShellTestTable* a = AddTable(*doc, "A", 0);
  TShellTestTable* hidden = AddTable(*doc, "H", 0);
  hidden->SetStatusBit(psIsDisVisible, true);
  TShellTestTable* other = AddTable(*doc, "O", 0);
  other->SetGroup(2);
  auto plain = std::make_unique<TDataPageBase>(doc);
  plain->TableName = "P";
  doc->AddTable(std::move(plain));
  TShellTestTable* b = AddTable(*doc, "B", 0);
  form->SetCurGroup(0);
  EXPECT_EQ(form->GetGroupTable(0), a);
  EXPECT_EQ(form->GetGroupTable(1), b);
  EXPECT_EQ(form->GetGroupTable(2), nullptr);
  form->SetCurGroup(2);
  EXPECT_EQ(form->GetGroupTable(0), other);
  EXPECT_EQ(form->GetGroupTable(1), nullptr);
  EXPECT_EQ(form->GetGroupTable(-1), nullptr);
}

TEST_F(ChildBaseFormTest, DefaultFileNameMakesAValidName) {
  struct TCase {
    const char* Given;
    const char* Expected;
  };
  const TCase cases[] = {
      {"工程:一/二", "工程：一二"},
      {"a\\b*c?d\"e|f<g>h", "abcdefgh"},
      {"plain", "plain"},
      {"/:/", "："},
      {"", "窗口"},  // empty: the window caption
  };
  auto form = NewForm();
  auto page = std::make_unique<TNamePage>(form->SjDoc()->DocByIndex(0));
  TNamePage* named = static_cast<TNamePage*>(form->SjDoc()->DocByIndex(0)->AddTable(std::move(page)));
  for (const TCase& c : cases) {
    named->Name = c.Given;
    EXPECT_EQ(form->DefaultFileName(), c.Expected) << c.Given;
  }
}

TEST_F(ChildBaseFormTest, EditProtectionSurvivesARoundTrip) {
  const std::string path = SaveTwoDocProject("prot.PDT");
  {
    auto form = NewForm();
    form->LoadFromFile(path, false, "", false);
    EXPECT_FALSE(form->Protecteded());
    EXPECT_TRUE(form->HasProtected());
    EXPECT_TRUE(form->CheckProtectedPwd("")) << "no protection: the empty text matches";
    form->SetEdProtectedPwd("口令1");
    EXPECT_NE(form->SjDoc()->GetAttrib(kAttrEdProtected), "口令1") << "stored encoded";
    form->SaveFile(path);
  }
  auto form = NewForm();
  form->LoadFromFile(path, false, "", false);
  EXPECT_TRUE(form->Protecteded());
  EXPECT_FALSE(form->HasProtected());
  EXPECT_EQ(form->HandleMessage(2088, 0, 0), 0);
  struct TCase {
    const char* Pwd;
    bool Right;
  };
  const TCase cases[] = {{"口令1", true}, {"口令2", false}, {"", false}, {"口令", false}};
  for (const TCase& c : cases) {
    EXPECT_EQ(form->CheckProtectedPwd(c.Pwd), c.Right) << c.Pwd;
    form->SetHasProtected(c.Pwd);
    EXPECT_EQ(form->HasProtected(), c.Right) << c.Pwd;
    EXPECT_EQ(form->HandleMessage(2088, 0, 0), c.Right ? 1 : 0);
  }
}

TEST_F(ChildBaseFormTest, CalculationModeAttribute) {
  auto form = NewForm();
  EXPECT_TRUE(form->IsAutoCalcMode()) << "absent means on";
  form->SetIsAutoCalcMode(false);
  EXPECT_EQ(form->SjDoc()->GetAttrib(kAttrAutoCalcMode), "FALSE");
  EXPECT_FALSE(form->IsAutoCalcMode());
  form->ReStartRTimeCalc();
  EXPECT_TRUE(form->IsAutoCalcMode()) << "restarting without a hook turns it on";
  EXPECT_EQ(form->SjDoc()->GetAttrib(kAttrAutoCalcMode), "TRUE");
}

TEST_F(ChildBaseFormTest, DocumentRightsFromLocks) {
  auto form = NewForm();
  TSjDoc& set = *form->SjDoc();
  for (int i = 0; i < 3; ++i) set.AddDoc(std::make_unique<TDoc>(&set));
  ComPtr<TRemoteProxy> remote(new TRemoteProxy());
  form->ReplaceStorage(ComPtr<IDocumentStorage>(remote.Get()));
  const std::string me = SystemUserAuther()->GetLockOwner();
  remote->Locks[TAllDoc::IdToFileName(set.DocByIndex(1)->ID())] = "";
  remote->Locks[TAllDoc::IdToFileName(set.DocByIndex(2)->ID())] = "someone-else";
  remote->Locks[TAllDoc::IdToFileName(set.DocByIndex(3)->ID())] = platform::UpperCaseAscii(me);
  set.DocByIndex(0)->RunningReadOnly = true;  // no element: left as it is

  form->SetNetReadOnly(false);
  const bool expected[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set.DocByIndex(i)->RunningReadOnly, expected[i]) << i;

  set.DocByIndex(0)->RunningReadOnly = false;
  form->SetNetReadOnly(true);
  const bool allRead[] = {false, true, true, true};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(set.DocByIndex(i)->RunningReadOnly, allRead[i]) << i;
}

TEST_F(ChildBaseFormTest, UserInfoPageRoundTrip) {
  struct TCase {
    const char* Guid;
    const char* Table;
    bool WriteAttributes;
  };
  const TCase cases[] = {{"X", "", true}, {"ABC-1", "SHEET", true}, {"", "", false}};
  for (const TCase& c : cases) {
    TDoc doc;
    TPrjUserInfoManagertbl page(&doc);
    EXPECT_EQ(page.TableName, "SYSUSERM");
    EXPECT_EQ(page.TableType(), 198);
    page.CurDocGUID = c.Guid;
    page.CurTableName = c.Table;
    TMemoryStream stream;
    page.SaveToStream(stream);
    stream.Seek(0, TSeekOrigin::soBeginning);
    TPrjUserInfoManagertbl back(&doc);
    back.CurDocGUID = "stale";
    back.CurTableName = "stale";
    back.LoadFromStream(stream);
    EXPECT_EQ(back.CurDocGUID, c.Guid);
    EXPECT_EQ(back.CurTableName, c.Table);
    EXPECT_EQ(back.GetAttrib("G#CURDOCGUID"), c.Guid);
  }
  EXPECT_EQ(GlobalObjManager().GetByID(198), &TPrjUserInfoManagertbl::StaticClass());
}

TEST_F(ChildBaseFormTest, ClassRegistrationAddsFiltersAliasesAndTemplateExtension) {
  TClassManager classes;
  RegisterChildFormClass(classes, TMDIChildBaseForm::StaticClass());
  RegisterChildFormClass(classes, TMDIChildBaseForm::StaticClass());
  EXPECT_EQ(classes.GetClass(".PDT"), &TMDIChildBaseForm::StaticClass());
  EXPECT_EQ(classes.GetClass(".mbg"), &TMDIChildBaseForm::StaticClass());
  const auto& filters = DocFileFilters();
  EXPECT_EQ(std::count(filters.begin(), filters.end(), "数据文件[*.pdt]|*.PDT"), 1);
  EXPECT_EQ(std::count(filters.begin(), filters.end(), "模板文件[*.mbg]|*.MBG"), 1);
  const auto& exts = ProjectTemplateExts();
  EXPECT_EQ(std::count(exts.begin(), exts.end(), ".MBG"), 1);
  EXPECT_EQ(ProductString(), "WVK");
}

// A table with one sub-table "SUB" whose initialisation can fail.
class TSubTable : public TShellTestTable {
  LUMTREX_CLASS(TSubTable, TShellTestTable)
public:
  explicit TSubTable(TDoc* doc) : TShellTestTable(doc), Sub(std::make_unique<TShellTestTable>(doc)) {
    Sub->TableName = "SUB";
  }
  std::unique_ptr<TShellTestTable> Sub;
  bool InitialOk = true;
  TDataPageBase* GetSubTable(int i) override { return i == 0 ? Sub.get() : nullptr; }
  int32_t GetTableCount() override { return 1; }
  bool Initial() override { return InitialOk; }
};

TEST_F(ChildBaseFormTest, MacrosRunOnTheCurrentTableOrItsSubTable) {
  auto form = NewForm();
  auto owned = std::make_unique<TSubTable>(form->CurDoc());
  owned->TableName = "MAIN";
  auto* table = static_cast<TSubTable*>(form->CurDoc()->AddTable(std::move(owned)));
  EXPECT_FALSE(form->RunMacro("F")) << "no object macro host: nothing runs";

  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.Macro()->SetMacros({"FUNCTION F()", "RETURN 0", "FUNCTION G(A, B)", "RETURN A + B"});
  form->ObjMacroHost = &host;
  form->ActivateTable(table);
  ASSERT_EQ(form->CurTable(), table);
  struct TCase {
    const char* Name;
    TDataPageBase* Object;
  };
  const TCase cases[] = {{"F", table}, {"SUB@F", table->Sub.get()}, {"NONE@F", table}};
  for (const TCase& c : cases) {
    EXPECT_TRUE(form->RunMacro(c.Name)) << c.Name;
    EXPECT_EQ(host.OriTable(), c.Object) << c.Name;
  }
  // While the host runs a macro the call waits, pumping events; a second call made while it
  // waits answers false at once.
  {
    auto events = BindNew<BProcessEvents, TRecordingProcessEvents>();
    bool reentrant = true;
    host.Macro()->SetRuning(true);
    events->SetAction([&] {
      reentrant = form->RunMacro("F");
      host.Macro()->SetRuning(false);
    });
    EXPECT_TRUE(form->RunMacro("F"));
    EXPECT_FALSE(reentrant);
    EXPECT_GE(events->Count(), 1);
  }
  EXPECT_FALSE(form->RunMacro("MISSING"));
  EXPECT_EQ(Warnings->Texts.back(), "命令 MISSING 运行失败");

  Variant answer;
  EXPECT_TRUE(form->CallTableMacro("G", "(1 + 2, 10)", answer)) << host.Macro()->ErrorMessage();
  EXPECT_EQ(answer.AsString(), "13");
  EXPECT_TRUE(form->CallTableMacro("G(2, 3)"));

  form->SjDoc()->SetReadOnly(true);
  EXPECT_FALSE(form->RunMacro("F"));
  EXPECT_EQ(Warnings->Texts.back(), "只读文件不能运行宏");
  form->SjDoc()->SetReadOnly(false);

  // Entering and leaving documents runs the object host's hooks with the document's name and ID.
  host.Macro()->SetMacros({"FUNCTION ONENTERDOC(N, ID)", "X := N / 2", "RETURN 1", "FUNCTION ONEXITDOC(N, ID)",
                           "RETURN 1"});
  form->SetCurDoc(form->CurDoc());
  EXPECT_EQ(Warnings->Texts.back(), "命令 OnEnterDoc() 运行失败");
  EXPECT_EQ(host.OriDoc(), form->CurDoc());

  // A table that fails to initialise when its view is attached: the message, the window stays.
  table->InitialOk = false;
  form->SetTableView(table, nullptr, nullptr);
  EXPECT_EQ(Warnings->Texts.back(), "致命错误, 立即退出程序");
  form->ActivateTable(nullptr);
  EXPECT_EQ(form->CurTable(), nullptr);
}

TEST_F(ChildBaseFormTest, DocumentsAndTablesTravelThroughFiles) {
  auto form = NewForm();
  TDoc* doc = form->CurDoc();
  doc->Head.Name = "本项";
  TShellTestTable* t1 = AddTable(*doc, "T1", 1);
  form->ActivateTable(t1);

  // The sub-item exchange file: Yes replaces the current document (keeping its name), No hands
  // a loaded copy to AfterLoadSub, Cancel does nothing.
  form->SaveSubClick(nullptr);
  ASSERT_TRUE(std::filesystem::exists(TMDIChildBaseForm::SubExchangeFileName()));
  struct TCase {
    TModalResult Answer;
    int32_t MarkerAfter;
    size_t SubCalls;
  };
  const TCase cases[] = {{TModalResult::mrCancel, 7, 0}, {TModalResult::mrNo, 7, 1}, {TModalResult::mrYes, 1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Answer));
    ObjectAs<TShellTestTable>(form->CurDoc()->TableByName("T1"))->Marker = 7;
    form->SubMarkers.clear();
    Box->QueueAnswer(c.Answer);
    form->LoadSubClick(nullptr);
    EXPECT_EQ(Box->Calls().back().Text, "是否复盖当前子项数据?");
    EXPECT_EQ(MarkerOf(form->CurDoc(), "T1"), c.MarkerAfter);
    ASSERT_EQ(form->SubMarkers.size(), c.SubCalls) << (Warnings->Texts.empty() ? "" : Warnings->Texts.back());
    if (c.SubCalls) {
      EXPECT_EQ(form->SubMarkers[0], 1);
    }
    EXPECT_EQ(form->CurDoc(), doc);
    EXPECT_EQ(doc->TableName(), "本项");
  }

  // A document and a table saved to files through the dialogs and loaded back.
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  const std::string docFile = Dir.Path() + "/doc.bin";
  const std::string tblFile = Dir.Path() + "/tbl.bin";
  dialogs->QueueAnswer(TFileDialogResult{true, {docFile}, 1});
  form->GcSaveItemClick(nullptr);
  ASSERT_EQ(dialogs->Calls().size(), 1u);
  EXPECT_TRUE(dialogs->Calls()[0].Save);
  EXPECT_EQ(dialogs->Calls()[0].Options.FileName, "本项");
  EXPECT_EQ(dialogs->Calls()[0].Options.InitialDir, SysDir().Tmp());
  auto* table = ObjectAs<TShellTestTable>(form->CurDoc()->TableByName("T1"));
  form->ActivateTable(table);
  dialogs->QueueAnswer(TFileDialogResult{true, {tblFile}, 1});
  form->TblSaveItemClick(nullptr);

  table->Marker = 40;
  form->SetDataChanged(false);
  dialogs->QueueAnswer(TFileDialogResult{true, {tblFile}, 1});
  form->TblLoadItemClick(nullptr);
  EXPECT_EQ(table->Marker, 1);
  EXPECT_EQ(table->TableName, "T1");
  EXPECT_TRUE(form->DataChanged());

  ObjectAs<TShellTestTable>(form->CurDoc()->TableByName("T1"))->Marker = 50;
  dialogs->QueueAnswer(TFileDialogResult{true, {docFile}, 1});
  form->GcLoadItemClick(nullptr);
  EXPECT_EQ(MarkerOf(form->CurDoc(), "T1"), 1);

  // Files that do not load: the warning names the file part.
  std::ofstream(Dir.Path() + "/junk.bin") << "junk";
  dialogs->QueueAnswer(TFileDialogResult{true, {Dir.Path() + "/junk.bin"}, 1});
  form->GcLoadItemClick(nullptr);
  EXPECT_EQ(Warnings->Texts.back(), "调入分项工程错: junk.bin");
  EXPECT_EQ(form->CurDoc(), doc);
  form->ActivateTable(ObjectAs<TShellTestTable>(form->CurDoc()->TableByName("T1")));
  dialogs->QueueAnswer(TFileDialogResult{true, {Dir.Path() + "/junk.bin"}, 1});
  form->TblLoadItemClick(nullptr);
  EXPECT_EQ(Warnings->Texts.back(), "调入表格错: junk.bin");
}

TEST_F(ChildBaseFormTest, WindowMessages) {
  auto form = NewForm();
  TDocMessage record;
  form->HandleMessage(2101, 0, reinterpret_cast<intptr_t>(&record));
  EXPECT_EQ(record.obj, form->CurDoc());
  Window.Calls.clear();
  form->HandleMessage(2100, 0, 0);
  form->HandleMessage(2100, 0, 1);
  form->HandleMessage(3140, 1, 0);
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"timer off 60000", "timer on 60000", "close"}));
  EXPECT_TRUE(form->SjDoc()->ReadOnly());
}

}  // namespace
