#include "base/core/records/DataList.h"

#include <gtest/gtest.h>

#include "testsupport/AllocationProbe.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ObjList.h"
#include "TestRecords.h"

namespace {

std::string ListBinaryOf(TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

std::vector<std::string> Names(const TTestItemList& list) {
  std::vector<std::string> names;
  for (TDataPacket* p : list) names.push_back(static_cast<TTestItem*>(p)->FName);
  return names;
}

void FillThree(TTestItemList& list) {
  list.Add(std::make_unique<TTestItem>(1, "a", 1));
  list.Add(std::make_unique<TTestItem>(2, "b", 2));
  list.Add(std::make_unique<TTestItem>(3, "c", 3));
}

}  // namespace

TEST(TDataList, EmptyListForms) {
  TNorDataList list;
  EXPECT_EQ(ListBinaryOf(list), std::string("\xE8\x03\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x00\x00"
                                        "\x00\x00\x00\x00" "\x00\x00\x00\x00", 22));
  EXPECT_EQ(list.XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><!--Define by Velmoran-->"
            "<FDataList/></VqDataPacket>");
  EXPECT_FALSE(TDataList::StaticClass().CanCreate());
  auto e = list.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
}

TEST(TDataList, AutoGenIDAndMaxID) {
  TTestItemList list;
  list.SetAutoGenID(true);
  list.SetMaxID(5);
  list.Add(std::make_unique<TTestItem>(0, "x"));
  list.Insert(0, std::make_unique<TTestItem>(0, "y"));
  EXPECT_EQ(list.Item(1)->ID(), 6);
  EXPECT_EQ(list.Item(0)->ID(), 7);
  EXPECT_EQ(list.MaxID(), 7);
  TTestItem* added = static_cast<TTestItem*>(list.AddNew());
  EXPECT_EQ(added->ID(), 8);
  EXPECT_EQ(list.Count(), 3);

  TTestItemList other;
  other.Add(std::make_unique<TTestItem>(3, "p"));
  other.Add(std::make_unique<TTestItem>(9, "q"));
  other.SetMaxID(2);
  EXPECT_EQ(other.MaxID(), 9);

  // A stream keeps MaxID as stored, even below an item's ID.
  list.SetAutoGenID(false);
  TTestItemList loaded;
  std::string bytes = ListBinaryOf(other);
  bytes[14] = 1;  // MaxID 9 -> 1
  TReadOnlyMemoryStream s(bytes);
  loaded.LoadFromStream(s);
  EXPECT_EQ(loaded.MaxID(), 1);
  EXPECT_EQ(loaded.Item(1)->ID(), 9);
  EXPECT_EQ(TNorDataList().AddNew(), nullptr);
}

TEST(TDataList, BinaryAndXmlRoundTrip) {
  TTestItemList list;
  list.SetID(4);
  FillThree(list);
  list.SetMaxID(3);
  TTestItemList fromBinary;
  std::string bytes = ListBinaryOf(list);
  TReadOnlyMemoryStream s(bytes);
  fromBinary.LoadFromStream(s);
  EXPECT_EQ(Names(fromBinary), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fromBinary.ID(), 4);
  EXPECT_EQ(fromBinary.MaxID(), 3);

  std::string xml = list.XMLText();
  EXPECT_NE(xml.find("<ID>4</ID><MaxID>3</MaxID><FDataList><TTestItem><ID>1</ID><Name>a</Name>"), std::string::npos);
  TTestItemList fromXml;
  fromXml.Add(std::make_unique<TTestItem>(99, "old"));
  fromXml.SetXMLText(xml);
  EXPECT_EQ(Names(fromXml), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fromXml.MaxID(), 3);
  // Child names are not checked: every element child becomes an item of the record class.
  fromXml.SetXMLText("<VqDataPacket><fdatalist><Other><Name>z</Name></Other> <X/></fdatalist></VqDataPacket>");
  EXPECT_EQ(Names(fromXml), (std::vector<std::string>{"z", ""}));
}

TEST(TDataList, ListOperations) {
  TTestItemList list;
  FillThree(list);
  TTestItem stranger(0, "s");
  EXPECT_EQ(list.Remove(&stranger), -1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(list.Item(2)), 2);
  EXPECT_EQ(list.FindItemByID(2)->ID(), 2);
  EXPECT_EQ(list.FindItemByID(7), nullptr);
  list.Move(0, 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "a"}));
  list.Move(2, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.Remove(list.Item(1)), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
  std::unique_ptr<TDataPacket> taken = list.Extract(list.Item(0));
  EXPECT_EQ(static_cast<TTestItem*>(taken.get())->FName, "a");
  EXPECT_EQ(list.Extract(&stranger), nullptr);
  list.UpdateItem(taken.get());
  EXPECT_EQ(list.Count(), 2);
  taken.release();  // now owned by the list
  list.UpdateItem(list.Item(0));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.GetItem(2), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.InsertItem(5, std::make_unique<TTestItem>()), EListError);
  EXPECT_THROW(list.Move(0, 9), EListError);
  try {
    list.GetItem(7);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (7)");
  }
  EXPECT_EQ(list.Count(), 2);
  list.Delete(0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a"}));
  int seen = 0;
  for (auto e = list.GetEnumerator(); e.MoveNext();) {
    EXPECT_EQ(e.Current(), list.GetItem(0));
    ++seen;
  }
  EXPECT_EQ(seen, 1);
}

