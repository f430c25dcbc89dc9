#include "newsservice/VqNewsSvrfrmMain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "newsservice/tests/NewsFixture.h"
#include "ServerTestSupport.h"
#include "base/core/net/TcpConnection.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManagerThread.h"
#include "testsupport/HungLimit.h"

namespace {

class VqNewsSvrfrmMain : public ::testing::Test {
protected:
  void SetUp() override {
    Settings.Set("ListenPort", "0");
    news_test::MakeFixture(Folder.Path())->SaveData();
    Module.CacheFile = Folder / "vqNewsManager.DTA";
  }
  // A client that does not wait between connect tries.
  TVqNewsClient Client() {
    TVqNewsClient client("127.0.0.1", Module.ListenPort(), testing_support::kHungAfterMs);
    client.SetConnectWait([](int32_t) {});
    return client;
  }

  news_test::TServiceSettings Settings;
  testing_support::TempFolder Folder;
  TVqNewsSvrfrmMain Module;
};

}  // namespace

TEST_F(VqNewsSvrfrmMain, StoppingAndStartingKeepsTheCacheAndTheThread) {
  Module.ServiceCreate();
  EXPECT_EQ(VqNewsManager(), Module.Cache());
  EXPECT_EQ(Module.Cache()->MaxNewsID(), 4);
  EXPECT_FALSE(Module.Server()->GetActive());
  EXPECT_FALSE(Module.Thread()->Suspended());
  EXPECT_EQ(Module.Server()->Protocol(), "TCPBIN");

  ASSERT_TRUE(Module.ServiceStart());
  EXPECT_TRUE(Client().UpdateSearchItem("钢材"));
  int32_t port = Module.ListenPort();
  Module.ServiceStop();
  EXPECT_FALSE(Module.Server()->GetActive());
  TVqNewsClient stopped("127.0.0.1", port, 10000);
  stopped.SetConnectWait([](int32_t) {});
  EXPECT_EQ(stopped.GetMaxVqNewsID(), 0);

  TVqNewsManagerThread* thread = Module.Thread();
  ASSERT_TRUE(Module.ServiceStart());
  EXPECT_EQ(Module.Thread(), thread);
  TVqNewsSearchList history;
  EXPECT_EQ(Client().GetSearchItems(history), 2);

  Module.ServiceDestroy();
  EXPECT_EQ(VqNewsManager(), nullptr);
  EXPECT_EQ(Module.Cache(), nullptr);
  TVqNewsManager saved;
  saved.SetDefFile(Folder / "vqNewsManager.DTA");
  saved.LoadData();
  EXPECT_EQ(saved.MaxSortSearchXh(), 2);
}

TEST_F(VqNewsSvrfrmMain, AStartThatCannotListenSaysWhy) {
  TTcpListener taken(0);
  Settings.Set("ListenPort", std::to_string(taken.Port()));
  Module.ServiceCreate();
  EXPECT_FALSE(Module.ServiceStart());
  EXPECT_EQ(Module.StartError().rfind("127.0.0.1:" + std::to_string(taken.Port()) + ": ", 0), 0u)
      << Module.StartError();
}

TEST_F(VqNewsSvrfrmMain, ADamagedCacheFileIsKeptAsideAndTheCacheStartsEmpty) {
  testing_support::WriteTextFile(Module.CacheFile, "damaged");
  news_test::TLogCapture logs;
  Module.ServiceCreate();
  EXPECT_EQ(Module.Cache()->MaxNewsID(), 0);
  EXPECT_TRUE(logs.Has(llError, "LoadData", Module.CacheFile));
  EXPECT_EQ(testing_support::ReadTextFile(Module.CacheFile + ".bad"), "damaged");
  Module.ServiceDestroy();  // saves a sound, empty cache in the file's place
  TVqNewsManager saved;
  saved.SetDefFile(Module.CacheFile);
  EXPECT_NO_THROW(saved.LoadData());

  // A second damaged file does not replace the first one kept aside.
  testing_support::WriteTextFile(Module.CacheFile, "damaged again");
  Module.ServiceCreate();
  Module.ServiceDestroy();
  EXPECT_EQ(testing_support::ReadTextFile(Module.CacheFile + ".bad"), "damaged");
  EXPECT_EQ(testing_support::ReadTextFile(Module.CacheFile + ".bad.2"), "damaged again");
}

