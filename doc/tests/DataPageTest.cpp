#include "doc/model/DataPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "DocTestSupport.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/ZStreams.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "macro/lang/Macro.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/ScopeExit.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/HeapInUse.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

std::string Bytes(const TData& d) {
  TMemoryStream s;
  d.SaveToStream(s);
  return std::string(s.View());
}

void FillPage(TTestPage& p) {
  p.Head.Name = "清单表";
  p.Head.Attrib = 6;
  p.TableName = "QDB";
  p.SetStatus(0x0A);
  p.SetGroup(7);
  p.SetPrintFile("qd.prt");
  p.SetPrintNum(3);
  p.SetTag(42);
  p.SetAttrib("Color", "red");
  p.SetAttrib("width", "10");
  p.SetViewRate(120);
  p.SetMacroList({"FUNCTION F(X)", "RETURN X * 2"});
  p.SetRems("备注");
  p.UniqIDStr();
  p.Record.SetID(77);
}

// The registry the page records of these tests read with.
struct RegisteredTestPage {
  RegisteredTestPage() {
    static bool once = [] {
      GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType, 0);
      return true;
    }();
    (void)once;
  }
};

// A page stream of an old version written by hand: fields 1 to 10, then what the version
// carries, then the page's record.
std::string OldPageStream(int32_t version, bool recordVersion) {
  TMemoryStream s;
  StreamWriteStr(s, "TSTPG");
  StreamWriteInt(s, version);
  StreamWriteStr(s, "旧表");
  StreamWriteInt(s, 0);
  StreamWriteStr(s, "OLD");
  StreamWriteInt(s, 1);
  StreamWriteInt(s, TTestPage::kType);
  StreamWriteInt(s, TTestPage::kType);
  StreamWriteStr(s, "");
  StreamWriteInt(s, 0);
  // Records of pages before versions existed carry no header at all.
  if (recordVersion) {
    TDataPacket record;
    record.SetID(5);
    record.SaveToStream(s);
  }
  StreamWriteInt(s, 4711);
  return std::string(s.View());
}

}  // namespace

TEST(DataPage, StatusGroupAndReadOnly) {
  TTestDoc doc;
  TTestPage* p = doc.AddTestPage("p");
  p->SetGroup(300);
  EXPECT_EQ(p->Group(), 44);
  p->SetStatus(0x1FFFFFF);
  EXPECT_EQ(p->Status(), 0xFFFFFFu);
  EXPECT_EQ(p->Group(), 44);
  EXPECT_EQ(p->TableName, "P");
  doc.SetReadOnly(true);
  EXPECT_TRUE(p->ReadOnly());
  p->Head.Attrib = 3;
  p->SetReadOnly(false);
  EXPECT_EQ(p->Head.Attrib, 2);
  EXPECT_TRUE(p->ReadOnly());  // the document still is
  // A page owns the fullest interpreter.
  EXPECT_NE(dynamic_cast<TSupperMacro*>(&p->Macro()), nullptr);
  EXPECT_EQ(p->UniqIDStr().size(), 36u);
  EXPECT_EQ(p->UniqIDStr(), p->UniqIDStr());
  p->SetAttrib("k", "v");
  EXPECT_EQ(p->GetAttrib("K"), "v");
  p->SetAttrib("K", "");
  EXPECT_EQ(p->GetAttrib("k"), "");
  EXPECT_TRUE(p->Attribs().empty());
}

TEST(DataPage, AssignFromCopiesTheGuidOnlyInAClone) {
  TTestDoc doc;
  TTestPage a(&doc), b(&doc);
  FillPage(a);
  b.SetUniqIDStr("KEEP");
  b.AssignFrom(&a);
  EXPECT_EQ(b.UniqIDStr(), "KEEP");
  EXPECT_EQ(b.TableName, "QDB");
  EXPECT_EQ(b.MacroList().size(), 2u);
  EXPECT_TRUE(b.MacroLoaded());
  b.CloneFrom(&a);
  EXPECT_EQ(b.UniqIDStr(), a.UniqIDStr());
  auto c = a.Clone();
  EXPECT_EQ(c->UniqIDStr(), a.UniqIDStr());
  EXPECT_TRUE(ObjectAs<TTestPage>(c.get()));
  // AssignStyle keeps the own group.
  TTestPage d(&doc);
  d.SetGroup(9);
  d.AssignStyle(&a);
  EXPECT_EQ(d.Group(), 9);
  EXPECT_EQ(d.Status(), a.Status());
}

