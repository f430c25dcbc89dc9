// The print-report selection table: its rows' forms, ticks and messages, the combined row, drag
// sort, and the ".PrintRptsTbl" file.
#include "PrintMan/tree/PrintRptsTbl.h"

#include <gtest/gtest.h>

#include <optional>

#include "ReportTestSupport.h"
#include "base/core/streams/ForwardReadStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

// A page of the batch dialog's document that records the messages it receives.
class TRecordingTree : public TDataPageBase {
  LUMTREX_CLASS(TRecordingTree, TDataPageBase)
public:
  TRecordingTree(TDoc* doc, int32_t type) : TDataPageBase(doc) { SetTableType(type); }
  int32_t DispatchMsg(TDataPageBase*, TDocMessage& m) override {
    Received.push_back(m);
    return 0;
  }
  std::vector<TDocMessage> Received;
};

class PrintRptsTblTest : public testing::Test {
protected:
  void SetUp() override {
    report_test::RegisterReportClass();
    Tree = static_cast<TRecordingTree*>(Doc.AddTable(std::make_unique<TRecordingTree>(&Doc, kTblPrintTreeTbl)));
    WholeSet = static_cast<TRecordingTree*>(Doc.AddTable(std::make_unique<TRecordingTree>(&Doc, kTblPrintTreeTblZt)));
    Table = static_cast<TPrintRptsTbl*>(Doc.AddTable(std::make_unique<TPrintRptsTbl>(&Doc)));
  }

  // Rows "name@deep" with GUIDs "{name}".
  void Rows(std::initializer_list<std::pair<const char*, int32_t>> rows) {
    for (const auto& [name, level] : rows) {
      auto rec = std::make_unique<TPrintRptsTblRec>();
      rec->DocName = name;
      rec->DocGUID = std::string("{") + name + "}";
      rec->deep = level;
      rec->rtype = dtData;
      Table->recs()->AddItem(std::move(rec));
    }
    Table->ReSetLineNum();
  }

  std::string Ticks(const TPrintRptsTbl& t) const {
    std::string s;
    for (int32_t i = 0; i < t.RecCount(); ++i) s += t.Row(i)->CheckBox ? '1' : '0';
    return s;
  }

  std::string Names(const TPrintRptsTbl& t) const {
    std::string s;
    for (int32_t i = 0; i < t.RecCount(); ++i) s += t.Row(i)->DocName + std::to_string(t.Row(i)->deep) + " ";
    return s;
  }

  TDoc Doc;
  TRecordingTree* Tree = nullptr;
  TRecordingTree* WholeSet = nullptr;
  TPrintRptsTbl* Table = nullptr;
};

std::unique_ptr<TPrintTreeTblRec> Report(const char* name, const char* def, int32_t type = 1, bool ticked = true) {
  auto rec = std::make_unique<TPrintTreeTblRec>();
  rec->ReportName = name;
  rec->PrintDef = def;
  rec->PrintTblType = type;
  rec->CheckBox = ticked;
  rec->deep = 1;
  return rec;
}

std::unique_ptr<TPrintRptsTblRec> SampleRow() {
  auto rec = std::make_unique<TPrintRptsTblRec>();
  rec->DocName = "单位工程一";
  rec->DocID = 7;
  rec->DocGUID = "{G1}";
  rec->DragSort = true;
  rec->CheckBox = true;
  rec->deep = 2;
  rec->RptRecs.push_back(Report("封面", "F"));
  rec->RptRecs.push_back(Report("汇总", "H", 8));
  auto* child = static_cast<TPrintTreeTblRec*>(rec->AddChild(rec->NewChild()));
  child->ReportName = "子报表";
  rec->WriteAttrib("PT_LEFT", "左上");
  rec->WriteAttrib("PB_RIGHT", "右下");
  return rec;
}

