// The print-definition editor driven modally over a real print macro template: saving under a
// name (file, registration, caption, the overwrite question), names that cannot become file
// names, cancelling after a save, the data page's print variables, restoring the template's
// definition, the regenerated macro shown read-only and saved as source, and the date picker.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "PrintMan/service/PrintManager.h"
#include "PrintMan/preview/PreviewDefs.h"
#include "PrintMan/ui/InputMacDlg.h"
#include "PrintMan/ui/MakePrintDef.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/CodePage.h"
#include "platform/objects/Variant.h"
#include "tables/grid/GridView.h"
#include "tables/records/StrTable.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/ScopedComponent.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {
namespace fs = std::filesystem;

namespace {

// What the fake print manager was asked and where it keeps the user's reports.
struct TRegistered {
  std::string FileName, FileNameExt, LocalPath, OwnerName, ResPath;
  int32_t OwnerType = 0;
  bool HasGuid = false;
};
struct TManagerState {
  std::string Folder;
  std::vector<TRegistered> Registered;
  int Prepares = 0;
};
TManagerState& ManagerState() {
  static TManagerState state;
  return state;
}

class TFakePrintManager : public TInterfacedObject, public IPrintManager {
  LUMTREX_CLASS(TFakePrintManager, TInterfacedObject, IPrintManager, IUsefPrintDefManager)
public:
  int32_t GetMacRealPath(const std::string& fileName, std::string& realPath) override {
    realPath = fileName;
    return 0;
  }
  std::string GetCmdCfgDirectory(int32_t) override { return ManagerState().Folder; }
  std::string GetSoftIDWork() override { return {}; }
  void SetSoftIDWork(const std::string&) override {}
  int32_t DeleteFileRes(const std::string&) override { return -1; }
  int32_t UpdateFileRes(const TLclFileRec& fileRec) override {
    ManagerState().Registered.push_back({fileRec.FileName, fileRec.FileNameExt, fileRec.LocalPath, fileRec.OwnerName,
                                         fileRec.ResPath, fileRec.OwnerType, fileRec.PUniqID() != nullptr});
    return 0;
  }
  int32_t ReUpdownFileRes(const std::string&) override { return 0; }
  std::string GetSoftID() override { return {}; }
  void SetSoftID(const std::string&) override {}
  void PrepareFiles(const std::string&, const std::string&) override { ++ManagerState().Prepares; }
  int32_t GetFileLists(const std::string&, int32_t, TObjList&) override { return 0; }
  std::string GetFileResPath(const std::string& ownerName, int32_t ownerType) override {
    return ownerName.empty() && ownerType == 2 ? ManagerState().Folder : std::string("/nowhere/");
  }
  std::string GetFullFileName(const std::string&, int32_t) override { return {}; }
  std::string GetPriFileResPath() override { return ManagerState().Folder; }
  ComPtr<IUserAuther> GetAuther() override { return {}; }
  std::string GetResPath() override { return "报表/测试/"; }
};

// A page that answers the print variables.
class TVarsPage : public TStrTable {
public:
  TVarsPage() : TStrTable(nullptr) {}
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override {
    if (name == "GETPRINTVARS" && params.empty() && !Answer.empty()) {
      value = Variant(Answer);
      return true;
    }
    return TStrTable::ExpGetFunc(name, params, value);
  }
  std::string Answer;
};

constexpr const char* kTemplate = R"(; 打印宏
function PRINTDEF1
;;***Define Begin***
;   Title$   := "分部分项工程量清单"
;   Top1$    := "工程名称："
;   EnChild$ := TRUE
;   EnWidth$ := TRUE
;
;   AddPar("Rate", "费率", "1.5", "R")
;   AddPar("Rq", "日期", "2024-1-1", "D")
;   AddPar("Hz", "汇总", "是", "b", "是,否")
;   AddPar("Bz", "备注", "无")
;   AddField("数量", "Sl*Dj", "r", 2, TRUE, 1, "右", 12.5)
;   AddField("名称", "Mc", "S", 0, FALSE, 2, "左")
;   AddVar("Sl", "A+B")
;;***Define End***
  x := 1
  ;***Params/Fields List Autogeneration, Can't delete***
  ;***Autogeneration ListEnd***
  print x
return 0
)";

