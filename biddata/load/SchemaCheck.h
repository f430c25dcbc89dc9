// The structure check of a bid XML file: a schema model that says per element name which
// child elements and attributes an element may or must have, in which order, which
// restrictions its attribute values obey and which values must be unique below it; and the
// check that walks one bid XML document against one schema list and collects its findings
// (message, file label, category). Three schema lists exist (total project, single project,
// unit project); they start empty and nothing in the program fills them, so the check finds
// nothing until a caller supplies schema records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "biddata/load/BidDictionary.h"
#include "biddata/load/BidLoader.h"
#include "platform/xml/XmlDom.h"

// One restriction of an attribute's simple type: "xs:maxlength" and the length, or the
// allowed values.
class TXSDSimpleTypeList : public TFieldRecord<TXSDSimpleTypeList> {
  LUMTREX_CLASS(TXSDSimpleTypeList, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("XsdSim_Base", &Self::XsdSim_Base);
    v.Elem("XsdSim_Id", &Self::XsdSim_Id);
    v.Elem("XsdSim_ItemType", &Self::XsdSim_ItemType);
    v.Elem("XsdSim_MemberTypes", &Self::XsdSim_MemberTypes);
    v.Elem("XsdSim_ValueList", &Self::XsdSim_ValueList);
  }
  std::string XsdSim_Base;
  std::string XsdSim_Id;
  std::string XsdSim_ItemType;
  std::string XsdSim_MemberTypes;
  std::vector<std::string> XsdSim_ValueList;
};

// One attribute declaration.
class TXSDSchemaAtt : public TFieldRecord<TXSDSchemaAtt> {
  LUMTREX_CLASS(TXSDSchemaAtt, TDataPacket)
public:
  TXSDSchemaAtt();
  template <class V>
  static void Fields(V& v) {
    v.Elem("XsdAtt_Name", &Self::XsdAtt_Name);
    v.Elem("XsdAtt_Type", &Self::XsdAtt_Type);
    v.Elem("XsdAtt_Use", &Self::XsdAtt_Use);
    v.Elem("XsdAtt_Def", &Self::XsdAtt_Def);
    v.Elem("XsdAtt_Frm", &Self::XsdAtt_Frm);
    v.Elem("XsdAtt_Id", &Self::XsdAtt_Id);
    v.Elem("XsdAtt_Fxd", &Self::XsdAtt_Fxd);
    v.Elem("XsdAtt_Ref", &Self::XsdAtt_Ref);
    v.Packet("XsdAtt_SimList", &Self::XsdAtt_SimList);
  }
  std::string XsdAtt_Name;
  std::string XsdAtt_Type;  // "xs:date", "xs:decimal", "xs:integer", "xs:boolean", ...
  std::string XsdAtt_Use;   // non-empty: required
  std::string XsdAtt_Def;
  std::string XsdAtt_Frm;
  std::string XsdAtt_Id;
  std::string XsdAtt_Fxd;   // fixed value
  std::string XsdAtt_Ref;
  TNorDataList XsdAtt_SimList;  // of TXSDSimpleTypeList
};

// One child declaration.
class TXSDChildSchema : public TFieldRecord<TXSDChildSchema> {
  LUMTREX_CLASS(TXSDChildSchema, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("XsdChd_Name", &Self::XsdChd_Name);
    v.Elem("XsdChd_Type", &Self::XsdChd_Type);
    v.Elem("XsdChd_Min", &Self::XsdChd_Min);
    v.Elem("XsdChd_Max", &Self::XsdChd_Max);
    v.Elem("XsdChd_Def", &Self::XsdChd_Def);
    v.Elem("XsdChd_Bok", &Self::XsdChd_Bok);
    v.Elem("XsdChd_Frm", &Self::XsdChd_Frm);
    v.Elem("XsdChd_Id", &Self::XsdChd_Id);
    v.Elem("XsdChd_Nil", &Self::XsdChd_Nil);
    v.Elem("XsdChd_Fxd", &Self::XsdChd_Fxd);
    v.Elem("XsdChd_Ref", &Self::XsdChd_Ref);
    v.Elem("XsdChoice_Min", &Self::XsdChoice_Min);
    v.Elem("XsdChoice_Max", &Self::XsdChoice_Max);
    v.Elem("XsdChoice_Type", &Self::XsdChoice_Type);
    v.Elem("XsdChoice_Grop", &Self::XsdChoice_Grop);
    v.Elem("XsdChoice_Order", &Self::XsdChoice_Order);
    v.Elem("XSDChd_IsFind", &Self::XSDChd_IsFind);
  }
  // XsdChd_Name, or XsdChd_Ref when the name is empty.
  const std::string& ChildName() const { return XsdChd_Name.empty() ? XsdChd_Ref : XsdChd_Name; }