void ExpectSameRow(const TPrintRptsTblRec& a, const TPrintRptsTblRec& b) {
  EXPECT_EQ(a.DocName, b.DocName);
  EXPECT_EQ(a.DocID, b.DocID);
  EXPECT_EQ(a.DocGUID, b.DocGUID);
  EXPECT_EQ(a.DragSort, b.DragSort);
  EXPECT_EQ(a.CheckBox, b.CheckBox);
  EXPECT_EQ(a.deep, b.deep);
  EXPECT_EQ(a.Attribs, b.Attribs);
  ASSERT_EQ(a.RptCount(), b.RptCount());
  for (int32_t i = 0; i < a.RptCount(); ++i) {
    EXPECT_EQ(a.Rpt(i)->ReportName, b.Rpt(i)->ReportName);
    EXPECT_EQ(a.Rpt(i)->PrintTblType, b.Rpt(i)->PrintTblType);
  }
  ASSERT_EQ(a.childs.size(), b.childs.size());
  for (size_t i = 0; i < a.childs.size(); ++i) {
    const auto* child = ObjectAs<TPrintTreeTblRec>(b.childs[i].get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ReportName, static_cast<const TPrintTreeTblRec&>(*a.childs[i]).ReportName);
  }
}

TEST(PrintRptsTblRec, StreamXmlAndCopyRoundTrip) {
  auto rec = SampleRow();
  EXPECT_EQ(rec->ReadAttrib("pt_left"), "左上");
  EXPECT_EQ(rec->ReadAttrib("PH_LEFT"), "");
  rec->WriteAttrib("PT_LEFT", "新");
  EXPECT_EQ(rec->Attribs_S(), "PT_LEFT=新\r\nPB_RIGHT=右下\r\n");

  TMemoryStream s;
  rec->SaveToStream(s);
  TPrintRptsTblRec back;
  TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(s.View().data()), s.View().size());
  back.LoadFromStream(in);
  EXPECT_EQ(in.Position(), static_cast<int64_t>(s.View().size()));
  ExpectSameRow(*rec, back);

  TPrintRptsTblRec fromXml;
  fromXml.SetXMLText(rec->XMLText());
  ExpectSameRow(*rec, fromXml);
  EXPECT_NE(rec->XMLText().find("<RptRecs><TPrintTreeTblRec>"), std::string::npos);

  TPrintRptsTblRec copy;
  copy.AssignFrom(rec.get());
  ExpectSameRow(*rec, copy);
  EXPECT_NE(copy.Rpt(0), rec->Rpt(0));

  // A short stream leaves the row as it was.
  for (size_t n = 0; n < s.View().size(); n += 5) {
    TReadOnlyMemoryStream cut(reinterpret_cast<const uint8_t*>(s.View().data()), n);
    EXPECT_ANY_THROW(copy.LoadFromStream(cut)) << n;
    ExpectSameRow(*rec, copy);
  }
}

TEST(PrintRptsTblRec, Version300StreamHasNoSettings) {
  TMemoryStream s;
  StreamWriteInt(s, 300);
  StreamWriteInt(s, 0);   // packed ID and status
  StreamWriteByte(s, 0);  // tree row: status, rtype, row, deep, colour, hide, colour, children
  StreamWriteByte(s, 3);
  StreamWriteInt(s, 1);
  StreamWriteWord(s, 1);
  StreamWriteWord(s, 0);
  StreamWriteWord(s, 0);
  StreamWriteWord(s, 0);
  StreamWriteInt(s, 0);
  StreamWriteInt(s, -1);  // ImageIndex, CheckBox
  StreamWriteBool(s, true);
  StreamWriteStr(s, "旧");
  StreamWriteInt(s, 3);
  StreamWriteInt(s, 0);  // no reports
  StreamWriteStr(s, "{OLD}");
  StreamWriteBool(s, false);
  TPrintRptsTblRec rec;
  rec.WriteAttrib("A", "1");
  TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(s.View().data()), s.View().size());
  rec.LoadFromStream(in);
  EXPECT_EQ(rec.DocName, "旧");
  EXPECT_EQ(rec.DocGUID, "{OLD}");
  EXPECT_TRUE(rec.Attribs.empty());
  EXPECT_EQ(in.Position(), static_cast<int64_t>(s.View().size()));
}

