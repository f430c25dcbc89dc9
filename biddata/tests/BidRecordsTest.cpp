// The bid rows: every field through the property table, the stream and XML forms, columns,
// variable cells and attribute entries, clearing, copies, children and resource identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidRecords.h"

namespace {

// The value every property of a test row gets, by name and kind: texts differ per field, the
// counts are small, Booleans are given as "是".
std::string ValueFor(const TRecProp& prop, size_t i) {
  if (prop.Name() == "ColCount") return "2";
  if (prop.Name() == "CellCount") return "3";
  switch (prop.Kind()) {
    case TPropKind::Integer: return std::to_string(i + 1);
    case TPropKind::Boolean: return "是";
    case TPropKind::Double: return std::to_string(i) + ".5";
    case TPropKind::String: break;
  }
  return "值" + std::to_string(i) + "\r\n第二行";
}

std::unique_ptr<TGenTblBaseRec> FilledRow(const TClassInfo& cls) {
  auto row = cls.CreateAs<TGenTblBaseRec>();
  row->deep = 2;
  row->row = 4;
  const TRecPropTable& props = row->PropTable();
  for (size_t i = 0; i < props.Count(); ++i) EXPECT_TRUE(row->SetValueByName(props[i].Name(), ValueFor(props[i], i)));
  return row;
}

std::unique_ptr<TGenTblBaseRec> Streamed(const TGenTblBaseRec& row) {
  TMemoryStream stream;
  row.SaveToStream(stream);
  stream.SetPosition(0);
  auto back = row.ClassType().CreateAs<TGenTblBaseRec>();
  back->LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size()) << row.ClassName();
  return back;
}

std::unique_ptr<TGenTblBaseRec> ThroughXml(const TGenTblBaseRec& row) {
  auto back = row.ClassType().CreateAs<TGenTblBaseRec>();
  back->SetXMLText(row.GetXMLText());
  return back;
}

struct RowCase {
  const TClassInfo* Class;
  size_t PropCount;
  std::set<std::string> LostInStream;  // properties a stream round trip gives back empty
  std::set<std::string> LostInXml;
};

const RowCase kRowCases[] = {
    {&TGenTblBaseRec::StaticClass(), 4, {"HideRec"}, {"HideRec"}},
    {&TClflRec::StaticClass(), 5, {"HideRec"}, {"HideRec"}},
    {&TPbMxbRec::StaticClass(), 10, {"HideRec"}, {"HideRec"}},
    {&TRcjRec::StaticClass(), 40, {"HideRec"}, {"HideRec"}},
    {&TQdbRec::StaticClass(), 101, {"HideRec", "Xh"}, {"HideRec"}},
};

TEST(BidRecords, EveryFieldSetByNameSurvivesTheStreamAndTheXmlForm) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.Class->Name());
    auto row = FilledRow(*c.Class);
    const TRecPropTable& props = row->PropTable();
    EXPECT_EQ(props.Count(), c.PropCount);
    for (size_t i = 0; i < props.Count(); ++i) {
      const TRecProp& p = props[i];
      const std::string expected = p.Kind() == TPropKind::Boolean ? "TRUE" : ValueFor(p, i);
      EXPECT_EQ(row->GetValueByName(p.Name()), expected) << p.Name();
    }
    auto streamed = Streamed(*row);
    auto xml = ThroughXml(*row);
    for (const auto* back : {streamed.get(), xml.get()}) {
      const auto& lost = back == streamed.get() ? c.LostInStream : c.LostInXml;
      for (const TRecProp& p : props) {
        const std::string name(p.Name());
        if (lost.count(name)) {
          EXPECT_NE(back->GetValueByName(name), row->GetValueByName(name)) << name;
        } else {
          EXPECT_EQ(back->GetValueByName(name), row->GetValueByName(name)) << name;
        }
      }
      EXPECT_EQ(back->deep, 2);
      EXPECT_EQ(back->row, 4);
      EXPECT_EQ(back->ColCount(), 2);
    }
    EXPECT_EQ(streamed->CellCount(), 3);
    EXPECT_EQ(xml->CellCount(), 3);
  }
}

