/*
 * Holds a document's pages in a list that may be only partly in memory and completes it when
 * missing pages are asked for. The list's OnNeedLoad callback and TableCount lead to MountData,
 * which reads the memory copy left by UnMountData or, without one, asks the project. The memory
 * copy uses the same SaveToStream and LoadFromStream as the stored form, with PacketSwitches
 * telling both which case they serve. FLoadedTables records whether mounting is still due, and
 * FLock guards mounting and unmounting. The memo managers are opened on first use under names
 * built from FID, so the ID must be set before they are asked for.
 */
#include "doc/model/Doc.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>

#include <filesystem>

#include "base/core/crypto/PacketCipher.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/ZStreams.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "base/core/threads/RunLocked.h"
#include "doc/model/MemoManager.h"
#include "doc/model/ObjManager.h"
#include "doc/storage/StorageFile.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

// Versions of the document stream at which fields were added.
constexpr int32_t kVerRecordSize = 110;
constexpr int32_t kVerStatus = 120;
constexpr int32_t kVerAttribs = 121;
constexpr int32_t kVerCompress = 122;
// The GUID, the FRems text and the total page count came with this version. The list of preloaded
// pages in a document without its tables is read only above it, so from 1000 on.
constexpr int32_t kVerGuid = 999;
// SaveToStream writes every field regardless of Head.Version, so it never states a version below
// this one; LoadFromStream would otherwise skip fields that are there.
constexpr int32_t kDocMinVersion = 1000;

constexpr const char* kWrongFileType = "错误的文件类型";
// The output cap of a page read back from the document's own memory copy: a page of a large
// bill is well over the cap that guards files, and the copy is no outside input.
constexpr int64_t kInnerCopyInflateLimit = INT64_MAX;

// Answers -1 for pages that are stored uncompressed. Saving and loading both ask here, so an
// unknown type such as 7 is written raw and read back raw.
int ZLevelOf(int32_t compressType) {
  switch (compressType) {
    case 1: return zcFastest;
    case 2: return zcDefault;
    case 3: return zcMax;
    default: return -1;
  }
}

}  // namespace



TDoc::TDoc(TAllDoc* owner) : FParent(owner) {
  Head.FileID = "DEFVQ";
  Head.Version = kDocMinVersion;
  Head.Name = "分项工程";
  Filter = "分项工程文件[*.FGC]|*.FGC";
  DefaultExt = ".FGC";
  // The callback holds this document's address, so the list must not outlive the document or be
  // handed to another one.
  FTables.OnNeedLoad = [this](TManageObjList&) { MountData(); };
}

TDoc::~TDoc() = default;

TObject* TDoc::CreateInstance(TObject* owner) { return new TDoc(ObjectAs<TAllDoc>(owner)); }

// -- Pages ------------------------------------------------------------------------------------

TDataPageBase* TDoc::AddTable(std::unique_ptr<TDataPageBase> page) {
  // Taken before the move below empties the unique_ptr; the list owns the page from then on and
  // the caller gets a borrowed pointer.
  TDataPageBase* raw = page.get();
  raw->SetTableName(UpperCaseAscii(raw->TableName));
  raw->SetParentDoc(this);
  FTables.Add(std::move(page));
  SetChanged(true);
  return raw;
}

int32_t TDoc::DeleteTable(TDataPageBase* page) {
  if (!page) return -1;
  // IndexOf is asked first because Delete works by position. This method does not call SetChanged,
  // unlike AddTable.
  const int32_t at = FTables.IndexOf(page);
  if (at >= 0) FTables.Delete(at);
  return at;
}

void TDoc::ClearTables() {
  // Counts the loaded pages only, as there is nothing to free for a missing one. Going from the
  // end keeps the lower positions valid after each deletion.
  for (int i = FTables.LoadedCount(); i-- > 0;) FTables.Delete(i);
}

int32_t TDoc::TableCount() {
  if (!FLoadedTables) MountData();
  return FTables.Count();
}

TDataPageBase* TDoc::GetTable(int32_t index) {
  if (index < 0 || index >= FTables.Count()) return nullptr;
  return FTables.Item(index);
}

// ASCII case is ignored and the first match in document order wins, so a later page with the same
// name is not found this way.
TDataPageBase* TDoc::TableByName(std::string_view name) {
  const int count = FTables.Count();
  for (int i = 0; i < count; ++i) {
    TDataPageBase* page = FTables.Item(i);
    if (page && platform::SameTextAscii(page->TableName, name)) return page;
  }
  return nullptr;
}

