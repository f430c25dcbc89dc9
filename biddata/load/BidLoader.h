// The bid-file loader: turns one ZWQ bid file into a document set, one document per
// project-tree node (the total project, each single project, each unit project), each made
// from a template and filled with the rows of its bid tables. A node dictionary
// ("LoadXmlDictionarySet_QD.xml" in the system folder) says for every element name of the bid
// XML what kind of node it is and which template, table, detail kind and row properties belong
// to it; the captions file ("XMLFileInfor.ini", beside it) turns raw attribute values into the
// texts shown. Tables and rows are reached through BidLoaderTargets.h.
//
// Runs on the load thread, one load at a time; the next document file is read on a thread of
// its own while the current one is walked (ReadAhead.h), until the memory relief unloads
// documents. What the user is to be told goes to the load context's Ask (BidLoadContext.h); the
// loader shows no message box itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "biddata/load/BidLoadContext.h"
#include "platform/xml/XmlDom.h"

class TAllDoc;
class TDoc;
class TCurSetObjList;  // BidDictionary.h

// A schema check of one XML file read a part at a time (platform::XmlDocument::NextStep): told
// every step in turn, it makes the findings a check of the whole document makes.
class IBidSchemaPartCheck {
public:
  virtual ~IBidSchemaPartCheck() = default;
  // An opened element (it has element children, which come in the steps up to its Close).
  virtual void Open(platform::XmlNode element) = 0;
  // A node of a part and everything below it.
  virtual void Part(platform::XmlNode node) = 0;
  // The end of the element opened last.
  virtual void Close() = 0;
  // After the last step: the findings go where RunSchemaCheck puts them.
  virtual void Finish() = 0;
};

// The schema check the loader can run on every XML file, given by the load context.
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
  // As RunSchemaCheck over a document read a part at a time, whose element `root` has its
  // attributes and element children still to come. None when the check needs the whole
  // document (the loader then parses it whole).
  virtual std::unique_ptr<IBidSchemaPartCheck> StartPartCheck(const std::string& file, const std::string& name,
                                                              int32_t kind, platform::XmlNode root,
                                                              const TCurSetObjList* dictionary) {
    (void)file, (void)name, (void)kind, (void)root, (void)dictionary;
    return nullptr;
  }
};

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
  const std::vector<std::string>& Notes() const noexcept;
  // What the load told the user of parts it could not load, each once, oldest first: a single
  // or unit project whose file is damaged, empty or of another kind, a document template of the
  // installation that is missing or damaged. The load is not whole when there is any.
  const std::vector<std::string>& NotLoaded() const noexcept;

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;  // BidLoader_p.h
};

// Whether a load with `mode` reads the next document file ahead: On always, Off never, Auto
// where the calling thread may run on two processors or more (on one, the reading thread could
// only take turns with the walk).
bool BidLoadReadsAhead(TBidReadAhead mode);

// Loads the context's file into SjDoc: true when the project XML was read and walked; false
// when unpacking failed, the project file or the dictionary file is missing, or the project
// XML cannot be read.
bool LoadBidData(TBidLoadContext context, TAllDoc& SjDoc, bool NeedCheck);

// Memory relief when the document window changes its current document: unloads the pages of
// every document but Keep and Keep2 (and of their related documents) when the process is over
// its limit. A load relieves through its own plan (LoadRelief.h).
void UnMountOtherDocs(TAllDoc& DocSet, TDoc* Keep, TDoc* Keep2);