TEST(BidRecords, ColumnsMapToTheFieldsInDeclarationOrder) {
  TQdbRec qdb;
  qdb.SetCost(&TQdbCosts::Tzhje, "88");
  qdb.SetCost(&TQdbCosts::Tzfl, "0.9");
  qdb.ClggXh = "C30";
  qdb.QdType = 3;
  qdb.CalcByfl = true;
  EXPECT_EQ(qdb.GetValue(93), "");  // no column for the adjusted amount
  qdb.SetValue(93, "77");
  EXPECT_EQ(qdb.Cost(&TQdbCosts::Tzhje), "88");
  EXPECT_EQ(qdb.GetValue(92), "0.9");
  EXPECT_EQ(qdb.GetValue(94), "C30");
  EXPECT_EQ(qdb.GetValue(28), "3");
  EXPECT_EQ(qdb.GetDspValue(96), "TRUE");
  EXPECT_EQ(qdb.GetValue(97), "");
  qdb.SetValue(28, "x");
  EXPECT_EQ(qdb.QdType, 0);  // an unreadable integer stores 0
  qdb.SetValue(16, "是");
  EXPECT_TRUE(qdb.IsZy);
  qdb.SetValue(16, "no");
  EXPECT_FALSE(qdb.IsZy);

  TRcjRec rcj;
  rcj.SetValue(18, "是");  // IsZy
  EXPECT_EQ(rcj.GetValue(18), "TRUE");
  EXPECT_EQ(rcj.GetDspValue(18), "TRUE");
  rcj.SetValue(7, "12.5");
  EXPECT_EQ(rcj.Scj, "12.5");
  EXPECT_EQ(rcj.GetValue(35), "");
  rcj.SetValue(35, "9");
  EXPECT_EQ(rcj.Cehj, "9");

  TPbMxbRec pb;
  pb.row = 6;
  pb.SetValue(0, "99");
  EXPECT_EQ(pb.GetValue(0), "6");  // the line number, writes ignored
  pb.SetValue(1, "C001");
  pb.SetValue(6, "T");
  EXPECT_EQ(pb.Cldm, "C001");
  EXPECT_TRUE(pb.Wjj);

  TClflRec cl;
  cl.SetValue(0, "钢材");
  EXPECT_EQ(cl.Lxmc, "钢材");
  EXPECT_EQ(cl.GetDspValue(0), "钢材");
}

TEST(BidRecords, VariableCellsAndTheirDisplay) {
  TGenTblBaseRec row;
  EXPECT_EQ(row.GetValue(0), "");
  row.SetColCount(3);
  row.SetValue(0, "1.5");
  row.SetValue(2, "x");
  row.SetValue(3, "beyond");
  EXPECT_EQ(row.GetValue(0), "1.5");
  EXPECT_EQ(row.GetValue(2), "x");
  EXPECT_EQ(row.GetValue(3), "");
  EXPECT_EQ(row.GetVarCell(3), nullptr);
  EXPECT_EQ(row.GetVarCell(-1), nullptr);

  row.GetVarCell(0)->SetDType(kCellNumber);
  row.GetVarCell(0)->SetValue(2.345);
  EXPECT_EQ(row.GetDspValue(0), "2.35");  // two decimals without a column definition
  row.GetVarCell(0)->SetValue(0);
  EXPECT_EQ(row.GetDspValue(0), "");
  row.GetVarCell(1)->SetDType(kCellCheck);
  const std::pair<const char*, const char*> checks[] = {{"0", "FALSE"}, {"false", "FALSE"}, {"2", "TRUE"},
                                                        {"true", "TRUE"}, {"??", "TRUE"},   {"", "TRUE"}};
  for (auto [text, shown] : checks) {
    row.GetVarCell(1)->Express = text;
    EXPECT_EQ(row.GetDspValue(1), shown) << text;
  }
  row.rtype = dtTotal;
  row.status = dsClose;
  EXPECT_EQ(row.GetDspValue(0), "＋");
  row.status = dsExpand;
  EXPECT_EQ(row.GetDspValue(0), "－");
  row.SetColCount(-4);
  EXPECT_EQ(row.ColCount(), 0);
}

