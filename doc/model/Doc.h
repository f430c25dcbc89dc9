// TDoc, an ordered set of data pages with a caption, a level in the project's document tree,
// status flags, free attributes and access to the project's memo managers. A document keeps
// all its pages in its own stream, or only the preloaded ones (EnPreLoad) and mounts the rest
// from the project's storage when first needed; it can also unmount its pages into memory.
// Messages go to pages chosen by class ID, by table name or to all, with the calculation list
// that orders recalculation by level.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/MemoManagerBuffer.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/PageList.h"
#include "doc/model/PageSaver.h"
#include "doc/model/TableSettings.h"

class TAllDoc;
class TDoc;

// What a load-error handler decides for a failing page or document.
enum TFileLoadErrorAction : int32_t { flaException = 0, flaAbort = 1, flaIgnore = 2 };

// OnLoadError(sender, object being read or none, failure, action).
using TLoadErrorEvent =
    std::function<void(TObject* sender, TObject* obj, const std::exception& error,
                       TFileLoadErrorAction& action)>;

// The largest page count a document stream may state.
inline constexpr int32_t kMaxDocPages = 1 << 20;
// The class ID of TDoc.
inline constexpr int32_t kDocClassID = 8000;

class TDoc : public TData {
  LUMTREX_CLASS(TDoc, TData)
public:
  explicit TDoc(TAllDoc* owner = nullptr);
  ~TDoc() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Pages ----------------------------------------------------------------------------------
  // Appends the page without loading missing ones: its table name is upper-cased, the document
  // becomes its parent, and the document is marked changed.
  TDataPageBase* AddTable(std::unique_ptr<TDataPageBase> page);
  TDataPageBase* AddPage(std::unique_ptr<TDataPageBase> page) { return AddTable(std::move(page)); }
  // Frees the page and answers its former position; -1 (nothing freed) when it is not here.
  int32_t DeleteTable(TDataPageBase* page);
  // Frees every page, the last first.
  void ClearTables();
  void MoveTable(int32_t from, int32_t to) { FTables.Move(from, to); }
  int32_t IndexOfTable(const TDataPageBase* page) { return FTables.IndexOf(page); }
  // The number of pages (missing pages loaded first).
  int32_t TableCount();
  // The page at a position; none outside 0 .. count - 1.
  TDataPageBase* GetTable(int32_t index);
  TDataPageBase* TableByName(std::string_view name);
  // "PAGE@SUB" names the sub-table SUB of the page PAGE; other names as TableByName.
  TDataPageBase* TableByNameEx(std::string_view name);
  TDataPageBase* TableByType(int32_t type);
  TDataPageBase* TableByTypeEx(int32_t type);
  // A page of the class registered under the ID, made for this document (not added); none when
  // the ID is unknown or not a page class.
  virtual std::unique_ptr<TDataPageBase> CreateTable(int32_t classID);
  TManageObjList& Pages() noexcept { return FTables; }
  int PageCount() { return FTables.Count(); }
  TDataPageBase* Page(int index) { return FTables.Item(index); }
  // Pages kept beside the list (owned); messages reach them after the listed pages.
  std::vector<std::unique_ptr<TDataPageBase>>& AltPages() noexcept { return FAltPages; }

  // -- Copies ---------------------------------------------------------------------------------
  // Copies the header, level, current numbers, status, include flag, attributes and free values
  // (the GUID only while the clone depth is raised) and a copy of every page of the source.
  virtual void AssignFrom(const TDoc& source);
  virtual void CloneFrom(const TDoc& source);
  virtual std::unique_ptr<TDoc> Clone();

  // -- State ----------------------------------------------------------------------------------
  TTableHead Head;
  int32_t Level = 0;
  uint16_t CurPageNo = 0;
  uint16_t CurGroupNo = 0;
  std::string Filter;
  std::string DefaultExt;
  // Read only while the program runs; never stored.
  bool RunningReadOnly = false;