  std::string XsdChd_Name;
  std::string XsdChd_Type;  // "xs:sequence" or "xs:choice" (letter case ignored)
  std::string XsdChd_Min;   // "0": optional
  std::string XsdChd_Max;
  std::string XsdChd_Def;
  std::string XsdChd_Bok;
  std::string XsdChd_Frm;
  std::string XsdChd_Id;
  std::string XsdChd_Nil;
  std::string XsdChd_Fxd;
  std::string XsdChd_Ref;
  std::string XsdChoice_Min;
  std::string XsdChoice_Max;
  std::string XsdChoice_Type;
  std::string XsdChoice_Grop;
  std::string XsdChoice_Order;  // the child's position number
  std::string XSDChd_IsFind;    // work field of the check
};

// The child declarations, keyed by the child's name (XsdChd_Name, or XsdChd_Ref for a
// reference), exactly.
class TXSDChildSchemaList : public TNorDataListEx {
  LUMTREX_CLASS(TXSDChildSchemaList, TNorDataListEx)
public:
  TXSDChildSchemaList();
  std::string GetKey(const TDataPacket* packet) const override;
  TXSDChildSchema* Item(int32_t i) const { return ItemAs<TXSDChildSchema>(i); }
};

// The attribute declarations, keyed by XsdAtt_Name exactly.
class TXSDAttributeList : public TNorDataListEx {
  LUMTREX_CLASS(TXSDAttributeList, TNorDataListEx)
public:
  TXSDAttributeList();
  std::string GetKey(const TDataPacket* packet) const override;
  TXSDSchemaAtt* Item(int32_t i) const { return ItemAs<TXSDSchemaAtt>(i); }
};

// One uniqueness constraint: attribute path (every "@" dropped gives the attribute name) and
// the element name compared ("*": the direct children, any name).
class TXSDUnique : public TFieldRecord<TXSDUnique> {
  LUMTREX_CLASS(TXSDUnique, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("XsdUni_Name", &Self::XsdUni_Name);
    v.Elem("XsdUni_Type", &Self::XsdUni_Type);
  }
  std::string XsdUni_Name;
  std::string XsdUni_Type;
};

// One element declaration.
class TXSDSchema : public TFieldRecord<TXSDSchema> {
  LUMTREX_CLASS(TXSDSchema, TDataPacket)
public:
  TXSDSchema();
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xsd_Name", &Self::Xsd_Name);
    v.Elem("Xsd_Type", &Self::Xsd_Type);
    v.Packet("Xsd_ChildList", &Self::Xsd_ChildList);
    v.Packet("Xsd_AttList", &Self::Xsd_AttList);
    v.Packet("Xsd_UniList", &Self::Xsd_UniList);
    v.Elem("Xsd_Min", &Self::Xsd_Min);
    v.Elem("Xsd_Max", &Self::Xsd_Max);
    v.Elem("Xsd_ID", &Self::Xsd_ID);
  }
  std::string Xsd_Name;
  std::string Xsd_Type;
  TXSDChildSchemaList Xsd_ChildList;
  TXSDAttributeList Xsd_AttList;
  TNorDataList Xsd_UniList;  // of TXSDUnique
  std::string Xsd_Min;
  std::string Xsd_Max;       // "unbounded" allowed
  std::string Xsd_ID;
};