std::unique_ptr<TParRec> Par(const std::string& name, const std::string& label) {
  auto par = std::make_unique<TParRec>();
  par->VName = name;
  par->Label = label;
  par->VType = "S";
  return par;
}

class MakePrintDefTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    ManagerState() = {};
    ManagerState().Folder = Folders.Root.Path() + "/work/报表/";
    FOldSystem = SysDir().System();
    SysDir().SetSystem(Folders.Root.Path() + "/sys/");
    fs::create_directories(Folders.Root.Path() + "/sys/");
    Template = Folders.Root.Path() + "/sys/PrintDef7.mas";
    testing_support::WriteTextFile(Template, platform::Utf8ToCp936(kTemplate));
    RegSysIni().WriteBoolean("System\\print", "PrnDefViewCode", false);
    Caller.Title = "原标题";
    for (int i = 0; i < 5; ++i) Caller.Params.Add(Par("P" + std::to_string(i), "参数" + std::to_string(i)));
    auto field = std::make_unique<TFieldRec>();
    field->FName = "数量";
    field->Formula = "SL";
    Caller.FieldList.Add(std::move(field));
    InstallTablesUi(Bindings());
    InstallPrintManUi(Bindings());
  }
  void TearDown() override { SysDir().SetSystem(FOldSystem); }

  std::string DefFile(const std::string& name) const { return ManagerState().Folder + "PrintDef7_" + name + ".pdef"; }

  // Runs the editor; `drive` works the shown form, which it must close.
  bool Run(std::string& name, const std::function<void(TMakePrintDef&)>& drive, bool loadDefault = false,
           TDataPageBase* page = nullptr, const std::string& defFile = {}) {
    WhenModal([drive](QWidget* w) {
      auto* form = qobject_cast<TMakePrintDef*>(w);
      ASSERT_NE(form, nullptr);
      drive(*form);
      if (form->isVisible()) form->reject();
    });
    return EditPrintDef("PrintDef7", defFile, Caller, name, loadDefault, page);
  }

  // Answers the next name prompt by typing `typed` and pressing 确定.
  static void AnswerName(const std::string& typed, std::string* shown = nullptr) {
    WhenModal([typed, shown](QWidget* w) {
      auto* edit = w->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(w->windowTitle(), QStringLiteral("输入打印定义名称"));
      QTest::keyClicks(edit, QString::fromStdString(typed));
      if (shown) *shown = edit->text().toStdString();
      RenderToPng(*w, PngPath("PrnDefNameDlg"));
      qobject_cast<QDialog*>(w)->accept();
    });
  }

  // The fake is the print manager while the test runs.
  TScopedComponent FNoManager{IPrintManager::StaticInterface()};
  TScopedComponent FManager{kPrintManagerServiceKey, IPrintManager::StaticInterface(), TFakePrintManager::StaticClass(),
                            lsSingleton};
  testing_support::TempUserFolders Folders;
  std::shared_ptr<TRecordingMessageBox> Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TPrnDefRec Caller;
  std::string Template;
  std::string FOldSystem;
};

}  // namespace

