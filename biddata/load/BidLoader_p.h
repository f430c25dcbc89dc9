// The state of one load (TBidLoader's): the archive, the node dictionary and the DOMs of the
// load, the level slots, the documents being filled and the memory relief. Private to the
// loader's folder.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biddata/load/BidDictionary.h"
#include "biddata/load/BidLoader.h"
#include "platform/settings/IniFile.h"
#include "platform/xml/XmlAttributeText.h"
#include "platform/xml/XmlDom.h"

class TAllDoc;
class TDoc;
class TDocUnmounter;
class TLoadRelief;

// The number of level slots (levels 1 to 16).
inline constexpr int32_t kLevelSlots = 16;

// Every member is the loader's own; TBidLoader forwards Load and Notes.
class TBidLoader::TImpl {
public:
  class TBidEntries;

  TImpl();
  ~TImpl();
  bool Load(TBidLoadContext& context, TAllDoc& SjDoc, bool NeedCheck, const std::atomic<bool>* cancel);
  bool Run(TBidLoadContext& context, TAllDoc& sjDoc);
  void ReleaseLoadState();
  void BuildDictionary(platform::XmlNode root);
  TNodeSetRec* BuildNodeSet(platform::XmlNode element, int depth);
  void WalkBidNode(platform::XmlNode element, bool dropWalked = false);
  void AskRowPages(const platform::XmlDocument& xml);
  void WalkParts(platform::XmlDocument& xml, IBidSchemaPartCheck* check);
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
  void PlanFiles();
  std::optional<size_t> ReadNextAhead(size_t current);
  void Relieve(std::vector<TDoc*> docs);
  void AwaitRelief();
  std::unique_ptr<TDoc> CreateFromTemplate(const std::string& path);
  std::string Caption(std::string_view name, std::string_view value);
  // Whether the captions file can be used: a missing or malformed one is said by name.
  bool CaptionsFileUsable(const std::string& path);
  IBidLoadTable* TableOf(TDoc* doc, std::string_view name) const;
  void Note(std::string text);
  // Tells the user (once) of a part of the file or of the installation that is not loaded, and
  // keeps the text for NotLoaded.
  void TellNotLoaded(std::string text, TMsgDlgType type = TMsgDlgType::mtWarning);
  void TellTemplateFault(const std::string& path, std::string_view kind);
  std::string DocTitle(platform::XmlNode element, std::string_view kind, const std::string& name) const;
  // Hands a notice to the Ask of the context being loaded.
  TModalResult Tell(std::string text, std::string caption, TMsgDlgType type) const;
  void CheckCancel() const;

  bool FNeedCheck = false;
  // The context's, for one load.
  TBidAsk FAsk;
  std::shared_ptr<IBidSchemaCheck> FSchemaCheck;
  std::function<int64_t()> FWorkingSetProbe;  // the process's own measurement when the context gives none
  std::function<TDoc*()> FActiveChildDoc;
  const std::atomic<bool>* FCancel = nullptr;
  size_t FXmlPartBytes = 0;  // the context's XmlPartBytes
  int64_t FXmlBytesToCome = 0;  // of the archive's files but "Project", those not read yet
  // Reading ahead: the entries of the document files in the order of the project tree, how far
  // the load got in it, and whether the next file is read ahead (the context's ReadAhead, until
  // the memory relief unloads documents).
  std::vector<size_t> FPlannedFiles;
  size_t FPlannedAt = 0;
  bool FReadAheadOn = false;
  TAllDoc* FSjDoc = nullptr;
  TDoc* FCurDoc = nullptr;
  IBidLoadTable* FCurTable = nullptr;
  TDoc* FCurTableDoc = nullptr;  // the document of FCurTable
  std::array<IBidLoadRow*, kLevelSlots + 1> FSlots{};
  std::string FProName;
  std::unique_ptr<TBidEntries> FEntries;  // the archive being loaded, open for the load
  size_t FProjectEntry = 0;
  std::string FCaptionsFile;
  std::unique_ptr<platform::IniFile> FCaptions;  // the captions file, read once for the load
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
  // The dictionary entries of the element names WalkBidNode looked up last, for the load: rows
  // come as runs of a few names in turn (a row, its feature and work-content lines), and a file
  // read a part at a time is walked sibling by sibling.
  struct TKnownName {
    std::string Name;
    TNodeSetRec* Entry = nullptr;
  };
  std::array<TKnownName, 8> FKnownNames;
  size_t FKnownCount = 0, FNextKnown = 0;
  std::vector<int32_t> FWalkDepths;  // WalkBidNode's path (walks nest), kept for its memory
  std::unique_ptr<TDoc> FSinglePrototype;
  std::unique_ptr<TDoc> FUnitPrototype;
  std::vector<std::string> FNotes;
  std::vector<std::string> FNotLoaded;  // what TellNotLoaded told, for TBidLoader::NotLoaded
  // Memory relief of the load: finished documents are unloaded on a thread of its own while
  // the next one is read. Made when first needed; each document boundary waits for what the
  // previous one handed over, and the load for everything before it ends.
  std::unique_ptr<TDocUnmounter> FUnmounter;
  std::unique_ptr<TLoadRelief> FRelief;  // what the relief plans with, for the load
};
