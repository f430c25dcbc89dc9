// Report entry records and the report folder list "PrintReportsDef.xml".
#include "PrintMan/reports/ReportItems.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/AllocationProbe.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"
#include "testsupport/TestFolders.h"

namespace {

std::string ItemBytes(const TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

template <class T>
void ReadInto(T& rec, const std::string& bytes) {
  TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  rec.LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Appends an item of the caption to the list.
void AddItemTo(TReportItems& list, const char* caption) { static_cast<TReportItem*>(list.AddNew())->Caption = caption; }

// A record with every stored field set.
std::unique_ptr<TPrintTreeTblRec> NewSample() {
  auto owned = std::make_unique<TPrintTreeTblRec>();
  TPrintTreeTblRec& rec = *owned;
  rec.SetID(5);
  rec.deep = 2;
  rec.row = 3;
  rec.CheckBox = true;
  rec.ReportName = "分部分项工程量清单";
  rec.PrintDef = "QdPrint";
  rec.PrintDefEx = "定义一";
  rec.RefTable = "Q_QDB";
  rec.DefaultSel = true;
  rec.PrintTblType = kPrintTblSummary;
  rec.Enabled = true;
  rec.Splitter = false;
  rec.DocGUID = "{11111111-2222-3333-4444-555555555555}";
  rec.IsMenu = true;
  rec.FileName = "清单计价/封面.pRpt";
  rec.RootDir = "/opt/报表/";
  return owned;
}

// The stream of an older writer, built by hand: the tree row's form at `version`, then the
// fields that version had.
std::string OldStream(int32_t version) {
  TMemoryStream s;
  StreamWriteInt(s, version);
  if (version < 1000) {
    StreamWriteInt(s, 0);  // ID and status packed into one word
  } else {
    StreamWriteInt(s, 0);
    StreamWriteInt(s, 0);
    StreamWriteWord(s, 0);  // no GUID
  }
  StreamWriteByte(s, 0);  // status
  StreamWriteByte(s, 3);  // rtype
  StreamWriteInt(s, 1);   // row
  StreamWriteWord(s, 2);  // deep
  StreamWriteWord(s, 0);
  StreamWriteWord(s, 0);
  StreamWriteWord(s, 0);
  StreamWriteInt(s, 0);   // no children
  StreamWriteInt(s, -1);  // ImageIndex
  StreamWriteBool(s, true);
  StreamWriteStr(s, "旧报表");
  StreamWriteStr(s, "Def");
  StreamWriteStr(s, "Tbl");
  StreamWriteBool(s, true);
  StreamWriteInt(s, 8);
  StreamWriteBool(s, true);
  StreamWriteBool(s, false);
  StreamWriteStr(s, "{G}");
  StreamWriteBool(s, false);
  if (version > 300) StreamWriteStr(s, "Ex");
  if (version > 301) StreamWriteStr(s, "a.uRpt");
  return std::string(s.View());
}

}  // namespace

TEST(PrintTreeTblRec, ConstructionAndClearSetTheWorkingDefaults) {
  TPrintTreeTblRec rec;
  EXPECT_EQ(rec.Version(), 1003);
  EXPECT_EQ(rec.GroupIndex, -1);
  EXPECT_EQ(rec.GroupType, 1);
  EXPECT_EQ(rec.OrderKey, -1);
  EXPECT_EQ(rec.SelNum, 0);
  EXPECT_FALSE(rec.IsGroup || rec.UsedTag || rec.IsMenu);

  auto owned = NewSample();
  TPrintTreeTblRec& full = *owned;
  full.UsedTag = true;
  full.IsGroup = true;
  full.GroupIndex = 4;
  full.GroupType = 2;
  full.SelNum = 9;
  full.Clear();
  EXPECT_EQ(full.ReportName, "");
  EXPECT_EQ(full.FileName, "");
  EXPECT_EQ(full.PrintDef, "");
  EXPECT_EQ(full.RefTable, "");
  EXPECT_EQ(full.RootDir, "");
  EXPECT_EQ(full.ReportDataType(), rptNone);
  EXPECT_FALSE(full.UsedTag || full.IsGroup);
  EXPECT_EQ(full.GroupIndex, -1);
  EXPECT_EQ(full.GroupType, 1);
  EXPECT_EQ(full.SelNum, 0);
}

TEST(PrintTreeTblRec, StreamRoundTripKeepsStoredFieldsOnly) {
  auto sample = NewSample();
  TPrintTreeTblRec& rec = *sample;
  rec.IsGroup = true;
  rec.UsedTag = true;
  rec.GroupIndex = 3;
  rec.GroupType = 2;
  rec.SelNum = 7;
  rec.OrderKey = 4;
  TPrintTreeTblRec back;
  ReadInto(back, ItemBytes(rec));
  EXPECT_EQ(back.LoadVersion(), 1003);
  EXPECT_EQ(back.ID(), 5);
  EXPECT_EQ(back.deep, 2);
  EXPECT_TRUE(back.CheckBox);
  EXPECT_EQ(back.ReportName, rec.ReportName);
  EXPECT_EQ(back.PrintDef, rec.PrintDef);
  EXPECT_EQ(back.PrintDefEx, rec.PrintDefEx);
  EXPECT_EQ(back.RefTable, rec.RefTable);
  EXPECT_TRUE(back.DefaultSel);
  EXPECT_EQ(back.PrintTblType, 2);
  EXPECT_TRUE(back.Enabled);
  EXPECT_FALSE(back.Splitter);
  EXPECT_EQ(back.DocGUID, rec.DocGUID);
  EXPECT_TRUE(back.IsMenu);
  EXPECT_EQ(back.FileName, rec.FileName);
  EXPECT_EQ(back.RootDir, rec.RootDir);
  // Not stored.
  EXPECT_FALSE(back.IsGroup || back.UsedTag);
  EXPECT_EQ(back.GroupIndex, -1);
  EXPECT_EQ(back.GroupType, 1);
  EXPECT_EQ(back.SelNum, 0);
  EXPECT_EQ(back.OrderKey, -1);
}

TEST(PrintTreeTblRec, OlderStreamsLeaveTheNewerFieldsEmpty) {
  struct Case {
    int32_t version;
    const char* printDefEx;
    const char* fileName;
  };
  for (const Case& c : {Case{1002, "Ex", "a.uRpt"}, Case{301, "Ex", ""}, Case{300, "", ""}}) {
    SCOPED_TRACE(c.version);
    TPrintTreeTblRec rec;
    ReadInto(rec, OldStream(c.version));
    EXPECT_EQ(rec.deep, 2);
    EXPECT_TRUE(rec.CheckBox);
    EXPECT_EQ(rec.ReportName, "旧报表");
    EXPECT_EQ(rec.PrintTblType, 8);
    EXPECT_EQ(rec.DocGUID, "{G}");
    EXPECT_EQ(rec.PrintDefEx, c.printDefEx);
    EXPECT_EQ(rec.FileName, c.fileName);
    EXPECT_EQ(rec.RootDir, "");
  }
}

TEST(PrintTreeTblRec, TruncatedStreamRaises) {
  const std::string bytes = ItemBytes(*NewSample());
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TPrintTreeTblRec rec;
    TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    EXPECT_ANY_THROW(rec.LoadFromStream(s)) << n;
  }
}

TEST(PrintTreeTblRec, GoldenForms) {
  // Regenerate with LUMTREX_UPDATE_GOLDEN=1.
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/print_tree_tbl_rec.golden",
                                             testsupport::GoldenPacketForms("TPrintTreeTblRec", *NewSample())));
}