TDataPageBase* TDoc::TableByNameEx(std::string_view name) {
  // Splits at the first '@': "A@B@C" looks for page A and hands "B@C" to that page's own
  // TableByName.
  const size_t at = name.find('@');
  if (at == std::string_view::npos) return TableByName(name);
  TDataPageBase* page = TableByName(name.substr(0, at));
  return page ? page->TableByName(name.substr(at + 1)) : nullptr;
}

TDataPageBase* TDoc::TableByType(int32_t type) {
  const int count = FTables.Count();
  for (int i = 0; i < count; ++i)
    if (TDataPageBase* page = FTables.Item(i); page && page->TableType() == type) return page;
  return nullptr;
}

TDataPageBase* TDoc::TableByTypeEx(int32_t type) {
  // A main type anywhere in the document beats a subtype: the second pass starts only when no page
  // has the type itself, even if an earlier page has it as its subtype.
  if (TDataPageBase* page = TableByType(type)) return page;
  const int count = FTables.Count();
  for (int i = 0; i < count; ++i)
    if (TDataPageBase* page = FTables.Item(i); page && page->TableTypeSub() == type) return page;
  return nullptr;
}

std::unique_ptr<TDataPageBase> TDoc::CreateTable(int32_t classID) {
  return GlobalObjManager().CreateTable(classID, this);
}

// -- Copies -----------------------------------------------------------------------------------

void TDoc::AssignFrom(const TDoc& source) {
  // Without this test ClearTables below would free the very pages that are to be copied.
  if (&source == this) return;
  // FID, FCompressType and FRems are not among the copied fields, so the target keeps its own. Its
  // manager index names, which come from FID, therefore do not change.
  Head = source.Head;
  Level = source.Level;
  CurPageNo = source.CurPageNo;
  CurGroupNo = source.CurGroupNo;
  FStatusSet = source.FStatusSet;
  FIncludeTables = source.FIncludeTables;
  FShowStatus = source.FShowStatus;
  FAttribs = source.FAttribs;
  FRemi = source.FRemi;
  // Set before the target's list is touched, so that the target does not mount its old pages just
  // to have them replaced.
  FLoadedTables = true;
  if (PacketSwitches.CloneDepth > 0) FUniqID = source.FUniqID;
  ClearTables();
  // The source is const for the caller, but walking its list can mount its missing pages, which
  // needs a non-const list.
  auto& from = const_cast<TDoc&>(source).FTables;
  const int count = from.Count();
  for (int i = 0; i < count; ++i) {
    const TDataPageBase* page = from.Item(i);
    if (!page) continue;
    // Made for this document, so that the page reads the settings of its set as it is made.
    std::unique_ptr<TObject> made = page->ClassType().Create(this);
    std::unique_ptr<TDataPageBase> copy(ObjectAs<TDataPageBase>(made.get()));
    if (!copy) continue;
    // Until here `made` still owns the object, so one that is not a page is freed by it at the
    // continue above. Released now, the page belongs to `copy` alone.
    made.release();
    copy->AssignFrom(page);
    TDataPageBase* added = AddTable(std::move(copy));
    // A page that fails to initialise is reported but stays in the document.
    if (!added->Initial())
      BoxOf(this)->MessageBox("初始化失败：" + added->TableName, kCaptionError, TMsgDlgButtons::mbOK,
                              TMsgDlgType::mtError);
  }
}

void TDoc::CloneFrom(const TDoc& source) {
  // Stays raised for the whole of AssignFrom, so it also holds while the pages copy themselves.
  TCloneDepthScope depth;
  AssignFrom(source);
}

std::unique_ptr<TDoc> TDoc::Clone() {
  // Made through the class of this object, so a derived document gives a clone of its own class
  // under the same parent.
  std::unique_ptr<TObject> made = ClassType().Create(FParent);
  std::unique_ptr<TDoc> copy(ObjectAs<TDoc>(made.get()));
  if (!copy) return nullptr;
  made.release();
  // Must come before CloneFrom: the pages look up their settings while they are being made, and
  // without a parent TableSettings falls back to this field.
  copy->FTableSettings = FTableSettings;
  copy->CloneFrom(*this);
  return copy;
}

// -- State ------------------------------------------------------------------------------------

void TDoc::SetLoadedTables(bool value) {
  FTables.ClearPart();
  // The count of a document whose pages went back to its storage is unknown: the next look at
  // its pages (by name, index or count) mounts it again.
  if (!value) FTables.SetCount(-1);
  FLoadedTables = value;
}