// A row written as a version 301 report row: no FileName and no RootDir follow PrintDefEx.
void WriteVersion301Row(TStream& s, const char* name, const char* refTable) {
  StreamWriteInt(s, 301);
  StreamWriteInt(s, 0);  // packed ID and status
  StreamWriteByte(s, 0);
  StreamWriteByte(s, dtData);
  StreamWriteInt(s, 1);
  StreamWriteWord(s, 1);
  for (int i = 0; i < 3; ++i) StreamWriteWord(s, 0);
  StreamWriteInt(s, 0);  // children
  StreamWriteInt(s, -1);
  StreamWriteBool(s, false);
  StreamWriteStr(s, name);
  StreamWriteStr(s, std::string("f") + name);
  StreamWriteStr(s, refTable);
  StreamWriteBool(s, false);
  StreamWriteInt(s, 1);
  StreamWriteBool(s, true);
  StreamWriteBool(s, false);
  StreamWriteStr(s, "{OLD}");
  StreamWriteBool(s, false);
  StreamWriteStr(s, "");  // PrintDefEx
}

// The stream form of a selection row whose report rows are of every kind the whole view tells
// apart: a document row, report rows with a source table or only a file, a row with a sub-row,
// and version 301 rows (without FileName) after a row with a file.
std::string SelectionRowBytes() {
  auto rec = SampleRow();
  rec->childs.clear();
  auto add = [&](const char* name, TDataType kind, const char* table, const char* file, bool ticked) {
    auto* child = static_cast<TPrintTreeTblRec*>(rec->AddChild(rec->NewChild()));
    child->ReportName = name;
    child->PrintDef = std::string("f") + name;
    child->RefTable = table;
    child->FileName = file;
    child->rtype = kind;
    child->CheckBox = ticked;
    child->DocGUID = "{D1}";
    child->RootDir = "/报表/";
    return child;
  };
  add("单位1", dtTotal, "", "", false);
  add("封面", dtData, "T1", "", true);
  add("模板表", dtData, "", "a.pRpt", false);
  add("分部", dtData, "T2", "", true)->AddChild(rec->NewChild());
  add("附表", dtData, "", "b.uRpt", true);
  // Written by hand up to the children, which the record writes with two old rows at the end.
  TMemoryStream full;
  rec->SaveToStream(full);
  TMemoryStream head;
  static_cast<TStrRec&>(*rec).TStrRec::SaveToStream(head);
  const std::string_view all = full.View();
  const std::string_view rows = head.View();
  TMemoryStream s;
  // The packet and row header with the count raised by the two old rows.
  size_t countAt = 0;
  {
    TMemoryStream bare;
    auto empty = SampleRow();
    empty->childs.clear();
    empty->TStrRec::SaveToStream(bare);
    countAt = bare.View().size() - sizeof(int32_t);
  }
  s.WriteBuffer(rows.data(), countAt);
  StreamWriteInt(s, static_cast<int32_t>(rec->childs.size()) + 2);
  s.WriteBuffer(rows.data() + countAt + sizeof(int32_t), rows.size() - countAt - sizeof(int32_t));
  WriteVersion301Row(s, "旧表", "");
  WriteVersion301Row(s, "旧数据表", "T3");
  s.WriteBuffer(all.data() + rows.size(), all.size() - rows.size());
  return std::string(s.View());
}

std::unique_ptr<TPrintRptsTblRec> ReadRow(std::string_view bytes, bool onDemand) {
  std::optional<TPrintRptsRowsOnDemand> scope;
  if (onDemand) scope.emplace();
  auto rec = std::make_unique<TPrintRptsTblRec>();
  TReadOnlyMemoryStream in(bytes);
  rec->LoadFromStream(in);
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
  return rec;
}

std::string BytesOf(const TDataPacket& rec) {
  TMemoryStream s;
  rec.SaveToStream(s);
  return std::string(s.View());
}