TEST(TDataList, SortIsStable) {
  TTestItemList list;
  const char* names[] = {"b", "a", "b", "a", "c"};
  for (int i = 0; i < 5; ++i) list.Add(std::make_unique<TTestItem>(i, names[i]));
  list.SetSortCompare([](const TDataPacket* a, const TDataPacket* b) { return a->Compare(b); });
  list.Sort(list.SortCompare());
  std::vector<int32_t> ids;
  for (TDataPacket* p : list) ids.push_back(p->ID());
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 0, 2, 4}));
}

TEST(TDataList, AssignAppendAndClear) {
  TTestItemList source;
  FillThree(source);
  source.SetMaxID(3);
  source.SetUniqID(*platform::StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
  TTestItemList copy;
  copy.Add(std::make_unique<TTestItem>(50, "gone"));
  copy.AssignFrom(&source);
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(copy.MaxID(), 3);
  EXPECT_EQ(copy.PUniqID(), nullptr);
  EXPECT_NE(copy.Item(0), source.Item(0));
  auto clone = source.Clone();
  EXPECT_EQ(static_cast<TTestItemList*>(clone.get())->Count(), 3);
  EXPECT_NE(clone->PUniqID(), nullptr);

  copy.SetAutoGenID(true);
  copy.AppendFrom(&copy);  // appending to itself ends
  EXPECT_EQ(copy.Count(), 6);
  EXPECT_EQ(copy.Item(5)->ID(), 6);
  EXPECT_EQ(copy.Item(5)->FName, "c");
  copy.AppendFrom(nullptr);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.MaxID(), 0);
}

