#include "macro/funcs/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/DateTime.h"
#include "testsupport/AllocationProbe.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

// NAME string, QTY integer, with the rows given (a null QTY where the number is -1).
void Fill(TClientDataSet& ds, const std::vector<std::pair<std::string, int>>& rows) {
  ds.AddFieldDef("NAME", TFieldType::ftString, 20);
  ds.AddFieldDef("QTY", TFieldType::ftInteger);
  ds.Open();
  for (const auto& [name, qty] : rows) {
    ds.Append();
    ds.SetFieldValue(0, Variant(name));
    if (qty >= 0) ds.SetFieldValue(1, Variant(qty));
    ds.Post();
  }
  ds.First();
}

std::string Names(TClientDataSet& ds) {
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldValue(0).AsString();
  return out;
}

TEST(ClientDataSet, NavigationFlags) {
  TClientDataSet ds;
  Fill(ds, {{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  EXPECT_FALSE(ds.Bof());
  ds.Next();
  EXPECT_EQ(ds.FieldValue(0).AsString(), "c");
  EXPECT_FALSE(ds.Eof());
  ds.Next();  // past the last record: the flag, the record stays
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldValue(0).AsString(), "c");
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  ds.Prior();
  ds.Prior();
  EXPECT_FALSE(ds.Bof());
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldValue(0).AsString(), "a");

  TClientDataSet empty;
  Fill(empty, {});
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  empty.Next();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.FieldValue(0).IsNull());
  EXPECT_EQ(empty.RecNo(), 0);

  TClientDataSet closed;
  closed.AddFieldDef("A", TFieldType::ftString);
  EXPECT_THROW(closed.First(), Exception);
  EXPECT_THROW(closed.RecordCount(), Exception);
}

TEST(ClientDataSet, EditingStates) {
  TClientDataSet ds;
  Fill(ds, {{"a", 1}, {"b", 2}});
  // A value is set only in edit or insert state.
  EXPECT_THROW(ds.SetFieldValue(0, Variant("x")), Exception);
  ds.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  ds.SetFieldValue(0, Variant("A"));
  ds.Cancel();
  EXPECT_EQ(ds.FieldValue(0).AsString(), "a");
  ds.Edit();
  ds.SetFieldValue(1, Variant("41"));  // text that reads as a number
  ds.Next();                           // moving posts
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  ds.First();
  EXPECT_EQ(ds.FieldValue(1).VarType(), varInteger);
  EXPECT_EQ(ds.FieldValue(1).AsInteger(), 41);

  // A value that does not convert raises and leaves the record as it was.
  ds.Edit();
  EXPECT_THROW(ds.SetFieldValue(1, Variant("many")), EConvertError);
  ds.Post();
  EXPECT_EQ(ds.FieldValue(1).AsInteger(), 41);

  // Append adds at the end after the post; an inserted record that is deleted is only dropped.
  ds.Append();
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Append();
  ds.SetFieldValue(0, Variant("c"));
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(Names(ds), "abc");

  // Deleting the last record makes the one before it current.
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.FieldValue(0).AsString(), "b");
  ds.First();
  ds.Delete();
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  EXPECT_THROW(ds.Delete(), Exception);

  // Edit with no records appends.
  ds.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  ds.SetFieldValue(1, Variant(7));
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_TRUE(ds.FieldValue(0).IsNull());

  ds.SetReadOnly(true);
  EXPECT_THROW(ds.Edit(), Exception);
  EXPECT_THROW(ds.Append(), Exception);
  EXPECT_THROW(ds.Delete(), Exception);
  EXPECT_THROW(ds.EmptyDataSet(), Exception);
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(ClientDataSet, FieldKinds) {
  struct Case {
    TFieldType type;
    Variant in;
    TVarType kind;
    const char* text;
  } cases[] = {
      {TFieldType::ftString, Variant(12.5), varOleStr, "12.5"},
      {TFieldType::ftSmallint, Variant("-7"), varSmallint, "-7"},
      {TFieldType::ftInteger, Variant(2.5), varInteger, "2"},  // halves to the even neighbour
      {TFieldType::ftLargeint, Variant(int64_t{1} << 40), varInt64, "1099511627776"},
      {TFieldType::ftFloat, Variant("0.1"), varDouble, "0.1"},
      {TFieldType::ftCurrency, Variant(12.34567), varCurrency, "12.3457"},
      {TFieldType::ftBoolean, Variant("true"), varBoolean, "True"},
      {TFieldType::ftDate, Variant("2024-2-29 13:00"), varDate, "2024-2-29"},
      {TFieldType::ftDateTime, Variant("2024-2-29 13:00"), varDate, "2024-2-29 13:00:00"},
  };
  for (const Case& c : cases) {
    Variant v = FieldValueOfType(c.in, c.type);
    EXPECT_EQ(v.VarType(), c.kind) << c.text;
    EXPECT_EQ(v.AsString(), c.text);
  }
  EXPECT_TRUE(FieldValueOfType(Variant(), TFieldType::ftInteger).IsNull());
  EXPECT_THROW(FieldValueOfType(Variant(40000), TFieldType::ftSmallint), EConvertError);
  EXPECT_THROW(FieldValueOfType(Variant("x"), TFieldType::ftFloat), EConvertError);
  EXPECT_THROW(FieldValueOfType(Variant("no date"), TFieldType::ftDate), EConvertError);
}