TEST(PrintRptsTblRec, ReportRowsReadOnDemand) {
  const std::string bytes = SelectionRowBytes();
  const auto eager = ReadRow(bytes, false);
  ASSERT_EQ(eager->childs.size(), 7u);
  EXPECT_EQ(eager->PendingOrder(), nullptr);
  const std::string eagerBytes = BytesOf(*eager);
  EXPECT_EQ(BytesOf(*ReadRow(eagerBytes, false)), eagerBytes);

  // The order keeps what the whole view matches and moves by, row for row.
  const auto lazy = ReadRow(bytes, true);
  EXPECT_TRUE(lazy->childs.empty());
  ASSERT_NE(lazy->PendingOrder(), nullptr);
  const TSavedOrder& order = *lazy->PendingOrder();
  ASSERT_EQ(order.Count(), eager->childs.size());
  std::string reports;
  for (size_t i = 0; i < order.Count(); ++i) {
    const TSavedOrder::TRow want = TSavedOrder::RowOf(static_cast<const TPrintTreeTblRec&>(*eager->childs[i]));
    const TSavedOrder::TRow got = order.Row(i);
    EXPECT_EQ(got.DocGUID, want.DocGUID) << i;
    EXPECT_EQ(got.ReportName, want.ReportName) << i;
    EXPECT_EQ(got.PrintDef, want.PrintDef) << i;
    EXPECT_EQ(got.CheckBox, want.CheckBox) << i;
    reports += got.Report ? '1' : '0';
  }
  EXPECT_EQ(reports, "0111101");  // the old row without a table has no file either
  EXPECT_EQ(lazy->DocName, eager->DocName);
  EXPECT_EQ(lazy->Attribs, eager->Attribs);

  // Writing, copying and XML read the rows first; so does asking for them.
  EXPECT_EQ(BytesOf(*ReadRow(bytes, true)), eagerBytes);
  EXPECT_EQ(ReadRow(bytes, true)->XMLText(), eager->XMLText());
  TPrintRptsTblRec copy;
  copy.AssignFrom(lazy.get());
  EXPECT_EQ(BytesOf(copy), eagerBytes);
  EXPECT_EQ(lazy->PendingOrder(), nullptr);
  const auto asked = ReadRow(bytes, true);
  asked->LoadPendingRows();
  ASSERT_EQ(asked->childs.size(), 7u);
  EXPECT_EQ(asked->childs[3]->Owner(), asked.get());
  EXPECT_EQ(asked->childs[3]->childs.size(), 1u);
  EXPECT_EQ(BytesOf(*asked), eagerBytes);

  // Replaced rows wait no more: rows set, a copy over them, a clear.
  const auto set = ReadRow(bytes, true);
  TStrRec::TChildList one;
  one.push_back(std::make_unique<TPrintTreeTblRec>());
  set->ReplaceRows(std::move(one));
  EXPECT_EQ(set->PendingOrder(), nullptr);
  ASSERT_EQ(set->childs.size(), 1u);
  EXPECT_EQ(set->childs[0]->Owner(), set.get());
  const auto replaced = ReadRow(bytes, true);
  replaced->AssignFrom(SampleRow().get());
  EXPECT_EQ(replaced->PendingOrder(), nullptr);
  EXPECT_EQ(replaced->childs.size(), 1u);
  const auto cleared = ReadRow(bytes, true);
  cleared->Clear();
  EXPECT_EQ(cleared->PendingOrder(), nullptr);
  EXPECT_TRUE(cleared->childs.empty());

  // A short stream leaves the row with its waiting rows as it was.
  const auto kept = ReadRow(bytes, true);
  {
    TPrintRptsRowsOnDemand scope;
    for (size_t n = 0; n < bytes.size(); n += 97) {
      TReadOnlyMemoryStream cut(std::string_view(bytes).substr(0, n));
      EXPECT_ANY_THROW(kept->LoadFromStream(cut)) << n;
      ASSERT_NE(kept->PendingOrder(), nullptr) << n;
    }
  }
  EXPECT_EQ(BytesOf(*kept), eagerBytes);

  // Rows read from the scope's source keep a share of it rather than a copy.
  auto file = std::make_shared<TMemoryStream>();
  file->WriteBuffer(bytes.data(), bytes.size());
  file->SetPosition(0);
  TPrintRptsTblRec shared;
  {
    TPrintRptsRowsOnDemand scope(file);
    shared.LoadFromStream(*file);
  }
  EXPECT_EQ(file.use_count(), 2);
  file.reset();
  EXPECT_EQ(BytesOf(shared), eagerBytes);

  // A stream whose bytes are not all at hand gives the rows at once.
  TReadOnlyMemoryStream source(bytes);
  TForwardReadStream forward(source);
  TPrintRptsRowsOnDemand scope;
  TPrintRptsTblRec direct;
  direct.LoadFromStream(forward);
  EXPECT_EQ(direct.PendingOrder(), nullptr);
  EXPECT_EQ(BytesOf(direct), eagerBytes);
}

