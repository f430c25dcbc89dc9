// The bid-file loader: turns one ZWQ bid file into a document set, one document per
// project-tree node (the total project, each single project, each unit project), each made
// from a template and filled with the rows of its bid tables. A node dictionary
// ("LoadXmlDictionarySet_QD.xml" in the system folder) says for every element name of the bid
// XML what kind of node it is and which template, table, detail kind and row properties belong
// to it; the captions file ("XMLFileInfor.ini", beside it) turns raw attribute values into the
// texts shown. Tables and rows are reached through BidLoaderTargets.h.
//
// Runs on the load thread, one load at a time. What the user is to be told goes to the load
// context's Ask (BidLoadContext.h); the loader shows no message box itself.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "biddata/load/BidLoadContext.h"
#include "biddata/model/BidLoaderTargets.h"
#include "platform/Bindings.h"
#include "platform/XmlAttributeText.h"
#include "platform/XmlDom.h"

class TAllDoc;
class TDoc;
class TDataPageBase;
class TDocUnmounter;
class TLoadRelief;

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
// The number of level slots (levels 1 to 16).
inline constexpr int32_t kLevelSlots = 16;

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
  // PairAt for a position below KeptCount() and a name as the document holds it
  // (zero-terminated): the name seen there before is compared without measuring the new one.
  TAttributesRec* KeptPairAt(size_t position, const char* name) {
    const TSeenName& seen = FSeenAt[position];
    return std::strcmp(seen.Name.c_str(), name) == 0 ? seen.Pair : PairAt(position, std::string_view(name));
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

// The schema check the loader can run on every XML file. Until one is bound the check is not
// available.
class IBidSchemaCheck {
public:
  virtual ~IBidSchemaCheck() = default;
  // Empties the findings list.
  virtual void ClearFindings() = 0;
  // Checks the document whose element is `root`, read from `file` of the project named `name`,
  // against the schema list of `kind` (0 project, 1 single project, 2 unit project); places
  // in messages use `dictionary` (may be none). False when no check ran.
  virtual bool RunSchemaCheck(const std::string& file, const std::string& name, int32_t kind,
                              platform::XmlNode root, const TCurSetObjList* dictionary) = 0;
};
struct BBidSchemaCheck {
  using Type = std::shared_ptr<IBidSchemaCheck>;
  static constexpr std::string_view Name = "BidSchemaCheck";
  static Type Default() { return {}; }
};
std::shared_ptr<IBidSchemaCheck> BidSchemaCheck();

// The state of one load. Use LoadBidData unless the notes or the cancel flag are wanted.
class TBidLoader {
public:
  TBidLoader();
  ~TBidLoader();
  TBidLoader(const TBidLoader&) = delete;
  TBidLoader& operator=(const TBidLoader&) = delete;

  // Loads the context's file into SjDoc (see LoadBidData) with its dictionary and templates,
  // taking over what the pre-check left in it: the open archive and the parsed "Project"
  // (parsed here when empty). `cancel`, when given, is checked before every node; a set flag
  // ends the load with false. What the user is to be told goes to the context's Ask, and a
  // notice's answer is the Ask's. Raises only what the document set raises.
  bool Load(TBidLoadContext& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel = nullptr);
  bool Load(TBidLoadContext&& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel = nullptr);
  // What the load noticed without telling the user (rows above level 16, unpacking errors,
  // documents a template could not give, a cancel), oldest first.
  const std::vector<std::string>& Notes() const noexcept { return FNotes; }

private:
  struct TSlots;
  class TBidEntries;
  bool Run(TBidLoadContext& context, TAllDoc& sjDoc);
  void ReleaseLoadState();
  void BuildDictionary(platform::XmlNode root);
  TNodeSetRec* BuildNodeSet(platform::XmlNode element, int depth);
  void WalkBidNode(platform::XmlNode element, bool dropWalked = false);
  void HandleBidNode(platform::XmlNode element, TNodeSetRec& entry);
  bool HoldsKnownNode(platform::XmlNode root) const;
  void HandleDoc(platform::XmlNode element, TNodeSetRec& entry);
  void HandleTable(platform::XmlNode element, TNodeSetRec& entry);
  void HandleTableMx(platform::XmlNode element, TNodeSetRec& entry);
  void HandleXmxx(platform::XmlNode element, TNodeSetRec& entry);
  void HandleBzsm(platform::XmlNode element, TNodeSetRec& entry);
  void HandleAttributes(platform::XmlNode element, TNodeSetRec& entry);
  void HandleFeatureText(platform::XmlNode element, TNodeSetRec& entry, bool features);
  void FlushFeatureText();
  void HandleChildMx(platform::XmlNode element, TNodeSetRec& entry);
  int32_t GetMxDepth(platform::XmlNode element) const;
  int32_t GetDocNodeLevel(platform::XmlNode element) const;
  void SetRecProps(IBidLoadRow& row, platform::XmlNode element, TNodeSetRec& entry);
  void RegisterRow(IBidLoadRow* row);
  IBidLoadRow* Slot(int32_t level) const;
  void EmptySlots();
  void FillXmxxFromAttrs(platform::XmlNode element, TDoc& doc);
  void FillXtxxFromAttrs(platform::XmlNode element, TDoc& doc);
  void FinishLoadedDoc(TDoc* doc);
  void RelieveForTheRest(TDoc* keep);
  void Relieve(std::vector<TDoc*> docs);
  void AwaitRelief();
  std::unique_ptr<TDoc> CreateFromTemplate(const std::string& path);
  std::string Caption(std::string_view name, std::string_view value);
  // Whether the captions file can be used: a missing or malformed one is said by name.
  bool CaptionsFileUsable(const std::string& path);
  IBidLoadTable* TableOf(TDoc* doc, std::string_view name) const;
  void Note(std::string text);
  // Hands a notice to the Ask of the context being loaded.
  TModalResult Tell(std::string text, std::string caption, TMsgDlgType type) const;
  void CheckCancel() const;

  bool FNeedCheck = false;
  TBidAsk FAsk;  // the context's, for one load
  const std::atomic<bool>* FCancel = nullptr;
  TAllDoc* FSjDoc = nullptr;
  TDoc* FCurDoc = nullptr;
  IBidLoadTable* FCurTable = nullptr;
  TDoc* FCurTableDoc = nullptr;  // the document of FCurTable
  std::array<IBidLoadRow*, kLevelSlots + 1> FSlots{};
  std::string FProName;
  std::unique_ptr<TBidEntries> FEntries;  // the archive being loaded, open for the load
  size_t FProjectEntry = 0;
  std::string FCaptionsFile;
  std::string FMbDir;  // the template folder of the load
  std::unique_ptr<TCurSetObjList> FDictionary;
  platform::XmlDocument FDictDom;
  platform::XmlDocument FProjectDom;
  platform::XmlDocument FDocXml;
  std::vector<platform::XmlDocument> FRetiredXml;  // files of nested documents
  int FDocNesting = 0;
  bool FLevelNoted = false;
  int32_t FCurMxDepth = 0;  // GetMxDepth of the node being handled
  // The feature, work-content and QdType properties of the row class seen last.
  struct TFeatureProp {
    const void* RowClass = nullptr;
    TBidProp Prop;
  };
  TFeatureProp FXmtzProp, FGznrProp, FQdTypeProp;
  // The feature or work-content text a run of lines builds for one row: written to the row once
  // the run ends (at the next node of another kind, or a line for another row or property),
  // instead of copying the growing text into the row at every line.
  struct TPendingText {
    IBidLoadRow* Row = nullptr;
    TBidProp Prop;
    std::string Text;
  };
  TPendingText FPendingText;
  std::string FLineText;  // the text of one line, built in place
  std::vector<platform::XmlAttributeText> FAttrTexts;  // the attributes of the element being read
  std::unique_ptr<TDoc> FSinglePrototype;
  std::unique_ptr<TDoc> FUnitPrototype;
  std::vector<std::string> FNotes;
  // Memory relief of the load: finished documents are unloaded on a thread of its own while
  // the next one is read. Made when first needed; each document boundary waits for what the
  // previous one handed over, and the load for everything before it ends.
  std::unique_ptr<TDocUnmounter> FUnmounter;
  std::unique_ptr<TLoadRelief> FRelief;  // what the relief plans with, for the load
};

// Loads the context's file into SjDoc: true when the project XML was read and walked; false
// when unpacking failed, the project file or the dictionary file is missing, or the project
// XML cannot be read.
bool LoadBidData(TBidLoadContext context, TAllDoc& SjDoc, bool NeedCheck);

// Memory relief before a single or unit project, and after a document was finished: unloads
// the pages of documents (and of their related documents) when the process is over its limit.
void UnMountOtherDocs(TAllDoc& DocSet, TDoc* Keep, TDoc* Keep2);
void UnMountDocPair(TAllDoc& DocSet, TDoc* Doc, TDoc* Except);
