// The headless start-up: its steps in the order of the layers, and what each leaves behind.
#include "startup/HeadlessStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/services/WindsorContainer.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidClassIDs.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PageList.h"
#include "doc/model/SjDoc.h"
#include "platform/com/ComRegistry.h"
#include "tables/InfoSet.h"
#include "testsupport/LevelRecordingLog.h"

namespace {

TEST(HeadlessStartup, StepsRunInTheOrderOfTheLayers) {
  std::vector<std::string> names;
  for (const TStartupStep& step : HeadlessStartup()) names.emplace_back(step.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"signals", "memory", "macro", "doc", "tables", "biddata"}));
}

TEST(HeadlessStartup, RegistersEveryLayerAndRoutesTheComLog) {
  TScopedBindings scope;
  RunStartup(HeadlessStartup(), *scope);
  const TObjManager& registry = GlobalObjManager();
  EXPECT_EQ(registry.GetByID(kSjDocClassID), &TSjDoc::StaticClass());
  EXPECT_EQ(registry.GetByID(TSysDoc::kTableType), &TSysDoc::StaticClass());
  EXPECT_NE(registry.GetByID(kTblQdXmmxb), nullptr);
  EXPECT_NE(registry.GetByID(kRecQdb), nullptr);
  EXPECT_TRUE(WindsorContainer().HasService(IDataSaver::StaticInterface()));
  EXPECT_TRUE(WindsorContainer().HasService("ZipStorageFile"));

  // The COM layer's lines reach the program's log.
  ASSERT_TRUE(scope->Has<platform::com::BComLogHandler>());
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  scope->Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  scope->Get<platform::com::BComLogHandler>()(platform::com::kComLogError, "refused");
  ASSERT_EQ(log->Entries().size(), 1u);
  EXPECT_EQ(log->Entries()[0].Level, llError);
  EXPECT_EQ(log->Entries()[0].Action, "COM");
  EXPECT_EQ(log->Entries()[0].Msg, "refused");

  RunStartup(HeadlessStartup(), *scope);  // a second run changes nothing that was registered
  EXPECT_EQ(registry.GetByID(kSjDocClassID), &TSjDoc::StaticClass());
  FinalizeBidDataModule();
}

}  // namespace