TEST(PrintRptsTblRec, ReportRowLookups) {
  TPrintRptsTblRec rec;
  rec.RptRecs.push_back(Report("甲", "f"));
  rec.RptRecs.push_back(Report("组", ""));
  rec.RptRecs.back()->DocGUID = "{D}";
  rec.RptRecs.push_back(Report("乙", "G"));
  rec.RptRecs.back()->deep = 2;
  rec.RptRecs.push_back(Report("甲", "F"));
  rec.RptRecs.back()->DocGUID = "{D}";
  rec.RptRecs.back()->deep = 2;
  rec.RptRecs.push_back(Report("丙", ""));
  EXPECT_EQ(rec.FindRecByMcFun("甲", "f", ""), rec.Rpt(3));
  EXPECT_EQ(rec.FindRecByMcFun("甲", "F", "{X}"), nullptr);
  EXPECT_EQ(rec.FindGcRecByDocGUID("{D}", 1), rec.Rpt(1));
  EXPECT_EQ(rec.FindRecEndPos(rec.Rpt(1)), 3);
  EXPECT_EQ(rec.FindRecEndPos(rec.Rpt(4)), 4);
  rec.SetRecsUsedTag(false);
  rec.Rpt(0)->UsedTag = true;
  rec.DeleteRecsByUsedTag(false);
  ASSERT_EQ(rec.RptCount(), 1);
  EXPECT_EQ(rec.Rpt(0)->ReportName, "甲");
  rec.SetDoc(reinterpret_cast<TDoc*>(0x10));
  EXPECT_EQ(rec.Rpt(0)->Doc, rec.Doc);
}

TEST_F(PrintRptsTblTest, TickingADocumentTicksItsSubProjects) {
  Rows({{"项目", 1}, {"单项", 2}, {"单位1", 3}, {"单位2", 3}, {"单项二", 2}});
  TPrintRptsTblRec* single = Table->Row(1);
  single->CheckBox = true;
  Table->AfterTogCheckBoxStatus(single);
  EXPECT_EQ(Ticks(*Table), "01110");
  ASSERT_EQ(WholeSet->Received.size(), 1u);
  EXPECT_EQ(WholeSet->Received[0].msg, 2030);
  EXPECT_EQ(WholeSet->Received[0].sp1, "PrintTreeTbl_Zt");
  EXPECT_EQ(WholeSet->Received[0].obj, Table->recs());
  single->CheckBox = false;
  Table->AfterTogCheckBoxStatus(single);
  EXPECT_EQ(Ticks(*Table), "00000");
}

