// The field list of a record drives its six operations: every kind of field survives the
// stream form, the XML form and a copy, Clear empties each, version conditions change only
// what a stream holds, and a list with fields takes a stream over only when it was read whole.
#include "base/core/records/RecordFields.h"

#include <gtest/gtest.h>

#include "TestRecords.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

// Holds the kinds of field a list can describe. Fields is a template that takes the visitor of
// whichever operation is running, so one line there serves them all, and a member without a line
// there takes part in none of them.
class TKindsRec : public TFieldRecord<TKindsRec> {
  LUMTREX_CLASS(TKindsRec, TDataPacket)
public:
  TKindsRec() { SetMinVersion(1002); }

  template <class V>
  static void Fields(V& v) {
    v.Attr("Small", &Self::FSmall);
    v.Attr("Word", &Self::FWord);
    v.Elem("Big", &Self::FBig);
    v.Elem("Card", &Self::FCard);
    v.Elem("Ints", &Self::FInts);
    v.Elem("Var", &Self::FVar);
    v.AttrDate("When", &Self::FWhen);
    v.ElemDate("Until", &Self::FUntil);
    v.Attr("Bytes", &Self::FBytes);
    // The elements of an array are visited one at a time, each under a name of its own; At picks
    // the element.
    for (size_t i = 0; i < 3; ++i) v.Elem(kPairNames[i], At(&Self::FPair, i));
    // Bin takes no name, since the field has no place in the XML form.
    v.Bin(&Self::FHidden);
    v.Packet("Item", &Self::FItem);
    v.List("Items", &Self::FItems);
    // While an older stream is loading, the condition is false and the field is passed over
    // instead of being read from bytes that do not belong to it.
    if (v.Version() >= 1002) v.Attr("Late", &Self::FLate);
  }

  static constexpr const char* kPairNames[3] = {"A", "B", "C"};
  uint8_t FSmall = 0;
  uint16_t FWord = 0;
  int64_t FBig = 0;
  uint32_t FCard = 0;
  std::vector<int32_t> FInts;
  Variant FVar;
  TDateTime FWhen = 0;
  TDateTime FUntil = 0;
  TBytes FBytes;
  std::string FPair[3];
  int32_t FHidden = 0;
  TTestItem FItem;
  TTestItemList FItems;
  int32_t FLate = 0;
};

// A field that newer streams hold.
class TLateRec : public TFieldRecord<TLateRec> {
  LUMTREX_CLASS(TLateRec, TDataPacket)
public:
  TLateRec() { SetMinVersion(1002); }
  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::FName);
    if (v.Version() >= 1002) v.Attr("Late", &Self::FLate);
  }
  std::string FName;
  int32_t FLate = 0;
};

// A list with a version number and a nested record of its own.
class TVersionedList : public TFieldRecord<TVersionedList, TNorDataList> {
  LUMTREX_CLASS(TVersionedList, TNorDataList)
public:
  // Loading has to create items, so the list must know their class beforehand.
  TVersionedList() { SetNewRecordClass<TTestItem>(); }
  template <class V>
  static void Fields(V& v) {
    v.Attr("Ver", &Self::FVer);
    v.Packet("Owner", &Self::FOwner);
  }
  int32_t FVer = 0;
  TTestItem FOwner;
};

// The numbers are chosen so that a wrong width or sign would show: 200, 60000 and 4000000000 do
// not fit the signed types of 8, 16 and 32 bits, and the value of FBig needs more than 32 bits.
// FPair[1] stays empty to cover an empty element between filled ones.
std::unique_ptr<TKindsRec> Full() {
  auto r = std::make_unique<TKindsRec>();
  r->SetID(5);
  r->FSmall = 200;
  r->FWord = 60000;
  r->FBig = -(int64_t(1) << 40);
  r->FCard = 4000000000u;
  r->FInts = {3, -1, 7};
  r->FVar = Variant(std::string("v"));
  r->FWhen = 45000.5;
  r->FUntil = 45001;
  r->FBytes = {0, 1, 0xFF};
  r->FPair[0] = "甲";
  r->FPair[2] = "c";
  r->FHidden = 424242;
  r->FItem.FName = "inner";
  r->FItem.FValue = 2.5;
  r->FItems.Add(std::make_unique<TTestItem>(1, "x", 1));
  r->FLate = 9;
  return r;
}

