#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <random>

#include "DocTestSupport.h"
#include "FakeFileService.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "doc/DocModule.h"
#include "doc/model/DocStorageProxy.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/StorageManager.h"
#include "doc/storage/UserAuther.h"
#include "doc/storage/ZipStorage.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A project of one document holding one test page whose marker tells versions apart.
std::unique_ptr<TAllDoc> MakeProject(int32_t marker) {
  auto project = std::make_unique<TAllDoc>();
  auto doc = std::make_unique<TTestDoc>(project.get());
  doc->Head.Name = "文档一";
  doc->AddTestPage("T1")->Marker = marker;
  project->AddDoc(std::move(doc));
  return project;
}

// The marker of the project stored in the file, read through a fresh read-only storage.
int32_t MarkerIn(const std::string& path) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(path, kOpenRead, 0, storage);
  TAllDoc project;
  storage->LoadAllDoc(project);
  if (project.Count() != 1) return -1;
  auto* page = dynamic_cast<TTestPage*>(project.DocByIndex(0)->TableByName("T1"));
  return page ? page->Marker : -1;
}

// Writes the project into the storage and saves the file.
int32_t WriteAndSave(IDocumentStorage& storage, int32_t marker, std::string& message,
                     const TStorageCheckCallback& check = {}) {
  auto project = MakeProject(marker);
  storage.SaveAllDoc(*project);
  return storage.SaveFile(message, check);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class DocumentStorageFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
    RegSysIni().WriteString("SYSTEM", "BACKUPDIR", FBackup);
    RegSysIni().WriteInteger("System", "MaxbackupFileCnt", 3);
  }

  TempUserFolders FUser;
  TempFolder FDir;
  std::string FBackup = FDir / "backup";
  std::string FProject = FDir / "工程.zbx";
};