TEST_F(PrintRptsTblTest, ReportTickedInTheTreeTicksTheCurrentRow) {
  Rows({{"项目", 1}, {"单项", 2}, {"单位1", 3}, {"单位2", 3}});
  Table->CurRec = Table->Row(2);
  auto ordinary = Report("表", "F", 1);
  TDocMessage m;
  m.msg = kMsgReportTicked;
  m.obj = ordinary.get();
  EXPECT_EQ(Table->DispatchMsg(nullptr, m), 0);
  EXPECT_EQ(Ticks(*Table), "0010");

  Table->ClickAllSelect(false);
  auto summary = Report("汇总", "H", 8);
  m.obj = summary.get();
  Table->DispatchMsg(nullptr, m);
  EXPECT_EQ(Ticks(*Table), "1110");

  // An unticked summary report ticks the current row alone; nil as well.
  Table->ClickAllSelect(false);
  summary->CheckBox = false;
  Table->DispatchMsg(nullptr, m);
  EXPECT_EQ(Ticks(*Table), "0010");
  m.obj = nullptr;
  Table->CurRec = Table->Row(3);
  Table->DispatchMsg(nullptr, m);
  EXPECT_EQ(Ticks(*Table), "0011");

  TDocMessage who;
  who.msg = 1;
  EXPECT_EQ(Table->DispatchMsg(nullptr, who), 0);
  EXPECT_EQ(who.obj, Table);
}

TEST_F(PrintRptsTblTest, SelectionOperations) {
  Rows({{"A", 1}, {"B", 2}, {"C", 2}});
  Table->SetFastSelectRecs("");
  EXPECT_TRUE(WholeSet->Received.empty());
  EXPECT_EQ(Ticks(*Table), "000");
  Table->SetFastSelectRecs("{A},{C}");
  EXPECT_EQ(Ticks(*Table), "101");
  EXPECT_EQ(WholeSet->Received.size(), 1u);
  Table->ClickReflectSel();
  EXPECT_EQ(Ticks(*Table), "010");
  Table->ClickAllSelect(true);
  EXPECT_EQ(Ticks(*Table), "111");
  EXPECT_EQ(Table->FindByName("B"), Table->Row(1));
  EXPECT_EQ(Table->FindByName("b"), nullptr);
  EXPECT_EQ(Table->FindRecByDocGUID("{C}"), Table->Row(2));
}

TEST_F(PrintRptsTblTest, ChangesAgainstAReferenceTable) {
  Rows({{"A", 1}, {"B", 2}, {"C", 2}});
  Table->Row(1)->CheckBox = true;
  TPrintRptsTbl ref(nullptr);
  Table->UpdateRefList(ref);
  EXPECT_EQ(Names(ref), "A1 B2 C2 ");
  EXPECT_FALSE(Table->GetHaveChanged(ref));
  ref.Row(2)->CheckBox = true;
  EXPECT_TRUE(Table->GetHaveChanged(ref));
  ref.Row(2)->CheckBox = false;
  ref.recs()->Delete(0);
  EXPECT_TRUE(Table->GetHaveChanged(ref));

  TPrintRptsTbl other(nullptr);
  other.FormDataListEx1("{B}", *Table, ref);
  EXPECT_EQ(Names(other), "A1 C2 ");
  EXPECT_EQ(Ticks(other), "00");
  ref.Row(1)->CheckBox = true;  // C
  other.FormDataListEx1("{B}", *Table, ref);
  EXPECT_EQ(Ticks(other), "01");
  Table->InitPrintDefsByEx(ref);
  EXPECT_EQ(Ticks(*Table), "011");
}

TEST_F(PrintRptsTblTest, MovingToARowAnnouncesItsDocumentOnce) {
  TAllDoc project;
  for (const char* name : {"建设项目", "单项工程"}) {
    auto doc = std::make_unique<TDoc>();
    doc->Head.Name = name;
    doc->Level = std::string(name) == "建设项目" ? 0 : 1;
    project.AddDoc(std::move(doc));
  }
  Table->SetRefAllDoc(&project);
  Table->FormDataListEx();
  ASSERT_EQ(Table->RecCount(), 2);
  EXPECT_EQ(Names(*Table), "建设项目1 单项工程2 ");
  EXPECT_EQ(Table->Row(1)->Doc, project.DocByIndex(1));
  EXPECT_EQ(Table->Row(1)->DocGUID, project.DocByIndex(1)->UniqIDStr());
  EXPECT_EQ(Table->Row(1)->ID(), 1);

  Table->CurRec = Table->Row(1);
  Table->SetCurPos(Table->GetRecRow(Table->Row(1)), 0);
  Table->CurRec = Table->Row(1);
  Table->SetCurPos(Table->GetRecRow(Table->Row(1)), 0);
  ASSERT_GE(Tree->Received.size(), 1u);
  EXPECT_EQ(Tree->Received.back().sp1, "PrintTreeTbl");
  EXPECT_EQ(Tree->Received.back().obj, project.DocByIndex(1));
  const size_t sent = Tree->Received.size();
  Table->SetCurPos(Table->GetRecRow(Table->Row(1)), 0);
  EXPECT_EQ(Tree->Received.size(), sent);
}