void TDoc::SetStatusSetBit(int bit, bool value) noexcept {
  // Masking keeps the shift below 32, since a larger shift of a 32-bit value is undefined. Bit 33
  // thus acts on bit 1, the read-only bit, and -1 acts on bit 31.
  const uint32_t mask = 1u << (static_cast<unsigned>(bit) & 31u);
  FStatusSet = value ? (FStatusSet | mask) : (FStatusSet & ~mask);
}

bool TDoc::GetStatusSetBit(int bit) const noexcept {
  return (FStatusSet >> (static_cast<unsigned>(bit) & 31u)) & 1u;
}

const TTableSettings* TDoc::TableSettings() const noexcept {
  // The parent's settings come first, so those handed over earlier stop counting once the document
  // has a parent that provides some.
  if (const TTableSettings* of = FParent ? FParent->TableSettings() : nullptr) return of;
  return FTableSettings ? &*FTableSettings : nullptr;
}

bool TDoc::GetReadOnly() const {
  return (FParent && FParent->GetReadOnly()) || GetStatusSetBit(1) || RunningReadOnly;
}

void TDoc::SetChanged(bool changed) {
  FChanged = FChanged || changed;
  // The project and the handler are told on every call with true, not just when the flag first
  // goes up.
  if (!changed) return;
  if (FParent) FParent->SetChanged(true);
  if (OnDocChanged) OnDocChanged(this);
}

// The kinds 0, 1 and 2 index FManagers as well as the local arrays in DocManager, TransOldMemos
// and ManagerIndexName, so their order must stay the same in all of them.
IMemoManager* TDoc::GetMemoManager() { return DocManager(0); }
IMemoManager* TDoc::GetAttribManager() { return DocManager(1); }
IMemoManager* TDoc::GetModifyManager() { return DocManager(2); }

ComPtr<IMemoManagerBuffer> TDoc::MemoManagerBuffer() {
  return MemoManagerBufferOf(GetMemoManager(), GetAttribManager(), GetModifyManager());
}

void TDoc::CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids) {
  for (int32_t i = 0; i < TableCount(); ++i) GetTable(i)->CopyMemoBuffer(dest, source, newGuids);
}

std::string TDoc::ManagerIndexName(int kind) const {
  const std::string* prefixes[3] = {&kDefaultMemoManIndexElement, &kDefaultAttribManIndexElement,
                                    &kDefaultModifyManIndexElement};
  char digits[16];
  // ID 255 gives "0000FF". Six digits are a minimum: 0x1234567 gives seven, and -1, printed as
  // unsigned, gives "FFFFFFFF".
  std::snprintf(digits, sizeof digits, "%06X", static_cast<uint32_t>(FID));
  return *prefixes[kind] + digits;
}

IMemoManager* TDoc::DocManager(int kind) {
  if (FManagers[kind]) return FManagers[kind].Get();
  // A null answer is not remembered, so a later call tries again once the document has a parent
  // with a storage.
  if (!FParent) return nullptr;
  IMemoManager* projects[3] = {FParent->GetMemoManager(), FParent->GetAttribManager(),
                               FParent->GetModifyManager()};
  IDocumentStorage* storage = FParent->StorageFile();
  if (!storage || !projects[kind]) return nullptr;
  const std::string name = ManagerIndexName(kind);
  // Must run before the manager below is made, because LoadIndex is to read the index that the
  // transfer has just saved. One transfer handles all three kinds, whichever was asked for.
  if (!FParent->DisTransOldAttrib && !storage->ElementExists(name)) TransOldMemos();
  ComPtr<IMemoManager> manager(new TMemoryMemoManager(ComPtr<IStorageFile>(storage), name));
  manager->LoadIndex();
  // Remembered only after LoadIndex has returned, so a load that throws leaves no half-read
  // manager behind.
  FManagers[kind] = manager;
  return manager.Get();
}

namespace {

// The GUID texts between "<UniqueID>" and "</UniqueID>" that are 38 characters long, sorted,
// without duplicates. One pass over the text.
std::vector<TGUID> CollectRecordGuids(std::string_view xml) {
  constexpr std::string_view open = "<UniqueID>", close = "</UniqueID>";
  constexpr size_t kGuidText = 38;
  // These are views into the caller's text, which may be a temporary; they are turned into TGUID
  // values before the function returns.
  std::vector<std::string_view> texts;
  for (size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at)) {
    at += open.size();
    // The length is tested first because substr throws when its start lies past the end, as it
    // could in a text cut off inside the element.
    if (xml.size() - at >= kGuidText + close.size() &&
        xml.substr(at + kGuidText, close.size()) == close)
      texts.push_back(xml.substr(at, kGuidText));
  }
  // std::unique drops only neighbouring equals, so the texts have to be sorted first.
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::vector<TGUID> guids;
  guids.reserve(texts.size());
  for (std::string_view text : texts)
    if (auto guid = platform::StringToGuid(text)) guids.push_back(*guid);
  return guids;
}

}  // namespace