TEST_F(MakePrintDefTest, OpensOverTheCallersCopyWithFiveParametersInThreeRows) {
  std::string name = kDefaultPrnDef;
  bool checked = false;
  Run(name, [&](TMakePrintDef& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("修改报表-(缺省)"));
    EXPECT_FALSE(f.BtnSave->isEnabled());
    EXPECT_FALSE(f.BtnViewCode->isVisible());
    EXPECT_FALSE(f.BtnSaveSource->isVisible());
    EXPECT_EQ(f.EdTitle->text(), QStringLiteral("原标题"));
    EXPECT_EQ(f.MbFileName(), Template);
    ASSERT_EQ(f.Params().recs()->Count(), 3);
    EXPECT_EQ(f.Params().ParamRow(2)->GetValue(0), "参数4");
    EXPECT_EQ(f.Params().ParamRow(2)->GetValue(2), "");
    EXPECT_FALSE(f.Params().ParamRow(2)->EnableEdit(3));
    ASSERT_NE(f.FParaGrid, nullptr);
    EXPECT_EQ(f.FParaGrid->ColWidths(0), 120);
    EXPECT_EQ(f.FParaGrid->ColWidths(1), f.FParaGrid->ColWidths(3));
    EXPECT_EQ(f.Fields().FieldRow(0)->FName, "数量");
    EXPECT_LT(f.Fields().GetDisplayNum(pfWidth), 0) << "EnWidth off hides 宽度";
    RenderToPng(f, PngPath("MakePrintDef"));
    checked = true;
  });
  EXPECT_TRUE(checked);
}

TEST_F(MakePrintDefTest, SaveAsWritesTheNamedFileAndRegistersIt) {
  std::string name = kDefaultPrnDef;
  const bool ok = Run(name, [&](TMakePrintDef& f) {
    f.EdTitle->setText(QStringLiteral("新标题"));
    AnswerName("A");
    f.BtnSaveAs->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("修改报表-A"));
    EXPECT_FALSE(f.BtnSave->isEnabled()) << "opened as (缺省): 保存定义 stays off";
    EXPECT_EQ(f.DefFileName(), DefFile("A"));
    f.BtnOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(name, "A");
  EXPECT_EQ(Caller.Title, "新标题");
  ASSERT_TRUE(fs::exists(DefFile("A")));
  TPrnDefRec back;
  back.LoadFromXMLFile(DefFile("A"));
  EXPECT_EQ(back.Title, "新标题");
  EXPECT_EQ(back.Params.Count(), 5);
  ASSERT_EQ(ManagerState().Registered.size(), 1u);
  const TRegistered& rec = ManagerState().Registered[0];
  EXPECT_EQ(rec.FileName, "PrintDef7_A");
  EXPECT_EQ(rec.FileNameExt, "PrintDef7_A.pdef");
  EXPECT_EQ(rec.LocalPath, ManagerState().Folder);
  EXPECT_EQ(rec.OwnerType, 2);
  EXPECT_EQ(rec.OwnerName, "");
  EXPECT_EQ(rec.ResPath, "\\报表/测试/");
  EXPECT_TRUE(rec.HasGuid);
  EXPECT_GT(ManagerState().Prepares, 0);
}

TEST_F(MakePrintDefTest, AnExistingNameAnsweredNoWritesNothingButTakesTheName) {
  fs::create_directories(ManagerState().Folder);
  testing_support::WriteTextFile(DefFile("B"), "old");
  Boxes->QueueAnswer(TModalResult::mrNo);
  std::string name = "我的";
  const bool ok = Run(name, [&](TMakePrintDef& f) {
    EXPECT_TRUE(f.BtnSave->isEnabled());
    AnswerName("B");
    f.BtnSaveAs->click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("修改报表-B"));
    f.BtnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(name, "B");
  EXPECT_EQ(testing_support::ReadTextFile(DefFile("B")), "old");
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, "文件已存在，是否覆盖?");
  EXPECT_EQ(Boxes->Calls()[0].Caption, "覆盖选择");
  EXPECT_TRUE(ManagerState().Registered.empty());
}

TEST_F(MakePrintDefTest, NamesThatCannotBeFileNamesChangeNothingOrCannotBeTyped) {
  std::string name = "我的";
  std::string shown;
  Run(name, [&](TMakePrintDef& f) {
    for (const char* blank : {"", "   ", ".", ".."}) {
      AnswerName(blank);
      f.BtnSaveAs->click();
      EXPECT_EQ(f.windowTitle(), QStringLiteral("修改报表-我的")) << blank;
    }
    AnswerName("../x", &shown);
    f.BtnSaveAs->click();
    f.BtnCancel->click();
  });
  EXPECT_EQ(shown, "..x");
  EXPECT_EQ(name, "..x");
  EXPECT_TRUE(fs::exists(DefFile("..x")));
  EXPECT_FALSE(fs::exists(ManagerState().Folder + "x.pdef"));
  EXPECT_FALSE(fs::exists(Folders.Root.Path() + "/work/x.pdef"));
  EXPECT_EQ(ManagerState().Registered.size(), 1u);
}

TEST_F(MakePrintDefTest, CancelAfterSaveLeavesTheCallersDefinition) {
  std::string name = "我的";
  const std::string file = DefFile("我的");
  const bool ok = Run(
      name,
      [&](TMakePrintDef& f) {
        f.EdTitle->setText(QStringLiteral("改过"));
        f.EdTop2->setPlainText(QStringLiteral("右表首"));
        f.Params().ParamRow(0)->SetValue(1, "v0");
        f.BtnSave->click();
        f.BtnCancel->click();
      },
      false, nullptr, file);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Caller.Title, "原标题");
  EXPECT_EQ(Caller.Param(0)->Value, "");
  TPrnDefRec saved;
  saved.LoadFromXMLFile(file);
  EXPECT_EQ(saved.Title, "改过");
  EXPECT_EQ(saved.Top2, "右表首");
  EXPECT_EQ(saved.Param(0)->Value, "v0");
  EXPECT_EQ(ManagerState().Registered.size(), 1u);
}