  void SetVersion(int32_t version) noexcept {
    if (Head.Version < version) Head.Version = version;
  }
  const std::string& TableName() const noexcept { return Head.Name; }
  std::string DocNameID() { return "@_" + UniqIDStr(); }
  int32_t LoadingVer() const noexcept { return FLoadingVer; }
  int32_t DocType() const noexcept { return FDocType; }
  TAllDoc* Parent() const noexcept { return FParent; }
  void SetParent(TAllDoc* parent) noexcept { FParent = parent; }
  // The settings its tables read: its set's; before it joins a set (a document a template
  // gives), those handed to it for the set it is made for; none: the process's
  // (TableSettingsOf).
  const TTableSettings* TableSettings() const noexcept;
  void SetTableSettings(const TTableSettings& settings) { FTableSettings = settings; }
  int32_t ID() const noexcept { return FID; }
  void SetID(int32_t id) noexcept { FID = id; }
  int32_t ShowStatus() const noexcept { return FShowStatus; }
  void SetShowStatus(int32_t v) noexcept { FShowStatus = v; }
  int32_t CompressType() const noexcept { return FCompressType; }
  void SetCompressType(int32_t v) noexcept { FCompressType = v; }
  int32_t Remi() const noexcept { return FRemi; }
  void SetRemi(int32_t v) noexcept { FRemi = v; }
  bool IncludeTables() const noexcept { return FIncludeTables; }
  void SetIncludeTables(bool v) noexcept { FIncludeTables = v; }
  bool LoadedTables() const noexcept { return FLoadedTables; }
  // Drops the pages that are not preloaded (when all were loaded), then sets the flag; after
  // false the pages are mounted again when next asked for.
  void SetLoadedTables(bool value);
  // Read by a load that handled failures by ignoring them: the document lacks part of what was
  // stored, so it is read only and is not written over its file without asking.
  bool PartlyLoaded() const noexcept { return FPartlyLoaded; }

  uint32_t StatusSetValue() const noexcept { return FStatusSet; }
  void SetStatusSetValue(uint32_t v) noexcept { FStatusSet = v; }
  // Bit taken modulo 32.
  void SetStatusSetBit(int bit, bool value) noexcept;
  bool GetStatusSetBit(int bit) const noexcept;
  bool IsHide() const noexcept { return GetStatusSetBit(6); }
  bool IsSelected() const noexcept { return GetStatusSetBit(7); }
  // Status bit 0 of the document (the document query message answers it).
  uint32_t DocStatus() const noexcept { return FStatusSet; }
  void SetDocStatus(uint32_t value) noexcept { FStatusSet = value; }
  void SetAttrib(std::string_view name, std::string_view value) {
    SetAttribLine(FAttribs, name, value);
  }
  std::string GetAttrib(std::string_view name) const { return GetAttribLine(FAttribs, name); }
  std::vector<std::string>& AttribsList() noexcept { return FAttribs; }

  // The project's read-only flag, status bit 1 or RunningReadOnly.
  virtual bool GetReadOnly() const;
  virtual void SetReadOnly(bool value) { SetStatusSetBit(1, value); }
  bool ReadOnly() const { return GetReadOnly(); }

  bool Changed() const noexcept { return FChanged; }
  // Sticky: only ClearChangedStatus and loading clear the flag. Setting it marks the project
  // changed and fires OnDocChanged.
  virtual void SetChanged(bool changed);
  void ClearChangedStatus() noexcept { FChanged = false; }
  std::function<void(TDoc*)> OnDocChanged;
  TLoadErrorEvent OnLoadError;

  // The undo store of the document's pages.
  TPageSaver& PageSaver() noexcept { return *FPageSaver; }

