// The print resource manager over a temporary personal work folder and product folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/PrintIntf.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/reports/DesignReport.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/model/ObjManager.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/process/Bindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using testing_support::WriteTextFile;

namespace {

class PrintManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegSysIni().WriteString("SysPath", "PRIWORKDIR", Work.Path() + "/");
    fs::create_directories(Private());
    fs::create_directories(Product.Path());
    WriteTextFile(Private() + "UserPrintDef.def", "x");
    WriteTextFile(Private() + "PRINTDEF11205_(缺省)", "<x/>");
    WriteTextFile(Private() + "a.ptb_A3.x", "y");
    WriteTextFile(Product / "printreportsdef.ini", "z");
    WriteTextFile(Product / "other.ini", "z");
    Manager = ComPtr<TPrintManager>(new TPrintManager);
  }

  std::string Private() const { return Work.Path() + "/报表/"; }
  std::string ProductDir() const { return Product.Path() + "/"; }
  std::vector<std::string> Guids() const {
    std::vector<std::string> out;
    for (const auto& rec : Manager->FileResRecs()) out.push_back(rec->UniqIDStr());
    return out;
  }

  TempUserFolders Folders;
  TempFolder Work, Product;
  ComPtr<TPrintManager> Manager;
};

TEST_F(PrintManagerTest, PrepareFilesListsTheProductListFileAndEveryPrivateFile) {
  Manager->PrepareFiles(ProductDir(), "");
  ASSERT_EQ(Manager->FileResRecs().size(), 4u);
  const TLclFileRec& sys = *Manager->FileResRecs()[0];
  EXPECT_EQ(sys.OwnerType, 1);
  EXPECT_EQ(sys.OwnerName, "SYSTEM");
  EXPECT_EQ(sys.FileNameExt, "printreportsdef.ini");  // found ignoring case, real name kept
  EXPECT_EQ(sys.FileName, "printreportsdef");
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(Manager->FileResRecs()[i]->OwnerType, 2);
    EXPECT_EQ(Manager->FileResRecs()[i]->OwnerName, "PRIVATE");
    EXPECT_EQ(Manager->FileResRecs()[i]->LocalPath, Private());
  }

  // The same values again rebuild nothing; a new product id rebuilds without duplicates.
  const auto before = Guids();
  Manager->PrepareFiles(ProductDir(), "");
  EXPECT_EQ(Guids(), before);
  Manager->PrepareFiles(ProductDir(), "P2");
  EXPECT_EQ(Manager->FileResRecs().size(), 4u);
  EXPECT_NE(Guids(), before);
  EXPECT_EQ(Manager->GetSoftID(), "P2");
  EXPECT_EQ(Manager->GetResPath(), "报表/P2/");
}

TEST_F(PrintManagerTest, MissingFoldersGiveAnEmptyRegister) {
  Manager->PrepareFiles(Product / "none/", "");
  fs::remove_all(Private());
  Manager->PrepareFiles(Product / "none2/", "");
  EXPECT_TRUE(Manager->FileResRecs().empty());
}

TEST_F(PrintManagerTest, FullFileNamesAndListsIgnoreCaseAndKeepOwners) {
  Manager->PrepareFiles(ProductDir(), "");
  EXPECT_EQ(Manager->GetFullFileName("USERPRINTDEF.DEF", 2), Private() + "UserPrintDef.def");
  EXPECT_TRUE(fs::exists(Manager->GetFullFileName("USERPRINTDEF.DEF", 2)));
  EXPECT_EQ(Manager->GetFullFileName("USERPRINTDEF.DEF", 1), "");
  EXPECT_EQ(Manager->GetFullFileName("USERPRINTDEF.DEF", 0), "");

  struct Case {
    const char* ext;
    int32_t owner;
    size_t count;
  };
  for (const Case& c : {Case{".DEF", 2, 1}, Case{"def", 0, 1}, Case{".def", 1, 0}, Case{".INI", 0, 1}}) {
    TObjList files;
    files.Add(std::make_unique<TLclFileRec>());  // emptied first
    EXPECT_EQ(Manager->GetFileLists(c.ext, c.owner, files), 0);
    ASSERT_EQ(files.Count(), c.count) << c.ext << " " << c.owner;
    if (c.count) {
      auto* clone = files.ItemAs<TLclFileRec>(0);
      ASSERT_NE(clone, nullptr);
      for (const auto& rec : Manager->FileResRecs()) EXPECT_NE(clone, rec.get());
    }
  }
}

TEST_F(PrintManagerTest, MacRealPathMapsOnlyPrivateNamesWithoutExtension) {
  Manager->PrepareFiles(ProductDir(), "");
  IUsefPrintDefManager* defs = Manager.Get();
  struct Case {
    std::string name, expected;
  };
  for (const Case& c : {Case{"printdef11205_(缺省)", Private() + "PRINTDEF11205_(缺省)"},
                        Case{"any/folder/PRINTDEF11205_(缺省)", Private() + "PRINTDEF11205_(缺省)"},
                        Case{"a.ptb_A3.x", "a.ptb_A3.x"}, Case{"UserPrintDef.def", "UserPrintDef.def"},
                        Case{"printreportsdef", "printreportsdef"}, Case{"nothing", "nothing"}}) {
    std::string real = "stale";
    EXPECT_EQ(defs->GetMacRealPath(c.name, real), 0);
    EXPECT_EQ(real, c.expected) << c.name;
  }
}