TEST_F(DocumentStorageFileTest, WritableOpenWorksOnAPrivateWorkingCopy) {
  WriteTextFile(FProject, "");
  fs::remove(FProject);
  {
    // First save of a new project: a zip container appears, no backup (nothing to keep).
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
    EXPECT_FALSE(fs::exists(FProject)) << "opening creates no project file";
    std::string message;
    EXPECT_EQ(WriteAndSave(*storage, 1, message), 0) << message;
    EXPECT_EQ(MarkerIn(FProject), 1);
    EXPECT_TRUE(fs::is_directory(FBackup));
    EXPECT_TRUE(Names(FBackup).empty());
  }
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  auto* local = dynamic_cast<TDocumentStorageFile*>(storage.Get());
  ASSERT_TRUE(local);
  const std::string work = local->WorkingCopy();
  EXPECT_EQ(fs::path(work).parent_path().string() + "/", WorkingCopyFolder());
  EXPECT_EQ(fs::path(work).filename().string().rfind("$$Temp$$工程", 0), 0u) << work;
  struct stat st;
  ASSERT_EQ(::lstat(work.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user reads the working copy";
  EXPECT_EQ(storage->GetUri(), FProject);
  EXPECT_EQ(storage->TypeId(), kStorageTypeDocument);
  EXPECT_EQ(storage->StorageLevel(), 2);

  // Changes reach the project file only at the save.
  auto project = MakeProject(2);
  storage->SaveAllDoc(*project);
  storage->Commit();
  EXPECT_EQ(MarkerIn(FProject), 1);
  std::string message;
  EXPECT_EQ(storage->SaveFile(message, {}), 0);
  EXPECT_EQ(MarkerIn(FProject), 2);
  EXPECT_FALSE(fs::exists(FProject + "~tmp~.zbx"));
  storage->Close();
  EXPECT_FALSE(fs::exists(work)) << "closing deletes the working copy";
  EXPECT_EQ(storage->GetUri(), "");
}

TEST_F(DocumentStorageFileTest, ReadOnlyOpenUsesTheFileItself) {
  ComPtr<IDocumentStorage> storage;
  CreateDocumentStorage(FProject, 0, storage);
  EXPECT_EQ(MessageOf([&] { storage->Open(FProject, kOpenRead); }), "文件 " + FProject + " 不存在!");
  {
    ComPtr<IDocumentStorage> writer;
    OpenDocumentStorage(FProject, kOpenReadWrite, 0, writer);
    std::string message;
    ASSERT_EQ(WriteAndSave(*writer, 5, message), 0) << message;
  }
  OpenDocumentStorage(FProject, kOpenRead, 0, storage);
  EXPECT_TRUE(dynamic_cast<TDocumentStorageFile*>(storage.Get())->WorkingCopy().empty());
  EXPECT_EQ(MessageOf([&] { storage->SetFileName(FDir / "other.zbx"); }), "只读模式不能改变Uri.");
  std::string message;
  EXPECT_EQ(MessageOf([&] { storage->SaveAsFile(FDir / "other.zbx", message, {}); }),
            "只读模式不能改变Uri.");
  EXPECT_EQ(storage->GetUri(), FProject);
}

TEST_F(DocumentStorageFileTest, BackupsRotateAndKeepOnePerEarlierDay) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  for (int32_t marker = 1; marker <= 4; ++marker) ASSERT_EQ(WriteAndSave(*storage, marker, message), 0) << message;
  // Saves 2, 3 and 4 each kept the previous file: newest at base.BAK.
  EXPECT_EQ(Names(FBackup), (std::vector<std::string>{"工程$1.BAK", "工程$2.BAK", "工程.BAK"}));
  EXPECT_EQ(MarkerIn(FBackup + "/工程.BAK"), 3);
  EXPECT_EQ(MarkerIn(FBackup + "/工程$1.BAK"), 2);
  EXPECT_EQ(MarkerIn(FBackup + "/工程$2.BAK"), 1);

  // Tomorrow, base.BAK is from an earlier day: it is kept under its own date first.
  struct stat st;
  ASSERT_EQ(::stat((FBackup + "/工程.BAK").c_str(), &st), 0);
  std::tm day{};
  localtime_r(&st.st_mtime, &day);
  const std::string dated = "工程$" + std::to_string(day.tm_year + 1900) + "-" +
                            std::to_string(day.tm_mon + 1) + "-" + std::to_string(day.tm_mday) + ".BAK";
  Bindings().Bind<BBackupClock>([] { return std::time(nullptr) + 86400; });
  ASSERT_EQ(WriteAndSave(*storage, 5, message), 0) << message;
  std::vector<std::string> expected{dated, "工程$1.BAK", "工程$2.BAK", "工程.BAK"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(FBackup), expected);
  EXPECT_EQ(MarkerIn(FBackup + "/" + dated), 3);
  EXPECT_EQ(MarkerIn(FBackup + "/工程.BAK"), 4);
  EXPECT_EQ(MarkerIn(FProject), 5);

  // Fewer backups kept: with 1 (or 0) only base.BAK changes hands.
  RegSysIni().WriteInteger("System", "MaxbackupFileCnt", 1);
  Bindings().Unbind<BBackupClock>();
  ASSERT_EQ(WriteAndSave(*storage, 6, message), 0) << message;
  EXPECT_EQ(MarkerIn(FBackup + "/工程.BAK"), 5);
  EXPECT_EQ(MarkerIn(FBackup + "/工程$1.BAK"), 3) << "not rotated any more";
}

TEST_F(DocumentStorageFileTest, BackupsNeverFollowALink) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  ASSERT_EQ(WriteAndSave(*storage, 1, message), 0);
  const std::string victim = FDir / "victim.txt";
  WriteTextFile(victim, "keep me");
  fs::create_directories(FBackup);
  fs::create_symlink(victim, FBackup + "/工程.BAK");
  fs::create_symlink(victim, FBackup + "/工程$2.BAK");
  ASSERT_EQ(WriteAndSave(*storage, 2, message), 0) << message;
  EXPECT_EQ(ReadTextFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(FBackup + "/工程.BAK"));
  EXPECT_EQ(MarkerIn(FBackup + "/工程.BAK"), 1);
}

