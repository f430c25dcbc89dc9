// The report selection tree over a catalogue of temporary folders: two system groups and one
// user group of function reports. Lists, counts, saved selections, user groups, the order
// files, and one drawing of the tree to a PNG.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/service/PrintManager.h"
#include "base/core/services/WindsorContainer.h"
#include "PrintMan/tree/PrintTreeTbl.h"
#include "PrintMan/reports/ReportItems.h"
#include "CatalogueSetup.h"
#include "ReportTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/load/BidHeader.h"
#include "doc/model/Doc.h"
#include "platform/process/Bindings.h"
#include "platform/ScopeExit.h"
#include "platform/gfx/Canvas.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/GuiApp.h"
#include "testsupport/PngPath.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::TempUserFolders;

namespace {

// The group list box of the dialog.
class TFakeGroupList : public IReportGroupList {
public:
  void Clear() override { Items.clear(); }
  void AddItem(const std::string& caption, TPrintTreeTblRec* row) override { Items.emplace_back(caption, row); }
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  int32_t ItemIndex() const override { return Index; }
  void SetItemIndex(int32_t index) override { Index = index; }
  int32_t ItemHeight() const override { return 16; }
  void SetHeights(int32_t minHeight, int32_t maxHeight) override {
    Min = minHeight;
    Max = maxHeight;
  }
  std::vector<std::pair<std::string, TPrintTreeTblRec*>> Items;
  int32_t Index = -1, Min = 0, Max = 0;
};

// A print-report table: records the messages it receives.
class TRptsPage : public TTestGridTable {
public:
  explicit TRptsPage(TDoc* doc) : TTestGridTable(doc, 1) { SetTableType(kPrintRptsTblType); }
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override {
    Messages.push_back({message.msg, message.p1, message.p2});
    return TTestGridTable::DispatchMsg(sender, message);
  }
  std::vector<std::array<intptr_t, 3>> Messages;
};

struct TItem {
  std::string Caption, Def, Table;
  bool Hz = false, SubHz = false;
};

class PrintTreeTblTest : public ::testing::Test {
protected:
  void SetUp() override {
    report_test::RegisterReportClass();
    FOldSystem = SysDir().System();
    FOldWork = SysDir().Work();
    SysDir().SetSystem(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/program-work/");
    RegSysIni().WriteString("SysPath", "PRIWORKDIR", Dir.Path() + "/work/");
    // The catalogue and the print manager as the start-up registers them (the print service
    // itself is left out).
    Catalogue.emplace();
    System = Dir.Path() + "/sys/报表/清单计价/";
    User = Dir.Path() + "/work/报表/清单计价/";
    List(System + "A组/F1/", {{"R1", "f1", "T1"}, {"R2", "f2", "T1"}, {"R3", "f3", "T2"}, {"Sub", "", ""}});
    List(System + "A组/F1/Sub/", {{"R4", "f4", "T1"}, {"R5", "f5", "T1"}});
    List(System + "B组/F2/", {{"S1", "f6", "T1", true}, {"-", "", ""}, {"S2", "f7", "T9", false, true}});
    List(User + "我的组/", {{"R1", "f1", "T1"}});
    for (const char* name : {"T1", "T2"}) {
      auto page = std::make_unique<TTestGridTable>(&Doc, 1);
      page->TableName = name;
      Doc.AddTable(std::move(page));
    }
    Rpts = static_cast<TRptsPage*>(Doc.AddTable(std::make_unique<TRptsPage>(&Doc)));
    Tree = std::make_unique<TPrintTreeTbl>(&Doc);
    Warnings = BindNew<BWarningBoxes, report_test::TRecordingWarningBox>();
    Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  }
  void TearDown() override {
    SysDir().SetSystem(FOldSystem);
    SysDir().SetWork(FOldWork);
  }

  static void List(const std::string& folder, const std::vector<TItem>& entries) {
    TReportItems items;
    for (const TItem& e : entries) {
      auto* item = static_cast<TReportItem*>(items.AddNew());
      item->Caption = e.Caption;
      item->PrintDef = e.Def;
      item->XgTable = e.Table;
      item->HzTable = e.Hz;
      item->SubHzTable = e.SubHz;
    }
    fs::create_directories(folder);
    items.SaveToXMLFile(folder + kPrintReportsDefFile);
  }

  TPrintTreeTblRec* Row(const std::string& name, int32_t groupType = 1) {
    for (int32_t i = 0; i < Tree->RecCount(); ++i)
      if (TPrintTreeTblRec* rec = Tree->TreeRec(i); rec->ReportName == name && rec->GroupType == groupType) return rec;
    return nullptr;
  }
  std::string Names() {
    std::string out;
    for (int32_t i = 0; i < Tree->RecCount(); ++i) {
      TPrintTreeTblRec* rec = Tree->TreeRec(i);
      out += std::string(rec->deep, ' ') + rec->ReportName + (rec->CheckBox ? "*" : "") + "\n";
    }
    return out;
  }
  void Form() {
    Tree->FormReportList(&Doc, &Groups);
  }

  TempUserFolders Folders;
  TempFolder Dir;
  std::string FOldSystem, FOldWork, System, User;
  TDoc Doc;
  TRptsPage* Rpts = nullptr;
  std::unique_ptr<TPrintTreeTbl> Tree;
  TFakeGroupList Groups;
  std::shared_ptr<report_test::TRecordingWarningBox> Warnings;
  std::shared_ptr<TRecordingMessageBox> Boxes;
  std::optional<catalogue_test::TCatalogueRegistration> Catalogue;  // ends first
};

TEST_F(PrintTreeTblTest, CatalogueListGroupsAndSelectionCounts) {
  SetSelectedReportGroup(5);  // beyond the three groups: the first is taken and kept
  Form();
  EXPECT_EQ(Names(),
            "A组\n F1\n  R1\n  R2\n  R3\n  Sub\n   R4\n   R5\nB组\n F2\n  S1\n  -\n  S2\n我的组\n R1\n");
  ASSERT_EQ(Groups.Items.size(), 3u);
  EXPECT_EQ(Groups.Items[2].first, "我的组");
  EXPECT_EQ(Groups.Items[2].second, Row("我的组", 2));
  EXPECT_EQ(Groups.Index, 0);
  EXPECT_EQ(SelectedReportGroup(), 0);
  EXPECT_EQ(Groups.Min, 64);
  EXPECT_EQ(Groups.Max, 160);
  EXPECT_EQ(Tree->UserGroups, std::vector<std::string>{"我的组"});

  TPrintTreeTblRec* a = Row("A组");
  EXPECT_TRUE(a->IsGroup);
  EXPECT_EQ(a->GroupIndex, 0);
  EXPECT_EQ(Row("S1")->GroupIndex, 1);
  EXPECT_EQ(Row("R1", 2)->GroupIndex, 2);
  EXPECT_TRUE(Row("R3")->Enabled);   // the document has T2
  EXPECT_FALSE(Row("S2")->Enabled);  // and no T9
  EXPECT_EQ(Row("R1")->ImageIndex, 2);
  EXPECT_EQ(Row("S1")->ImageIndex, 1);
  EXPECT_EQ(Row("S2")->ImageIndex, 15);
  EXPECT_EQ(Row("-")->ImageIndex, -1);
  EXPECT_EQ(Row("F1")->ImageIndex, 0);
  EXPECT_EQ(Row("F1")->rtype, dtTotal);
  EXPECT_EQ(Row("R1")->rtype, dtData);

  for (const char* name : {"R1", "R2", "R3", "R4", "R5"}) Row(name)->CheckBox = true;
  Row("R1", 2)->CheckBox = true;
  Row("S1")->CheckBox = true;
  EXPECT_EQ(Tree->GetSelectCnt(), 7);
  EXPECT_EQ(Row("Sub")->SelNum, 2);
  EXPECT_EQ(Row("F1")->SelNum, 5);
  EXPECT_EQ(a->SelNum, 5);
  EXPECT_EQ(Row("B组")->SelNum, 1);
  EXPECT_EQ(Row("我的组", 2)->SelNum, 1);

  // Only the selected group shows.
  EXPECT_EQ(Row("R1")->ShowRows(), 1);
  EXPECT_EQ(Row("S1")->ShowRows(), 0);
  EXPECT_EQ(a->ShowRows(), 0);
}

// A shipped tree with a folder per data type: the tree lists the folder of the pre-checked
// file's type (the header's Jjlx), the folder 其它 for a type without one, and the whole root
// when no bid file was pre-checked; the user's groups come after them for every type.
TEST_F(PrintTreeTblTest, SystemReportsOfTheOpenFilesDataType) {
  List(System + "投标报价/建设项目/", {{"投标总价封面", "t1", "T1"}});
  List(System + "投标报价/单位工程/", {{"单位工程投标报价汇总表", "t2", "T1"}});
  List(System + "投标报价/", {{"建设项目", "", ""}, {"单位工程", "", ""}});  // the groups' order
  List(System + "其它/建设项目/", {{"其它封面", "t3", "T1"}});
  TPrjInfoMgr& header = PrjInfoMgr();
  const std::string file = header.FileName, type = header.Jjlx;
  auto restore = platform::ScopeExit([&] {
    header.FileName = file;
    header.Jjlx = type;
  });
  struct TCase {
    const char* File;
    const char* Type;
    std::vector<std::string> Groups;
    const char* Report;  // a report the tree lists
  };
  const TCase cases[] = {
      {"bid.ZWQ", "6", {"建设项目", "单位工程", "我的组"}, "投标总价封面"},
      {"bid.ZWQ", "4", {"建设项目", "我的组"}, "其它封面"},  // no folder of its own
      {"bid.ZWQ", "", {"建设项目", "我的组"}, "其它封面"},
      {"", "6", {"A组", "B组", "其它", "投标报价", "我的组"}, "R1"},
  };
  for (const TCase& c : cases) {
    header.FileName = c.File;
    header.Jjlx = c.Type;
    Form();
    std::vector<std::string> groups;
    for (const auto& [caption, row] : Groups.Items) groups.push_back(caption);
    EXPECT_EQ(groups, c.Groups) << c.File << " " << c.Type;
    EXPECT_NE(Row(c.Report), nullptr) << c.Report;
  }
}

TEST_F(PrintTreeTblTest, SavedSelectionsFindTheirRows) {
  Form();
  TNorDataList quick;
  auto* entry = static_cast<TPrintTreeTblRec*>(quick.Add(std::make_unique<TPrintTreeTblRec>()) >= 0 ? quick.GetItem(0) : nullptr);
  entry->ReportName = "r2";  // any case
  entry->PrintDef = "F2";
  entry->CheckBox = false;
  entry->PrintDefEx = "A3";
  auto* ignored = static_cast<TPrintTreeTblRec*>(quick.GetItem(quick.Add(std::make_unique<TPrintTreeTblRec>())));
  ignored->ReportName = "R3";
  ignored->PrintDef = "f3";
  ignored->PrintDefEx = "(缺省)";  // neither checked nor a definition of its own: does not count
  Row("R1")->CheckBox = true;
  Tree->ApplyFastSelectDef(quick);
  EXPECT_EQ(Names().find('*'), Names().find("R2*") + 2);
  EXPECT_TRUE(Row("R2")->CheckBox);
  EXPECT_EQ(Row("R2")->PrintDefEx, "A3");
  ASSERT_EQ(Rpts->Messages.size(), 1u);
  EXPECT_EQ(Rpts->Messages[0], (std::array<intptr_t, 3>{2031, 2, 1}));

  TNorDataList empty;
  Tree->ApplyFastSelectDef(empty);
  EXPECT_EQ(Names().find('*'), std::string::npos);
  EXPECT_EQ(Rpts->Messages.size(), 1u);

  // Differences from a saved selection.
  Row("R2")->CheckBox = true;
  EXPECT_TRUE(Tree->GetHaveChanged(quick));  // R2 saved unchecked
  entry->CheckBox = true;
  EXPECT_FALSE(Tree->GetHaveChanged(quick));
  entry->ReportName = "gone";
  EXPECT_TRUE(Tree->GetHaveChanged(quick));  // a checked saved report without row

  // InitPrintDefsBy keeps the rows it does not find.
  Row("R4")->CheckBox = true;
  entry->ReportName = "R5";
  entry->PrintDef = "f5";
  entry->PrintDefEx = "B4";
  Tree->InitPrintDefsBy(quick);
  EXPECT_TRUE(Row("R4")->CheckBox);
  EXPECT_TRUE(Row("R5")->CheckBox);
  EXPECT_EQ(Row("R5")->PrintDefEx, "B4");

  // A report listed twice ticks its first row; the name and the function stay apart.
  const struct {
    const char *name, *def;
    int ticks;
    bool systemR1;
  } cases[] = {{"r1", "F1", 1, true}, {"R", "1f1", 0, false}, {"R1f", "1", 0, false}};
  for (const auto& c : cases) {
    TNorDataList one;
    auto rec = std::make_unique<TPrintTreeTblRec>();
    rec->ReportName = c.name;
    rec->PrintDef = c.def;
    rec->CheckBox = true;
    one.Add(std::move(rec));
    Tree->ApplyFastSelectDef(one);
    const std::string names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), '*'), c.ticks) << c.name << "/" << c.def;
    EXPECT_EQ(Row("R1")->CheckBox, c.systemR1) << c.name;
  }
}