TEST_F(PrintManagerTest, FoldersByOwner) {
  Manager->SetSoftIDWork(ProductDir());
  EXPECT_EQ(Manager->GetCmdCfgDirectory(1), SysDir().System());
  EXPECT_EQ(Manager->GetCmdCfgDirectory(2), Private());
  EXPECT_EQ(Manager->GetCmdCfgDirectory(3), "");
  EXPECT_EQ(Manager->GetFileResPath("x", 1), ProductDir() + "Sys");
  EXPECT_EQ(Manager->GetFileResPath("x", 2), Private());
  EXPECT_EQ(Manager->GetFileResPath("x", 3), Private());
  EXPECT_EQ(Manager->GetPriFileResPath(), Private());
  EXPECT_FALSE(Manager->GetAuther());
}

// A manager made over a source of folders asks it each time: the personal work folder the
// start-up writes may come after the manager is made.
TEST(PrintManagerFolders, ComeFromTheSourceItIsGivenAtEachUse) {
  TPrintManagerFolders folders{"/product/system/", "/home/me/个人环境/"};
  ComPtr<TPrintManager> manager(new TPrintManager([&] { return folders; }));
  EXPECT_EQ(manager->GetCmdCfgDirectory(1), "/product/system/");
  EXPECT_EQ(manager->GetCmdCfgDirectory(2), "/home/me/个人环境/报表/");
  folders = {"/other/system/", "/home/you/"};
  EXPECT_EQ(manager->GetCmdCfgDirectory(1), "/other/system/");
  EXPECT_EQ(manager->GetPriFileResPath(), "/home/you/报表/");
  EXPECT_EQ(manager->GetFileResPath("x", 2), "/home/you/报表/");
}

TEST_F(PrintManagerTest, UpdateWriteAndDeleteRecords) {
  Manager->PrepareFiles(ProductDir(), "");
  TLclFileRec data;  // any packet serves as the attached content
  data.FileName = "content";
  TLclFileRec rec;
  rec.FileName = "userprintdef";  // the same record ignoring case
  rec.FileNameExt = "UserPrintDef.def";
  rec.LocalPath = Private();
  rec.OwnerType = 2;
  rec.RefData = &data;
  const std::string guid = rec.UniqIDStr();
  ASSERT_EQ(Manager->UpdateFileRes(rec), 0);
  EXPECT_EQ(Manager->FileResRecs().size(), 4u);
  const auto guids = Guids();
  EXPECT_EQ(std::count(guids.begin(), guids.end(), guid), 1);

  // Writing makes the missing folder and stores the packet's stream form.
  rec.LocalPath = Work.Path() + "/new/deeper";
  rec.FileName = "fresh";
  rec.FileNameExt = "fresh.def";
  rec.SetUniqID(platform::NewGuid());
  ASSERT_EQ(Manager->UpdateFileRes(rec), 0);
  ASSERT_EQ(Manager->FileResRecs().size(), 5u);
  EXPECT_EQ(Manager->ReUpdownFileRes(rec.UniqIDStr()), 0);
  TLclFileRec back;
  back.LoadFromFile(Work.Path() + "/new/deeper/fresh.def");
  EXPECT_EQ(back.FileName, "content");

  rec.RefData = nullptr;
  rec.FileNameExt = "never.def";
  ASSERT_EQ(Manager->UpdateFileRes(rec), 0);
  EXPECT_EQ(Manager->ReUpdownFileRes(rec.UniqIDStr()), 0);
  EXPECT_FALSE(fs::exists(Work.Path() + "/new/deeper/never.def"));

  EXPECT_EQ(Manager->ReUpdownFileRes("{00000000-0000-0000-0000-000000000001}"), -1);
  EXPECT_EQ(Manager->DeleteFileRes("{00000000-0000-0000-0000-000000000001}"), -1);
  EXPECT_EQ(Manager->DeleteFileRes(guid), 0);
  EXPECT_FALSE(fs::exists(Private() + "UserPrintDef.def"));
  EXPECT_EQ(Manager->GetFullFileName("userprintdef.def", 2), "");
}

// Runs in a child process: the real print service must not stay registered for the tests of
// the call wrappers, which register a recording one in this process.
TEST(PrintServicesDeathTest, BothServicesResolveWithTheirLifestyles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TBindings& bindings = Bindings();
        InitPrintManModule(bindings);
        InitPrintManModule(bindings);  // a second start-up keeps what is registered
        IWindsorContainer& container = WindsorContainer();
        ComPtr<IPrint> a = container.Resolve<IPrint>();
        ComPtr<IPrint> b = container.Resolve<IPrint>(kUserPrintServiceKey);
        ComPtr<IPrintManager> m1 = container.Resolve<IPrintManager>();
        ComPtr<IPrintManager> m2 = container.Resolve<IPrintManager>(kPrintManagerServiceKey);
        const bool ok = a && b && a.Get() != b.Get() && m1 && m2 && m1.Get() == m2.Get() &&
                        m1.As<IUsefPrintDefManager>() && GlobalObjManager().GetByID(21600) &&
                        GlobalObjManager().GetByID(21006) && bindings.Has<BReportCfgFolder>() &&
                        container.HasService(kDesignReportKey);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