// The cache's owner made it unreadable to the service's user (run in a child process without
// root's rights, so the file really cannot be read): it is moved aside whole, and the save at
// the end does not replace it with an empty cache.
TEST_F(VqNewsSvrfrmMain, AnUnreadableCacheIsMovedAsideWhole) {
  const std::string bytes = testing_support::ReadTextFile(Module.CacheFile);
  ASSERT_GT(bytes.size(), 100u);
  ASSERT_EQ(::chmod(Module.CacheFile.c_str(), 0), 0);
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 0777), 0);
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        news_test::TLogCapture logs;
        Module.ServiceCreate();
        if (Module.Cache()->MaxNewsID() != 0) std::_Exit(4);
        if (!logs.Has(llError, "LoadData",
                      Module.CacheFile + " was moved aside as " + Module.CacheFile + ".bad"))
          std::_Exit(5);
        Module.ServiceDestroy();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod((Module.CacheFile + ".bad").c_str(), 0600);
  EXPECT_EQ(testing_support::ReadTextFile(Module.CacheFile + ".bad"), bytes);
  TVqNewsManager saved;  // the file's place holds the empty cache saved at the end
  saved.SetDefFile(Module.CacheFile);
  EXPECT_NO_THROW(saved.LoadData());
  EXPECT_EQ(saved.MaxNewsID(), 0);
}

// An unreadable cache that cannot be moved either (another user's file in a shared folder
// with the sticky bit, like /tmp) stays as it is: no save writes over it.
TEST_F(VqNewsSvrfrmMain, AnUnreadableCacheThatCannotBeMovedIsNeverSavedOver) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root: the cache must belong to a user other than the service's";
  const std::string bytes = testing_support::ReadTextFile(Module.CacheFile);
  ASSERT_EQ(::chmod(Module.CacheFile.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(Folder.Path().c_str(), 01777), 0);
  EXPECT_EXIT(
      {
        if (::setuid(65534) != 0) std::_Exit(3);
        news_test::TLogCapture logs;
        Module.ServiceCreate();
        if (!logs.Has(llError, "LoadData", "it is kept as it is and not saved over")) std::_Exit(4);
        try {
          Module.Cache()->SaveData();  // what the refresh thread does after each cycle
          std::_Exit(5);
        } catch (const EFOpenError&) {
        }
        Module.ServiceDestroy();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing_support::ReadTextFile(Module.CacheFile), bytes);
  EXPECT_FALSE(std::filesystem::exists(Module.CacheFile + ".bad"));
}

// The per-user work folder of an installed program does not exist before its first start.
TEST_F(VqNewsSvrfrmMain, AMissingWorkFolderIsCreated) {
  const std::string folder = Folder / "data/Velmoran/VqNewsMgrSvr";
  Module.CacheFile = folder + "/vqNewsManager.DTA";
  Module.ServiceCreate();
  EXPECT_TRUE(std::filesystem::exists(folder + "/VqNewsMgrSvr.lock"));
  Module.ServiceDestroy();
  TVqNewsManager saved;
  saved.SetDefFile(Module.CacheFile);
  EXPECT_NO_THROW(saved.LoadData());

  // A file in the folder's way: the error names the folder and the system's reason.
  testing_support::WriteTextFile(Folder / "file", "x");
  Module.CacheFile = Folder / "file/sub/vqNewsManager.DTA";
  try {
    Module.ServiceCreate();
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create folder \"" + Folder / "file/sub" + "\". ", 0), 0u)
        << e.Message();
  }
}
