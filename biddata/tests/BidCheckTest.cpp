// The pre-check and the project header over the fixture bid file and its broken variants.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "biddata/tests/BidFixture.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/ZipClaim.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Data.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/load/BidHeader.h"
#include "platform/files/ZipArchive.h"

namespace {

using bid_fixture::TBidOptions;
using testing_support::TempFolder;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
  return text;
}

// The pre-check of `path` in the open mode `mode`; `modeAfter` gets the mode it leaves and
// `header` the header it read.
bool CheckFile(const std::string& path, int32_t mode = 0, int32_t* modeAfter = nullptr,
               TPrjInfoMgr* header = nullptr) {
  TBidLoadContext context(path, {}, {});  // the pre-check reads no dictionary
  context.Ask = bid_fixture::AskTheBoundBox();
  context.OpenMode = mode;
  const bool passed = CheckBidFile(context);
  if (modeAfter) *modeAfter = context.OpenMode;
  if (header) header->AssignFrom(&context.Header);
  return passed;
}

struct TPassCase {
  const char* Label;
  bool Utf8Names;
  bool ProjectUtf8;
};

class CheckBidFilePasses : public ::testing::TestWithParam<TPassCase> {};

TEST_P(CheckBidFilePasses, FillsHeaderTreeAndDerivesTheMode) {
  TempFolder dir;
  TBidOptions o;
  o.Utf8Names = GetParam().Utf8Names;
  o.ProjectUtf8 = GetParam().ProjectUtf8;
  std::string path = dir / "某综合楼.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(o));

  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  int32_t mode = -1;
  TPrjInfoMgr h;
  PrjInfoMgr().FileName = "open.ZWQ";
  ASSERT_TRUE(CheckFile(path, 0, &mode, &h));
  EXPECT_TRUE(boxes->Calls().empty());
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(PrjInfoMgr().FileName, "open.ZWQ") << "the program's header is the open command's to set";
  PrjInfoMgr().Clear();

  EXPECT_EQ(h.FileName, path);
  EXPECT_EQ(h.Xmbh, "XM-001");
  EXPECT_EQ(h.Xmmc, "某综合楼");
  EXPECT_EQ(h.Gcgm, "5000m2");
  EXPECT_EQ(h.Jjlx, "4");
  EXPECT_EQ(h.Bzr, "张三");
  EXPECT_EQ(h.Fhr, "李四");
  EXPECT_EQ(h.Bzrq, "2024-01-02");
  EXPECT_EQ(h.Zbr, "某公司");
  EXPECT_EQ(h.Zbkzj, "1000000");
  EXPECT_EQ(h.Jqm, "ABC");
  EXPECT_EQ(h.IPdz, "10.0.0.1");
  EXPECT_EQ(h.Rjmc, "计价软件");
  EXPECT_EQ(h.Cjsj, "2024-01-02 10:00:00");
  EXPECT_EQ(h.Rjbh, "001");
  EXPECT_EQ(h.PBBF, "综合评估法");
  EXPECT_EQ(h.YLBXFL, "3.5");
  EXPECT_TRUE(h.GetParam);

  ASSERT_EQ(h.GcTree.Count(), 3);
  struct TWant {
    const char* Name;
    std::string File;
    int32_t Level, Type, Image;
  } want[] = {{"某综合楼", path, 1, 1, 4}, {"1号楼", "@_DX1.xml", 2, 2, 4}, {"1号楼土建", "@_DW1.xml", 3, 3, 4}};
  for (int i = 0; i < 3; ++i) {
    const TZivGcTreeRec* r = h.GcTree.Item(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(r->GcName, want[i].Name);
    EXPECT_EQ(r->FileName, want[i].File);
    EXPECT_TRUE(r->FileExists);
    EXPECT_EQ(r->deep, want[i].Level);
    EXPECT_EQ(r->GcType, want[i].Type);
    EXPECT_EQ(r->ImageIndex, want[i].Image);
  }
}

INSTANTIATE_TEST_SUITE_P(NameAndProjectEncodings, CheckBidFilePasses,
                         ::testing::Values(TPassCase{"Cp936NamesGbProject", false, false},
                                           TPassCase{"Utf8NamesGbProject", true, false},
                                           TPassCase{"Cp936NamesUtf8Project", false, true},
                                           TPassCase{"Utf8NamesUtf8Project", true, true}),
                         [](const auto& info) { return std::string(info.param.Label); });

// One broken variant: how to spoil the file, the open mode, and the box expected.
struct TBrokenCase {
  const char* Label;
  std::function<void(TBidOptions&)> Spoil;
  int32_t Mode;
  std::function<std::string(const std::string& path, const std::string& name)> Text;
  const char* Caption;
  TMsgDlgType Icon;
};

TEST(CheckBidFile, BrokenVariantsAreRefusedWithTheSystemsText) {
  const std::string P = bid_fixture::ProjectXmlText();
  std::vector<TBrokenCase> cases = {
      {"NoProject", [](TBidOptions& o) { o.WithProject = false; }, 0,
       [](auto&, auto& n) {
         return "工程文件：“" + n + "\r\n”不是一个正确的ZWQ文件，缺少“Project”，请联系计价软件供应商！\r\n请选择正确文件！";
       },
       "错误", TMsgDlgType::mtError},
      {"MalformedXml", [&](TBidOptions& o) { o.ProjectXml = P.substr(0, P.size() / 2); }, 0,
       [](auto& p, auto&) { return p + "中“Project”不是正确的Xml文件！"; }, "错误", TMsgDlgType::mtError},
      // 300,000 empty elements, stored so that no compression ratio refuses them first: the
      // tree is never built.
      {"DenseEmptyElements",
       [&](TBidOptions& o) {
         std::string dense;
         for (int i = 0; i < 300000; ++i) dense += "<a/>";
         o.ProjectXml = Replace(P, "</建设项目>", dense + "</建设项目>");
         o.Stored = true;
       },
       0, [](auto& p, auto&) { return p + "中“Project”不是正确的Xml文件！"; }, "错误", TMsgDlgType::mtError},
      {"Utf8LabelOverGb2312", [](TBidOptions& o) { o.ProjectMislabelled = true; }, 0,
       [](auto& p, auto&) { return p + "中“Project”不是正确的Xml文件！"; }, "错误", TMsgDlgType::mtError},
      {"WrongStandard",
       [&](TBidOptions& o) { o.ProjectXml = Replace(P, "四川省建设工程造价电子数据标准", "某省标准"); }, 0,
       [](auto& p, auto&) {
         return p + "中标准名称《某省标准》与数据交换标准中规定的标准名称《四川省建设工程造价电子数据标准》不一致！\r\n请选择正确文件！";
       },
       "错误", TMsgDlgType::mtError},
      {"Version100", [&](TBidOptions& o) { o.ProjectXml = Replace(P, "版本号=\"1.0\"", "版本号=\"1.00\""); }, 0,
       [](auto& p, auto&) {
         return p + "中标准版本号“1.00”与数据交换标准中规定的标准版本号“1.0”不一致！\r\n请选择正确文件！";
       },
       "错误", TMsgDlgType::mtError},
      {"PricingMissing", [&](TBidOptions& o) { o.ProjectXml = Replace(P, "计价方式=\"清单计价\"", ""); }, 0,
       [](auto&, auto& n) { return "工程文件：“" + n + "\r\n”不是“清单计价”工程！\r\n请选择正确文件！"; }, "提示",
       TMsgDlgType::mtInformation},
      {"Type3InMode2", [&](TBidOptions& o) { o.ProjectXml = Replace(P, "数据类型=\"4\"", "数据类型=\"3\""); }, 2,
       [](auto&, auto& n) { return "工程文件：“" + n + "”\r\n是“工程量清单”数据，请用“招标清单检查”功能打开！"; },
       "提示", TMsgDlgType::mtInformation},
      {"Type3InMode4", [&](TBidOptions& o) { o.ProjectXml = Replace(P, "数据类型=\"4\"", "数据类型=\"3\""); }, 4,
       [](auto&, auto& n) { return "工程文件：“" + n + "”\r\n是“工程量清单”数据，请用“招标清单检查”功能打开！"; },
       "提示", TMsgDlgType::mtInformation},
      {"Type5InMode4", [&](TBidOptions& o) { o.ProjectXml = Replace(P, "数据类型=\"4\"", "数据类型=\"5\""); }, 4,
       [](auto&, auto& n) {
         return "工程文件：“" + n + "”\r\n是“招标控制价（不含综合单价计算表）”，请用“招标控制价检查”功能打开！";
       },
       "提示", TMsgDlgType::mtInformation},
      {"MissingProjectFile", [](TBidOptions& o) { o.UnitEntryName = "@_DW9.xml"; }, 0,
       [](auto&, auto& n) { return "工程文件：“" + n + "\r\n”工程结构中“@_DW1.xml”缺失"; }, "错误",
       TMsgDlgType::mtError},
      {"NameWithoutPrefix",
       [&](TBidOptions& o) {
         o.ProjectXml = Replace(P, "文件名称=\"@_DW1.xml\"", "文件名称=\"DW1.xml\"");
         o.UnitEntryName = "DW1.xml";
       },
       0, [](auto&, auto& n) { return "工程文件：“" + n + "\r\n”内部文件名称命名不规范，请联系计价软件供应商！"; },
       "错误", TMsgDlgType::mtError},
  };
  TempFolder dir;
  for (const TBrokenCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TBidOptions o;
    c.Spoil(o);
    std::string name = std::string(c.Label) + ".ZWQ";
    std::string path = dir / name;
    bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(o));
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    int32_t mode = -1;
    EXPECT_FALSE(CheckFile(path, c.Mode, &mode));
    auto calls = boxes->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text, c.Text(path, name));
    EXPECT_EQ(calls[0].Caption, c.Caption);
    EXPECT_EQ(calls[0].Type, c.Icon);
    EXPECT_EQ(calls[0].Buttons, TMsgDlgButtons::mbOK);
    if (c.Mode != 0) {
      EXPECT_EQ(mode, c.Mode) << "only mode 0 is changed";
    }
  }
}