TEST(ClientDataSet, LocateAndIndex) {
  TClientDataSet ds;
  Fill(ds, {{"pear", 3}, {"apple", 5}, {"fig", 1}, {"apple", 2}});
  EXPECT_TRUE(ds.Locate("name;qty", {Variant("apple"), Variant("2")}));
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_FALSE(ds.Locate("NAME", {Variant("Apple")}));  // exact text
  EXPECT_EQ(ds.RecNo(), 4);                               // nothing moved
  EXPECT_THROW(ds.Locate("NOSUCH", {Variant(1)}), Exception);
  EXPECT_THROW(ds.Locate("NAME;QTY", {Variant("apple")}), Exception);

  // The index orders the records; equal keys keep the order they were added in.
  ds.SetIndexFieldNames("NAME");
  EXPECT_EQ(ds.FieldValue(1).AsInteger(), 2);  // the current record stays current
  std::string order;
  for (ds.First(); !ds.Eof(); ds.Next()) order += std::to_string(ds.FieldValue(1).AsInteger());
  EXPECT_EQ(order, "5213");
  EXPECT_TRUE(ds.FindKey({Variant("fig")}));
  EXPECT_EQ(ds.FieldValue(1).AsInteger(), 1);
  EXPECT_FALSE(ds.FindKey({Variant("kiwi")}));
  EXPECT_THROW(ds.FindKey({Variant("a"), Variant(1)}), Exception);

  // A posted record moves to its place in the index.
  ds.Append();
  ds.SetFieldValue(0, Variant("banana"));
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 3);
  ds.SetIndexFieldNames("QTY;NAME");
  EXPECT_EQ(Names(ds), "bananafigapplepearapple");  // null sorts before every value
  ds.SetIndexFieldNames("");
  EXPECT_EQ(Names(ds), "pearapplefigapplebanana");
  EXPECT_THROW(ds.FindKey({Variant("fig")}), Exception);
  EXPECT_THROW(ds.SetIndexFieldNames("NOSUCH"), Exception);
  EXPECT_EQ(ds.IndexFieldNames(), "");
}