TEST_F(PrintRptsTblTest, CombinedRowCollectsTheTickedReports) {
  Rows({{"合并", 1}, {"单位1", 1}, {"单位2", 1}});
  TPrintRptsTblRec& combined = *Table->Row(0);
  combined.DocID = kCombinedDocID;
  Table->Row(1)->CheckBox = true;
  Table->Row(1)->DocID = 11;
  Table->Row(1)->RptRecs.push_back(Report("封面", "F"));
  Table->Row(1)->RptRecs.push_back(Report("未选", "N", 1, false));
  Table->Row(2)->RptRecs.push_back(Report("汇总", "H"));
  Table->RebuildCombinedRow(combined);
  ASSERT_EQ(combined.RptCount(), 2);
  EXPECT_EQ(combined.Rpt(0)->ReportName, "单位1");
  EXPECT_EQ(combined.Rpt(0)->deep, 1);
  EXPECT_EQ(combined.Rpt(1)->ReportName, "封面");
  EXPECT_EQ(combined.Rpt(1)->deep, 2);
  EXPECT_EQ(combined.Rpt(1)->ID(), 11);
  EXPECT_EQ(combined.Rpt(1)->DocGUID, "{单位1}");

  // Another document ticked, the first unticked: only the second's rows stay.
  Table->Row(1)->CheckBox = false;
  Table->Row(2)->CheckBox = true;
  Table->RebuildCombinedRow(combined);
  ASSERT_EQ(combined.RptCount(), 2);
  EXPECT_EQ(combined.Rpt(0)->ReportName, "单位2");
  EXPECT_EQ(combined.Rpt(1)->ReportName, "汇总");
}

TEST_F(PrintRptsTblTest, NamedSelections) {
  Rows({{"A", 1}});
  auto r1 = Report("封面", "F");
  auto r2 = Report("汇总", "H", 2);
  Table->UpdateDefItemByNameEx("工程选中_全部", {r1.get(), r2.get()});
  TPrintRptsTblRec* sel = Table->FindByName("工程选中_全部");
  ASSERT_NE(sel, nullptr);
  ASSERT_EQ(sel->childs.size(), 2u);
  EXPECT_EQ(static_cast<TPrintTreeTblRec&>(*sel->childs[1]).PrintTblType, 2);
  Table->UpdateDefItemByNameEx("工程选中_全部", {r1.get()});
  EXPECT_EQ(Table->RecCount(), 2);
  EXPECT_EQ(sel->childs.size(), 1u);
  EXPECT_TRUE(Table->DelPrintDefByName("工程选中_全部"));
  EXPECT_FALSE(Table->DelPrintDefByName("工程选中_全部"));
  EXPECT_EQ(Table->RecCount(), 1);
}