void TDoc::TransOldMemos() {
  // Duplicates are already gone, so the block of each owner is transferred once per kind however
  // often its GUID occurs in the text.
  const std::vector<TGUID> guids = CollectRecordGuids(XMLText());
  IMemoManager* projects[3] = {FParent->GetMemoManager(), FParent->GetAttribManager(),
                               FParent->GetModifyManager()};
  ComPtr<IStorageFile> storage(FParent->StorageFile());
  for (int kind = 0; kind < 3; ++kind) {
    ComPtr<IMemoManager> own(new TMemoryMemoManager(storage, ManagerIndexName(kind)));
    own->LoadIndex();
    if (IMemoManager* project = projects[kind]) {
      for (const TGUID& guid : guids) {
        TMemoryStream block;
        // A result other than 0 means there is no block to take over for this GUID, and the next
        // one is tried.
        if (project->SaveOwnerToStream(guid, block) != 0) continue;
        // Writing left the position at the end of the block; reading has to start at its
        // beginning.
        block.SetPosition(0);
        own->LoadOwnerFromStream(guid, block);
      }
    }
    // Saved for each kind, even with no project manager or no blocks, since DocManager takes a
    // missing index element as the sign that the transfer is still to be done.
    own->SaveIndex();
  }
}

// -- XML form ---------------------------------------------------------------------------------

void TDoc::XMLEnCode(platform::XmlNode e) const {
  // Counting and fetching pages can mount them, which a const document does not allow directly.
  auto& self = const_cast<TDoc&>(*this);
  XmlWriteStr(e, "FileID", Head.FileID);
  XmlWriteInt(e, "Version", Head.Version);
  XmlWriteStr(e, "Name", Head.Name);
  XmlWriteInt(e, "Attrib", Head.Attrib);
  XmlWriteInt(e, "Level", Level);
  XmlWriteWord(e, "CurPageNo", CurPageNo);
  XmlWriteWord(e, "CurGroupNo", CurGroupNo);
  XmlWriteInt(e, "DocID", FID);
  XmlWriteCardinal(e, "StatusSet", FStatusSet);
  XmlWriteBool(e, "IncludeTables", FIncludeTables);
  XmlWriteInt(e, "ShowStatus", FShowStatus);
  XmlWriteStrings(e, "Attribs", FAttribs);
  // Leaves out "ChildTables" altogether rather than writing it empty. XMLDecode tells the two
  // apart: without the element it keeps the pages it has, with an empty one it drops them.
  if (!FIncludeTables) return;
  XmlNode tables = XmlAddChild(e, "ChildTables");
  for (int32_t i = 0; i < self.TableCount(); ++i) {
    TDataPageBase* page = self.GetTable(i);
    page->XMLEnCode(AddTypedElement(tables, "TableType", page->TableType(), page->TableName));
  }
}

void TDoc::XMLDecode(platform::XmlNode e) {
  // The pages are made and decoded first, so a failure leaves the document as it was.
  std::vector<std::unique_ptr<TDataPageBase>> pages;
  if (XmlNode tables = XmlFindChild(e, "ChildTables")) {
    ForEachTypedElement(tables, "TableType", [&](int32_t type, XmlNode body) {
      std::unique_ptr<TDataPageBase> page = CreateTable(type);
      // An unknown class stops the whole decoding here, whereas LoadFromStream can keep such a
      // page as raw data.
      if (!page) throw Exception("创建表格" + std::to_string(type) + "失败:" + kWrongFileType);
      page->XMLDecode(body);
      pages.push_back(std::move(page));
    });
  }
  XmlReadStr(e, "FileID", Head.FileID);
  XmlReadInt(e, "Version", Head.Version);
  XmlReadStr(e, "Name", Head.Name);
  XmlReadInt(e, "Attrib", Head.Attrib);
  XmlReadInt(e, "Level", Level);
  XmlReadWord(e, "CurPageNo", CurPageNo);
  XmlReadWord(e, "CurGroupNo", CurGroupNo);
  XmlReadInt(e, "DocID", FID);
  XmlReadCardinal(e, "StatusSet", FStatusSet);
  XmlReadBool(e, "IncludeTables", FIncludeTables);
  XmlReadInt(e, "ShowStatus", FShowStatus);
  XmlReadStrings(e, "Attribs", FAttribs);
  if (pages.empty() && !XmlFindChild(e, "ChildTables")) return;
  ClearTables();
  for (auto& page : pages) {
    page->SetParentDoc(this);
    // Added to the list directly, not through AddTable, so decoding neither marks the document
    // changed nor upper-cases the names.
    FTables.Add(std::move(page));
  }
}