TEST(PrintTreeTblRec, XmlRoundTrip) {
  TPrintTreeTblRec back;
  back.SetXMLText(NewSample()->XMLText());
  EXPECT_EQ(ItemBytes(back), ItemBytes(*NewSample()));
}

TEST(PrintTreeTblRec, ReportDataTypeRules) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* refTable;
    const char* rootDir;
    TReportDataType want;
  };
  const Case cases[] = {
      {"-", "a.pRpt", "T", "/r/", rptSplit},
      {"封面", "a.pRpt", "", "/r/", rptDesign},
      {"封面", "a.PRPT", "", "", rptDesign},
      {"封面", "a.urpt", "T", "", rptUserDesign},
      {"封面", "sub/a.URpt", "", "/r/", rptUserDesign},
      {"函数", "", "Q_QDB", "/r/", rptFunc},
      {"函数", "a.txt", "Q_QDB", "", rptFunc},
      {"目录", "", "", "/r/目录/", rptMenu},
      {"空", "", "", "", rptNone},
      {"空", "a.pRptx", "", "", rptNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.fileName);
    TPrintTreeTblRec rec;
    rec.ReportName = c.name;
    rec.FileName = c.fileName;
    rec.RefTable = c.refTable;
    rec.RootDir = c.rootDir;
    EXPECT_EQ(rec.ReportDataType(), c.want);
  }
  // ".pRpt" needs the extension of the file name, not of a folder.
  TPrintTreeTblRec folder;
  folder.RootDir = "/r/x.pRpt/";
  EXPECT_EQ(folder.ReportDataType(), rptMenu);
}