TEST(DataPage, SavedAloneWritesEverythingAndReadsBack) {
  TempFolder dir;
  TTestDoc doc;
  TTestPage page(&doc);
  FillPage(page);
  const std::string file = dir / "page.bin";
  ASSERT_TRUE(page.SaveToAloneFile(file));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, Bytes(page));
  TReadOnlyMemoryStream head(bytes);
  std::string tag;
  int32_t version = 0;
  StreamReadStr(head, tag);
  StreamReadInt(head, version);
  EXPECT_EQ(tag, "TSTPG");
  EXPECT_EQ(version, 2000);

  TTestPage read(&doc);
  read.SetChanged(true);
  ASSERT_TRUE(read.LoadFromAloneFile(file));
  EXPECT_EQ(Bytes(read), bytes);
  EXPECT_FALSE(read.Changed());
  EXPECT_FALSE(read.Calculated());
  EXPECT_EQ(read.LoadingVer(), 2000);
  EXPECT_EQ(read.GetAttrib("COLOR"), "red");
  EXPECT_EQ(read.Rems(), "备注");
  EXPECT_EQ(read.Record.ID(), 77);
  EXPECT_FALSE(read.LoadFromAloneFile(dir / "missing"));
}

TEST(DataPage, SaveFailureIsReportedInABox) {
  auto boxes = std::make_shared<TRecordingMessageBox>();
  Bindings().Bind<BMessageBox>(boxes);
  TTestDoc doc;
  TTestPage page(&doc);
  EXPECT_FALSE(page.SaveToAloneFile("/nonexistent-folder/x/page.bin"));
  auto unbind = platform::ScopeExit([] { Bindings().Unbind<BMessageBox>(); });
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "表格保存失败: /nonexistent-folder/x/page.bin（没有那个文件或目录）");
  // Asked for the reason, the caller tells it: no box.
  std::string why;
  EXPECT_FALSE(page.SaveToAloneFile("/nonexistent-folder/x/page.bin", &why));
  EXPECT_EQ(why, "没有那个文件或目录");
  EXPECT_EQ(boxes->Calls().size(), 1u);
}

TEST(DataPage, WrongTagRaisesWithTheStreamAtTheTag) {
  TTestDoc doc;
  TDataPageBase other(&doc);
  TMemoryStream s;
  StreamWriteInt(s, 123);
  other.SaveToStream(s);
  s.SetPosition(4);
  TTestPage page(&doc);
  EXPECT_EQ(MessageOf([&] { page.LoadFromStream(s); }), "错误的文件类型");
  EXPECT_EQ(s.Position(), 4);
}

TEST(DataPage, OldVersionsSwitchThePacketVersionForTheirRecords) {
  TTestDoc doc;
  for (auto [version, recordVersion] : {std::pair{150, true}, std::pair{90, false}}) {
    const std::string bytes = OldPageStream(version, recordVersion);
    TTestPage page(&doc);
    page.SetTag(9);
    page.SetRems("x");
    {
      TPacketSwitchGuard guard;
      PacketSwitches.PacketVersionInStream = !recordVersion;
      TReadOnlyMemoryStream s(bytes);
      page.LoadFromStream(s);
      EXPECT_EQ(s.Position(), s.Size()) << version << " " << page.LoadingVer();
    }
    EXPECT_TRUE(PacketSwitches.PacketVersionInStream);  // restored by the guard
    EXPECT_EQ(page.Record.ID(), recordVersion ? 5 : 0) << version;
    EXPECT_EQ(page.Marker, 4711) << version;
    EXPECT_EQ(page.Head.Name, "旧表");
    EXPECT_EQ(page.Tag(), 9);          // not in the old stream: kept
    EXPECT_TRUE(page.UniqIDStr().size() == 36u);  // emptied, then made anew on request
    EXPECT_TRUE(page.MacroList().empty());
  }
  // A failed load through the file reader restores the switches too.
  TempFolder dir;
  {
    std::string bytes = OldPageStream(90, false);
    std::ofstream(dir / "old.bin", std::ios::binary) << bytes.substr(0, bytes.size() - 3);
  }
  TTestPage page(&doc);
  EXPECT_FALSE(page.LoadFromAloneFile(dir / "old.bin"));
  EXPECT_TRUE(PacketSwitches.PacketVersionInStream);
}