// A dataset with one field of every kind and a row with every value, another all null.
void FillAllKinds(TClientDataSet& ds) {
  ds.AddFieldDef("S", TFieldType::ftString, 10);
  ds.AddFieldDef("I2", TFieldType::ftSmallint);
  ds.AddFieldDef("I4", TFieldType::ftInteger);
  ds.AddFieldDef("I8", TFieldType::ftLargeint);
  ds.AddFieldDef("R8", TFieldType::ftFloat);
  ds.AddFieldDef("M", TFieldType::ftCurrency);
  ds.AddFieldDef("B", TFieldType::ftBoolean);
  ds.AddFieldDef("D", TFieldType::ftDate);
  ds.AddFieldDef("T", TFieldType::ftTime);
  ds.AddFieldDef("DT", TFieldType::ftDateTime);
  ds.Open();
  ds.Append();
  const Variant values[] = {Variant("中文 \"<&>\""), Variant(-300), Variant(-70000),
                            Variant(int64_t{-1} << 50), Variant(0.1),  Variant(-12.5),
                            Variant(true),          Variant("1999-12-31"), Variant("8:05:09"),
                            Variant::FromDate(*platform::TryStrToDateTime("2024-1-2 3:04:05.678"))};
  for (int i = 0; i < 10; ++i) ds.SetFieldValue(i, values[i]);
  ds.Post();
  ds.Append();
  ds.Post();
}