TEST(PrintTreeTblRec, FileNameExIsKeptAtEveryRead) {
  TPrintTreeTblRec rec;
  rec.RootDir = "/r/";
  rec.FileName = "a.pRpt";
  EXPECT_EQ(rec.FileNameEx(), "/r/a.pRpt");
  rec.FileName = "b.pRpt";
  EXPECT_EQ(rec.FileNameEx(), "/r/b.pRpt");
}

// Rows made inside a scope share blocks; each lives on as long as it is held, whatever becomes
// of the scope and of the other rows of its block, and may be deleted on another thread.
TEST(PrintTreeRowBlocks, RowsOfAScopeShareBlocksAndOutliveIt) {
  constexpr int kRows = 1000;
  std::vector<std::unique_ptr<TPrintTreeTblRec>> rows, nested, loose;
  rows.reserve(kRows);
  {
    TAllocationProbe probe;
    TPrintTreeRowBlocks blocks;
    for (int i = 0; i < kRows; ++i) {
      rows.push_back(std::make_unique<TPrintTreeTblRec>());
      if (i == kRows / 2) {
        TPrintTreeRowBlocks inner;  // scopes nest
        for (int k = 0; k < 20; ++k) nested.push_back(std::make_unique<TPrintTreeTblRec>());
      }
    }
    EXPECT_LT(probe.Count(), static_cast<size_t>(kRows / 20));
  }
  loose.reserve(10);
  {
    TAllocationProbe probe;
    for (int i = 0; i < 10; ++i) loose.push_back(std::make_unique<TPrintTreeTblRec>());
    EXPECT_EQ(probe.Count(), 10u);  // outside a scope: one heap block each
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i]->ReportName = "第" + std::to_string(i) + "张报表的名称";
  // Every other row goes now, the rest on another thread in reverse order.
  std::vector<std::unique_ptr<TPrintTreeTblRec>> kept;
  for (size_t i = 0; i < rows.size(); ++i)
    if (i % 2) kept.push_back(std::move(rows[i]));
  rows.clear();
  nested.erase(nested.begin() + 5, nested.end());
  for (size_t k = 0; k < kept.size(); ++k)
    ASSERT_EQ(kept[k]->ReportName, "第" + std::to_string(2 * k + 1) + "张报表的名称");
  std::thread([&] {
    while (!kept.empty()) kept.pop_back();
    nested.clear();
    loose.clear();
  }).join();
}

// A saved selection is read into blocks: far fewer allocations than rows, and a short stream
// still raises and leaves the record as it was.
TEST(PrintTreeRowBlocks, SelectionRecordReadsItsRowsIntoBlocks) {
  TPrintRptsTblRec rec;
  rec.DocName = "工程选中_各分项";
  for (int i = 0; i < 2000; ++i) {
    auto row = std::make_unique<TPrintTreeTblRec>();
    row->ReportName = "表" + std::to_string(i);  // short texts: no heap block of their own
    row->PrintDef = "f" + std::to_string(i % 7);
    rec.AddChild(std::move(row));
  }
  const std::string bytes = ItemBytes(rec);
  TPrintRptsTblRec back;
  {
    TAllocationProbe probe;
    ReadInto(back, bytes);
    EXPECT_LT(probe.Count(), 100u);
  }
  ASSERT_EQ(back.childs.size(), 2000u);
  for (size_t i = 0; i < back.childs.size(); i += 199) {
    const auto* row = ObjectAs<TPrintTreeTblRec>(back.childs[i].get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ReportName, "表" + std::to_string(i));
    EXPECT_EQ(row->Owner(), &back);
  }
  EXPECT_EQ(ItemBytes(back), bytes);
  TReadOnlyMemoryStream cut(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 3);
  EXPECT_ANY_THROW(back.LoadFromStream(cut));
  EXPECT_EQ(ItemBytes(back), bytes);
}