TEST(DataPage, InitialRunsOnLoadButNotUnderSuppression) {
  TTestDoc doc;
  TTestPage source(&doc);
  source.SetMacroList({"FUNCTION INITIAL()", "GLOBE RAN", "RAN := 1", "RETURN 1"});
  const std::string bytes = Bytes(source);
  for (bool suppress : {false, true}) {
    TTestPage page(&doc);
    TPacketSwitchGuard guard;
    PacketSwitches.SuppressPageInitial = suppress;
    TReadOnlyMemoryStream s(bytes);
    page.LoadFromStream(s);
    EXPECT_TRUE(page.MacroLoaded());
    EXPECT_EQ(page.Macro().GetGloabVar("RAN").AsInteger(), suppress ? 0 : 1) << suppress;
  }
}

TEST(DataPage, XmlTextHasTheDataRootAndReadsBack) {
  TTestDoc doc;
  TTestPage page(&doc);
  FillPage(page);
  const std::string xml = page.XMLText();
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?><VqData>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<!--Define by Velmoran-->"), std::string::npos);
  TTestPage read(&doc);
  read.SetXMLText(xml);
  EXPECT_EQ(read.TableName, "QDB");
  EXPECT_EQ(read.Group(), 7);
  EXPECT_EQ(read.MacroList(), page.MacroList());
  EXPECT_FALSE(read.MacroLoaded());  // the decoder does not compile
  EXPECT_EQ(read.Attribs(), page.Attribs());
  read.SetXMLText("<other/>");
  EXPECT_EQ(read.TableName, "QDB");
}

TEST(PageRecord, FormsAndRawPages) {
  RegisteredTestPage registered;
  TTestDoc doc;
  // Class 0 is "no page" and consumes four bytes.
  {
    TMemoryStream s;
    WriteDataPageToStream(s, nullptr, true);
    StreamWriteInt(s, 99);
    s.SetPosition(0);
    EXPECT_EQ(ReadDataPageFromStream(s, &doc, true), nullptr);
    EXPECT_EQ(s.Position(), 4);
  }
  TTestPage page(&doc);
  FillPage(page);
  for (bool compress : {true, false}) {
    TMemoryStream s;
    WriteDataPageToStream(s, &page, compress);
    StreamWriteInt(s, 1234);  // what follows the record
    s.SetPosition(0);
    auto read = ReadDataPageFromStream(s, &doc, compress);
    ASSERT_TRUE(ObjectAs<TTestPage>(read.get()));
    EXPECT_EQ(Bytes(*read), Bytes(page));
    int32_t after = 0;
    StreamReadInt(s, after);
    EXPECT_EQ(after, 1234) << compress;
  }
  // An uncompressed record appended to a memory stream is written in place; one written over
  // bytes already there goes through a copy of its own: both are the same bytes.
  {
    TMemoryStream appended;
    StreamWriteInt(appended, 7);
    WriteDataPageToStream(appended, &page, false);
    TMemoryStream over;
    StreamWriteInt(over, 7);
    over.SetSize(appended.Size());
    over.SetPosition(4);
    WriteDataPageToStream(over, &page, false);
    EXPECT_EQ(over.Position(), appended.Size());
    EXPECT_EQ(std::string(over.View()), std::string(appended.View()));
  }
  // A record of an unregistered class becomes a raw page that writes back the same record.
  page.SetTableType(55555);
  for (bool compress : {true, false}) {
    TMemoryStream s;
    WriteDataPageToStream(s, &page, compress);
    const std::string record(s.View());
    s.SetPosition(0);
    auto raw = ReadDataPageFromStream(s, &doc, compress);
    ASSERT_TRUE(ObjectAs<TSaveDataPage>(raw.get()));
    EXPECT_EQ(raw->TableName, "QDB");
    EXPECT_EQ(raw->TableType(), 55555);
    TMemoryStream again;
    WriteDataPageToStream(again, raw.get(), compress);
    EXPECT_EQ(std::string(again.View()), record) << compress;
  }
}