TEST_F(PrintTreeTblTest, UserGroupCommands) {
  Form();
  TTablePopupMenu menu;
  Tree->CurRec = Row("R1", 2);
  Tree->MenuPopup(&menu);
  TTableMenuItem* add = menu.Items.FindByTag(PTC_ADDTOGROUPMENU);
  ASSERT_NE(add, nullptr);
  ASSERT_EQ(add->Count(), 1);
  EXPECT_EQ(add->Item(0)->Caption, "我的组");
  EXPECT_EQ(add->Item(0)->Tag, PTC_ADDTOGROUP);
  EXPECT_TRUE(menu.Items.FindByTag(PTC_NEWCATEGORY)->Enabled);
  EXPECT_FALSE(menu.Items.FindByTag(PTC_APPENDPTB)->Visible);

  // The same report again: a warning, nothing added, nothing changed.
  Tree->CurRec = Row("R1");
  const int32_t before = Tree->RecCount();
  add->Item(0)->Click();
  EXPECT_EQ(Tree->RecCount(), before);
  EXPECT_FALSE(Tree->UserRptChanged);
  ASSERT_EQ(Warnings->Texts.size(), 1u);
  EXPECT_EQ(Warnings->Texts[0], "报表 “R1” 在【我的组】中已经存在！");

  // Another report is added at the group's end.
  Tree->CurRec = Row("R2");
  add->Item(0)->Click();
  EXPECT_TRUE(Tree->UserRptChanged);
  TPrintTreeTblRec* copy = Row("R2", 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Tree->RecIndex(copy), Tree->RecCount() - 1);
  EXPECT_EQ(copy->deep, 1);
  EXPECT_EQ(copy->GroupIndex, 2);
  EXPECT_FALSE(copy->CheckBox);

  // Checked reports of the selected group: one duplicate, one added, one warning.
  Row("R1")->CheckBox = Row("R3")->CheckBox = true;
  Warnings->Texts.clear();
  menu.Items.FindByTag(PTC_ADDCHECKEDMENU)->Item(0)->Click();
  ASSERT_EQ(Warnings->Texts.size(), 1u);
  EXPECT_EQ(Warnings->Texts[0], "报表 “R1\r\n” 在【我的组】中已经存在！\r\n\r\n共完成“1张”报表的添加。");
  EXPECT_NE(Row("R3", 2), nullptr);

  // A new category before the current row; the rows after it go below it.
  Tree->UserRptChanged = false;
  Tree->CurRec = Row("R1", 2);
  menu.Items.FindByTag(PTC_NEWCATEGORY)->Click();
  EXPECT_TRUE(Tree->UserRptChanged);
  EXPECT_EQ(Names().substr(Names().find("我的组")), "我的组\n 我的分类\n  R1\n  R2\n  R3\n");
  EXPECT_EQ(Row("我的分类", 2)->rtype, dtTotal);

  // Delete asks first; No keeps the row.
  Tree->CurRec = Row("R2", 2);
  Boxes->QueueAnswer(TModalResult::mrNo);
  menu.Items.FindByTag(PTC_DELETE)->Click();
  EXPECT_NE(Row("R2", 2), nullptr);
  EXPECT_EQ(Boxes->Calls().back().Text, "确定需要删除“R2” 吗？");

  // The whole view hides every command.
  Tree->TableName = "PrintTreeTbl_ZT";
  TTablePopupMenu other;
  Tree->MenuPopup(&other);
  other.Items.ForEach([](TTableMenuItem& item) { EXPECT_FALSE(item.Visible) << item.Tag; });
}