TEST(PrintTreeTblRec, AssignFromCopiesTheListedFieldsOnly) {
  auto sample = NewSample();
  TPrintTreeTblRec& source = *sample;
  source.UsedTag = true;
  source.IsGroup = true;
  source.Doc = reinterpret_cast<TDoc*>(0x10);
  source.GroupIndex = 2;
  source.GroupType = 2;
  source.SelNum = 3;
  source.OrderKey = 6;
  TPrintTreeTblRec dest;
  dest.AssignFrom(&source);
  EXPECT_EQ(ItemBytes(dest), ItemBytes(source));
  EXPECT_TRUE(dest.UsedTag && dest.IsGroup);
  EXPECT_EQ(dest.Doc, source.Doc);
  EXPECT_EQ(dest.GroupIndex, -1);
  EXPECT_EQ(dest.GroupType, 1);
  EXPECT_EQ(dest.SelNum, 0);
  EXPECT_EQ(dest.OrderKey, -1);
}

TEST(PrintTreeTblRec, RowProtocol) {
  TPrintTreeTblRec rec;
  rec.row = 12;
  rec.ReportName = "封面";
  EXPECT_EQ(rec.GetValue(0), "12");
  EXPECT_EQ(rec.GetDspValue(0), "12");
  EXPECT_EQ(rec.GetValue(1), "封面");
  EXPECT_EQ(rec.GetDspValue(1), "封面");
  EXPECT_EQ(rec.GetValue(2), "");
  rec.SetValue(2, "x");
  rec.SetValue(1, "扉页");
  EXPECT_EQ(rec.ReportName, "扉页");
  EXPECT_FALSE(rec.EnableEdit(1));
  rec.GroupType = 2;
  EXPECT_TRUE(rec.EnableEdit(1));
  EXPECT_FALSE(rec.EnableEdit(0));
}

TEST(PrintTreeTblRec, ShowRowsHidesGroupsAndOtherGroupsRows) {
  auto context = std::make_shared<TReportTreeContext>();
  context->CurGroupIndex = 1;
  struct Case {
    bool isGroup;
    int32_t groupIndex;
    bool withContext;
    int32_t want;
  };
  const Case cases[] = {
      {true, -1, true, 0}, {true, -1, false, 0}, {false, 1, true, 1},
      {false, 2, true, 0}, {false, -1, true, 1}, {false, 2, false, 1},
  };
  for (const Case& c : cases) {
    TPrintTreeTblRec rec;
    rec.IsGroup = c.isGroup;
    rec.GroupIndex = c.groupIndex;
    if (c.withContext) rec.TreeContext = context;
    EXPECT_EQ(rec.ShowRows(), c.want) << c.isGroup << " " << c.groupIndex << " " << c.withContext;
  }
  TPrintTreeTblRec rec;
  rec.GroupIndex = 2;
  rec.TreeContext = context;
  context->CurGroupIndex = 2;
  EXPECT_EQ(rec.ShowRows(), 1);
}

TEST(PrnPageAllRec, RoundTrips) {
  TPrnPageAllRec rec;
  rec.TopDef1 = "左上";
  rec.Topdef2 = kPrnNoDefine;
  rec.Botdef1 = "左下";
  rec.Botdef2 = "右下";
  rec.ExlNoSpltPage = true;
  TPrnPageAllRec back;
  ReadInto(back, ItemBytes(rec));
  EXPECT_EQ(back.TopDef1, "左上");
  EXPECT_EQ(back.Topdef2, "_@_NoDefine_@_");
  EXPECT_EQ(back.Botdef2, "右下");
  EXPECT_TRUE(back.ExlNoSpltPage);
  TPrnPageAllRec fromXml;
  fromXml.SetXMLText(rec.XMLText());
  EXPECT_EQ(ItemBytes(fromXml), ItemBytes(rec));
  EXPECT_NE(rec.XMLText().find("<Topdef2>_@_NoDefine_@_</Topdef2>"), std::string::npos);
}

TEST(ReportItem, StreamLosesFileNameAndReportFile) {
  TReportItem item;
  item.Caption = "工程量清单";
  item.Deep = 2;
  item.PrintDef = "PD";
  item.PrintDefEx = "PX";
  item.XgTable = "Q_QDB";
  item.HzTable = true;
  item.SubHzTable = true;
  item.EnableFun = "EF";
  item.Memo = "备注";
  item.FileName = "f.pRpt";
  item.ReportFile = "r.pRpt";
  TReportItem back;
  ReadInto(back, ItemBytes(item));
  EXPECT_EQ(back.Caption, "工程量清单");
  EXPECT_EQ(back.Deep, 2);
  EXPECT_EQ(back.PrintDef, "PD");
  EXPECT_EQ(back.PrintDefEx, "PX");
  EXPECT_EQ(back.XgTable, "Q_QDB");
  EXPECT_TRUE(back.HzTable);
  EXPECT_TRUE(back.SubHzTable);
  EXPECT_EQ(back.EnableFun, "EF");
  EXPECT_EQ(back.Memo, "备注");
  EXPECT_EQ(back.FileName, "");
  EXPECT_EQ(back.ReportFile, "");
  // A copy keeps all eleven.
  TReportItem copy;
  copy.AssignFrom(&item);
  EXPECT_EQ(copy.FileName, "f.pRpt");
  EXPECT_EQ(copy.ReportFile, "r.pRpt");
}