TEST_F(MakePrintDefTest, AFailedSaveShowsItsReason) {
  fs::create_directories(Folders.Root.Path() + "/work");
  testing_support::WriteTextFile(Folders.Root.Path() + "/work/blocked", "x");
  std::string name = "我的";
  Run(
      name, [&](TMakePrintDef& f) { f.BtnSave->click(); }, false, nullptr,
      Folders.Root.Path() + "/work/blocked/d.pdef");
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Caption, "错误");
  EXPECT_NE(Boxes->Calls()[0].Text.find("blocked"), std::string::npos) << Boxes->Calls()[0].Text;
  EXPECT_TRUE(ManagerState().Registered.empty());
}

TEST_F(MakePrintDefTest, PrintVariablesOfTheDataPageSetAliases) {
  TVarsPage page;
  page.Answer = "SL=A+B\r\nbad line\n=X\nQ=\nJE=DJ*SL=1\n";
  std::string name = kDefaultPrnDef;
  Run(
      name, [](TMakePrintDef& f) { f.BtnOk->click(); }, true, &page);
  ASSERT_EQ(Caller.Vars.Count(), 2);
  EXPECT_EQ(Caller.Var(0)->VName, "Sl");
  EXPECT_EQ(Caller.Var(0)->Formula, "A+B");
  EXPECT_EQ(Caller.Var(1)->VName, "JE");
  EXPECT_EQ(Caller.Var(1)->Formula, "DJ*SL=1");
}

