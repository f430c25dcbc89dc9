// The GUI start-up: the headless steps, then each layer's Qt side, each binding its slots.
#include "startup/ui/GuiStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/services/UiServices.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/ui/QtUiServices.h"
#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "biddata/BidModule.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/model/ColumnPropertyEditor.h"
#include "biddata/tables/QdXmmxb.h"
#include "doc/SjDoc.h"
#include "host/ObjDebugMacro.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/PrintProgress.h"
#include "print/devices/PrintRun.h"
#include "tables/grid/GridView.h"
#include "doc/ObjManager.h"
#include "print/tables/GeneralPrintTables.h"
#include "tables/groups/TableDialogs.h"
#include "testsupport/QtTestApp.h"

namespace {

TEST(GuiStartup, TheHeadlessStepsThenEachLayersQtSide) {
  std::vector<std::string> names;
  for (const TStartupStep& step : GuiStartup()) names.emplace_back(step.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"headless", "print", "base_ui", "doc_ui", "macro_ui", "tables_ui", "print_ui",
                                             "PrintMan_ui", "biddata_ui", "OnlineUpGrade_ui"}));
}

TEST(GuiStartup, BindsTheSlotsOfEveryLayer) {
  EnsureQtApp();
  TScopedBindings scope;
  TBindings& b = *scope;
  EXPECT_FALSE(b.Has<BMessageBox>());
  RunStartup(GuiStartup(), b);
  EXPECT_TRUE(b.Has<platform::com::BComLogHandler>());  // headless
  EXPECT_TRUE(b.Has<BMainThreadDispatcher>());          // base_ui
  EXPECT_TRUE(b.Has<BProcessEvents>());
  EXPECT_TRUE(b.Has<BFileDialogs>());
  EXPECT_NE(dynamic_cast<TQtMessageBox*>(MessageBoxService().get()), nullptr);
  EXPECT_TRUE(b.Has<BTemplateNameQuery>());  // doc_ui
  EXPECT_TRUE(b.Has<BDebugFormFactory>());   // macro_ui
  EXPECT_TRUE(b.Has<BGridViewFactory>());    // tables_ui
  EXPECT_TRUE(b.Has<BSelectTableTypeHandler>());
  EXPECT_TRUE(b.Has<BPrintProgressFactory>());  // print_ui
  ASSERT_TRUE(b.Has<BPrinterDevice>());
  {
    // Every print run and preview gets a printer device of its own.
    const ComPtr<IPrintDevice> first = b.Get<BPrinterDevice>()();
    const ComPtr<IPrintDevice> second = b.Get<BPrinterDevice>()();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
  }
  EXPECT_EQ(GlobalObjManager().GetByID(TP_GridTable::kTableType), &TP_GridTable::StaticClass());  // print
  EXPECT_EQ(GlobalObjManager().GetByID(TP_Normal::kTableType), &TP_Normal::StaticClass());
  EXPECT_TRUE(b.Has<BQdXmmxbViewFactory>());    // biddata_ui
  EXPECT_TRUE(b.Has<BClInfoView>());
  EXPECT_TRUE(b.Has<BColumnPropertyEditor>());
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsFrame), &TVqNewsFrame::StaticClass());  // OnlineUpGrade_ui
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsClassifyDraw), &TVqNewsClassifyDrawtbl::StaticClass());
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsDrawSearch), &TVqNewsDrawSearchtbl::StaticClass());
  FinalizeBidDataModule();
}

}  // namespace