// A row keeps only entries that were asked for writing; the others read as the default entry
// and still take their place in the stream, so the stream form does not depend on which
// entries were made.
TEST(BidRecords, DefaultAttributeEntriesStreamLikeMadeOnes) {
  TGenTblBaseRec lazy, made;
  lazy.SetCellCount(98);
  made.SetCellCount(98);
  for (int i = 0; i < 98; ++i) made.GetCellAttribs(i);
  const TGenTblBaseRec& reader = lazy;
  ASSERT_NE(reader.GetCellAttribs(97), nullptr);
  EXPECT_EQ(reader.GetCellAttribs(97)->BackColor, 0xFFFFFF);
  EXPECT_EQ(reader.GetCellAttribs(98), nullptr);
  for (bool withVersion : {true, false, true}) {
    SCOPED_TRACE(withVersion);
    TPacketSwitchGuard guard;
    PacketSwitches.PacketVersionInStream = withVersion;
    TMemoryStream a, b;
    lazy.SaveToStream(a);
    made.SaveToStream(b);
    EXPECT_EQ(a.View(), b.View());
  }

  made.GetCellAttribs(60)->HintStr = "单价";
  auto back = Streamed(made);
  ASSERT_EQ(back->CellCount(), 98);
  EXPECT_EQ(std::as_const(*back).GetCellAttribs(60)->HintStr, "单价");
  EXPECT_EQ(std::as_const(*back).GetCellAttribs(61)->HintStr, "");
  TMemoryStream c, d;
  made.SaveToStream(c);
  back->SaveToStream(d);
  EXPECT_EQ(c.View(), d.View());
}

TEST(BidRecords, AttributeEntriesKeepAndDefault) {
  TGenTblBaseRec row;
  row.SetCellCount(5);
  for (int i = 0; i < 5; ++i) row.GetCellAttribs(i)->BackColor = 0x100 + i;
  row.SetCellCount(3);
  ASSERT_EQ(row.CellCount(), 3);
  EXPECT_EQ(row.GetCellAttribs(2)->BackColor, 0x102);
  row.SetCellCount(7);
  ASSERT_EQ(row.CellCount(), 7);
  EXPECT_EQ(row.GetCellAttribs(0)->BackColor, 0x100);
  for (int i = 3; i < 7; ++i) {
    const TCellAttribs& a = *row.GetCellAttribs(i);
    EXPECT_EQ(a.BackColor, 0xFFFFFF);
    EXPECT_EQ(a.FontColor, 0);
    EXPECT_EQ(a.FontSize, -1);
    EXPECT_EQ(a.FontStyle, -1);
  }
  EXPECT_EQ(row.GetCellAttribs(7), nullptr);
  row.GetCellAttribs(1)->HintStr = "提示";
  row.ClearAttrs();
  EXPECT_EQ(row.CellCount(), 7);
  EXPECT_EQ(row.GetCellAttribs(0)->BackColor, 0xFFFFFF);
  EXPECT_EQ(row.GetCellAttribs(1)->HintStr, "");

  // Entries travel in the stream, not in XML.
  row.GetCellAttribs(4)->FontColor = 0xFF;
  auto streamed = Streamed(row);
  EXPECT_EQ(streamed->GetCellAttribs(4)->FontColor, 0xFF);
  auto xml = ThroughXml(row);
  ASSERT_EQ(xml->CellCount(), 7);
  EXPECT_EQ(xml->GetCellAttribs(4)->FontColor, 0);
}

// An unmounted document's memory copy: rows write only the entries they keep. Under that switch
// a file's form still reads as it is; without it the memory form is refused.
TEST(BidRecords, MemoryCopyKeepsOnlyTheEntriesMade) {
  TGenTblBaseRec row;
  row.SetCellCount(98);
  row.GetCellAttribs(4)->FontColor = 0xFF;
  row.GetCellAttribs(6)->HintStr = "提示";
  TMemoryStream file, memory;
  row.SaveToStream(file);
  {
    TPacketSwitchGuard guard;
    PacketSwitches.MemoryCopy = true;
    row.SaveToStream(memory);
    EXPECT_LT(memory.Size() * 10, file.Size());
    for (TMemoryStream* stream : {&memory, &file}) {
      stream->SetPosition(0);
      TGenTblBaseRec back;
      back.LoadFromStream(*stream);
      EXPECT_EQ(stream->Position(), stream->Size());
      EXPECT_EQ(back.CellCount(), 98);
      EXPECT_EQ(back.GetCellAttribs(4)->FontColor, 0xFF);
      EXPECT_EQ(back.GetCellAttribs(6)->HintStr, "提示");
      EXPECT_EQ(std::as_const(back).GetCellAttribs(5), &TCellAttribs::Default());
    }
  }
  memory.SetPosition(0);
  TGenTblBaseRec plain;
  EXPECT_THROW(plain.LoadFromStream(memory), EReadError);
}