TEST_F(PrintTreeTblTest, OrderFilesAndUserGroups) {
  // An entry carries a field the tree does not know of.
  const std::string f1 = System + "A组/F1/" + kPrintReportsDefFile;
  {
    std::string bytes = testing_support::ReadTextFile(f1);
    const std::string at = "Caption=\"R1\"";
    bytes.replace(bytes.find(at), at.size(), at + " Extra=\"keep\"");
    testing_support::WriteTextFile(f1, bytes);
  }
  Form();
  // R3 moves before R1; Sub's folder is deleted; F2 cannot be written.
  ASSERT_TRUE(Tree->MoveRecTo(Row("R3"), Row("R1")));
  fs::remove_all(System + "A组/F1/Sub");
  const std::string f2 = System + "B组/F2/" + kPrintReportsDefFile;
  const std::string f2Before = testing_support::ReadTextFile(f2);
  Row("S1")->ReportName = "S1改";
  ::chmod((System + "B组/F2").c_str(), 0555);
  const std::string f1Before = testing_support::ReadTextFile(f1);
  Tree->SaveReportListAndOrder();
  ::chmod((System + "B组/F2").c_str(), 0755);

  // The shipped folders' order files stay as installed: the changed order is the user's copy
  // in the work folder, which is read from then on.
  EXPECT_EQ(testing_support::ReadTextFile(f1), f1Before);
  const std::string copy = Dir.Path() + "/program-work/报表/清单计价/A组/F1/" + kPrintReportsDefFile;
  EXPECT_EQ(UserReportFile(f1), copy);
  EXPECT_EQ(ReportFileInUse(f1), copy);
  TReportItems back;
  back.LoadFromXMLFile(copy);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Item(0)->Caption, "R3");
  EXPECT_EQ(back.Item(1)->Caption, "R1");
  EXPECT_EQ(back.Item(1)->PrintDef, "f1");
  EXPECT_EQ(back.Item(1)->XgTable, "T1");
  EXPECT_EQ(back.Item(3)->Caption, "Sub");  // still listed by its parent
  EXPECT_NE(testing_support::ReadTextFile(copy).find("Extra=\"keep\""), std::string::npos);
  EXPECT_FALSE(fs::exists(System + "A组/F1/Sub"));
  EXPECT_EQ(testing_support::ReadTextFile(f2), f2Before);

  // An unchanged folder is not rewritten.
  const auto stamp = fs::last_write_time(copy);
  Tree->SaveReportListAndOrder();
  EXPECT_EQ(fs::last_write_time(copy), stamp);

  // The user's groups go to the private report folder.
  Tree->SaveUserGrpToXml();
  TPrintReportDef groups;
  groups.LoadFromXMLFile(Dir.Path() + "/work/报表/" + kPrintReportsDefFile);
  ASSERT_EQ(groups.Count(), 1);
  EXPECT_EQ(groups.Item(0)->Caption, "我的组");
  ASSERT_EQ(groups.Item(0)->Items.Count(), 1);
  EXPECT_EQ(groups.Item(0)->Items.Item(0)->Caption, "R1");
  EXPECT_EQ(groups.Item(0)->Items.Item(0)->Deep, 1);
  EXPECT_EQ(groups.Item(0)->Items.Item(0)->XgTable, "T1");

  // A tree made while no print manager is registered saves them to the folder its maker gives;
  // without one either, nothing is written.
  Catalogue.reset();
  TPrintTreeTbl bare(&Doc);
  Catalogue.emplace();
  bare.FormReportList(&Doc, &Groups);
  const std::string own = Dir.Path() + "/own/";
  bare.PrivateReportFolderOf = [&] { return own; };
  bare.SaveUserGrpToXml();
  TPrintReportDef given;
  given.LoadFromXMLFile(own + kPrintReportsDefFile);
  ASSERT_EQ(given.Count(), 1);
  EXPECT_EQ(given.Item(0)->Caption, "我的组");
  fs::remove(own + kPrintReportsDefFile);
  bare.PrivateReportFolderOf = nullptr;
  bare.SaveUserGrpToXml();
  EXPECT_FALSE(fs::exists(own + kPrintReportsDefFile));
}