// -- Stream form ------------------------------------------------------------------------------

void TDoc::SaveToStream(TStream& s) const {
  auto& self = const_cast<TDoc&>(*this);
  StreamWriteStr(s, Head.FileID);
  // The fields and their order from here on must match LoadFromStream. A document of version 121
  // is written as 1000, one of version 1200 stays 1200.
  StreamWriteInt(s, std::max(Head.Version, kDocMinVersion));
  StreamWriteStr(s, Head.Name);
  StreamWriteInt(s, Head.Attrib);
  StreamWriteInt(s, Level);
  StreamWriteWord(s, CurPageNo);
  StreamWriteWord(s, CurGroupNo);
  StreamWriteInt(s, FID);
  StreamWriteInt(s, static_cast<int32_t>(FStatusSet));
  StreamWriteBool(s, FIncludeTables);
  StreamWriteInt(s, FShowStatus);
  StreamWriteStr(s, value_text::JoinLines(FAttribs));
  StreamWriteInt(s, FRemi);
  StreamWriteInt(s, FCompressType);
  StreamWriteStr(s, self.UniqIDStr());
  StreamWriteStr(s, FRems);
  const int32_t count = self.FTables.Count();
  // The total number of pages, while the number after it counts the records that follow. With ten
  // pages of which three are preloaded and FIncludeTables off, the stream says 10 and then 3, so
  // the loader knows that seven are missing.
  StreamWriteInt(s, count);
  std::vector<const TDataPageBase*> written;
  if (FIncludeTables) {
    for (int32_t i = 0; i < count; ++i) written.push_back(self.FTables.Item(i));
  } else {
    // Walks the loaded pages only, so that saving the short form does not mount the rest.
    for (const auto& page : FTables.Loaded())
      if (page->StatusBit(psEnPreLoad)) written.push_back(page.get());
  }
  StreamWriteInt(s, static_cast<int32_t>(written.size()));
  int level = ZLevelOf(FCompressType);
  // The memory copy of an unmounted document is made while a large load goes on: it is
  // compressed at the fastest level, which is read back the same way.
  if (PacketSwitches.MemoryCopy && level > zcFastest) level = zcFastest;
  for (const TDataPageBase* page : written) {
    // A compressed page goes through the compressor as it is written: its stream (many times
    // the size of its compressed form for a large bill) is never held whole.
    TMemoryStream body;
    if (level >= 0) {
      TZCompressionStream packer(body, level);
      page->SaveToStream(packer);
      // Pushes out what the compressor still holds; the bytes taken from `body` below would
      // otherwise be cut short.
      packer.Finish();
    } else {
      page->SaveToStream(body);
    }
    std::string_view bytes = body.View();
    StreamWriteInt(s, page->TableType());
    // The size as stored, after compression. The loader uses it to cut the record out before it
    // decompresses or decodes anything.
    StreamWriteInt(s, static_cast<int32_t>(bytes.size()));
    s.WriteBuffer(bytes.data(), bytes.size());
  }
  // The managers keep their indexes beside the document stream.
  for (const auto& manager : FManagers)
    if (manager) manager->SaveIndex();
}

namespace {

// What LoadFromStream reads before it replaces the document's state.
struct TDocHeader {
  TTableHead head;
  int32_t level = 0;
  uint16_t curPageNo = 0, curGroupNo = 0;
  int32_t id = 0;
  uint32_t statusSet = 0;
  // Streams older than version 120 do not state this flag and keep the default, so their pages are
  // read.
  bool includeTables = true;
  int32_t showStatus = 0;
  std::vector<std::string> attribs;
  int32_t remi = 0;
  int32_t compressType = 0;
  std::string guid, rems;
  // -1 stands for a total that the stream does not state; the number of pages actually read is
  // used then.
  int32_t count = -1;
};

}  // namespace