TEST_F(DocumentStorageFileTest, MissingBackupFolderKeepsBackupsBesideTheProject) {
  WriteTextFile(FDir / "plain", "a file, so no folder can be made below it");
  const std::string folder = FDir / "plain/backup";
  RegSysIni().WriteString("SYSTEM", "BACKUPDIR", folder);
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  EXPECT_EQ(WriteAndSave(*storage, 1, message), -1);
  EXPECT_EQ(message, "备份文件目录[" + folder + "/]不存在!\r\n备份文件将与工程文件保存在同一目录！");
  EXPECT_EQ(MarkerIn(FProject), 1) << "the project is saved all the same";
  EXPECT_EQ(WriteAndSave(*storage, 2, message), -1);
  EXPECT_EQ(WriteAndSave(*storage, 3, message), -1);
  EXPECT_EQ(MarkerIn(FProject), 3);
  EXPECT_EQ(MarkerIn(FDir / "工程.BAK1"), 2);
  EXPECT_EQ(MarkerIn(FDir / "工程.BAK2"), 1);
  EXPECT_FALSE(fs::exists(FDir / "工程.zbx~tmp~.zbx"));
}

// A backup that cannot be made stops the save: the project stays as it was and the copy set
// aside for it is removed, so nothing is left beside the project.
TEST_F(DocumentStorageFileTest, FailedBackupLeavesTheProjectAndNothingBesideIt) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  ASSERT_EQ(WriteAndSave(*storage, 1, message), 0) << message;
  fs::create_directories(FBackup + "/工程$2.BAK/in-the-way");  // a folder where a backup must go
  EXPECT_EQ(WriteAndSave(*storage, 2, message), -1);
  EXPECT_EQ(message.rfind("创建备份文件, ", 0), 0u) << message;
  EXPECT_EQ(MarkerIn(FProject), 1);
  EXPECT_FALSE(fs::exists(FProject + "~tmp~.zbx"));
  fs::remove_all(FBackup + "/工程$2.BAK");
  EXPECT_EQ(WriteAndSave(*storage, 3, message), 0) << "the working copy kept the changes: " << message;
  EXPECT_EQ(MarkerIn(FProject), 3);
}

TEST_F(DocumentStorageFileTest, RejectingCheckLeavesProjectAndBackupsUntouched) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  ASSERT_EQ(WriteAndSave(*storage, 1, message), 0);
  ASSERT_EQ(WriteAndSave(*storage, 2, message), 0);
  const auto before = Names(FBackup);
  const auto projectBytes = ReadTextFile(FProject);
  int32_t seen = 0;
  auto reject = [&](IDocumentStorage* written, std::string& text) {
    // The callback sees the project as written, read only, away from the project file.
    TAllDoc project;
    written->LoadAllDoc(project);
    seen = dynamic_cast<TTestPage*>(project.DocByIndex(0)->TableByName("T1"))->Marker;
    EXPECT_NE(written->GetUri(), FProject);
    EXPECT_EQ(MessageOf([&] { written->SetFileName(FProject); }), "只读模式不能改变Uri.");
    text = "数据不全";
    return 7;
  };
  EXPECT_EQ(WriteAndSave(*storage, 3, message, reject), 7);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(message, "数据不全");
  EXPECT_EQ(ReadTextFile(FProject), projectBytes);
  EXPECT_EQ(Names(FBackup), before);
  EXPECT_EQ(MarkerIn(FBackup + "/工程.BAK"), 1);
  EXPECT_FALSE(fs::exists(FProject + "~tmp~.zbx"));

  // Save as: a refused save keeps the old name; an accepted one takes the new one.
  const std::string other = FDir / "新.zbx";
  EXPECT_EQ(storage->SaveAsFile(other, message, reject), 7);
  EXPECT_EQ(storage->GetUri(), FProject);
  EXPECT_FALSE(fs::exists(other));
  auto accept = [](IDocumentStorage*, std::string&) { return 0; };
  EXPECT_EQ(storage->SaveAsFile(other, message, accept), 0);
  EXPECT_EQ(storage->GetUri(), other);
  EXPECT_EQ(MarkerIn(other), 3);
}