// Elements are counted before a tree is built: only many of them in few bytes are refused.
TEST(RefuseDenseXml, OnlyManyElementsInFewBytesAreRefused) {
  auto repeat = [](std::string_view piece, int n) {
    std::string out = "<r>";
    for (int i = 0; i < n; ++i) out += piece;
    return out + "</r>";
  };
  struct TCase {
    const char* Label;
    std::string Xml;
    bool Refused;
  } cases[] = {
      {"EmptyElementsPastTheCount", repeat("<a/>", 100000), true},
      {"EmptyElementsUpToTheCount", repeat("<a/>", 99998), false},
      {"ElementsWithAttributes", repeat("<清单 编码=\"010101001001\" 名称=\"挖土方\"/>", 200000), false},
      {"CommentsAndEndTagsDoNotCount", repeat("<!---->", 200000) + repeat("<b></b>", 1000), false},
      {"LastCharacterIsAnOpeningBracket", "<r/><", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    if (c.Refused) {
      EXPECT_THROW(RefuseDenseXml(c.Xml), platform::EXmlParseError);
    } else {
      EXPECT_NO_THROW(RefuseDenseXml(c.Xml));
    }
  }
}

// The archive with the uncompressed size of entry `name` claimed as `claimed`.
std::string ClaimEntrySize(const std::string& zip, std::string_view name, uint32_t claimed) {
  int patched = 0;
  std::string out = testing_support::ClaimEntrySize(zip, name, claimed, &patched);
  EXPECT_EQ(patched, 2) << name;
  return out;
}

// In a child of a death test: limits the address space to 1 GiB above what the process holds,
// then opens `path` as the program does (a ZWQX is unpacked into `tempRoot`, a bid file goes
// through the pre-check) and prints its refusal. 0 when the refusal contains `expected`.
int OpenWithLimitedSpace(const std::string& path, const std::string& tempRoot, const std::string& expected) {
  if (!testing_support::LimitAddressSpaceAbovePresent(uint64_t{1} << 30)) return 2;
  std::string refusal;
  try {
    if (path.ends_with(".ZWQX")) {
      UnpackBidArchive(path, tempRoot);
    } else {
      TScopedBindings scope;
      auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
      CheckFile(path);
      if (boxes->Calls().size() == 1) refusal = boxes->Calls()[0].Text;
    }
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  std::fputs(refusal.c_str(), stderr);
  return refusal.find(expected) != std::string::npos ? 0 : 1;
}

// Small files whose directory claims huge entries are refused by what the claim says, before a
// buffer of that size is reserved: the pre-check of a bid file (its "Project" text), and the
// unpacking of a ZWQX archive. Run with the address space limited to 1 GiB above what the test
// program holds, so a reservation of the claimed size fails instead of passing unnoticed.
TEST(CheckBidFile, ClaimedSizesAreCheckedBeforeAnythingIsReserved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder dir;
  const std::string bid = bid_fixture::BuildBidFile();
  bid_fixture::WriteFile(dir / "huge.ZWQ", ClaimEntrySize(bid, "Project", 0xF0000000u));
  bid_fixture::WriteFile(dir / "400mib.ZWQ", ClaimEntrySize(bid, "Project", 400u << 20));
  {
    platform::ZipArchive zwqx(dir / "huge.ZWQX", platform::ZipOpenMode::Create);
    zwqx.Add(kZwqxEntry, bid);
    zwqx.Commit();
  }
  std::string zwqx = testing_support::ReadTextFile(dir / "huge.ZWQX");
  bid_fixture::WriteFile(dir / "huge.ZWQX", ClaimEntrySize(zwqx, "\xD5\xD0\xB1\xEA\xBF\xD8\xD6\xC6\xBC\xDB.ZWQ", 0xF0000000u));
  struct TCase {
    const char* File;
    const char* Refusal;
  } cases[] = {
      {"huge.ZWQ", "中的 Project 解压后超过 536870912 字节"},
      {"400mib.ZWQ", "中的 Project 压缩比超过 200:1, 拒绝解压"},
      {"huge.ZWQX", "中的 招标控制价.ZWQ 解压后超过 536870912 字节"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EXIT(std::_Exit(OpenWithLimitedSpace(dir / c.File, dir / "", c.Refusal)), ::testing::ExitedWithCode(0),
                "");
  }
}

TEST(CheckBidFile, FileThatIsNoArchiveRaisesTheContainersError) {
  TempFolder dir;
  bid_fixture::WriteFile(dir / "x.ZWQ", "this is not a zip archive at all");
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  EXPECT_THROW(CheckFile(dir / "x.ZWQ"), platform::EZipError);
  EXPECT_THROW(CheckFile(dir / "missing.ZWQ"), platform::EZipError);
  EXPECT_TRUE(boxes->Calls().empty());
}

TEST(CheckBidFile, ModesAcceptTheirTypesAndTheDerivedModeStays) {
  const std::string P = bid_fixture::ProjectXmlText();
  struct TCase {
    int32_t Mode;
    const char* Type;
    bool Pass;
    int32_t ModeAfter;
  } cases[] = {{4, "7", true, 4}, {1, "3", true, 1}, {3, "6", true, 3}, {3, "4", false, 3},
               {0, "6", true, 3}, {0, "8", true, 4}, {0, "x", true, 4},  {9, "3", true, 9}};
  TempFolder dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mode) + "/" + c.Type);
    TBidOptions o;
    o.ProjectXml = Replace(P, "数据类型=\"4\"", std::string("数据类型=\"") + c.Type + "\"");
    bid_fixture::WriteFile(dir / "m.ZWQ", bid_fixture::BuildBidFile(o));
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    int32_t mode = -1;
    EXPECT_EQ(CheckFile(dir / "m.ZWQ", c.Mode, &mode), c.Pass);
    EXPECT_EQ(mode, c.ModeAfter);
  }
  // A second check in the mode the first derived checks against it.
  TBidOptions o;
  o.ProjectXml = Replace(P, "数据类型=\"4\"", "数据类型=\"3\"");
  bid_fixture::WriteFile(dir / "q.ZWQ", bid_fixture::BuildBidFile(o));
  bid_fixture::WriteFile(dir / "c.ZWQ", bid_fixture::BuildBidFile());
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  int32_t mode = -1;
  EXPECT_TRUE(CheckFile(dir / "q.ZWQ", 0, &mode));
  EXPECT_EQ(mode, 1);
  EXPECT_FALSE(CheckFile(dir / "c.ZWQ", mode));
  EXPECT_TRUE(CheckFile(dir / "c.ZWQ")) << "a new open derives its mode again";
}

