// The loader's node dictionary ("LoadXmlDictionarySet_QD.xml" in the system folder): for every
// element name of the bid XML its node type, template, table, detail kind and the map of its
// attributes to row properties. The loader builds it for one load; the schema check reads its
// date attributes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "biddata/model/BidLoaderTargets.h"
#include "platform/xml/XmlAttributeText.h"
#include "platform/xml/XmlDom.h"

// Node types of the dictionary ("TYPE", compared upper-cased).
inline constexpr uint8_t kNodeNone = 0;
inline constexpr uint8_t kNodeDoc = 1;
inline constexpr uint8_t kNodeTable = 2;
inline constexpr uint8_t kNodeTableMx = 3;
inline constexpr uint8_t kNodeXmxx = 4;
inline constexpr uint8_t kNodeBzsm = 5;
inline constexpr uint8_t kNodeAttributes = 6;
inline constexpr uint8_t kNodeXmtzMx = 7;
inline constexpr uint8_t kNodeGznrMx = 8;
inline constexpr uint8_t kNodeChildMx = 9;
// Detail kinds ("MXTYPE", compared upper-cased).
inline constexpr int32_t kMxNone = 0;
inline constexpr int32_t kMxQdfb = 1;
inline constexpr int32_t kMxQdxm = 2;
inline constexpr int32_t kMxDezm = 3;
inline constexpr int32_t kMxDecl = 4;

// The node type of a "TYPE" text, and the detail kind of an "MXTYPE" text.
uint8_t NodeTypeOf(std::string_view text);
int32_t MxTypeOf(std::string_view text);

// One pair of an attribute map: bid XML attribute -> row property. The property found for it
// is remembered per row class (Rp/HaveRp), never stored.
class TAttributesRec : public TFieldRecord<TAttributesRec> {
  LUMTREX_CLASS(TAttributesRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("AttrName", &Self::AttrName);
    v.Elem("AttrValue", &Self::AttrValue);
  }
  // Also forgets the property lookups.
  void Clear() override;
  // The property `AttrValue` names on the row's class, looked up once per class; `looked`
  // (when given) tells whether this call made the lookup.
  TBidProp Rp(const IBidLoadRow& row, bool* looked = nullptr) { return Rp(row, row.RowClass(), looked); }
  // The same for a row whose class identity (its RowClass()) the caller holds.
  TBidProp Rp(const IBidLoadRow& row, const void* rowClass, bool* looked = nullptr);
  // True once a lookup was made (for any class).
  bool HaveRp() const noexcept { return !FLookups.empty(); }

  std::string AttrName;   // bid XML attribute name
  std::string AttrValue;  // row property name

private:
  std::vector<std::pair<const void*, TBidProp>> FLookups;
};

// The pairs of one entry, keyed by AttrName (exact), in file order.
class TAttributes : public TNorDataListEx {
  LUMTREX_CLASS(TAttributes, TNorDataListEx)
public:
  TAttributes();
  std::string GetKey(const TDataPacket* packet) const override;
  TAttributesRec* Item(int32_t index) const { return ItemAs<TAttributesRec>(index); }
  TAttributesRec* FindPair(std::string_view name) const {
    return static_cast<TAttributesRec*>(Find(name));
  }
};

class TNodeSetRec;

// The flat dictionary, keyed by NodeName (exact).
class TCurSetObjList : public TNorDataListEx {
  LUMTREX_CLASS(TCurSetObjList, TNorDataListEx)
public:
  TCurSetObjList();
  std::string GetKey(const TDataPacket* packet) const override;
  TNodeSetRec* FindNode(std::string_view name) const;
};

// One dictionary entry.
class TNodeSetRec : public TFieldRecord<TNodeSetRec> {
  LUMTREX_CLASS(TNodeSetRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("NodeName", &Self::NodeName);
    v.Elem("NodeType", &Self::NodeType);
    v.Elem("TableName", &Self::TableName);
    v.Elem("MbName", &Self::MbName);
    v.Elem("NameAttr", &Self::NameAttr);
    v.Elem("MxType", &Self::MxType);
    v.Elem("ProName", &Self::ProName);
    v.List("ATTRIBUTES", &Self::ATTRIBUTES);
    v.Elem("NOTOTAL", &Self::NoTotal);
    v.Elem("DATEATTR", &Self::DateAttr);
  }
  // Streams write NodeType as an int32 (the field is a byte).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // Also forgets SetNode and the child entries.
  void Clear() override;
  // Copies every field; SetNode and the child entries by reference.
  void AssignFrom(const TDataPacket* source) override;
  // ATTRIBUTES.FindPair through a flat table of the names, made again when the number of pairs
  // changed: an entry maps a handful of names, looked up for every attribute of every element.
  TAttributesRec* PairOf(std::string_view name);
  // PairOf for the attribute at `position` of an element: the elements of one entry list their
  // attributes in the same order, so the answer for the name last seen at that place is kept
  // and a name seen there before costs one comparison, mapped or not.
  TAttributesRec* PairAt(size_t position, std::string_view name);
  // How many positions PairAt keeps an answer for, as the pairs are now (none after they
  // changed). Asked once per element; below it KeptPairAt answers.
  size_t KeptCount() const {
    return FPairIndex.size() == static_cast<size_t>(ATTRIBUTES.Count()) ? FSeenAt.size() : 0;
  }
  // PairAt for a position below KeptCount() and an attribute as the document holds it: the
  // name seen there before is compared without measuring the new one.
  TAttributesRec* KeptPairAt(size_t position, const platform::XmlAttributeText& attribute) {
    const TSeenName& seen = FSeenAt[position];
    return platform::HasName(attribute, seen.Name) ? seen.Pair : PairAt(position, std::string_view(attribute.Name));
  }

  platform::XmlNode SetNode;             // the dictionary element (not stored)
  std::string NodeName;
  uint8_t NodeType = kNodeNone;
  std::string TableName;
  std::string MbName;
  std::string NameAttr;
  int32_t MxType = kMxNone;
  std::string ProName;
  TAttributes ATTRIBUTES;
  std::vector<TNodeSetRec*> ChildNodes;  // not owned
  std::string NoTotal;                   // "NOTOL"
  std::string DateAttr;

private:
  std::vector<std::pair<std::string_view, TAttributesRec*>> FPairIndex;  // not stored
  struct TSeenName {
    std::string Name;
    TAttributesRec* Pair = nullptr;
  };
  std::vector<TSeenName> FSeenAt;  // by attribute position (not stored)
};