// A memory copy of a bill row writes its cost fields only when it has any; either form reads
// back every field, a file form is still read under the switch, and no form is taken for the
// other.
TEST(BidRecords, MemoryCopyOfABillRowWritesItsCostsOnlyWhenItHasAny) {
  auto full = FilledRow(TQdbRec::StaticClass());
  TQdbRec bare;
  bare.Xmbm = "010101001";
  bare.Gcl = "12.5";
  bare.QdType = 2;
  bare.SetCellCount(3);
  const TRecPropTable& props = TQdbRec::StaticPropTable();
  for (const TGenTblBaseRec* row : {static_cast<const TGenTblBaseRec*>(full.get()), static_cast<const TGenTblBaseRec*>(&bare)}) {
    SCOPED_TRACE(row == &bare ? "bare" : "full");
    TMemoryStream file, memory;
    row->SaveToStream(file);
    {
      TPacketSwitchGuard guard;
      PacketSwitches.MemoryCopy = true;
      row->SaveToStream(memory);
      for (TMemoryStream* stream : {&memory, &file}) {
        stream->SetPosition(0);
        TQdbRec back;
        back.SetCost(&TQdbCosts::Zhfhj, "stale");
        back.LoadFromStream(*stream);
        EXPECT_EQ(stream->Position(), stream->Size());
        for (const TRecProp& p : props) {
          if (p.Name() == "Xh" || p.Name() == "HideRec") continue;  // neither is in a stream
          EXPECT_EQ(back.GetValueByName(p.Name()), row->GetValueByName(p.Name())) << p.Name();
        }
      }
    }
    // Sixty empty cost texts take two bytes each in the file form, one flag in the memory copy.
    if (row == &bare) {
      EXPECT_LE(memory.Size() + 2 * 60 - 1, file.Size());
    }
    memory.SetPosition(0);
    TQdbRec plain;
    EXPECT_THROW(plain.LoadFromStream(memory), EReadError);
  }
}

// The file stream and XML forms of a bill row, with every property set and with every third,
// are those the data files hold, written before fields moved between the row and its block of
// rarely set ones.
TEST(BidRecords, StoredFormsOfABillRowKeepTheirBytes) {
  auto fileText = [](const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (bool all : {true, false}) {
    SCOPED_TRACE(all ? "full" : "part");
    TQdbRec row;
    row.deep = 2;
    row.row = 4;
    row.rtype = dtData;
    const TRecPropTable& props = row.PropTable();
    for (size_t i = 0; i < props.Count(); ++i)
      if (all || i % 3 == 0) {
        EXPECT_TRUE(row.SetValueByName(props[i].Name(), ValueFor(props[i], i)));
      }
    TMemoryStream stream;
    row.SaveToStream(stream);
    const std::string base = std::string("bill-row-") + (all ? "full" : "part");
    EXPECT_EQ(std::string(stream.View()), fileText(base + ".stream"));
    EXPECT_EQ(row.GetXMLText(), fileText(base + ".xml"));
    // Read back, the row writes the same stream again.
    stream.SetPosition(0);
    TQdbRec back;
    back.LoadFromStream(stream);
    TMemoryStream again;
    back.SaveToStream(again);
    EXPECT_EQ(std::string(again.View()), fileText(base + ".stream"));
  }
}

// A bill row keeps the fields most rows leave empty in one block made with the first of them,
// and management fee and profit in the row. Each set alone is read by name and where it is
// held, copied, given back by the file stream, the memory copy and the XML form with every
// other text still empty, and emptied by Clear.
TEST(BidRecords, AFieldOfABillRowSetAloneKeepsItsPlaceInCopiesAndStoredForms) {
  struct Case {
    const char* Name;
    TQdbText Field;
  };
  const Case cases[] = {
      {"Jsjs", &TQdbCosts::Jsjs},   {"Fl", &TQdbCosts::Fl},     {"Sm", &TQdbCosts::Sm},
      {"Gcljss", &TQdbCosts::Gcljss}, {"Zgxj", &TQdbCosts::Zgxj}, {"Zdxj", &TQdbCosts::Zdxj},
      {"Clfhj", &TQdbCosts::Clfhj}, {"Zghj", &TQdbCosts::Zghj}, {"Tzfl", &TQdbCosts::Tzfl},
      {"Tzhje", &TQdbCosts::Tzhje}, {"Fylb", &TQdbCosts::Fylb}, {"Glf", &TQdbRec::Glf},
      {"Lr", &TQdbRec::Lr},         {"Zhfhj", &TQdbCosts::Zhfhj}, {"Bz", &TQdbRec::Bz},
  };
  const std::string value = "12.5*2\r\n第二行";
  const TRecPropTable& props = TQdbRec::StaticPropTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQdbRec row;
    ASSERT_TRUE(row.SetValueByName(c.Name, value));
    EXPECT_EQ(c.Field.Of(row), value);
    EXPECT_EQ(row.GetValueByName(c.Name), value);
    TQdbRec copy;
    copy.AssignFrom(&row);
    auto file = Streamed(row);
    TQdbRec memory;
    {
      TPacketSwitchGuard guard;
      PacketSwitches.MemoryCopy = true;
      TMemoryStream stream;
      row.SaveToStream(stream);
      stream.SetPosition(0);
      memory.LoadFromStream(stream);
      EXPECT_EQ(stream.Position(), stream.Size());
    }
    auto xml = ThroughXml(row);
    const TGenTblBaseRec* backs[] = {&copy, file.get(), &memory, xml.get()};
    for (const TGenTblBaseRec* back : backs) {
      EXPECT_EQ(c.Field.Of(static_cast<const TQdbRec&>(*back)), value);
      for (const TRecProp& p : props) {
        if (p.Kind() != TPropKind::String) continue;
        const std::string name(p.Name());
        EXPECT_EQ(back->GetValueByName(name), name == c.Name ? value : "") << name;
      }
    }
    row.Clear();
    EXPECT_EQ(c.Field.Of(row), "");
    EXPECT_EQ(row.GetValueByName(c.Name), "");
  }
}