  virtual std::string TranslateName(std::string_view name) { return std::string(name); }
  // Script values ("PAGE$NAME" asks the page) and functions of the document.
  virtual bool ExpGetValue(const std::string& name, Variant& value);
  virtual bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value);
  // The document's own managers, made on first use over the project's storage (index element
  // prefix + ID as six or more hexadecimal digits); the first time an index element is
  // missing, the memos of the document's records move there from the project's managers.
  // None without a project, without its storage, or when the project hands out none.
  virtual IMemoManager* GetMemoManager();
  virtual IMemoManager* GetAttribManager();
  virtual IMemoManager* GetModifyManager();
  // A buffer over the three managers; none when one is missing.
  ComPtr<IMemoManagerBuffer> MemoManagerBuffer();
  // CopyMemoBuffer of every page, in order.
  virtual void CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids);
  // The index element of the document's manager of a kind (0 memo, 1 attribute, 2 modification).
  std::string ManagerIndexName(int kind) const;

  // -- Forms ----------------------------------------------------------------------------------
  // The header fields, "Attribs" and, with IncludeTables, "ChildTables": per page a
  // "TableType" element with its class ID, then an element named by its table name.
  void XMLEnCode(platform::XmlNode node) const override;
  // Reads that form; pages are made from each "TableType" and decode the element after it.
  void XMLDecode(platform::XmlNode node) override;
  void SaveToStream(TStream& stream) const override;
  // Reads a document stream of any version from 100 on. A failure that is not handled by
  // OnLoadError raises and leaves the document as it was.
  void LoadFromStream(TStream& stream) override;
  // Writes the document into the file (aside, then renamed); false after a failure, reported
  // as "文档保存失败".
  bool SaveToAloneFile(const std::string& fileName);
  // False when the file is missing or cannot be read; nothing is shown.
  bool LoadFromAloneFile(const std::string& fileName);

  // -- Mounting -------------------------------------------------------------------------------
  // Loads the missing pages: from the document's own memory copy when it was unmounted, else
  // through the project's storage.
  void MountData();
  // Writes the whole document into memory and drops the pages that are not preloaded.
  void UnMountData();
  bool HasInnerData() const noexcept { return FInnerData != nullptr; }
  // The size of the memory copy in bytes; 0 without one.
  int64_t InnerDataBytes() const noexcept;

  // -- Messages -------------------------------------------------------------------------------
  // To every page (and its sub-tables) matching `tagType`, the sender left out; answers the last
  // result, -1 when none.
  int32_t SendMsgTo(TDataPageBase* sender, int32_t tagType, TDocMessage& message);
  // To every page but the sender, with its direct sub-tables.
  int32_t SendMsgToAll(TDataPageBase* sender, TDocMessage& message);
  // To every page whose table name equals `tableName` exactly, the sender included.
  int32_t SendMsgToName(TDataPageBase* sender, std::string_view tableName, TDocMessage& message);
  // Code 5 answers the document query (p1 := 1 when status bit 0 is set) and 5; any other code
  // answers 0.
  virtual int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message);
  // The pages of level 0 or more below `level`, by ascending level, equal levels in document
  // order; answers the count.
  int32_t GetCalcList(std::vector<TDataPageBase*>& list, int32_t level);

protected:
  // Every page, then every alternate page, in order (missing pages loaded first).
  template <class F>
  void ForEachPage(F&& body);
  void LoadInnerData();
  void SaveInnerData();
  IMemoManager* DocManager(int kind);
  // Moves the memos of the records held by the pages from the project's managers into the
  // document's own index elements.
  void TransOldMemos();

  TManageObjList FTables;
  std::unique_ptr<TPageSaver> FPageSaver = std::make_unique<TPageSaverMemory>();
  std::vector<std::unique_ptr<TDataPageBase>> FAltPages;
  bool FChanged = false;
  int32_t FLoadingVer = 0;
  bool FLoadedTables = true;
  bool FIncludeTables = true;
  bool FPartlyLoaded = false;
  uint32_t FStatusSet = 0;
  int32_t FID = 0;
  int32_t FShowStatus = 0;
  int32_t FCompressType = 0;
  std::vector<std::string> FAttribs;
  int32_t FRemi = 0;
  int32_t FDocType = kDocClassID;
  TAllDoc* FParent = nullptr;
  std::optional<TTableSettings> FTableSettings;
  std::unique_ptr<TMemoryStream> FInnerData;
  std::recursive_mutex FLock;
  // Memo, attribute and modification manager of the document's own.
  ComPtr<IMemoManager> FManagers[3];
};