TEST_F(PrintTreeTblTest, MessagesOfTheDialog) {
  Form();
  TDocMessage who;
  who.msg = 1;
  Tree->DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, Tree.get());

  TDocMessage def;
  def.msg = 2093;
  def.sp1 = "A3";
  Tree->CurRec = Row("R1");
  Tree->DispatchMsg(nullptr, def);
  EXPECT_EQ(Row("R1")->PrintDefEx, "");  // not the tree in front
  Tree->IsCurTable = true;
  Tree->DispatchMsg(nullptr, def);
  EXPECT_EQ(Row("R1")->PrintDefEx, "A3");
  def.sp1 = "(缺省)";
  Tree->DispatchMsg(nullptr, def);
  EXPECT_EQ(Row("R1")->PrintDefEx, "A3");

  // 2030 "PrintTreeTbl": the rows' tables against another document; total reports stay enabled.
  TDoc other;
  TDocMessage enable;
  enable.msg = 2030;
  enable.sp1 = "printtreetbl";
  enable.obj = &other;
  Tree->DispatchMsg(nullptr, enable);
  EXPECT_FALSE(Row("R1")->Enabled);
  EXPECT_TRUE(Row("S1")->Enabled);

  // A check toggle tells the print-report tables the count and the state.
  Row("R2")->CheckBox = true;
  Tree->AfterTogCheckBoxStatus(Row("R2"));
  ASSERT_FALSE(Rpts->Messages.empty());
  EXPECT_EQ(Rpts->Messages.back(), (std::array<intptr_t, 3>{2031, 1, 1}));
}

TEST_F(PrintTreeTblTest, DrawsTheTreeToAnImage) {
  EnsureGuiApp();
  Form();
  Row("R1")->CheckBox = Row("R4")->CheckBox = true;
  Row("R3")->Enabled = false;
  Tree->GetSelectCnt();
  QImage image(320, 12 * 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TCanvas canvas(painter);
    int y = 0;
    for (int row = Tree->TitleRows(); Tree->GetRowRec(row); ++row, y += 20)
      Tree->OnDrawCell(canvas, 1, row, TRect{0, y, 320, y + 20}, 0);
    EXPECT_EQ(y, 7 * 20);  // F1, R1, R2, R3, Sub, R4, R5: one group at a time
  }
  const QString png = PngPath("print_tree");
  ASSERT_TRUE(image.save(png));
  std::cout << "tree drawn to " << png.toStdString() << "\n";
  // The checked rows have their green background; the folder counts are red.
  EXPECT_EQ(image.pixel(200, 1 * 20 + 10), qRgb(0xD2, 0xFF, 0xD2));  // R1
  EXPECT_EQ(image.pixel(200, 2 * 20 + 10), qRgb(0xFF, 0xFF, 0xFF));  // R2
}

}  // namespace