TEST(PrintReportsDefFile, FolderListWrittenAndReadBack) {
  testing_support::TempFolder dir;
  TReportItems list;
  auto* a = static_cast<TReportItem*>(list.AddNew());
  a->Caption = "封面";
  a->ReportFile = "封面.pRpt";
  auto* split = static_cast<TReportItem*>(list.AddNew());
  split->Caption = "-";
  auto* func = static_cast<TReportItem*>(list.AddNew());
  func->Caption = "分部分项";
  func->PrintDef = "QdPrint";
  func->XgTable = "Q_QDB";
  func->SubHzTable = true;
  const std::string path = dir / kPrintReportsDefFile;
  list.SaveToXMLFile(path);

  // Golden: the file's bytes are code page 936; compare them as hex so the golden is readable
  // whatever the editor. Regenerate with LUMTREX_UPDATE_GOLDEN=1.
  const std::string bytes = ReadFile(path);
  EXPECT_NE(bytes.find("encoding=\"gb2312\""), std::string::npos);
  EXPECT_NE(bytes.find("<TReportItem Caption=\"-\"/>"), std::string::npos);
  EXPECT_NE(bytes.find("SubHzTable=\"TRUE\""), std::string::npos);
  EXPECT_EQ(bytes.find("HzTable=\"FALSE\""), std::string::npos);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/folder_list.golden",
                                             testsupport::GoldenLine(list.XMLText())));

  TReportItems back;
  back.LoadFromXMLFile(path);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Item(0)->Caption, "封面");
  EXPECT_EQ(back.Item(0)->ReportFile, "封面.pRpt");
  EXPECT_EQ(back.Item(1)->Caption, "-");
  EXPECT_EQ(back.Item(2)->PrintDef, "QdPrint");
  EXPECT_EQ(back.Item(2)->XgTable, "Q_QDB");
  EXPECT_TRUE(back.Item(2)->SubHzTable);
  EXPECT_FALSE(back.Item(2)->HzTable);
  EXPECT_EQ(back.MaxID(), list.MaxID());
}

TEST(PrintReportsDefFile, UserGroupsWrittenAndReadBack) {
  testing_support::TempFolder dir;
  TPrintReportDef groups;
  auto* g = static_cast<TReportGroup*>(groups.AddNew());
  g->Caption = "我的报表";
  g->DocVer = "CSBX";
  auto* item = static_cast<TReportItem*>(g->Items.AddNew());
  item->Caption = "封面";
  item->Deep = 1;
  item->HzTable = true;
  static_cast<TReportGroup*>(groups.AddNew())->Caption = "空组";
  const std::string path = dir / kPrintReportsDefFile;
  groups.SaveToXMLFile(path);
  const std::string bytes = ReadFile(path);
  EXPECT_NE(bytes.find("<TReportGroup"), std::string::npos);
  EXPECT_NE(bytes.find("<Items>"), std::string::npos);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/user_groups.golden",
                                             testsupport::GoldenLine(groups.XMLText())));

  TPrintReportDef back;
  back.LoadFromXMLFile(path);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Item(0)->Caption, "我的报表");
  EXPECT_EQ(back.Item(0)->DocVer, "CSBX");
  ASSERT_EQ(back.Item(0)->Items.Count(), 1);
  EXPECT_EQ(back.Item(0)->Items.Item(0)->Caption, "封面");
  EXPECT_EQ(back.Item(0)->Items.Item(0)->Deep, 1);
  EXPECT_TRUE(back.Item(0)->Items.Item(0)->HzTable);
  EXPECT_EQ(back.Item(1)->Items.Count(), 0);

  // The stream form of a group carries its items.
  TReportGroup copy;
  ReadInto(copy, ItemBytes(*groups.Item(0)));
  ASSERT_EQ(copy.Items.Count(), 1);
  EXPECT_EQ(copy.Items.Item(0)->Caption, "封面");
}