TEST(DataTypeTexts, NamesAndHintsByCode) {
  EXPECT_EQ(DataTypeName("1"), "设计概算");
  EXPECT_EQ(DataTypeName("5"), "招标控制价（不含综合单价计算表）");
  EXPECT_EQ(DataTypeName("8"), "其它");
  EXPECT_EQ(DataTypeOpenHint("6"), "请用“投标报价检查”功能打开！");
  EXPECT_EQ(DataTypeOpenHint("7"), "请用“其他工程”功能打开！");
  for (const char* other : {"0", "9", "", "abc", "-1"}) {
    EXPECT_EQ(DataTypeName(other), "") << other;
    EXPECT_EQ(DataTypeOpenHint(other), "") << other;
  }
}

TEST(PrjInfoMgr, TreeLevelsSettlementOverridesAndCaseInsensitiveEntries) {
  TempFolder dir;
  std::string project = R"(<建设项目 项目名称="T" 标准名称="四川省建设工程造价电子数据标准" 版本号="1.0" 计价方式="清单计价" 数据类型="4">
    <工程总信息><招标信息 招标控制价="1"/><投标信息 投标报价="2"/><结算信息 发包人="甲"/></工程总信息>
    <单位工程 名称="直属" 文件名称="@_dw1.XML"/>
    <单项工程 名称="S" 文件名称="@_DX1.xml"><单位工程 名称="U" 文件名称="@_无.xml"/></单项工程>
  </建设项目>)";
  TBidOptions o;
  o.ProjectXml = project;
  bid_fixture::WriteFile(dir / "t.ZWQ", bid_fixture::BuildBidFile(o));
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TPrjInfoMgr h;
  EXPECT_FALSE(CheckFile(dir / "t.ZWQ", 0, nullptr, &h));  // "@_无.xml" is missing
  EXPECT_EQ(h.Zbkzj, "") << "a settlement node overwrites even with nothing";
  EXPECT_EQ(h.Tbzj, "");
  EXPECT_EQ(h.Fbr, "甲");
  EXPECT_FALSE(h.GetParam);
  ASSERT_EQ(h.GcTree.Count(), 4);
  EXPECT_EQ(h.GcTree.Item(1)->deep, 2);
  EXPECT_TRUE(h.GcTree.Item(1)->FileExists) << "differs only in letter case";
  EXPECT_EQ(h.GcTree.Item(3)->deep, 3);
  EXPECT_FALSE(h.GcTree.Item(3)->FileExists);
  EXPECT_EQ(h.GcTree.Item(3)->ImageIndex, 1);
  EXPECT_EQ(boxes->Calls().at(0).Text, "工程文件：“t.ZWQ\r\n”工程结构中“@_无.xml”缺失");
}