std::vector<std::string> Dump(TClientDataSet& ds) {
  std::vector<std::string> lines;
  for (const TFieldDef& f : ds.FieldDefs())
    lines.push_back(f.Name + ":" + std::to_string(static_cast<int>(f.DataType)) + ":" + std::to_string(f.Size));
  for (ds.First(); !ds.Eof(); ds.Next()) {
    std::string line;
    for (int32_t i = 0; i < static_cast<int32_t>(ds.FieldDefs().size()); ++i) {
      Variant v = ds.FieldValue(i);
      line += (v.IsNull() ? "<null>" : std::to_string(v.VarType()) + "=" + v.AsString()) + "|";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ClientDataSet, FileFormsRoundTrip) {
  TempFolder dir;
  TClientDataSet ds;
  FillAllKinds(ds);
  ds.SetIndexFieldNames("I4");  // the null row sorts first; files keep the order of adding
  std::vector<std::string> before = Dump(ds);
  for (auto format : {TDataPacketFormat::dfXML, TDataPacketFormat::dfBinary}) {
    std::string file = dir / (format == TDataPacketFormat::dfXML ? "t.xml" : "t.cds");
    ds.SaveToFile(file, format);
    TClientDataSet back;
    back.LoadFromFile(file);
    back.SetIndexFieldNames("I4");
    EXPECT_EQ(Dump(back), before);
    back.SetIndexFieldNames("");
    back.First();
    EXPECT_EQ(back.FieldValue(0).AsString(), "中文 \"<&>\"");
    EXPECT_EQ(back.FieldValue(4).AsDouble(), 0.1);
    EXPECT_EQ(back.FieldValue(9).AsDateTime(), ds.FieldValue(9).AsDateTime());
  }
  std::string xml = ReadTextFile(dir / "t.xml");
  EXPECT_NE(xml.find("<DATAPACKET Version=\"2.0\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<FIELD attrname=\"M\" fieldtype=\"r8\" SUBTYPE=\"Money\""), std::string::npos);
  EXPECT_NE(xml.find("D=\"19991231\""), std::string::npos);
  EXPECT_NE(xml.find("DT=\"20240102T03:04:05678\""), std::string::npos);
  EXPECT_NE(xml.find("T=\"08:05:09000\""), std::string::npos);
  EXPECT_NE(xml.find("M=\"-12.5\""), std::string::npos);
}

// The XML form read by an independent reader: python3's ElementTree.
TEST(ClientDataSet, XmlFormReadByPython) {
  if (std::system("python3 -c 'import xml.etree.ElementTree' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  TempFolder dir;
  TClientDataSet ds;
  Fill(ds, {{"一", 1}, {"b<2", -1}});
  ds.SaveToFile(dir / "t.xml", TDataPacketFormat::dfXML);
  std::string script = dir / "check.py";
  WriteTextFile(script,
                "import sys, xml.etree.ElementTree as ET\n"
                "r = ET.parse(sys.argv[1]).getroot()\n"
                "f = [x.get('attrname') + ':' + x.get('fieldtype') for x in r.find('METADATA/FIELDS')]\n"
                "rows = [sorted(x.attrib.items()) for x in r.find('ROWDATA')]\n"
                "ok = f == ['NAME:string', 'QTY:i4'] and rows == [[('NAME', '一'), ('QTY', '1')], [('NAME', 'b<2')]]\n"
                "sys.exit(0 if ok else 1)\n");
  EXPECT_EQ(std::system(("python3 '" + script + "' '" + (dir / "t.xml") + "'").c_str()), 0);
}

TEST(ClientDataSet, HandWrittenXml) {
  // What another writer may put there: row bookkeeping, string.uni, a gb2312 declaration.
  std::string text =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"Code\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
      "<FIELD attrname=\"Day\" fieldtype=\"date\"/></FIELDS><PARAMS/></METADATA>"
      "<ROWDATA><ROW RowState=\"4\" Code=\"X1\" Day=\"20240301\"/><ROW Code=\"X2\"/></ROWDATA></DATAPACKET>";
  TClientDataSet ds;
  ds.LoadFromBytes(text);
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldDefs()[0].Size, 40);
  EXPECT_EQ(ds.FieldValue(ds.FindField("day")).AsString(), "2024-3-1");
  ds.Next();
  EXPECT_TRUE(ds.FieldValue(1).IsNull());
}

TEST(ClientDataSet, DamagedFilesLeaveTheDataSet) {
  TClientDataSet good;
  FillAllKinds(good);
  std::string binary = good.SaveToBytes(TDataPacketFormat::dfBinary);
  std::string xml = good.SaveToBytes(TDataPacketFormat::dfXML);

  TClientDataSet target;
  Fill(target, {{"keep", 1}});
  target.SetIndexFieldNames("NAME");
  auto untouched = [&] {
    EXPECT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldDefs().size(), 2u);
    EXPECT_EQ(target.FieldValue(0).AsString(), "keep");
  };
  // Every prefix of the binary form fails cleanly.
  for (size_t n = 0; n < binary.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(target.LoadFromBytes(std::string_view(binary).substr(0, n)), Exception);
  }
  untouched();
  const std::string broken[] = {
      xml.substr(0, xml.size() / 2),
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"bin.hex\"/></FIELDS></METADATA></DATAPACKET>",
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
      "<ROWDATA><ROW A=\"12x\"/></ROWDATA></DATAPACKET>",
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/></FIELDS></METADATA>"
      "<ROWDATA><ROW A=\"70000\"/></ROWDATA></DATAPACKET>",
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" "
      "fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
      "<OTHER/>",
      "plain text",
      binary + "x",
  };
  for (const std::string& bytes : broken) EXPECT_THROW(target.LoadFromBytes(bytes), Exception) << bytes;
  untouched();
  EXPECT_THROW(target.LoadFromFile("/nonexistent/file.cds"), EFOpenError);
  untouched();
}

// A record count from the file is checked against what is left before anything is reserved.
TEST(ClientDataSet, BogusRecordCountAllocatesNothing) {
  TClientDataSet good;
  Fill(good, {{"a", 1}});
  std::string bytes = good.SaveToBytes(TDataPacketFormat::dfBinary);
  // The record count stands before the one record (flag and "a" as u16 1, "a", 0; flag and an
  // int32): patch it to a huge number.
  size_t countAt = bytes.size() - (1 + 2 + 1 + 1) - (1 + 4) - 4;
  bytes.replace(countAt, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  TClientDataSet target;
  TAllocationProbe probe;
  EXPECT_THROW(target.LoadFromBytes(bytes), Exception);
  EXPECT_LT(probe.Largest(), 4096u);
}

TEST(ClientDataSet, SaveFailsLoudly) {
  TClientDataSet ds;
  Fill(ds, {{"a", 1}});
  EXPECT_THROW(ds.SaveToFile("/nonexistent-folder/x.xml", TDataPacketFormat::dfXML), Exception);
  TClientDataSet odd;
  odd.AddFieldDef("two words", TFieldType::ftString);
  odd.Open();
  EXPECT_THROW(odd.SaveToBytes(TDataPacketFormat::dfXML), Exception);
  EXPECT_NO_THROW(odd.SaveToBytes(TDataPacketFormat::dfBinary));
}

}  // namespace
