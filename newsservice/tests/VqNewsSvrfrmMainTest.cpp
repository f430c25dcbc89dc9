#include "newsservice/VqNewsSvrfrmMain.h"

#include <gtest/gtest.h>

#include "NewsFixture.h"
#include "ServerTestSupport.h"
#include "base/core/net/TcpConnection.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManagerThread.h"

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
    TVqNewsClient client("127.0.0.1", Module.ListenPort(), 10000);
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
}