TEST(PrjInfoMgr, StreamXmlAndCopyKeepEveryFieldAndTheTree) {
  TempFolder dir;
  bid_fixture::WriteFile(dir / "a.ZWQ", bid_fixture::BuildBidFile());
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TPrjInfoMgr h;
  ASSERT_TRUE(CheckFile(dir / "a.ZWQ", 0, nullptr, &h));
  h.Xzzj = "kept";
  h.ZFGJJFL = "0.5";

  TMemoryStream s;
  h.SaveToStream(s);
  s.SetPosition(0);
  TPrjInfoMgr fromStream;
  fromStream.LoadFromStream(s);
  TPrjInfoMgr fromXml;
  fromXml.SetXMLText(h.GetXMLText());
  TPrjInfoMgr copy;
  copy.AssignFrom(&h);
  for (const TPrjInfoMgr* r : {&fromStream, &fromXml, &copy}) {
    EXPECT_EQ(r->FileName, h.FileName);
    EXPECT_EQ(r->Jjlx, "4");
    EXPECT_EQ(r->Xzzj, "kept");
    EXPECT_EQ(r->ZFGJJFL, "0.5");
    EXPECT_EQ(r->PBBF, "综合评估法");
    EXPECT_TRUE(r->GetParam);
    ASSERT_EQ(r->GcTree.Count(), 3);
    EXPECT_EQ(r->GcTree.Item(2)->GcName, "1号楼土建");
    EXPECT_EQ(r->GcTree.Item(2)->deep, 3);
    EXPECT_EQ(r->GcTree.Item(2)->GcType, 3);
  }
  copy.Clear();
  EXPECT_EQ(copy.Xmbh, "");
  EXPECT_EQ(copy.GcTree.Count(), 0);
  EXPECT_FALSE(copy.GetParam);
}