TEST(BidRecords, ClearKeepsLevelNumbersCountsAndTheLineNumber) {
  TQdbRec qdb;
  qdb.deep = 3;
  qdb.row = 9;
  qdb.rtype = dtTotal;
  qdb.Xh = "1.2";
  qdb.Xmbm = "010101001";
  qdb.QdType = 2;
  qdb.IsZg = true;
  qdb.IsCount = true;
  qdb.HideRec = true;
  qdb.SetColCount(2);
  qdb.SetCellCount(2);
  qdb.GetCellAttribs(0)->BackColor = 1;
  qdb.GetVarCell(0)->Express = "x";
  auto item = std::make_unique<TQdbRec>();
  item->Xmbm = "M1";
  qdb.Clmx().Add(std::move(item));
  qdb.Clear();
  EXPECT_EQ(qdb.Xh, "1.2");
  EXPECT_EQ(qdb.Xmbm, "");
  EXPECT_EQ(qdb.QdType, 0);
  EXPECT_FALSE(qdb.IsZg);
  EXPECT_FALSE(qdb.IsCount);
  EXPECT_FALSE(qdb.HideRec);
  EXPECT_EQ(qdb.deep, 3);
  EXPECT_EQ(qdb.row, 9);
  EXPECT_EQ(qdb.rtype, dtTotal);
  EXPECT_EQ(qdb.ColCount(), 2);
  EXPECT_EQ(qdb.GetVarCell(0)->Express, "");
  EXPECT_EQ(qdb.GetCellAttribs(0)->BackColor, 0xFFFFFF);
  EXPECT_EQ(qdb.Clmx().Count(), 0);
}

TEST(BidRecords, CopiesTakeFieldsCellsAndEntriesButNotTheMaterialList) {
  auto source = FilledRow(TQdbRec::StaticClass());
  auto& qdb = static_cast<TQdbRec&>(*source);
  qdb.GetCellAttribs(2)->HintStr = "h";
  qdb.Clmx().Add(std::make_unique<TQdbRec>());
  TQdbRec copy;
  copy.AssignFrom(source.get());
  for (const TRecProp& p : copy.PropTable()) {
    if (p.Name() == "HideRec") continue;  // not copied
    EXPECT_EQ(copy.GetValueByName(p.Name()), qdb.GetValueByName(p.Name())) << p.Name();
  }
  EXPECT_EQ(copy.GetCellAttribs(2)->HintStr, "h");
  EXPECT_NE(copy.GetCellAttribs(2), qdb.GetCellAttribs(2));
  EXPECT_EQ(copy.Clmx().Count(), 0);
  EXPECT_EQ(copy.deep, 2);
}

