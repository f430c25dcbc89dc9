// Record classes for the record and list tests: a small keyed item, a list of them, and a
// record with a field of every value kind the binary and XML forms know.
#pragma once

#include <string>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "platform/objects/Variant.h"
#include "base/core/records/PacketXml.h"

// A small record: a name and a value, version 1001 (Value appeared in 1001).
class TTestItem : public TFieldRecord<TTestItem> {
  LUMTREX_CLASS(TTestItem, TDataPacket)
public:
  TTestItem() { SetMinVersion(1001); }
  TTestItem(int32_t id, std::string name, double value = 0) : TTestItem() {
    SetID(id);
    FName = std::move(name);
    FValue = value;
  }

  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::FName);
    if (v.Version() >= 1001) v.Elem("Value", &Self::FValue);
  }
  int Compare(const TDataPacket* other) const override {
    return FName.compare(static_cast<const TTestItem*>(other)->FName);
  }

  std::string FName;
  double FValue = 0;
};

class TTestItemList : public TNorDataList {
  LUMTREX_CLASS(TTestItemList, TNorDataList)
public:
  TTestItemList() { SetNewRecordClass<TTestItem>(); }
  TTestItem* Item(int32_t i) const { return ItemAs<TTestItem>(i); }
};

// Keyed by name.
class TTestKeyedList : public TNorDataListEx {
  LUMTREX_CLASS(TTestKeyedList, TNorDataListEx)
public:
  TTestKeyedList() { SetNewRecordClass<TTestItem>(); }
  std::string GetKey(const TDataPacket* p) const override { return static_cast<const TTestItem*>(p)->FName; }
};

// A variant as its kind and text (enough for the scalar kinds these tests use).
inline void WriteTestVariant(TStream& s, const Variant& v) {
  StreamWriteWord(s, v.VarType());
  StreamWriteStr(s, v.IsEmpty() ? std::string() : v.AsString());
}
inline void ReadTestVariant(TStream& s, Variant& v) {
  uint16_t type = 0;
  std::string text;
  StreamReadWord(s, type);
  StreamReadStr(s, text);
  v = type == varEmpty ? Variant() : VarAsType(Variant(text), type);
}

