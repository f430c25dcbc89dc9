#include "tables/records/StrRec.h"

#include <gtest/gtest.h>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "tables/records/ParaCell.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"

namespace {

std::string PacketBytes(const TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

template <class T>
std::unique_ptr<T> ReadBack(const std::string& bytes) {
  auto rec = std::make_unique<T>();
  TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  rec->LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(bytes.size()));
  return rec;
}

std::string Hex(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Group of three: an expanded level-3 row with a hidden child that itself has a child.
std::unique_ptr<TStrRec> SampleRec() {
  auto rec = std::make_unique<TStrRec>();
  rec->SetID(7);
  rec->status = dsExpand;
  rec->rtype = dtTotal;
  rec->row = 2;
  rec->deep = 3;
  rec->HideCnt = -1;
  rec->SetBackColor(0x123456);
  TStrRec* child = rec->AddChild(rec->NewChild());
  child->row = 9;
  child->AddChild(child->NewChild())->SetBackColor(0x00FF0000);
  rec->AddChild(rec->NewChild())->status = dsClose;
  return rec;
}

void ExpectSameRec(const TStrRec& a, const TStrRec& b) {
  EXPECT_EQ(a.ClassName(), b.ClassName());
  EXPECT_EQ(a.ID(), b.ID());
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.rtype, b.rtype);
  EXPECT_EQ(a.row, b.row);
  EXPECT_EQ(a.deep, b.deep);
  EXPECT_EQ(a.HideCnt, b.HideCnt);
  EXPECT_EQ(a.BackColor(), b.BackColor());
  ASSERT_EQ(a.childs.size(), b.childs.size());
  for (size_t i = 0; i < a.childs.size(); ++i) {
    EXPECT_EQ(b.childs[i]->Owner(), &b);
    ExpectSameRec(*a.childs[i], *b.childs[i]);
  }
}

TEST(DataTypeCode, EveryKindAndOutOfRange) {
  const char* codes[] = {"NONE", "EMPT", "SPAC", "DATA", "SDAT", "STOT", "TOTA", "DEND"};
  for (int k = 0; k <= dtEnd; ++k) EXPECT_EQ(DataTypeCode(static_cast<uint8_t>(k)), codes[k]) << k;
  EXPECT_EQ(DataTypeCode(8), "NONE");
  EXPECT_EQ(DataTypeCode(255), "NONE");
}

TEST(StrRec, NewRecordDefaultsAndBaseColumns) {
  TStrRec rec;
  EXPECT_EQ(rec.status, dsNormal);
  EXPECT_EQ(rec.rtype, dtSpace);
  EXPECT_EQ(rec.deep, 0);
  EXPECT_FALSE(rec.EnableEdit(1));
  EXPECT_EQ(rec.GetValue(4), "Base");
  EXPECT_EQ(rec.GetDspValue(12), "12");
  EXPECT_EQ(rec.InRowRec(0), &rec);
  EXPECT_EQ(rec.InRowRec(1), nullptr);
  TAdvStrRec adv;
  EXPECT_EQ(adv.deep, 1);
  EXPECT_EQ(adv.ImageIndex, -1);
  EXPECT_FALSE(adv.CheckBox);
}

TEST(StrRec, ShowRowsFollowsHideCounterAndExpansion) {
  auto rec = SampleRec();  // HideCnt -1: hidden
  EXPECT_EQ(rec->ShowRows(), 0);
  rec->Show();
  // Expanded: itself, child (1 row, not expanded) and the second child.
  EXPECT_EQ(rec->ShowRows(), 3);
  rec->childs[1]->Hide();
  EXPECT_EQ(rec->ShowRows(), 2);
  rec->status = dsClose;
  EXPECT_EQ(rec->ShowRows(), 1);
  rec->Hide();
  rec->Hide();
  rec->Show();
  EXPECT_FALSE(rec->Showable());  // two hides need two shows
  EXPECT_TRUE(rec->HasChild());
}

TEST(StrRec, StreamGoldenBytes) {
  TStrRec rec;
  rec.SetID(7);
  rec.status = dsExpand;
  rec.rtype = dtTotal;
  rec.row = 2;
  rec.deep = 3;
  rec.HideCnt = -1;
  rec.SetBackColor(0x123456);
  rec.AddChild(rec.NewChild());
  std::string expected = Hex({0xE8, 3, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // header
                              5, 6, 2, 0, 0, 0, 3, 0, 0x56, 0x34,                // status..low
                              0xFF, 0xFF, 0x12, 0, 1, 0, 0, 0,                   // hide, high, count
                              0xE8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // child header
                              1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(PacketBytes(rec), expected);
}

TEST(StrRec, StreamRoundTripWithChildren) {
  auto rec = SampleRec();
  auto back = ReadBack<TStrRec>(PacketBytes(*rec));
  ExpectSameRec(*rec, *back);
  EXPECT_EQ(back->HideCnt, -1);
  EXPECT_EQ(back->BackColor(), 0x123456);
}

// A colour half of all ones is read as 0, each half on its own; the XML form keeps all bits.
TEST(StrRec, ColorHalvesOfAllOnesReadAsZero) {
  struct Case {
    TColor written, read;
  } cases[] = {{0x0000FFFF, 0},
               {static_cast<TColor>(0xFFFF0000), 0},
               {static_cast<TColor>(0xFFFF1234), 0x1234},
               {0x1234FFFF, 0x12340000},
               {static_cast<TColor>(0xFFFFFFFF), 0},
               {0x0001FFFE, 0x0001FFFE}};
  for (const auto& c : cases) {
    TStrRec rec;
    rec.SetBackColor(c.written);
    EXPECT_EQ(ReadBack<TStrRec>(PacketBytes(rec))->BackColor(), c.read) << std::hex << c.written;
    TStrRec fromXml;
    fromXml.SetXMLText(rec.XMLText());
    EXPECT_EQ(fromXml.BackColor(), c.written) << std::hex << c.written;
  }
}

TEST(StrRec, DeepAndHideCounterKeepTheirLowSixteenBits) {
  TStrRec rec;
  rec.deep = 15;
  rec.HideCnt = -3;
  auto back = ReadBack<TStrRec>(PacketBytes(rec));
  EXPECT_EQ(back->deep, 15);
  EXPECT_EQ(back->HideCnt, -3);
  rec.HideCnt = 0x18000;  // beyond 16 bits: the low half, sign-extended
  EXPECT_EQ(ReadBack<TStrRec>(PacketBytes(rec))->HideCnt, -0x8000);
}

TEST(StrRec, XmlFormRoundTripAndElementNames) {
  auto rec = SampleRec();
  std::string xml = rec->XMLText();
  EXPECT_NE(xml.find("<HideCnt>-1</HideCnt>"), std::string::npos);
  EXPECT_NE(xml.find("<BackColor>1193046</BackColor>"), std::string::npos);
  EXPECT_NE(xml.find("<Childs><TStrRec0>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<TStrRec1>"), std::string::npos);
  TStrRec back;
  back.SetXMLText(xml);
  ExpectSameRec(*rec, back);
  // A record without children writes no "Childs".
  TStrRec plain;
  EXPECT_EQ(plain.XMLText().find("Childs"), std::string::npos);
}

TEST(StrRec, XmlChildElementNamesAreNotCompared) {
  TStrRec rec;
  rec.SetXMLText(
      "<VqDataPacket><deep>2</deep><Childs><Anything><row>4</row></Anything>"
      "<!-- note --><Other/></Childs></VqDataPacket>");
  EXPECT_EQ(rec.deep, 2);
  ASSERT_EQ(rec.childs.size(), 2u);
  EXPECT_EQ(rec.childs[0]->row, 4);
  EXPECT_EQ(rec.childs[1]->Owner(), &rec);
}

TEST(StrRec, AssignFromCopiesRowFieldsAndChildrenButNotSelection) {
  auto rec = SampleRec();
  rec->Selected = true;
  TTableFieldList columns;
  rec->ShowFields = &columns;
  TStrRec copy;
  copy.AssignFrom(rec.get());
  ExpectSameRec(*rec, copy);
  EXPECT_FALSE(copy.Selected);
  EXPECT_EQ(copy.ShowFields, nullptr);
  EXPECT_NE(copy.childs[0].get(), rec->childs[0].get());
  copy.Clear();
  EXPECT_TRUE(copy.childs.empty());
  EXPECT_EQ(copy.status, dsNormal);
  EXPECT_EQ(copy.rtype, dtSpace);
}

TEST(StrRec, FindShowFieldByColumnID) {
  TTableFieldList columns;
  for (int id : {3, 8}) {
    auto f = std::make_unique<TTableField>();
    f->ID = id;
    columns.Add(std::move(f));
  }
  TStrRec rec;
  EXPECT_EQ(rec.FindShowField(8), nullptr);
  rec.ShowFields = &columns;
  EXPECT_EQ(rec.FindShowField(8), columns.Items(1));
  EXPECT_EQ(rec.FindShowField(5), nullptr);
}

// Broken streams raise and leave the record as it was.
TEST(StrRec, BrokenStreamsRaiseAndLeaveTheRecordUnchanged) {
  auto sample = SampleRec();
  std::string good = PacketBytes(*sample);
  for (size_t n = 0; n < good.size(); ++n) {
    auto target = SampleRec();
    target->row = 77;
    std::string prefix = good.substr(0, n);
    TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
    EXPECT_THROW(target->LoadFromStream(s), EReadError) << n;
    EXPECT_EQ(target->row, 77) << n;
    EXPECT_EQ(target->childs.size(), 2u) << n;
  }
  struct Case {
    const char* name;
    size_t offset;
    std::string patch;
    std::string message;
  } cases[] = {
      {"negative child count", 28, Hex({0xFF, 0xFF, 0xFF, 0xFF}), "子记录数错误: -1"},
      {"huge child count", 28, Hex({0xFF, 0xFF, 0xFF, 0x7F}), "数据不完整或已损坏"},
      {"deep 16", 20, Hex({16, 0}), "记录层次错误: 16"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    bad.replace(c.offset, c.patch.size(), c.patch);
    TStrRec target;
    target.row = 5;
    EXPECT_EQ(MessageOf([&] { ReadBack<TStrRec>(bad); }), c.message) << c.name;
    TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    EXPECT_ANY_THROW(target.LoadFromStream(s));
    EXPECT_EQ(target.row, 5) << c.name;
  }
}

TEST(StrRec, NestingTooDeepIsRefused) {
  TStrRec top;
  TStrRec* at = &top;
  for (int i = 0; i < kMaxChildNesting + 1; ++i) at = at->AddChild(at->NewChild());
  std::string bytes = PacketBytes(top);
  EXPECT_EQ(MessageOf([&] { ReadBack<TStrRec>(bytes); }), "子记录嵌套过深");
  TStrRec fromXml;
  EXPECT_EQ(MessageOf([&] { fromXml.SetXMLText(top.XMLText()); }), "子记录嵌套过深");
}

TEST(AdvStrRec, StreamRoundTripAndVersionOneHasNoCheckBox) {
  TAdvStrRec rec;
  rec.SetID(3);
  rec.deep = 2;
  rec.ImageIndex = 5;
  rec.CheckBox = true;
  static_cast<TAdvStrRec*>(rec.AddChild(rec.NewChild()))->ImageIndex = 1;
  std::string bytes = PacketBytes(rec);
  auto back = ReadBack<TAdvStrRec>(bytes);
  ExpectSameRec(rec, *back);
  EXPECT_EQ(back->ImageIndex, 5);
  EXPECT_TRUE(back->CheckBox);
  ASSERT_EQ(back->childs.size(), 1u);
  EXPECT_EQ(static_cast<TAdvStrRec*>(back->childs[0].get())->ImageIndex, 1);

  // A version-1 packet: the version alone as header, the same fields without the check box.
  TAdvStrRec old;
  old.ImageIndex = 4;
  std::string v1 = Hex({1, 0, 0, 0}) + PacketBytes(old).substr(14);
  v1.pop_back();
  TAdvStrRec target;
  target.CheckBox = true;
  TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(v1.data()), v1.size());
  target.LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(v1.size()));
  EXPECT_FALSE(target.CheckBox);
  EXPECT_EQ(target.ImageIndex, 4);
}

TEST(AdvStrRec, XmlWritesCheckBoxAsTrueAndLeavesDefaultsOut) {
  TAdvStrRec rec;
  rec.CheckBox = true;
  rec.ImageIndex = 0;
  std::string xml = rec.XMLText();
  EXPECT_NE(xml.find("<CheckBox>TRUE</CheckBox>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ImageIndex"), std::string::npos);
  TAdvStrRec back;
  back.SetXMLText(xml);
  EXPECT_TRUE(back.CheckBox);
  EXPECT_EQ(back.ImageIndex, 0);
  TAdvStrRec copy;
  rec.ImageIndex = 6;
  copy.AssignFrom(&rec);
  EXPECT_EQ(copy.ImageIndex, 6);
  EXPECT_TRUE(copy.CheckBox);
}

TEST(RowRecords, GoldenForms) {
  auto rec = SampleRec();
  TAdvStrRec adv;
  adv.SetID(2);
  adv.deep = 4;
  adv.CheckBox = true;
  adv.ImageIndex = 3;
  adv.SetBackColor(0xFFFF00);
  TParaCell cell;
  cell.SetValue(12.5);
  cell.SetDType(kCellNumber);
  cell.SetTypeFlag(kCellFlagTotal, true);
  std::string text = testsupport::GoldenPacketForms("TStrRec", *rec) +
                     testsupport::GoldenPacketForms("TAdvStrRec", adv) +
                     testsupport::GoldenPacketForms("TParaCell", cell);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/row_records.golden", text));
}

// -- TParaCell ------------------------------------------------------------------------------

TEST(ParaCell, CellStreamHasNoPacketHead) {
  TParaCell cell;
  cell.SetID(9);
  cell.Express = "A+1";
  cell.Type = 0x1003;
  std::string bytes = PacketBytes(cell);
  // u16 length 3, "A+1", zero byte, 8 bytes of 0.0, u16 type.
  EXPECT_EQ(bytes, Hex({3, 0, 'A', '+', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x10}));
  auto back = ReadBack<TParaCell>(bytes);
  EXPECT_EQ(back->Express, "A+1");
  EXPECT_EQ(back->Type, 0x1003);
  EXPECT_EQ(back->DType(), kCellCheck);
  EXPECT_TRUE(back->TypeFlag(kCellFlagEvalFailed));
  EXPECT_EQ(back->ID(), 0);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TParaCell target;
    target.Express = "kept";
    std::string prefix = bytes.substr(0, n);
    TReadOnlyMemoryStream s(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << n;
    EXPECT_EQ(target.Express, "kept") << n;
  }
}

TEST(ParaCell, ValueWriteRuleSetsTheTrimmedText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2.5, "2.5"}, {-3.10, "-3.1"}, {0, "0"}, {1.23456, "1.2346"}, {100, "100"}};
  for (const auto& c : cases) {
    TParaCell cell;
    cell.Express = "=A1*2";
    cell.SetValue(c.value);
    EXPECT_EQ(cell.Value(), c.value);
    EXPECT_EQ(cell.Express, c.text) << c.value;
  }
  TParaCell cell;
  cell.SetValue(7);
  cell.Express = "free";  // writing the text alone keeps the number
  EXPECT_EQ(cell.Value(), 7);
}