TEST_F(MakePrintDefTest, LoadDefaultAndRestoreReadTheTemplatesDefinition) {
  std::string name = kDefaultPrnDef;
  fs::create_directories(ManagerState().Folder);
  testing_support::WriteTextFile(DefFile(kDefaultPrnDef), "x");
  Run(
      name,
      [&](TMakePrintDef& f) {
        EXPECT_EQ(f.EdTitle->text(), QStringLiteral("分部分项工程量清单"));
        EXPECT_EQ(f.Params().recs()->Count(), 2);
        EXPECT_GE(f.Fields().GetDisplayNum(pfWidth), 0);
        EXPECT_LT(f.Fields().GetDisplayNum(pfAlign), 0);
        f.EdTitle->setText(QStringLiteral("别的"));
        f.BtnDefault->click();
        EXPECT_EQ(f.EdTitle->text(), QStringLiteral("分部分项工程量清单"));
        EXPECT_EQ(f.PrnDef().Title, "分部分项工程量清单");
        f.BtnOk->click();
      },
      true);
  EXPECT_FALSE(fs::exists(DefFile(kDefaultPrnDef)));
  EXPECT_EQ(Caller.Params.Count(), 4);
  EXPECT_EQ(Caller.FieldList.Count(), 2);
}

TEST_F(MakePrintDefTest, TheRegeneratedMacroIsShownReadOnlyAndSavedAsSource) {
  RegSysIni().WriteBoolean("System\\print", "PrnDefViewCode", true);
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  const std::string source = Folders.Root.Path() + "/out.mas";
  TFileDialogResult chosen;
  chosen.Ok = true;
  chosen.Files = {source};
  dialogs->QueueAnswer(chosen);
  // Temporary macro files for viewing: none before, none after.
  auto viewFiles = [] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      if (entry.path().filename().string().starts_with("WvkABCE")) ++count;
    return count;
  };
  const int tempBefore = viewFiles();
  std::string text;
  bool readOnly = false;
  std::string name = kDefaultPrnDef;
  Run(
      name,
      [&](TMakePrintDef& f) {
        EXPECT_TRUE(f.BtnViewCode->isVisible());
        WhenModal([&](QWidget* w) {
          auto* mac = qobject_cast<TInputMacDlg*>(w);
          ASSERT_NE(mac, nullptr);
          readOnly = mac->mwEdit->isReadOnly();
          text = mac->mwEdit->toPlainText().toStdString();
          RenderToPng(*mac, PngPath("MakePrintDefViewCode"));
          mac->reject();
        });
        f.BtnViewCode->click();
        f.BtnSaveSource->click();
      },
      true);
  EXPECT_TRUE(readOnly);
  EXPECT_NE(text.find("print x"), std::string::npos);
  EXPECT_EQ(text.find("Define Begin"), std::string::npos);
  EXPECT_NE(text.find("Title$"), std::string::npos) << text;
  EXPECT_EQ(viewFiles(), tempBefore);
  ASSERT_EQ(dialogs->Calls().size(), 1u);
  EXPECT_EQ(dialogs->Calls()[0].Options.Filter, "打印定义宏文件(*.mas)|*.mas");
  const std::string bytes = testing_support::ReadTextFile(source);
  EXPECT_NE(bytes.find(platform::Utf8ToCp936("分部分项工程量清单")), std::string::npos);
  EXPECT_NE(bytes.find(";;***Define Begin***"), std::string::npos);
}

TEST_F(MakePrintDefTest, TheDatePickerSitsOverADateCell) {
  Caller.Params.Clear();
  auto rq = Par("RQ", "日期");
  rq->VType = "D";
  rq->Value = "2026-3-4";
  Caller.Params.Add(std::move(rq));
  std::string name = kDefaultPrnDef;
  Run(name, [&](TMakePrintDef& f) {
    f.Params().MouseClick(1, 1, {});
    ASSERT_NE(f.Params().DatePicker(), nullptr);
    EXPECT_TRUE(f.Params().DatePicker()->Visible());
    auto* edit = f.findChild<QDateEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->date(), QDate(2026, 3, 4));
    RenderToPng(f, PngPath("MakePrintDefDate"));
    edit->setDate(QDate(2026, 12, 24));
    EXPECT_EQ(f.PrnDef().Param(0)->Value, "2026-12-24");
    f.BtnOk->click();
  });
  EXPECT_EQ(Caller.Param(0)->Value, "2026-12-24");
}

}  // namespace printman