// One field of every value kind, as elements and as attributes.
class TEveryKind : public TDataPacket {
  LUMTREX_CLASS(TEveryKind, TDataPacket)
public:
  void SaveToStream(TStream& s) const override {
    TDataPacket::SaveToStream(s);
    StreamWriteStr(s, FText);
    StreamWriteInt(s, FInt);
    StreamWriteByte(s, FByte);
    StreamWriteWord(s, FWord);
    StreamWriteInt64(s, static_cast<int64_t>(FCardinal));
    StreamWriteInt64(s, FInt64);
    StreamWriteDouble(s, FFloat);
    StreamWriteDouble(s, FDate);
    StreamWriteBool(s, FBool);
    StreamWriteStrings(s, FLines);
    StreamWriteByteArray(s, FBytes);
    StreamWriteIntArray(s, FInts);
    StreamWriteStrArray(s, FTexts);
    WriteTestVariant(s, FVariant);
    StreamWriteInt(s, FVariants.ArrayHighBound() + 1);
    for (int32_t i = 0; i <= FVariants.ArrayHighBound(); ++i) WriteTestVariant(s, FVariants.GetElement(i));
    FNested.SaveToStream(s);
    FList.SaveToStream(s);
    StreamWriteStr(s, FAttrText);
    StreamWriteInt(s, FAttrInt);
    StreamWriteBool(s, FAttrBool);
    StreamWriteDouble(s, FAttrDate);
    StreamWriteByteArray(s, FAttrBytes);
  }
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadStr(s, FText);
    StreamReadInt(s, FInt);
    StreamReadByte(s, FByte);
    StreamReadWord(s, FWord);
    int64_t card = 0;
    StreamReadInt64(s, card);
    FCardinal = static_cast<uint32_t>(card);
    StreamReadInt64(s, FInt64);
    StreamReadDouble(s, FFloat);
    StreamReadDouble(s, FDate);
    StreamReadBool(s, FBool);
    StreamReadStrings(s, FLines);
    StreamReadByteArray(s, FBytes);
    StreamReadIntArray(s, FInts);
    StreamReadStrArray(s, FTexts);
    ReadTestVariant(s, FVariant);
    int32_t n = 0;
    StreamReadInt(s, n);
    if (n < 0 || n > s.Remaining()) throw EReadError();
    FVariants = Variant::CreateArray(0, n - 1, varVariant);
    for (int32_t i = 0; i < n; ++i) {
      Variant v;
      ReadTestVariant(s, v);
      FVariants.SetElement(i, v);
    }
    FNested.LoadFromStream(s);
    FList.LoadFromStream(s);
    StreamReadStr(s, FAttrText);
    StreamReadInt(s, FAttrInt);
    StreamReadBool(s, FAttrBool);
    StreamReadDouble(s, FAttrDate);
    StreamReadByteArray(s, FAttrBytes);
  }
  void XMLEnCode(XmlNode e) const override {
    TDataPacket::XMLEnCode(e);
    XmlWriteStr(e, "Text", FText);
    XmlWriteInt(e, "Int", FInt);
    XmlWriteByte(e, "Byte", FByte);
    XmlWriteWord(e, "Word", FWord);
    XmlWriteCardinal(e, "Cardinal", FCardinal);
    XmlWriteInt64(e, "Int64", FInt64);
    XmlWriteFloat(e, "Float", FFloat);
    XmlWriteDateTime(e, "Date", FDate);
    XmlWriteBool(e, "Bool", FBool);
    XmlWriteStrings(e, "Lines", FLines);
    XmlWriteBytes(e, "Bytes", FBytes);
    XmlWriteIntArray(e, "Ints", FInts);
    XmlWriteStrArray(e, "Texts", FTexts);
    XmlWriteVariant(e, "Variant", FVariant);
    XmlWriteVariantArray(e, "Variants", FVariants);
    XmlWritePacket(e, "Nested", FNested);
    XmlWritePacket(e, "List", FList);
    XmlWriteAttr(e, "AttrText", FAttrText);
    XmlWriteAttrInt(e, "AttrInt", FAttrInt);
    XmlWriteAttrBool(e, "AttrBool", FAttrBool);
    XmlWriteAttrDateTime(e, "AttrDate", FAttrDate);
    XmlWriteAttrBytes(e, "AttrBytes", FAttrBytes);
  }
  void XMLDecode(XmlNode e) override {
    TDataPacket::XMLDecode(e);
    XmlReadStr(e, "Text", FText);
    XmlReadInt(e, "Int", FInt);
    XmlReadByte(e, "Byte", FByte);
    XmlReadWord(e, "Word", FWord);
    XmlReadCardinal(e, "Cardinal", FCardinal);
    XmlReadInt64(e, "Int64", FInt64);
    XmlReadFloat(e, "Float", FFloat);
    XmlReadDateTime(e, "Date", FDate);
    XmlReadBool(e, "Bool", FBool);
    XmlReadStrings(e, "Lines", FLines);
    XmlReadBytes(e, "Bytes", FBytes);
    XmlReadIntArray(e, "Ints", FInts);
    XmlReadStrArray(e, "Texts", FTexts);
    XmlReadVariant(e, "Variant", FVariant);
    XmlReadVariantArray(e, "Variants", FVariants);
    XmlReadPacket(e, "Nested", FNested);
    XmlReadPacket(e, "List", FList);
    XmlReadAttr(e, "AttrText", FAttrText);
    XmlReadAttrInt(e, "AttrInt", FAttrInt);
    XmlReadAttrBool(e, "AttrBool", FAttrBool);
    XmlReadAttrDateTime(e, "AttrDate", FAttrDate);
    XmlReadAttrBytes(e, "AttrBytes", FAttrBytes);
  }

  std::string FText;
  int32_t FInt = 0;
  uint8_t FByte = 0;
  uint16_t FWord = 0;
  uint32_t FCardinal = 0;
  int64_t FInt64 = 0;
  double FFloat = 0;
  TDateTime FDate = 0;
  bool FBool = false;
  std::vector<std::string> FLines;
  TBytes FBytes;
  std::vector<int32_t> FInts;
  std::vector<std::string> FTexts;
  Variant FVariant;
  Variant FVariants = Variant::CreateArray(0, -1, varVariant);
  TTestItem FNested;
  TTestItemList FList;
  std::string FAttrText;
  int32_t FAttrInt = 0;
  bool FAttrBool = false;
  TDateTime FAttrDate = 0;
  TBytes FAttrBytes;
};