TEST(PrintReportsDefFile, ForeignElementNamesAndBooleanFormsAreRead) {
  TReportItems list;
  list.SetXMLText(
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><MaxID>2</MaxID><FDataList>"
      "<Item Caption=\"乙\" HzTable=\"T\"/><Other Caption=\"甲\" SubHzTable=\"是\" Deep=\"3\"><ID>4</ID></Other>"
      "<x HzTable=\"false\"/></FDataList></VqDataPacket>");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0)->Caption, "乙");
  EXPECT_TRUE(list.Item(0)->HzTable);
  EXPECT_EQ(list.Item(1)->Caption, "甲");
  EXPECT_TRUE(list.Item(1)->SubHzTable);
  EXPECT_EQ(list.Item(1)->Deep, 3);
  EXPECT_EQ(list.Item(1)->ID(), 4);
  EXPECT_FALSE(list.Item(2)->HzTable);
  EXPECT_EQ(list.Item(2)->Caption, "");
}

TEST(PrintReportsDefFile, MalformedFileRaisesOrGivesNoItems) {
  testing_support::TempFolder dir;
  const std::string path = dir / kPrintReportsDefFile;
  std::ofstream(path) << "<VqDataPacket><FDataList><TReportItem Caption=";
  TReportItems list;
  try {
    list.LoadFromXMLFile(path);
  } catch (const std::exception&) {
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_ANY_THROW(list.LoadFromXMLFile(dir / "missing.xml"));
}

// A changed order written over the old file: each new item keeps what the old item of its
// caption held beyond the fields it sets (the first old item of a caption goes to the first new
// one), an item of its own caption leaves the others alone, and a damaged old file is replaced.
TEST(PrintReportsDefFile, ANewOrderKeepsWhatTheOldItemsHeldBeyondItsFields) {
  TReportItems order;
  for (const char* caption : {"汇总表", "封面", "-", "封面"}) AddItemTo(order, caption);
  order.Item(1)->PrintDef = "新";
  const std::string old =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VqDataPacket><FDataList>"
      "<TReportItem Caption=\"封面\" PrintDef=\"旧\" Memo=\"第一\"><Note>一</Note></TReportItem>"
      "<TReportItem Caption=\"-\" Extra=\"分隔\"/>"
      "<TReportItem Caption=\"封面\" Memo=\"第二\" EnableFun=\"F()\"/>"
      "<TReportItem Caption=\"不再有\" Memo=\"丢\"/></FDataList></VqDataPacket>";
  const std::string merged = MergedReportListFile(order, old);
  TReportItems back;
  ReadReportList(back, merged);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Item(0)->Caption, "汇总表");
  EXPECT_EQ(back.Item(0)->Memo, "");
  EXPECT_EQ(back.Item(1)->PrintDef, "新") << "what the new item sets holds";
  EXPECT_EQ(back.Item(1)->Memo, "第一");
  EXPECT_NE(merged.find("<Note>"), std::string::npos);
  EXPECT_NE(merged.find("Extra="), std::string::npos);
  EXPECT_EQ(back.Item(3)->Memo, "第二");
  EXPECT_EQ(back.Item(3)->EnableFun, "F()");
  EXPECT_EQ(merged.find("丢"), std::string::npos);

  // The last old file states an encoding its bytes are not in: the name of its separator's
  // attribute (code page 936 bytes read as UTF-8) cannot be written again.
  for (const std::string damaged :
       {std::string("<VqDataPacket><FDataList><TReportItem Caption="), std::string(), std::string("\xff\xfe\x00garbage"),
        std::string("<?xml version=\"1.0\" encoding=\"gb2156\"?><VqDataPacket><FDataList>"
                    "<TReportItem Caption=\"-\" A\xBA\xCF=\"x\"/></FDataList></VqDataPacket>")}) {
    TReportItems fresh;
    ReadReportList(fresh, MergedReportListFile(order, damaged));
    ASSERT_EQ(fresh.Count(), 4) << damaged;
    EXPECT_EQ(fresh.Item(1)->Memo, "");
  }
}

TEST(ReportItems, TemplateTypeOfFile) {
  EXPECT_EQ(TemplateTypeOfFile("a\\b\\c.PRPT"), rptDesign);
  EXPECT_EQ(TemplateTypeOfFile("c.uRPT"), rptUserDesign);
  EXPECT_EQ(TemplateTypeOfFile("c.gpt"), rptNone);
  EXPECT_EQ(TemplateTypeOfFile("pRpt"), rptNone);
}