TEST(ZivGcTreeRec, GridColumnsReadOnlyWithBooleanTexts) {
  TZivGcTreeRec r;
  r.GcName = "A";
  r.FileName = "@_A.xml";
  EXPECT_EQ(r.GetValue(0), "A");
  EXPECT_EQ(r.GetValue(1), "@_A.xml");
  EXPECT_EQ(r.GetValue(2), "FALSE");
  for (const char* yes : {"TRUE", "t", "是", "True"}) {
    r.SetValue(2, "FALSE");
    r.SetValue(2, yes);
    EXPECT_TRUE(r.FileExists) << yes;
    EXPECT_EQ(r.GetValue(2), "TRUE");
  }
  for (const char* no : {"1", "yes", "", "否"}) {
    r.SetValue(2, no);
    EXPECT_FALSE(r.FileExists) << no;
  }
  for (int col = 0; col < 4; ++col) EXPECT_FALSE(r.EnableEdit(col));
}

}  // namespace

namespace {

// The entry's stream is the tree-row form followed by GcName, FileName, FileExists, GcType.
TEST(ZivGcTreeRec, StreamFormFollowsTheTreeRow) {
  TZivGcTreeRec r;
  r.deep = 3;
  r.ImageIndex = 4;
  r.GcName = "1号楼土建";
  r.FileName = "@_DW1.xml";
  r.FileExists = true;
  r.GcType = 3;
  TMemoryStream whole, head;
  r.SaveToStream(whole);
  TAdvStrRec plain;
  plain.AssignFrom(&r);
  plain.ImageIndex = r.ImageIndex;
  plain.SaveToStream(head);
  ASSERT_GT(whole.Size(), head.Size());
  whole.SetPosition(head.Size());
  std::string name, file;
  bool exists = false;
  int32_t type = 0;
  StreamReadStr(whole, name);
  StreamReadStr(whole, file);
  StreamReadBool(whole, exists);
  StreamReadInt(whole, type);
  EXPECT_EQ(name, "1号楼土建");
  EXPECT_EQ(file, "@_DW1.xml");
  EXPECT_TRUE(exists);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(whole.Position(), whole.Size());
  whole.SetPosition(0);
  TZivGcTreeRec back;
  back.LoadFromStream(whole);
  EXPECT_EQ(back.deep, 3);
  EXPECT_EQ(back.ImageIndex, 4);
  EXPECT_EQ(back.GcName, r.GcName);
  EXPECT_EQ(back.GcType, 3);
}

}  // namespace