TEST_F(DocumentStorageFileTest, ElementsCarryTypeAndHeader) {
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  auto project = MakeProject(9);
  TDoc& doc = *project->DocByIndex(0);
  storage->SaveDoc(doc);
  EXPECT_TRUE(storage->ElementExists(TDocumentStorageFileBase::IdToFileName(doc.ID())));
  EXPECT_EQ(TDocumentStorageFileBase::IdToFileName(0x2A), std::string("\x05MainDoc0000002A"));
  TTestDoc again(nullptr);
  again.SetID(doc.ID());
  storage->LoadDoc(again);
  EXPECT_EQ(again.Head.Name, "文档一");
  TDoc otherType(nullptr);
  otherType.SetID(doc.ID());
  // Same element read by a document of another type.
  {
    auto s = storage->CreateStream(TDocumentStorageFileBase::IdToFileName(doc.ID()));
    StreamWriteInt(*s, 5000);
    doc.SaveToStream(*s);
    s->Commit();
  }
  EXPECT_EQ(MessageOf([&] { storage->LoadDoc(otherType); }), "调入文档类型错");
  EXPECT_TRUE(storage->LockDoc(doc));
  EXPECT_TRUE(storage->UnLockDoc(doc));
  EXPECT_TRUE(storage->DeleteDoc(doc));
  EXPECT_FALSE(storage->ElementExists(TDocumentStorageFileBase::IdToFileName(doc.ID())));

  // With header: the name comes back, 12000 reads as 10000, another class is refused.
  struct Case {
    int32_t stored;
    bool loads;
  };
  for (Case c : {Case{10000, true}, Case{12000, true}, Case{10001, false}, Case{8000, false}}) {
    {
      auto s = storage->CreateStream(kDefaultDocumentElement);
      StreamWriteAnsiStr(*s, "GCMB100");
      StreamWriteStr(*s, "项目名");
      StreamWriteInt(*s, c.stored);
      project->SaveToStream(*s);
      s->Commit();
    }
    TAllDoc loaded;
    std::string name = "old";
    if (c.loads) {
      storage->LoadAllDoc(loaded, name);
      EXPECT_EQ(name, "项目名") << c.stored;
      EXPECT_EQ(loaded.Count(), 1);
    } else {
      EXPECT_EQ(MessageOf([&] { storage->LoadAllDoc(loaded, name); }), "AllDoc数据类型错！") << c.stored;
    }
  }
  // SaveAllDoc with a name writes that header; without, the project alone, which any project reads.
  storage->SaveAllDoc(*project, "名称");
  {
    auto s = storage->OpenStream(kDefaultDocumentElement, kOpenRead);
    std::string tag, name;
    int32_t cls = 0;
    StreamReadAnsiStr(*s, tag);
    StreamReadStr(*s, name);
    StreamReadInt(*s, cls);
    EXPECT_EQ(tag, "GCMB100");
    EXPECT_EQ(name, "名称");
    EXPECT_EQ(cls, 10000);
  }
  storage->SaveAllDoc(*project);
  TAllDoc plain;
  std::string name = "x";
  storage->LoadAllDoc(plain, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(plain.Count(), 1);
}

// A child process saves again and again while the parent kills it at a random moment; the
// project file must always load as one of the versions written. The random moment counts from
// the child's word that it opened the project, so a loaded machine's slow start of the child
// never leaves a trial without a session to kill.
TEST_F(DocumentStorageFileTest, KilledSaveLeavesALoadableProject) {
  {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
    std::string message;
    ASSERT_EQ(WriteAndSave(*storage, 1000, message), 0) << message;
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay(0, 30000);
  int killedBusy = 0;
  for (int trial = 0; trial < 100; ++trial) {
    int opened[2];
    ASSERT_EQ(::pipe(opened), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(opened[0]);
      try {
        ComPtr<IDocumentStorage> storage;
        OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
        const char word = 'o';
        (void)!::write(opened[1], &word, 1);
        std::string message;
        for (int32_t marker = 1; marker < 1000000; ++marker) WriteAndSave(*storage, marker, message);
      } catch (...) {
      }
      ::_exit(0);
    }
    ::close(opened[1]);
    char word = 0;
    ssize_t got;
    while ((got = ::read(opened[0], &word, 1)) < 0 && errno == EINTR) {
    }
    ::close(opened[0]);
    EXPECT_EQ(got, 1) << "trial " << trial << ": the child ended before it opened the project";
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killedBusy;
    int32_t marker = -1;
    try {
      marker = MarkerIn(FProject);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "trial " << trial << ": " << e.what();
    }
    EXPECT_GE(marker, 1) << "trial " << trial;
  }
  EXPECT_GT(killedBusy, 90);

  // What the killed sessions left goes at the next session and the next save: their working
  // copies (their processes are gone), the copy set aside and the writer's temporary files.
  auto leftovers = [](const std::string& folder, const std::string& part) {
    int n = 0;
    for (const std::string& name : Names(folder)) n += name.find(part) != std::string::npos;
    return n;
  };
  EXPECT_GE(leftovers(WorkingCopyFolder(), "$$Temp$$"), 2) << "the last killed session left its copy and mark";
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  EXPECT_EQ(Names(WorkingCopyFolder()),
            (std::vector<std::string>{fs::path(dynamic_cast<TDocumentStorageFile&>(*storage).WorkingCopy()).filename(),
                                      fs::path(dynamic_cast<TDocumentStorageFile&>(*storage).WorkingCopy()).filename().string() +
                                          ".~" + std::to_string(::getpid())}))
      << "only this session's copy and its mark";
  std::string message;
  ASSERT_EQ(WriteAndSave(*storage, 7, message), 0) << message;
  EXPECT_EQ(leftovers(FDir.Path(), "~tmp~") + leftovers(FDir.Path(), ".zbx.~"), 0);
  storage->Close();
  EXPECT_EQ(leftovers(WorkingCopyFolder(), "$$Temp$$"), 0);
}

// Kills aimed at each step of a save: up to the backup the project is the old one, after the
// rename the new one; what the killed save left beside the project goes at the next save.
TEST_F(DocumentStorageFileTest, AKillAtEachSaveStepLeavesTheOldOrTheNewProject) {
  {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
    std::string message;
    ASSERT_EQ(WriteAndSave(*storage, 1, message), 0) << message;
  }
  const struct {
    const char* Step;
    int32_t Expected;
  } cases[] = {{"copy", 1}, {"backup", 1}, {"rename", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    {
      ComPtr<IDocumentStorage> storage;
      OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
      std::string message;
      ASSERT_EQ(WriteAndSave(*storage, 1, message), 0) << message;  // back to the old project
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Bindings().Bind<BSaveStepProbe>([&c](std::string_view step) {
        if (step == c.Step) ::raise(SIGKILL);
      });
      try {
        ComPtr<IDocumentStorage> storage;
        OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
        std::string message;
        WriteAndSave(*storage, 2, message);
      } catch (...) {
      }
      ::_exit(0);  // the kill never came
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";
    EXPECT_EQ(MarkerIn(FProject), c.Expected);
    EXPECT_EQ(fs::exists(FProject + "~tmp~.zbx"), c.Expected == 1) << "the copy set aside is left until the next save";
  }
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(FProject, kOpenReadWrite, 0, storage);
  std::string message;
  ASSERT_EQ(WriteAndSave(*storage, 3, message), 0) << message;
  EXPECT_EQ(MarkerIn(FProject), 3);
  EXPECT_FALSE(fs::exists(FProject + "~tmp~.zbx"));
}

// A working copy that cannot be made says where and why.
TEST_F(DocumentStorageFileTest, WorkingCopyFailureNamesTheFolderAndTheReason) {
  const std::string project = FDir / (std::string(250, 'x') + ".zbx");  // its copy's name is too long
  ComPtr<IDocumentStorage> storage;
  const std::string text = MessageOf([&] { OpenDocumentStorage(project, kOpenReadWrite, 0, storage); });
  EXPECT_EQ(text.rfind("不能生成临时文件名: " + WorkingCopyFolder() + ": ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("不能生成临时文件名: " + WorkingCopyFolder() + ": ").size()) << "a reason follows";
}

// -- The proxy ---------------------------------------------------------------------------------

TEST_F(DocumentStorageFileTest, EmptyProxyAnswersOnlyOpenCloseAndActive) {
  ComPtr<TDocStorageFileProxy> proxy(new TDocStorageFileProxy());
  EXPECT_FALSE(proxy->GetActive());
  EXPECT_TRUE(proxy->Close());
  TAllDoc project;
  TTestDoc doc(nullptr);
  std::string message, name;
  std::vector<std::string> list;
  TSummerInfo info;
  const std::vector<std::function<void()>> uses = {
      [&] { proxy->SetFileName(FProject); },
      [&] { proxy->TypeId(); },
      [&] { proxy->OpenStream("a", 0); },
      [&] { proxy->CreateStream("a"); },
      [&] { proxy->EnumElements(list); },
      [&] { proxy->Commit(); },
      [&] { proxy->GetUri(); },
      [&] { proxy->GetSummaryInfo(info); },
      [&] { proxy->LoadDoc(doc); },
      [&] { proxy->SaveAllDoc(project, name); },
      [&] { proxy->LoadAllDoc(project); },
      [&] { proxy->SaveFile(message, {}); },
      [&] { proxy->StorageLevel(); },
  };
  for (size_t i = 1; i < uses.size(); ++i) EXPECT_EQ(MessageOf(uses[i]), "未打开数据文件！") << i;
  // The kept mode starts as 0 (read): renaming an empty proxy is refused as read only.
  EXPECT_EQ(MessageOf(uses[0]), "只读模式不能改变Uri.");
}

TEST_F(DocumentStorageFileTest, ProxyForwardsAndRenames) {
  ComPtr<TDocStorageFileProxy> proxy(new TDocStorageFileProxy(FProject, kOpenReadWrite));
  ASSERT_TRUE(proxy->GetActive());
  EXPECT_EQ(proxy->Mode(), kOpenReadWrite);
  EXPECT_TRUE(dynamic_cast<TDocumentStorageFile*>(proxy->Storage().Get()));
  std::string message;
  ASSERT_EQ(WriteAndSave(*proxy, 4, message), 0) << message;
  EXPECT_EQ(MarkerIn(FProject), 4);

  // Same storage type: renamed in place, the inner storage stays.
  IDocumentStorage* before = proxy->Storage().Get();
  const std::string renamed = FDir / "renamed.zbx";
  proxy->SetFileName(renamed);
  EXPECT_EQ(proxy->Storage().Get(), before);
  EXPECT_EQ(proxy->GetUri(), renamed);
  ASSERT_EQ(proxy->SaveFile(message, {}), 0) << message;
  EXPECT_EQ(MarkerIn(renamed), 4);

  ComPtr<TDocStorageFileProxy> reader(new TDocStorageFileProxy(renamed, kOpenRead));
  EXPECT_EQ(MessageOf([&] { reader->SetFileName(FProject); }), "只读模式不能改变Uri.");
  EXPECT_EQ(reader->GetUri(), renamed);
}

// A project moved by the proxy from a local file to the remote file service and back: each
// move copies every element into a storage of the other type, which then takes the old one's
// place; the file left behind stays as it was.
TEST_F(DocumentStorageFileTest, ProxyCopiesTheProjectAcrossStorageTypes) {
  TFakeFileService service;
  Bindings().Bind<BUserAuther>(ComPtr<IUserAuther>(new TLocalUserAuther("S-1-5-21-9", "李四@pc")));
  ComPtr<TDocStorageFileProxy> proxy(new TDocStorageFileProxy(FProject, kOpenReadWrite));
  std::string message;
  ASSERT_EQ(WriteAndSave(*proxy, 7, message), 0) << message;
  std::vector<std::string> localNames;
  proxy->EnumElements(localNames);
  std::sort(localNames.begin(), localNames.end());
  ASSERT_FALSE(localNames.empty());

  const std::string url = service.FolderUrl("工程");
  IDocumentStorage* local = proxy->Storage().Get();
  proxy->SetFileName(url);
  EXPECT_NE(proxy->Storage().Get(), local);
  EXPECT_TRUE(dynamic_cast<TDocumentStorageNetFile*>(proxy->Storage().Get()));
  EXPECT_EQ(proxy->TypeId(), kStorageTypeRemote);
  EXPECT_EQ(proxy->GetUri(), url);
  EXPECT_EQ(proxy->Mode(), kOpenReadWrite);
  std::vector<std::string> remoteNames;
  proxy->EnumElements(remoteNames);
  std::sort(remoteNames.begin(), remoteNames.end());
  EXPECT_EQ(remoteNames, localNames);
  {
    std::lock_guard<std::mutex> guard(service.Lock);
    EXPECT_EQ(service.Files.size(), localNames.size());
  }
  EXPECT_EQ(MarkerIn(url), 7);
  // From now on the project is written to the service; the local file keeps the old content.
  ASSERT_EQ(WriteAndSave(*proxy, 8, message), 0) << message;
  EXPECT_EQ(MarkerIn(url), 8);
  EXPECT_EQ(MarkerIn(FProject), 7);

  // Back to a new local file.
  const std::string back = FDir / "取回.zbx";
  proxy->SetFileName(back);
  EXPECT_TRUE(dynamic_cast<TDocumentStorageFile*>(proxy->Storage().Get()));
  EXPECT_EQ(proxy->GetUri(), back);
  ASSERT_EQ(proxy->SaveFile(message, {}), 0) << message;
  EXPECT_EQ(MarkerIn(back), 8);

  // A copy that fails (the service refuses every store) leaves the proxy on its storage.
  IDocumentStorage* kept = proxy->Storage().Get();
  service.RefusePut = true;
  EXPECT_FALSE(MessageOf([&] { proxy->SetFileName(service.FolderUrl("拒绝")); }).empty());
  EXPECT_EQ(proxy->Storage().Get(), kept);
  EXPECT_EQ(proxy->GetUri(), back);
}

TEST_F(DocumentStorageFileTest, NetStorageTakesTheCurrentOrTheGivenIdentity) {
  ComPtr<IUserAuther> mine(new TLocalUserAuther("S-1", "me"));
  Bindings().Bind<BUserAuther>(mine);
  ComPtr<TDocumentStorageNetFile> current(new TDocumentStorageNetFile());
  EXPECT_TRUE(current->Auther() == mine);
  ComPtr<IUserAuther> other(new TLocalUserAuther("S-2", "you"));
  ComPtr<TDocumentStorageNetFile> given(new TDocumentStorageNetFile(other));
  EXPECT_TRUE(given->Auther() == other);
  EXPECT_EQ(given->TypeId(), kStorageTypeRemote);
  EXPECT_TRUE(TDocumentStorageNetFile::IsStorageFile("HTTPS://host/p"));
  EXPECT_FALSE(TDocumentStorageNetFile::IsStorageFile(FProject));
  EXPECT_FALSE(given->GetActive());
  TTestDoc doc(nullptr);
  EXPECT_FALSE(given->DeleteDoc(doc)) << "no container";
  std::string message;
  EXPECT_EQ(given->SaveFile(message, {}), -1);
  EXPECT_EQ(message, "不能在关闭文件上操作");
}