// A raw page holds its bytes and a small constant: no interpreter until a script needs one,
// and then the interpreter works as on any page (names resolve through the page).
TEST(PageRecord, RawPagesKeepLittleMoreThanTheirBytesAndRunScriptsWhenAsked) {
  TTestDoc doc;
  TTestPage page(&doc);
  page.SetTableType(55556);
  page.TableName = "T1";
  TMemoryStream s;
  WriteDataPageToStream(s, &page, false);
  const std::string record(s.View());
  constexpr int kPages = 500;
  std::vector<std::unique_ptr<TDataPageBase>> pages;
  pages.reserve(kPages);
  const size_t before = testing_support::HeapInUse();
  for (int i = 0; i < kPages; ++i) {
    TReadOnlyMemoryStream r(record);
    pages.push_back(ReadDataPageFromStream(r, &doc, false));
  }
  const double perPage = double(testing_support::HeapInUse() - before) / kPages;
  EXPECT_GE(perPage, double(sizeof(TSaveDataPage))) << "the heap figures count the pages themselves";
  EXPECT_LT(perPage, static_cast<double>(record.size()) + 2048) << perPage;

  TDataPageBase& raw = *pages.front();
  ASSERT_TRUE(ObjectAs<TSaveDataPage>(&raw));
  raw.SetMacroList({"FUNCTION F(X)", "SETTABLENAME(\"改名\")", "RETURN X * 2 + 2"});
  raw.CompileMacroList();
  ASSERT_TRUE(raw.MacroLoaded());
  Variant value;
  EXPECT_TRUE(raw.CallMacro("F", std::vector<Variant>{Variant(20)}, value));
  EXPECT_EQ(value.AsInteger(), 42);
  EXPECT_EQ(raw.Head.Name, "改名");
  TMemoryStream again;
  WriteDataPageToStream(again, &raw, false);
  EXPECT_EQ(std::string(again.View()), record);
}

TEST(PageRecord, BrokenRecordsRaise) {
  RegisteredTestPage registered;
  TTestDoc doc;
  TTestPage page(&doc);
  FillPage(page);
  TMemoryStream s;
  WriteDataPageToStream(s, &page, false);
  const std::string record(s.View());
  // Every cut of the record fails with a read error, never a crash.
  for (size_t cut = 0; cut + 1 < record.size(); cut += 5) {
    TReadOnlyMemoryStream r(std::string_view(record).substr(0, cut));
    EXPECT_ANY_THROW(ReadDataPageFromStream(r, &doc, false)) << cut;
  }
  // An uncompressed record of an unknown class with no body.
  TMemoryStream bad;
  StreamWriteInt(bad, 4242);
  StreamWriteInt(bad, 0);
  bad.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { ReadDataPageFromStream(bad, &doc, false); }), "错误的文件类型");
  // A page that reads less than its stated size leaves the stream behind the record.
  TMemoryStream padded;
  StreamWriteInt(padded, TTestPage::kType);
  StreamWriteInt(padded, static_cast<int32_t>(record.size() - 8 + 3));
  padded.WriteBuffer(record.data() + 8, record.size() - 8);
  padded.WriteBuffer("xyz", 3);
  StreamWriteInt(padded, 77);
  padded.SetPosition(0);
  ASSERT_NE(ReadDataPageFromStream(padded, &doc, false), nullptr);
  int32_t after = 0;
  StreamReadInt(padded, after);
  EXPECT_EQ(after, 77);
}