// A schema list: element declarations keyed by Xsd_Name exactly.
class TXSDSchemaList : public TNorDataListEx {
  LUMTREX_CLASS(TXSDSchemaList, TNorDataListEx)
public:
  TXSDSchemaList();
  std::string GetKey(const TDataPacket* packet) const override;
  TXSDSchema* FindSchema(std::string_view name) const { return static_cast<TXSDSchema*>(Find(name)); }
};

// One finding.
class TXMLEorConsRec : public TFieldRecord<TXMLEorConsRec> {
  LUMTREX_CLASS(TXMLEorConsRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("EorMes", &Self::EorMes);
    v.Elem("EorPath", &Self::EorPath);
    v.Elem("EorType", &Self::EorType);
  }
  std::string EorMes;   // message
  std::string EorPath;  // file label
  std::string EorType;  // category
};

// The findings list. A finding whose message and file label equal those of a row already in
// the list is not added again.
class TXMLEorConsList : public TNorDataList {
  LUMTREX_CLASS(TXMLEorConsList, TNorDataList)
public:
  TXMLEorConsList();
  // Appends the finding unless the list holds one with the same message and label; true when
  // it was added.
  bool AddFinding(std::string message, std::string label, std::string category);
  TXMLEorConsRec* Item(int32_t i) const { return ItemAs<TXMLEorConsRec>(i); }

private:
  std::unordered_set<std::string> FSeen;  // message + "\n" + label of the rows
  int32_t FSeenCount = 0;                 // rows FSeen describes
};

// The kinds of schema list.
inline constexpr int32_t kSchemaProject = 0;
inline constexpr int32_t kSchemaSingle = 1;
inline constexpr int32_t kSchemaUnit = 2;

// The shared schema list of a kind (0 to 2); nothing for another kind.
TXSDSchemaList* SchemaList(int32_t kind);
// The shared findings list, created at start-up (an empty one on first use otherwise).
TXMLEorConsList& XMLEorConsList();
void CreateSchemaCheckState();
void FreeSchemaCheckState();

// One run of the check over one document.
struct TSchemaCheckRun {
  const TXSDSchemaList* Schemas = nullptr;      // the current schema list
  const TCurSetObjList* Dictionary = nullptr;   // the loader's node dictionary (DateAttr), or none
  TXMLEorConsList* Findings = nullptr;          // where findings go
};

// Sets the file label to name + "[" + the file name without its folder + "]" and checks
// `root` and everything below it against run.Schemas, adding to run.Findings.
void CheckXMLForXSD(const TSchemaCheckRun& run, const std::string& fileName, const std::string& name,
                    platform::XmlNode root);

// CheckXMLForXSD over a document read a part at a time (platform::XmlDocument::InParts):
// `root` has its attributes, its element children come in the steps the check is told; the
// findings go to run.Findings at Finish, the same as the check of the whole document makes.
std::unique_ptr<IBidSchemaPartCheck> StartXSDPartCheck(const TSchemaCheckRun& run, const std::string& fileName,
                                                       const std::string& name, platform::XmlNode root);

// The loader's schema check over the shared lists and findings.
class TBidSchemaCheck : public IBidSchemaCheck {
public:
  TBidSchemaCheck();
  ~TBidSchemaCheck() override;
  void ClearFindings() override;
  bool RunSchemaCheck(const std::string& file, const std::string& name, int32_t kind, platform::XmlNode root,
                      const TCurSetObjList* dictionary) override;
  std::unique_ptr<IBidSchemaPartCheck> StartPartCheck(const std::string& file, const std::string& name, int32_t kind,
                                                      platform::XmlNode root, const TCurSetObjList* dictionary) override;

private:
  class TPartCheck;
  // Where findings go: the shared list, or, while a check of a document read a part at a time
  // is under way, the list where what ends meanwhile waits to follow that check's findings
  // (the order a check of each whole document gives).
  TXMLEorConsList& Target();
  std::vector<std::unique_ptr<TXMLEorConsList>> FWaiting;
};