TEST(TDataList, PagedXmlEncoding) {
  TTestItemList list;
  for (int i = 0; i < 12; ++i) list.Add(std::make_unique<TTestItem>(i, "n" + std::to_string(i)));
  list.SetID(77);
  struct Case {
    int32_t start, count;
    std::vector<int32_t> ids;
  } cases[] = {{10, 5, {10, 11}}, {20, 5, {}}, {0, 2, {0, 1}}, {9, -1, {9, 10, 11}}, {11, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    XmlDocument doc;
    XmlNode root = doc.Node().AppendElement("VqDataPacket");
    list.XMLEnCodeEx(root, c.start, c.count);
    EXPECT_FALSE(root.FindChild("ID"));
    XmlNode container = root.FindChild("FDataList");
    ASSERT_TRUE(container);
    std::vector<int32_t> ids;
    for (XmlNode n = container.FirstChild(); n; n = n.NextSibling()) ids.push_back(XmlGetNodeInt(n.FindChild("ID")));
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(TDataList, BadStreamsLeaveTheListAsItWas) {
  TTestItemList source;
  FillThree(source);
  source.SetMaxID(3);
  std::string bytes = ListBinaryOf(source);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    TTestItemList list;
    list.SetID(5);
    list.Add(std::make_unique<TTestItem>(8, "keep"));
    TReadOnlyMemoryStream s(std::string_view(bytes).substr(0, n));
    EXPECT_THROW(list.LoadFromStream(s), EReadError);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(list.ID(), 5);
    EXPECT_EQ(list.MaxID(), 0);
  }

  // Negative and huge counts: a clear error, no allocation of what they claim.
  std::string header = bytes.substr(0, 18);
  for (std::string count : {std::string("\xFF\xFF\xFF\xFF", 4), std::string("\xFF\xFF\xFF\x7F", 4)}) {
    TAllocationProbe probe;
    TTestItemList list;
    std::string forged = header + count + bytes.substr(22);
    TReadOnlyMemoryStream s(forged);
    EXPECT_THROW(list.LoadFromStream(s), EReadError);
    EXPECT_LT(probe.Largest(), 1u << 20);
  }
  // Items that read no bytes cannot make a forged count loop on.
  {
    TPacketSwitchGuard guard;
    PacketSwitches.PacketVersionInStream = false;
    TNorDataList list;
    list.SetNewRecordClass<TDataPacket>();
    std::string forged("\0\0\0\0" "\xFF\xFF\xFF\x7F" "abc", 11);  // no header, MaxID, count
    TReadOnlyMemoryStream s(forged);
    EXPECT_THROW(list.LoadFromStream(s), EReadError);
  }
  // Reading items without a record class is an error.
  TNorDataList noClass;
  TReadOnlyMemoryStream s(bytes);
  EXPECT_THROW(noClass.LoadFromStream(s), Exception);
  EXPECT_EQ(noClass.Count(), 0);
}

TEST(TDataList, FailedXmlDecodeLeavesTheListAsItWas) {
  class TDated : public TTestItem {
    LUMTREX_CLASS(TDated, TTestItem)
  public:
    void XMLDecode(XmlNode e) override {
      TTestItem::XMLDecode(e);
      TDateTime d = 0;
      XmlReadDateTime(e, "When", d);
    }
  };
  TTestItemList list;
  list.SetNewRecordClass<TDated>();
  list.Add(std::make_unique<TTestItem>(1, "keep"));
  XmlDocument doc;
  doc.LoadText("<r><ID>9</ID><MaxID>4</MaxID><FDataList><A><Name>x</Name></A><B><When>bad</When></B></FDataList></r>");
  EXPECT_THROW(list.XMLDecode(doc.DocumentElement()), EConvertError);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(list.ID(), 0);
  EXPECT_EQ(list.MaxID(), 0);
}

TEST(TNorDataListEx, KeysAndDuplicates) {
  TTestKeyedList list;
  list.Add(std::make_unique<TTestItem>(1, "Key"));
  try {
    list.Add(std::make_unique<TTestItem>(2, "Key"));
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Duplicates not allowed");
  }
  EXPECT_EQ(list.Count(), 2);  // the second stays, unindexed
  EXPECT_EQ(list.Find("Key")->ID(), 1);
  EXPECT_EQ(list.Find("key"), nullptr);
  TTestItem probe(0, "Key");
  EXPECT_EQ(list.FindSameKey(&probe)->ID(), 1);

  // Deleting the unindexed duplicate keeps the first item's entry.
  list.Delete(1);
  EXPECT_EQ(list.Find("Key")->ID(), 1);
  list.Add(std::make_unique<TTestItem>(3, "Other"));
  list.InsertItem(0, std::make_unique<TTestItem>(4, "First"));
  EXPECT_EQ(list.Find("First")->ID(), 4);
  auto taken = list.Extract(list.Find("Other"));
  EXPECT_EQ(list.Find("Other"), nullptr);
  EXPECT_EQ(list.Remove(list.Find("First")), 0);
  EXPECT_EQ(list.Find("First"), nullptr);

  // A renamed key is found again after Reindex.
  static_cast<TTestItem*>(list.Find("Key"))->FName = "Renamed";
  EXPECT_NE(list.Find("Key"), nullptr);
  list.Reindex();
  EXPECT_EQ(list.Find("Key"), nullptr);
  EXPECT_EQ(list.Find("Renamed")->ID(), 1);

  list.Add(std::make_unique<TTestItem>(5, "Second"));
  static_cast<TTestItem*>(list.Find("Second"))->FName = "Renamed";
  EXPECT_THROW(list.Reindex(), EListError);
  EXPECT_EQ(list.Find("Renamed")->ID(), 1);

  list.ClearItems();
  EXPECT_EQ(list.Find("Renamed"), nullptr);
  EXPECT_FALSE(TNorDataListEx::StaticClass().CanCreate());
}

TEST(TNorDataListEx, LoadingIndexesTheItems) {
  TTestItemList plain;
  FillThree(plain);
  std::string bytes = ListBinaryOf(plain);
  TTestKeyedList keyed;
  TReadOnlyMemoryStream s(bytes);
  keyed.LoadFromStream(s);
  EXPECT_EQ(keyed.Find("b")->ID(), 2);
  keyed.SetXMLText(plain.XMLText());
  EXPECT_EQ(keyed.Find("c")->ID(), 3);
  TTestKeyedList copy;
  copy.AssignFrom(&keyed);
  EXPECT_EQ(copy.Find("a")->ID(), 1);
  EXPECT_NE(copy.Find("a"), keyed.Find("a"));
}

TEST(ObjListPackets, StreamAndCopyForms) {
  TObjList list;
  list.Add(std::make_unique<TTestItem>(1, "one", 1));
  list.Add(std::make_unique<TTestItem>(2, "two", 2));
  TMemoryStream s;
  StreamWriteObjList(s, list);
  EXPECT_EQ(s.View().substr(0, 4), std::string("\x02\x00\x00\x00", 4));
  s.SetPosition(0);
  TObjList back;
  StreamReadObjList(s, back, TTestItem::StaticClass());
  ASSERT_EQ(back.Count(), 2u);
  EXPECT_EQ(back.ItemAs<TTestItem>(1)->FName, "two");

  std::string zero("\0\0\0\0", 4);
  TReadOnlyMemoryStream empty(zero);
  StreamReadObjList(empty, back, TTestItem::StaticClass());
  EXPECT_EQ(back.Count(), 0u);

  TObjList kept;
  kept.Add(std::make_unique<TTestItem>(7, "kept"));
  std::string truncated(s.View().substr(0, s.View().size() - 3));
  TReadOnlyMemoryStream t(truncated);
  EXPECT_THROW(StreamReadObjList(t, kept, TTestItem::StaticClass()), EReadError);
  ASSERT_EQ(kept.Count(), 1u);
  EXPECT_EQ(kept.ItemAs<TTestItem>(0)->FName, "kept");

  TObjList copy;
  CopyObjList(copy, list, TTestItem::StaticClass());
  ASSERT_EQ(copy.Count(), 2u);
  EXPECT_EQ(copy.ItemAs<TTestItem>(0)->FName, "one");
  EXPECT_NE(copy[0], list[0]);

  XmlDocument doc;
  XmlNode root = doc.Node().AppendElement("r");
  XmlWriteObjList(root, "Items", list);
  XmlWriteObjList(root, "None", TObjList());
  EXPECT_EQ(root.Xml(),
            "<r><Items><TTestItem><ID>1</ID><Name>one</Name><Value>1</Value></TTestItem>"
            "<TTestItem><ID>2</ID><Name>two</Name><Value>2</Value></TTestItem></Items></r>");
  TObjList fromXml;
  XmlReadObjList(root, "items", fromXml, TTestItem::StaticClass());
  ASSERT_EQ(fromXml.Count(), 2u);
  EXPECT_EQ(fromXml.ItemAs<TTestItem>(1)->FValue, 2);
  XmlReadObjList(root, "Missing", fromXml, TTestItem::StaticClass());
  EXPECT_EQ(fromXml.Count(), 0u);
}