// Works in three steps: the header goes into `h`, the pages go into a local list, and only then
// are the document's own fields replaced. Whatever throws during the first two leaves the document
// untouched.
void TDoc::LoadFromStream(TStream& s) {
  // Puts the switches back on every way out, so this stream's version does not affect the next one
  // read.
  TPacketSwitchGuard switches;
  PacketSwitches.PacketVersionInStream = false;
  const int64_t start = s.Position();
  TDocHeader h;
  StreamReadStr(s, h.head.FileID);
  if (h.head.FileID != Head.FileID) {
    // Returns the stream to where the caller had it, so another reader can try it from the same
    // place.
    s.SetPosition(start);
    throw EReadError(kWrongFileType);
  }
  StreamReadInt(s, h.head.Version);
  StreamReadStr(s, h.head.Name);
  StreamReadInt(s, h.head.Attrib);
  const int32_t ver = h.head.Version;
  PacketSwitches.PacketVersionInStream = ver > 100;
  StreamReadInt(s, h.level);
  StreamReadWord(s, h.curPageNo);
  StreamReadWord(s, h.curGroupNo);
  if (ver >= kVerStatus) {
    StreamReadInt(s, h.id);
    int32_t status = 0;
    StreamReadInt(s, status);
    h.statusSet = static_cast<uint32_t>(status);
    StreamReadBool(s, h.includeTables);
  }
  if (ver >= kVerAttribs) {
    StreamReadInt(s, h.showStatus);
    std::string text;
    StreamReadStr(s, text);
    h.attribs = SplitLines(text);
    StreamReadInt(s, h.remi);
  }
  if (ver >= kVerCompress) StreamReadInt(s, h.compressType);
  if (ver >= kVerGuid) {
    StreamReadStr(s, h.guid);
    StreamReadStr(s, h.rems);
    StreamReadInt(s, h.count);
    if (h.count < -1 || h.count > kMaxDocPages) throw EReadError(kWrongFileType);
  }

  std::vector<std::unique_ptr<TDataPageBase>> pages;
  bool partly = false;
  // Version 999 without included tables ends after the header. From 1000 on a page section follows
  // in either case, with just the preloaded pages if the flag is off.
  if (h.includeTables || ver > kVerGuid) {
    int32_t n = 0;
    StreamReadInt(s, n);
    // Checked before the loop, so a damaged count cannot drive it. There can be no more records
    // than the stated total, when one is stated.
    if (n < 0 || n > kMaxDocPages || (h.count >= 0 && n > h.count)) throw EReadError(kWrongFileType);
    const int zlevel = ZLevelOf(h.compressType);
    for (int32_t i = 0; i < n; ++i) {
      std::unique_ptr<TDataPageBase> page;
      try {
        int32_t classID = 0, size = 0;
        StreamReadInt(s, classID);
        if (ver >= kVerRecordSize) StreamReadInt(s, size);
        // A record cannot be longer than what is left of the stream. Testing this first keeps a
        // damaged size from reaching the buffer that is filled below.
        if (size > s.Size() - s.Position()) throw EReadError(kWrongFileType);
        // A failure to make the page is shown but does not end the load: `page` stays empty, and a
        // record with a size can still be kept as raw data.
        try {
          page = CreateTable(classID);
        } catch (const std::exception& e) {
          BoxOf(this)->MessageBox(
              "创建表格" + std::to_string(classID) + "失败:" + e.what(), kCaptionError,
              TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
        }
        if (size < 1) {
          // Old records carry no size: only a known class can read itself.
          if (!page) throw EReadError(kWrongFileType);
          page->LoadFromStream(s);
        } else {
          // The record is read within its stated size, so a page that reads too little or
          // too much cannot move the stream off the next record.
          TMemoryStream raw;
          ReadStreamBytes(s, raw, size);
          raw.SetPosition(0);
          TMemoryStream inflated;
          TStream* body = &raw;
          if (zlevel >= 0) {
            ZDecompressStream(raw, inflated, PacketSwitches.MemoryCopy ? kInnerCopyInflateLimit : kDefaultInflateLimit);
            inflated.SetPosition(0);
            body = &inflated;
          }
          if (page) {
            page->LoadFromStream(*body);
          } else {
            // Nothing can decode this class, so its decompressed bytes are kept in a TSaveDataPage
            // that takes the page's place in the order.
            auto rawPage = std::make_unique<TSaveDataPage>(this);
            rawPage->LoadDataStream(*body, body->Size());
            page = std::move(rawPage);
          }
        }
        pages.push_back(std::move(page));
      } catch (const std::exception& e) {
        // Without a handler, or with one that leaves the action alone, the failure is raised
        // again.
        TFileLoadErrorAction action = flaException;
        if (OnLoadError) OnLoadError(this, page.get(), e, action);
        if (action == flaException) throw;
        partly = true;
        // Abort keeps the pages read so far and drops the failing one. Ignore also keeps the
        // failing page, if it was made, with whatever it had read.
        if (action == flaAbort) break;
        if (page) pages.push_back(std::move(page));
        // After an ignored failure the next record is tried only in a compressed document;
        // otherwise reading ends with the pages collected so far.
        if (zlevel < 0) break;
      }
    }
  }

  // Everything read: the document takes the new state.
  FLoadingVer = ver;
  Head.Version = ver;
  Head.Name = std::move(h.head.Name);
  Head.Attrib = h.head.Attrib;
  Level = h.level;
  CurPageNo = h.curPageNo;
  CurGroupNo = h.curGroupNo;
  FID = h.id;
  FStatusSet = h.statusSet;
  FIncludeTables = h.includeTables;
  FShowStatus = h.showStatus;
  FAttribs = std::move(h.attribs);
  FRemi = h.remi;
  FCompressType = h.compressType;
  FUniqID = std::move(h.guid);
  FRems = std::move(h.rems);
  FTables.Clear();
  for (auto& page : pages) {
    page->SetTableName(UpperCaseAscii(page->TableName));
    page->SetParentDoc(this);
    FTables.Add(std::move(page));
  }
  // With the flag off the document counts as not mounted, so TableCount calls MountData for the
  // rest.
  FLoadedTables = h.includeTables;
  // With a stated total of 10 and three preloaded pages read, the list reports 10. With all tables
  // included it reports what was really loaded, which may be fewer after ignored failures.
  FTables.SetCount(h.includeTables || h.count < 0 ? FTables.LoadedCount() : h.count);
  FTables.SetLoadedAll(h.includeTables);
  FPartlyLoaded = partly;
  if (partly) {
    // Keeps an incomplete document from being edited as if it were whole. The flag is not part of
    // the stream, so it lasts no longer than this object.
    RunningReadOnly = true;
    BoxOf(this)->MessageBox("文档未能完整调入，已按只读方式打开", kCaptionTip, TMsgDlgButtons::mbOK,
                            TMsgDlgType::mtWarning);
  }
  FChanged = false;
}

bool TDoc::SaveToAloneFile(const std::string& fileName) {
  return WriteAloneFile(fileName, "文档保存失败", FPartlyLoaded ? "文档未能完整调入" : nullptr);
}

bool TDoc::LoadFromAloneFile(const std::string& fileName) { return ReadAloneFile(fileName); }

// -- Mounting ---------------------------------------------------------------------------------

namespace {

// A registered IDataSaver takes over the writing; otherwise the data writes itself.
// LoadThroughSaver chooses the same way, so the service must not come or go between unmounting and
// mounting.
void SaveThroughSaver(TStream& stream, const TData& data) {
  if (WindsorContainer().HasService<IDataSaver>())
    WindsorContainer().Resolve<IDataSaver>()->SaveData(stream, data);
  else
    data.SaveToStream(stream);
}

void LoadThroughSaver(TStream& stream, TData& data) {
  if (WindsorContainer().HasService<IDataSaver>())
    WindsorContainer().Resolve<IDataSaver>()->LoadData(stream, data);
  else
    data.LoadFromStream(stream);
}

}  // namespace

void TDoc::MountData() {
  RunLocked(FLock, [&] {
    if (FLoadedTables) return;
    // Set before loading starts: the loading code may ask for the page count or a page, and would
    // otherwise begin mounting again. FLock is recursive, so such a call from the same thread does
    // not block.
    FLoadedTables = true;
    // Mounting fills in pages; it does not change how the document is written.
    const bool include = FIncludeTables;
    const int32_t compress = FCompressType;
    const bool changed = FChanged;
    {
      // LoadFromStream overwrites all three fields with what the stream says, and the memory copy
      // is always written with its tables included. They are put back even if loading throws.
      auto restore = platform::ScopeExit([&] {
        FIncludeTables = include;
        FCompressType = compress;
        FLoadedTables = true;
      });
      if (FInnerData) {
        LoadInnerData();
      } else {
        if (!FParent) throw Exception("Error in Reload Document(no AllDoc)");
        bool loaded = false;
        FParent->NeedLoadDoc(this, loaded);
      }
    }
    // Loading clears the flag, so a document that was edited, unmounted and mounted again would
    // otherwise look as if it had nothing to save.
    FChanged = changed;
    FTables.SetLoadedAll(true);
  });
}

int64_t TDoc::InnerDataBytes() const noexcept { return FInnerData ? FInnerData->Size() : 0; }

void TDoc::UnMountData() {
  RunLocked(FLock, [&] {
    // An unmounted document may already have its memory copy, and SaveInnerData refuses to make a
    // second one.
    if (!FLoadedTables) return;
    // Comes before anything is dropped, so if the copy cannot be written the pages are still in
    // the list.
    SaveInnerData();
    FLoadedTables = false;
    // Fixes the total while it is still known, so the count stays right after ClearPart.
    // SetLoadedTables(false) instead marks it as unknown.
    FTables.SetCount(FTables.Count());
    FTables.ClearPart();
  });
}

void TDoc::LoadInnerData() {
  if (!FInnerData) throw Exception("Assertion failed (base\\datapage)");
  FInnerData->SetPosition(0);
  // Taken out of the member for the time of the load. On success the copy is freed on return, and
  // the next UnMountData finds the member empty, as SaveInnerData requires.
  std::unique_ptr<TMemoryStream> inner = std::move(FInnerData);
  // Kept on failure, so the pages are not lost.
  auto keep = platform::ScopeFail([&] { FInnerData = std::move(inner); });
  // The copy is the program's own: pages are read back without the size cap that guards files.
  TPacketSwitchGuard switches;
  PacketSwitches.MemoryCopy = true;
  LoadThroughSaver(*inner, *this);
}

void TDoc::SaveInnerData() {
  if (FInnerData) throw Exception("Assertion failed (base\\datapage)");
  // The memory copy holds every page, whatever the document's own stream would carry:
  // mounting it again must give back the pages that are dropped now.
  auto inner = std::make_unique<TMemoryStream>();
  {
    const bool include = FIncludeTables;
    FIncludeTables = true;
    TPacketSwitchGuard switches;
    PacketSwitches.MemoryCopy = true;
    auto restore = platform::ScopeExit([&] { FIncludeTables = include; });
    SaveThroughSaver(*inner, *this);
  }
  // Stored only once it is complete; a failure while writing leaves the document without a memory
  // copy.
  FInnerData = std::move(inner);
}

template <class F>
void TDoc::ForEachPage(F&& body) {
  // The count is taken once, so pages appended by `body` are not visited. `body` must not add or
  // remove alternate pages, as that would invalidate the loop over them.
  const int count = FTables.Count();
  for (int i = 0; i < count; ++i)
    if (TDataPageBase* page = FTables.Item(i)) body(page);
  for (const auto& page : FAltPages) body(page.get());
}

int32_t TDoc::SendMsgTo(TDataPageBase* sender, int32_t tagType, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    if (page->MatchesType(tagType) && page != sender) result = page->DispatchMsg(sender, m);
    // Sub-tables are asked even if the page itself does not match or is the sender, and their
    // answer replaces the page's own.
    if (page->GetTableCount() > 0) result = page->SendMsgToChild(sender, tagType, m);
  });
  return result;
}