TEST(ParaCell, TypeWordKeepsFlagsAcrossDType) {
  TParaCell cell(kCellNumber);
  cell.SetTypeFlag(kCellFlagTotal, true);
  cell.SetTypeFlag(12, true);  // flag 12 is flag 4
  EXPECT_EQ(cell.Type, 0x1101);
  cell.SetDType(kCellCheck);
  EXPECT_EQ(cell.Type, 0x1103);
  cell.SetTypeFlag(kCellFlagEvalFailed, false);
  EXPECT_EQ(cell.Type, 0x0103);
  EXPECT_TRUE(cell.TypeFlag(8));
  cell.Empty();
  EXPECT_EQ(cell.Type, 0);
  EXPECT_EQ(cell.Express, "");
}

TEST(ParaCell, XmlWritesOnlyTheCellFields) {
  TParaCell cell;
  cell.SetID(4);
  cell.SetValue(3.25);
  cell.Type = 1;
  auto doc = NewXMLDocument();
  XmlNode e = doc.Node().AppendElement("Cell");
  cell.XMLEnCode(e);
  EXPECT_EQ(e.Xml(), "<Cell><Express>3.25</Express><Value>3.25</Value><Type>1</Type></Cell>");
  TParaCell back;
  back.XMLDecode(e);
  EXPECT_EQ(back.Express, "3.25");
  EXPECT_EQ(back.Value(), 3.25);
  EXPECT_EQ(back.Type, 1);
}

TEST(ParaCell, BooleanWords) {
  const char* pairs[][2] = {{"TRUE", "FALSE"}, {"T", "F"},         {"Y", "N"},
                            {"YES", "NO"},     {"RIGHT", "ERROR"}, {"0", "-1"},
                            {"是", "否"},      {"对", "错"},       {"正确", "错误"}};
  for (auto& p : pairs) {
    EXPECT_TRUE(IsTrueWord(p[0])) << p[0];
    EXPECT_FALSE(IsTrueWord(p[1])) << p[1];
    EXPECT_EQ(ToggleBoolWord(p[0]), p[1]);
    EXPECT_EQ(ToggleBoolWord(p[1]), p[0]);
  }
  EXPECT_TRUE(IsTrueWord("yes"));
  EXPECT_EQ(ToggleBoolWord("true"), "FALSE");
  EXPECT_EQ(ToggleBoolWord("maybe"), "False");
  EXPECT_FALSE(IsTrueWord(""));
}

}  // namespace
