// TAllDoc, the project: an ordered list of documents that forms a tree through the documents'
// levels (the list is a pre-order walk), an optional system document, project-wide status
// flags and attributes, the project's memo, attribute and modification managers, and the
// project storage in which each document may also have an element of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/model/Doc.h"
#include "doc/storage/DocumentStorage.h"
#include "doc/model/MemLimit.h"
#include "doc/model/MemoManager.h"
#include "doc/model/TableSettings.h"

// The class ID of TAllDoc.
inline constexpr int32_t kProjectClassID = 10000;
// The first int32 of a project stream of the current form.
inline constexpr int32_t kProjectMagic = -788;
// The largest document count a project stream may state.
inline constexpr int32_t kMaxProjectDocs = 1 << 20;

class IDesktopService;

class TAllDoc : public TData {
  LUMTREX_CLASS(TAllDoc, TData)
public:
  TAllDoc();
  ~TAllDoc() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Copies ---------------------------------------------------------------------------------
  // Copies the system document, status, free values, attributes (the GUID only while the
  // clone depth is raised) and a copy of every document, each with a new ID.
  virtual void AssignFrom(const TAllDoc& source);
  virtual void CloneFrom(const TAllDoc& source);
  virtual std::unique_ptr<TAllDoc> Clone();
  // CopyMemoBuffer of every document in order.
  virtual void CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids);

  // A document of the class registered under the ID (10000 reads as 8000) owned by this
  // project, not added; none for an unknown ID or a class that is no document.
  virtual std::unique_ptr<TDoc> CreateDoc(int32_t classID);
  // Frees the system document and every document; status := bit 1 only; no attributes.
  virtual void ClearAll();
  // Documents from templates come with the project document set; none here. The document is
  // made for this project but not added: the caller owns it.
  virtual TDoc* CreateNewDoc(const std::string& fileName, bool useMB);
  // Script values ("{DOC}NAME" asks the document) and functions of the project.
  virtual bool ExpGetValue(const std::string& name, Variant& value);
  virtual bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value);
  virtual void SetChanged(bool value);
  // False, unless the project was read only in part.
  virtual bool GetReadOnly() const { return FPartlyLoaded; }
  virtual void SetReadOnly(bool) {}
  bool ReadOnly() const { return GetReadOnly(); }
  // Loads a document whose pages are not all in memory: through OnNeedLoadDoc when set, else
  // from the storage ("调入doc错" without one).
  virtual void NeedLoadDoc(TDoc* doc, bool& loaded);
  // The project's managers when the kind is enabled: made over the storage on first use
  // (memo: TStorageMemoManager; attribute and modification: TMemoryMemoManager on their
  // index elements) and loaded at once. None without storage.
  virtual IMemoManager* GetMemoManager();
  virtual IMemoManager* GetAttribManager();
  virtual IMemoManager* GetModifyManager();
  // A buffer over the three managers; none when one is missing.
  ComPtr<IMemoManagerBuffer> MemoManagerBuffer();

  // -- Documents ------------------------------------------------------------------------------
  // Gives the document the next free ID and this project as parent; appends (inserts) it.
  TDoc* AddDoc(std::unique_ptr<TDoc> doc);
  TDoc* InsertDoc(std::unique_ptr<TDoc> doc, int32_t index);
  // Removes the document's element from the storage, then frees the document; answers its
  // former position, -1 when it is not here.
  int32_t DeleteDoc(TDoc* doc);
  // Deletes the document with its descendants when it has none or `delChild`; false (nothing
  // deleted) otherwise or when it is not here.
  bool DeleteDocEx(TDoc* doc, bool delChild);
  void MoveDoc(int32_t from, int32_t to);
  void MoveDocTo(TDoc* doc, int32_t to);
  int32_t IndexOfDoc(const TDoc* doc) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(FDocs.size()); }
  TDoc* DocByIndex(int32_t index) const;
  // "@_" + GUID text designates the document with that GUID; other names match captions
  // ignoring letter case; an empty name matches nothing.
  TDoc* DocByName(std::string_view name) const;
  TDoc* DocByID(int32_t id) const;
  static std::string DocNameID(TDoc* doc, bool enID);
  int32_t GetChildCount(std::string_view docName, bool inChilds) const;
  std::string GetChildName(std::string_view docName, int32_t n, bool enID, bool trueID,
                           bool inChilds) const;
  std::string GetParentName(std::string_view docName, bool enID) const;
  int32_t GetChilds(std::vector<std::string>& list) const;
  // The document-level SendMsgTo of each document, with no sending page.
  void SendMsgToAll(int32_t tagType, TDocMessage& message);
  TDoc* SysDoc() const noexcept { return FSysDoc.get(); }
  void SetSysDoc(std::unique_ptr<TDoc> doc) { FSysDoc = std::move(doc); }
  // The settings the tables of its documents read, handed in by whoever makes the set; none
  // (the process's, see TableSettingsOf) until then. A copy of the set (Clone) gets them too.
  const TTableSettings* TableSettings() const noexcept { return FTableSettings ? &*FTableSettings : nullptr; }
  void SetTableSettings(const TTableSettings& settings) { FTableSettings = settings; }
  // The desktop the set shows the busy cursor on while a document is read back from storage,
  // handed in by whoever makes the set; none: no cursor. A copy of the set gets it too.
  void SetDesktop(std::shared_ptr<IDesktopService> desktop) { FDesktop = std::move(desktop); }

  // -- State ----------------------------------------------------------------------------------
  void SetVersion(int32_t v) noexcept {
    if (FVersion < v) FVersion = v;
  }
  int32_t Version() const noexcept { return FVersion; }
  int32_t LoadingVer() const noexcept { return FLoadingVer; }
  int32_t TypeID() const noexcept { return FTypeID; }
  uint32_t StatusSetValue() const noexcept { return FStatusSet; }
  void SetStatusSetValue(uint32_t v) noexcept { FStatusSet = v; }
  void SetStatusSetBit(int bit, bool value) noexcept;
  bool GetStatusSetBit(int bit) const noexcept;
  void SetAttrib(std::string_view name, std::string_view value) {
    SetAttribLine(FAttribs, name, value);
  }
  std::string GetAttrib(std::string_view name) const { return GetAttribLine(FAttribs, name); }
  std::vector<std::string>& AttribList() noexcept { return FAttribs; }
  int32_t Remi() const noexcept { return FRemi; }
  void SetRemi(int32_t v) noexcept { FRemi = v; }
  bool Changed() const noexcept { return FChanged; }
  void ClearChangedStatus() noexcept { FChanged = false; }
  // True when set or when the project has no storage.
  bool IncludeTables() const noexcept { return FIncludeTables || !FUseStorage; }
  void SetIncludeTables(bool v) noexcept { FIncludeTables = v; }
  bool UseStorage() const noexcept { return FUseStorage; }
  void SetUseStorage(bool v) noexcept { FUseStorage = v; }
  IDocumentStorage* StorageFile() const noexcept { return FStorageFile.Get(); }
  // Managers made over the previous storage are dropped.
  void SetStorageFile(ComPtr<IDocumentStorage> storage);
  bool EnabledMemoManager = true;
  bool EnabledAttribManager = true;
  bool EnabledModifyManager = true;
  bool DisTransOldAttrib = false;
  // Read with failures ignored: part of what was stored is missing.
  bool PartlyLoaded() const noexcept { return FPartlyLoaded; }
  std::string FileName() const;
  // U+0005 "MainDoc" + the ID as 8 upper-case hexadecimal digits.
  static std::string IdToFileName(int32_t id);

  std::function<void(TAllDoc*)> OnDocChanged;
  TLoadErrorEvent OnLoadError;
  std::function<void(TAllDoc*, TDoc*, bool&)> OnNeedLoadDoc;

  // -- Forms ----------------------------------------------------------------------------------
  // "Attribs", then "ChildDocs": per document a "DocType" element with its class ID and an
  // element named by its caption with its XML form. The system document is left out.
  void XMLEnCode(platform::XmlNode node) const override;
  // Reads that form: each document is made from the "DocType" before its element. A failure
  // leaves the project as it was.
  void XMLDecode(platform::XmlNode node) override;
  void SaveToStream(TStream& stream) const override;
  // Reads either form; a failure not handled by OnLoadError raises and leaves the project as
  // it was.
  void LoadFromStream(TStream& stream) override;
  bool SaveToAloneFile(const std::string& fileName);
  bool LoadFromAloneFile(const std::string& fileName);

  // -- Storage --------------------------------------------------------------------------------
  bool LoadFromStgFile(IDocumentStorage& storage);
  bool SaveToStgFile(IDocumentStorage& storage);
  void LoadDocFromToStorage(IDocumentStorage& storage, TDoc& doc) const;
  static void SaveDocToToStorage(IDocumentStorage& storage, TDoc& doc);
  void SaveDocsToStorage(IDocumentStorage& storage, bool forced);
  void LoadDocsFromStorage(IDocumentStorage& storage);
  // Writes a loaded document into its element and drops its pages that are not preloaded.
  void CommitDoc(TDoc& doc);