TEST(BidRecords, ChildrenAreOfTheNextKind) {
  TQdbRec qdb;
  auto rcj = qdb.NewChild();
  EXPECT_EQ(rcj->ClassName(), "TRcjRec");
  EXPECT_EQ(rcj->Owner(), &qdb);
  auto pb = rcj->NewChild();
  EXPECT_EQ(pb->ClassName(), "TPbMxbRec");
  EXPECT_EQ(pb->Owner(), rcj.get());
  // A resource with a mix line streams its child back as a mix line.
  auto* line = static_cast<TPbMxbRec*>(rcj->AddChild(std::move(pb)));
  line->Clmc = "水泥";
  auto back = Streamed(static_cast<TRcjRec&>(*rcj));
  ASSERT_EQ(back->childs.size(), 1u);
  ASSERT_EQ(back->childs[0]->ClassName(), "TPbMxbRec");
  EXPECT_EQ(static_cast<TPbMxbRec&>(*back->childs[0]).Clmc, "水泥");
}

TEST(BidRecords, SameResourceIgnoresCaseBlanksAndSmallPriceDifferences) {
  struct Case {
    const char* Code2;
    const char* Name2;
    const char* Price2;
    bool Same;
  };
  const Case cases[] = {
      {"c 001", "水泥 P.O42.5", "10.005", true},
      {"C001", "水泥P.O42.5", "10.02", false},
      {"C002", "水泥P.O42.5", "10", false},
      {"C001", "水泥P.O32.5", "10", false},
      {"C001", "水泥p.o42.5", "abc", false},  // 10 against 0
  };
  TRcjRec a;
  a.Cldm = "C001";
  a.Clmc = "水泥";
  a.Gg = "P.O42.5";
  a.Dw = "t";
  a.Scj = "10";
  for (const Case& c : cases) {
    TRcjRec b;
    b.Cldm = c.Code2;
    b.Clmc = c.Name2;
    b.Dw = " T";
    b.Scj = c.Price2;
    EXPECT_EQ(a.CheckIsSame(b), c.Same) << c.Code2 << " " << c.Name2 << " " << c.Price2;
  }
}

TEST(BidRecords, ATruncatedOrBogusStreamFailsCleanly) {
  auto row = FilledRow(TQdbRec::StaticClass());
  TMemoryStream stream;
  row->SaveToStream(stream);
  const std::string bytes(stream.View());
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    TQdbRec back;
    EXPECT_THROW(back.LoadFromStream(cut), EReadError) << n;
  }
  // A cell count far beyond the stream is refused before anything is allocated.
  TGenTblBaseRec plain;
  TMemoryStream head;
  plain.SaveToStream(head);
  std::string bogus(head.View());
  const size_t countAt = bogus.size() - 8;  // int32 n, int32 m close the stream
  bogus[countAt + 3] = 0x40;
  TMemoryStream bad;
  bad.WriteBuffer(bogus.data(), bogus.size());
  bad.SetPosition(0);
  TGenTblBaseRec target;
  target.SetColCount(1);
  EXPECT_THROW(target.LoadFromStream(bad), EReadError);
  EXPECT_EQ(target.ColCount(), 1);
}

TEST(BidRecords, RegistryCreatesRowsByRecordType) {
  TObjManager registry;
  InitBidDataModule(registry);
  struct Case {
    int32_t ID;
    const char* Class;
  };
  const Case cases[] = {{27002, "TGenTblBaseRec"}, {27003, "TQdbRec"}, {27004, "TRcjRec"},
                        {27005, "TPbMxbRec"},      {27006, "TClflRec"}, {27012, ""}};
  for (const Case& c : cases) {
    auto obj = registry.CreateObject(c.ID, nullptr);
    EXPECT_EQ(obj ? obj->ClassName() : "", c.Class) << c.ID;
  }
  // Registering the same pair again only replaces the status word.
  EXPECT_FALSE(registry.RegisterObj<TQdbRec>(kRecQdb, 1));
  EXPECT_EQ(registry.GetByID(kRecQdb), &TQdbRec::StaticClass());
  FinalizeBidDataModule();
}

}  // namespace