TEST_F(PrintRptsTblTest, DroppingOnTheParentPlacesTheRowDirectlyAfterIt) {
  Rows({{"P", 1}, {"A", 2}, {"B", 2}, {"B1", 3}, {"Q", 1}});
  Table->CurRec = Table->Row(2);  // B with its child B1
  ASSERT_TRUE(Table->DropOn(Table->Row(0)));
  EXPECT_EQ(Names(*Table), "P1 B2 B13 A2 Q1 ");
  // A sibling target: the row lands before it.
  Table->CurRec = Table->Row(4);  // Q
  ASSERT_TRUE(Table->DropOn(Table->Row(0)));
  EXPECT_EQ(Names(*Table), "Q1 P1 B2 B13 A2 ");
  // Onto its own sub-tree or itself: nothing moves.
  Table->CurRec = Table->Row(1);
  EXPECT_FALSE(Table->DropOn(Table->Row(1)));
  EXPECT_FALSE(Table->DropOn(Table->Row(2)));
  EXPECT_EQ(Names(*Table), "Q1 P1 B2 B13 A2 ");
}

TEST_F(PrintRptsTblTest, FileCarriesItsTagAndRoundTrips) {
  EXPECT_EQ(Table->TableType(), 21012);
  EXPECT_EQ(Table->Head.Name, "打印报表管理");
  Rows({{"A", 1}, {"B", 2}});
  Table->Row(1)->CheckBox = true;
  Table->Row(1)->RptRecs.push_back(Report("封面", "F"));
  Table->Row(1)->WriteAttrib("PH_LEFT", "页眉");
  TempFolder dir;
  const std::string path = dir / "sel.PrintRptsTbl";
  ASSERT_TRUE(Table->SaveToAloneFile(path));
  EXPECT_NE(ReadTextFile(path).find(".PrintRptsTbl"), std::string::npos);

  TPrintRptsTbl back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(path));
  ASSERT_EQ(back.RecCount(), 2);
  ExpectSameRow(*Table->Row(1), *back.Row(1));
  EXPECT_EQ(back.Row(1)->ReadAttrib("PH_LEFT"), "页眉");

  // Another table's file is refused.
  TDataPageBase other(nullptr);
  ASSERT_TRUE(other.SaveToAloneFile(dir / "other.bin"));
  EXPECT_FALSE(back.LoadFromAloneFile(dir / "other.bin"));
  EXPECT_EQ(back.RecCount(), 2);
}

}  // namespace

TEST_F(PrintRptsTblTest, ViewDetails) {
  Rows({{"A", 1}, {"B", 1}});
  auto menu = Table->CreatePopMenu();
  ASSERT_TRUE(menu);
  Table->MenuPopup(menu.get());
  int visible = 0, items = 0;
  menu->Items.ForEach([&](TTableMenuItem& item) {
    ++items;
    visible += item.Visible ? 1 : 0;
  });
  EXPECT_GT(items, 0);
  EXPECT_EQ(visible, 0);

  TColor font = 0, back = 0;
  const int row = Table->GetRecRow(Table->Row(1));
  Table->CurRec = Table->Row(1);
  Table->SetCurPos(row, 0);
  ASSERT_TRUE(Table->GetDisplayColor(Table->CurRow(), 0, font, back));
  EXPECT_EQ(font, 0xFFFFFFu);
  EXPECT_EQ(back, 0xFFA000u);
}

TEST_F(PrintRptsTblTest, WheelScrollsTheFocusedGridAndDropsComeOnlyFromItsOwnGrid) {
  for (int i = 0; i < 80; ++i) Rows({{"R", 1}});
  TRecordingGridView view;
  Table->SetView(&view);
  view.Core().SetClientSize(300, 100);
  Table->FormView();
  const int top = view.TopRow();
  bool handled = false;
  Table->OnMouseWheelDown({}, {}, handled);
  EXPECT_FALSE(handled);  // not focused
  EXPECT_EQ(view.TopRow(), top);
  Table->OnMouseMove({}, 5, 5);
  EXPECT_TRUE(view.Focused());
  Table->OnMouseWheelDown({}, {}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(view.TopRow(), top + 1);
  handled = false;
  Table->OnMouseWheelUp({}, {}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(view.TopRow(), top);

  TObject stranger;
  EXPECT_FALSE(Table->AcceptDrag(&stranger, 5, 30));
  EXPECT_FALSE(Table->DragDrop(&stranger, 5, 30, 0));
  Table->SetView(nullptr);
}