TEST(DataPage, TextMessagesEvaluateOnThePage) {
  TTestDoc doc;
  TTestPage* a = doc.AddTestPage("A");
  doc.AddTestPage("B");
  TDocMessage m;
  m.msg = DM_EXPTEXT;
  m.sp1 = "1 + [remark] 2\n+3";
  EXPECT_EQ(a->SendMsgToName("B", m), 0);
  EXPECT_EQ(m.sp1, "6");
  EXPECT_EQ(m.p1, 1);
  TDocMessage bad;
  bad.msg = DM_EXPTEXT;
  bad.sp1 = "(1 +";
  a->SendMsgToName("B", bad);
  EXPECT_EQ(bad.p1, 0);
  EXPECT_EQ(bad.sp1, "(1 +");
  // Answer and source texts: nothing in the base page.
  TDocMessage ans;
  ans.msg = DM_ANSTEXT;
  a->SendMsgToName("B", ans);
  EXPECT_EQ(ans.p1, 0);
}

TEST(DataPage, UpdateMacroListRunsTheChangeHook) {
  TTestDoc doc;
  TTestPage page(&doc);
  page.SetMacroList({"FUNCTION AFTERCHANGEMACRO()", "GLOBE N", "N := 3", "RETURN 1"});
  EXPECT_TRUE(page.UpdateMacroList());
  EXPECT_EQ(page.Macro().GetGloabVar("N").AsInteger(), 3);
  page.SetMacroList({"FUNCTION F(", "RETURN 1"});
  EXPECT_FALSE(page.MacroLoaded());
  EXPECT_FALSE(page.HaveMessageMacro());
}

// A page makes its interpreter only when it is asked for one: an empty macro list (a bid
// document's pages mostly have none) is compiled when the interpreter is made, and the page reads
// as one whose interpreter compiled it at once.
TEST(DataPage, AnEmptyMacroListMakesNoInterpreterUntilOneIsAsked) {
  TTestDoc doc;
  constexpr int kPages = 200;
  std::vector<std::unique_ptr<TTestPage>> pages;
  pages.reserve(2 * kPages);
  auto heapPerPage = [&](bool ask) {
    const size_t before = testing_support::HeapInUse();
    for (int i = 0; i < kPages; ++i) {
      auto& page = *pages.emplace_back(std::make_unique<TTestPage>(&doc));
      page.SetMacroList({});
      if (ask) page.Macro();
    }
    return double(testing_support::HeapInUse() - before) / kPages;
  };
  const double lean = heapPerPage(false), asked = heapPerPage(true);
  EXPECT_GT(asked - lean, 1024.0) << lean << " " << asked;

  TTestPage eager(&doc), lazy(&doc);
  eager.Macro();
  eager.SetMacroList({});
  lazy.SetMacroList({});
  EXPECT_FALSE(lazy.MacroLoaded());
  EXPECT_FALSE(lazy.HaveMessageMacro());
  EXPECT_EQ(lazy.Macro().ErrorNum(), eager.Macro().ErrorNum()) << "made now, compiled from the empty list";
  EXPECT_EQ(lazy.Macro().ErrorLineNum(), eager.Macro().ErrorLineNum());
  EXPECT_EQ(lazy.MacroLoaded(), eager.MacroLoaded());
  EXPECT_TRUE(lazy.Initial());
  Variant value;
  EXPECT_FALSE(lazy.CallMacro("F", {}, value));
  lazy.SetMacroList({"FUNCTION F()", "RETURN 7"});
  ASSERT_TRUE(lazy.MacroLoaded());
  EXPECT_TRUE(lazy.CallMacro("F", {}, value));
  EXPECT_EQ(value.AsInteger(), 7);
}