int32_t TDoc::SendMsgToAll(TDataPageBase* sender, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    // Skips the sender's sub-tables as well, unlike SendMsgTo. The answers of sub-tables are not
    // used here; the result is that of the last page reached.
    if (page == sender) return;
    // On behalf of the sender: the page and its direct sub-tables.
    result = page->DispatchMsg(sender, m);
    const int32_t count = page->GetTableCount();
    for (int32_t i = 0; i < count; ++i)
      if (TDataPageBase* sub = page->GetSubTable(i)) sub->DispatchMsg(sender, m);
  });
  return result;
}

int32_t TDoc::SendMsgToName(TDataPageBase* sender, std::string_view tableName, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    // Compares case exactly, unlike TableByName. AddTable and LoadFromStream store names in upper
    // case, so the caller has to pass them that way.
    if (page->TableName != tableName) return;
    result = page->DispatchMsg(sender, m);
    const int32_t count = page->GetTableCount();
    for (int32_t i = 0; i < count; ++i)
      if (TDataPageBase* sub = page->GetSubTable(i)) sub->DispatchMsg(sender, m);
  });
  return result;
}

int32_t TDoc::DispatchMsg(TDataPageBase*, TDocMessage& m) {
  if (m.msg != DM_DOCQUERY) return 0;
  m.p1 = (FStatusSet & 1) ? 1 : 0;
  return DM_DOCQUERY;
}

// The list holds borrowed pointers, valid only as long as the pages stay loaded in the document.
int32_t TDoc::GetCalcList(std::vector<TDataPageBase*>& list, int32_t level) {
  list.clear();
  const int count = FTables.Count();
  for (int i = 0; i < count; ++i) {
    TDataPageBase* page = FTables.Item(i);
    if (!page) continue;
    const int32_t own = page->CalcLevel();
    if (own < 0 || own >= level) continue;
    // Inserts before the first page of a higher level, which keeps equal levels in document order.
    // Pages A, B, C, D of levels 2, 0, 2, 1 with a limit of 3 give B, D, A, C; with a limit of 2
    // only B and D remain.
    auto at = std::find_if(list.begin(), list.end(),
                           [own](TDataPageBase* p) { return p->CalcLevel() > own; });
    list.insert(at, page);
  }
  return static_cast<int32_t>(list.size());
}
