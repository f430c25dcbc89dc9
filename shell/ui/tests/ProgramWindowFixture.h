// The program window as a user starts it, for the tests of its dialogs: the program's real
// start-up list over an installation folder, user folders of the test's own, and a copy of the
// shipped sample opened in the window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PrintMan/reports/DesignReport.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidModule.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "startup/Startup.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace dialog_driving {

class ProgramWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    OldSystem = SysDir().System();
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    Sys = SystemFolder();
    SysDir().SetSystem(Sys);
    SysDir().SetMbDef(Sys);
    SysDir().SetWork(Dir / "work/");
    TRegSysIni registry;
    registry.WriteBoolean("Tips", "Show", false);  // no tip of the day over the window
    Sample = BidFile();
    Start();
  }
  void TearDown() override {
    Stop();
    SysDir().SetSystem(OldSystem);
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  // The program started as a user starts it, opening the bid file from the window.
  void Start() {
    RunStartup(ProgramModules(), Bindings());
    Window = CreateProgramWindow();
    ASSERT_NE(Window, nullptr);
    Window->resize(1200, 800);
    Window->OpenBidFile(Sample);
    ASSERT_NE(Window->ActiveForm(), nullptr);
  }
  // The program ended: its window and modules gone.
  void Stop() {
    if (Window) ReleaseProgramWindow(std::move(Window));
    WindsorContainer().ReleaseService(IDesignReport::StaticInterface());
    FinalizeBidDataModule();
  }
  // Ended and started again over the same folders, the same bid file opened anew.
  void Restart() {
    Stop();
    Start();
  }

  // The installation folder the program reads, with its trailing slash: the shipped one.
  virtual std::string SystemFolder() { return std::string(LUMTREX_SHARE_DIR) + "/"; }
  // The file the window opens: a copy of the installation's sample (the batch dialog keeps its
  // selection with the project).
  virtual std::string BidFile() {
    const std::string sample = Dir / "sample-tender.ZWQ";
    std::filesystem::copy_file(Sys + "examples/sample-tender.ZWQ", sample);
    return sample;
  }

  testing_support::TempUserFolders User;
  testing_support::TempFolder Dir;
  std::string Sys, Sample;
  std::string OldSystem, OldMb, OldWork;
  std::unique_ptr<TMainFormView> Window;
};

}  // namespace dialog_driving