protected:
  int32_t NextID() const;
  // The documents from `doc` on that form its subtree (the document first); empty when it is
  // not here.
  std::vector<TDoc*> Subtree(const TDoc* doc) const;
  // The position where a walk over the children of `docName` starts and the child level; -1
  // when the name designates no document.
  int32_t WalkStart(std::string_view docName, int32_t& childLevel) const;
  IMemoManager* Manager(int kind);
  // CREATEDOC: a document from a template placed by a reference document.
  void CreateDocByScript(TVarList& params, Variant& value);

  int32_t FVersion = 1000;
  uint32_t FStatusSet = 0;
  std::vector<std::string> FAttribs;
  int32_t FRemi = 0;
  std::unique_ptr<TDoc> FSysDoc;
  int32_t FLoadingVer = 0;
  bool FChanged = false;
  std::vector<std::unique_ptr<TDoc>> FDocs;
  bool FIncludeTables = true;
  bool FUseStorage = false;
  bool FPartlyLoaded = false;
  ComPtr<IDocumentStorage> FStorageFile;
  ComPtr<IMemoManager> FManagers[3];
  int32_t FTypeID = kProjectClassID;
  std::optional<TTableSettings> FTableSettings;
  std::shared_ptr<IDesktopService> FDesktop;
};

// The project as the memory-limit functions see it: its documents in order, their attributes,
// and CommitDoc of the project; without a storage to commit to, a document is unloaded into its
// own memory copy (TDoc::UnMountData) and mounts again from it.
class TProjectMemLimit : public IMemLimitProject {
public:
  explicit TProjectMemLimit(TAllDoc& project) : FProject(project) {}
  int DocCount() override { return FProject.Count(); }
  TData* Doc(int index) override { return FProject.DocByIndex(index); }
  std::string DocAttrib(TData* doc, std::string_view name) override;
  void CommitDoc(TData* doc) override;

private:
  TAllDoc& FProject;
};

// Project storages from the storage manager service: a new unopened one (type 0: chosen by
// path), or one opened with mode 0 (read), 2 (read and write) or 4 (create).
void CreateDocumentStorage(const std::string& path, int32_t type, ComPtr<IDocumentStorage>& storage);
void OpenDocumentStorage(const std::string& path, int32_t mode, int32_t type,
                         ComPtr<IDocumentStorage>& storage);