// The saved bytes serve the tests as a comparison of whole records: two records count as equal
// when they save alike.
std::string PacketBytes(const TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

}  // namespace

TEST(RecordFields, EveryKindSurvivesStreamXmlAndCopy) {
  auto original = Full();
  const std::string bytes = PacketBytes(*original);

  TKindsRec fromStream;
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  fromStream.LoadFromStream(in);
  // Loading must use up exactly what saving wrote, or whatever follows the record in a longer
  // stream would be read from the wrong place.
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(PacketBytes(fromStream), bytes);
  EXPECT_EQ(fromStream.FCard, 4000000000u);
  EXPECT_EQ(fromStream.FItems.Count(), 1);

  TKindsRec copy;
  copy.AssignFrom(original.get());
  EXPECT_EQ(PacketBytes(copy), bytes);
  EXPECT_NE(&copy.FItems, &original->FItems);

  // The stream-only field is not in the XML form; everything else is.
  const std::string xml = original->XMLText();
  EXPECT_EQ(xml.find("424242"), std::string::npos) << xml;
  TKindsRec fromXml;
  fromXml.SetXMLText(xml);
  // The XML could not carry this value, so it is put back by hand; without it the bytes below
  // would differ in this field alone.
  fromXml.FHidden = 424242;
  EXPECT_EQ(PacketBytes(fromXml), bytes);
  EXPECT_EQ(fromXml.XMLText(), xml);
}

TEST(RecordFields, ClearEmptiesEveryField) {
  auto r = Full();
  r->Clear();
  // A newly made record is the measure, so the ID set by Full has to be reset as well as the
  // fields.
  EXPECT_EQ(PacketBytes(*r), PacketBytes(TKindsRec()));
  EXPECT_EQ(r->XMLText(), TKindsRec().XMLText());
}

TEST(RecordFields, AVersionConditionDecidesWhatAStreamHolds) {
  TLateRec r;
  r.FName = "n";
  r.FLate = 9;
  const std::string current = PacketBytes(r);
  TLateRec now;
  TReadOnlyMemoryStream in(current.data(), current.size());
  now.LoadFromStream(in);
  EXPECT_EQ(now.FLate, 9);
  EXPECT_EQ(in.Remaining(), 0);

  // A stream of version 1001 holds no Late: it is not read.
  TMemoryStream old;
  // An old stream built by hand: version 1001, then zeros for the rest of what precedes the
  // fields. The 9 written after the name is where Late would stand, and its 4 bytes must be left
  // over at the end.
  for (int32_t v : {1001, 0, 0}) StreamWriteInt(old, v);
  StreamWriteWord(old, 0);
  StreamWriteStr(old, "n");
  StreamWriteInt(old, 9);
  old.SetPosition(0);
  TLateRec fromOld;
  fromOld.LoadFromStream(old);
  EXPECT_EQ(fromOld.FName, "n");
  EXPECT_EQ(fromOld.FLate, 0);
  EXPECT_EQ(old.Remaining(), 4);
}

TEST(RecordFields, AListWithFieldsTakesAStreamOverOnlyWhenReadWhole) {
  TVersionedList source;
  source.FVer = 3;
  source.FOwner.FName = "owner";
  source.Add(std::make_unique<TTestItem>(1, "a", 1));
  source.Add(std::make_unique<TTestItem>(2, "b", 2));
  const std::string bytes = PacketBytes(source);

  TVersionedList target;
  target.FVer = 1;
  target.FOwner.FName = "old";
  target.Add(std::make_unique<TTestItem>(9, "kept", 9));
  const std::string before = PacketBytes(target);
  // Cutting at every length lets the read fail in each part in turn: the header, the list's own
  // fields, the nested record and the items. The target was filled with other values first, so
  // anything taken over too early would show.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TReadOnlyMemoryStream in(bytes.data(), cut);
    EXPECT_THROW(target.LoadFromStream(in), EReadError) << cut;
    ASSERT_EQ(PacketBytes(target), before) << cut;
  }
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  target.LoadFromStream(in);
  EXPECT_EQ(PacketBytes(target), bytes);
  EXPECT_EQ(target.FOwner.FName, "owner");
  // A successful load replaces the old items: 2 remain, not 3.
  EXPECT_EQ(target.Count(), 2);
}
