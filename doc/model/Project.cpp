#include "doc/model/Project.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/core/records/PacketSwitches.h"
#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "doc/model/ObjManager.h"
#include "doc/model/StorageManager.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"

namespace {

constexpr const char* kProjectWrongFileType = "错误的文件类型";
constexpr int32_t kProjectMinVersion = 1000;

}  // namespace

TAllDoc::TAllDoc() = default;
TAllDoc::~TAllDoc() {
  // Documents refer to the project while they go.
  FDocs.clear();
  FSysDoc.reset();
}

TObject* TAllDoc::CreateInstance(TObject*) { return new TAllDoc(); }

// -- Copies -----------------------------------------------------------------------------------

void TAllDoc::AssignFrom(const TAllDoc& source) {
  if (&source == this) return;
  FSysDoc.reset();
  if (source.FSysDoc) {
    std::unique_ptr<TObject> made = source.FSysDoc->ClassType().Create(nullptr);
    if (auto* doc = ObjectAs<TDoc>(made.get())) {
      made.release();
      FSysDoc.reset(doc);
      // Without project, its tables still read this set's settings.
      if (FTableSettings) FSysDoc->SetTableSettings(*FTableSettings);
      FSysDoc->AssignFrom(*source.FSysDoc);
    }
  }
  FStatusSet = source.FStatusSet;
  FRemi = source.FRemi;
  FAttribs = source.FAttribs;
  if (PacketSwitches.CloneDepth > 0) FUniqID = source.FUniqID;
  FDocs.clear();
  for (const auto& from : source.FDocs) {
    std::unique_ptr<TObject> made = from->ClassType().Create(this);
    auto* doc = ObjectAs<TDoc>(made.get());
    if (!doc) continue;
    made.release();
    std::unique_ptr<TDoc> copy(doc);
    copy->AssignFrom(*from);
    AddDoc(std::move(copy));
  }
}

void TAllDoc::CloneFrom(const TAllDoc& source) {
  TCloneDepthScope depth;
  AssignFrom(source);
}

std::unique_ptr<TAllDoc> TAllDoc::Clone() {
  std::unique_ptr<TObject> made = ClassType().Create(nullptr);
  std::unique_ptr<TAllDoc> copy(ObjectAs<TAllDoc>(made.get()));
  if (!copy) return nullptr;
  made.release();
  copy->FTableSettings = FTableSettings;
  copy->FDesktop = FDesktop;
  copy->CloneFrom(*this);
  return copy;
}

std::unique_ptr<TDoc> TAllDoc::CreateDoc(int32_t classID) {
  if (classID == kProjectClassID) classID = kDocClassID;
  TClassRef cls = GlobalObjManager().GetByID(classID);
  if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TDoc::StaticClass())) return nullptr;
  return cls->CreateAs<TDoc>(this);
}

void TAllDoc::ClearAll() {
  FSysDoc.reset();
  FStatusSet = 0;
  SetStatusSetBit(1, true);
  FAttribs.clear();
  FDocs.clear();
}

TDoc* TAllDoc::CreateNewDoc(const std::string&, bool) { return nullptr; }

void TAllDoc::SetChanged(bool value) {
  FChanged = FChanged || value;
  if (value && OnDocChanged) OnDocChanged(this);
}

void TAllDoc::NeedLoadDoc(TDoc* doc, bool& loaded) {
  if (OnNeedLoadDoc) {
    OnNeedLoadDoc(this, doc, loaded);
    return;
  }
  if (!FStorageFile) throw Exception("调入doc错");
  LoadDocFromToStorage(*FStorageFile, *doc);
  loaded = true;
}

// -- Documents --------------------------------------------------------------------------------

int32_t TAllDoc::NextID() const {
  int32_t top = 0;
  for (const auto& doc : FDocs) top = std::max(top, doc->ID());
  return top + 1;
}

TDoc* TAllDoc::AddDoc(std::unique_ptr<TDoc> doc) {
  return InsertDoc(std::move(doc), Count());
}

TDoc* TAllDoc::InsertDoc(std::unique_ptr<TDoc> doc, int32_t index) {
  if (!doc) return nullptr;
  if (index < 0 || index > Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  doc->SetID(NextID());
  doc->SetParent(this);
  TDoc* raw = doc.get();
  FDocs.insert(FDocs.begin() + index, std::move(doc));
  return raw;
}

int32_t TAllDoc::DeleteDoc(TDoc* doc) {
  if (!doc) return -1;
  if (FStorageFile) FStorageFile->DeleteDoc(*doc);
  const int32_t at = IndexOfDoc(doc);
  if (at >= 0) FDocs.erase(FDocs.begin() + at);
  return at;
}

std::vector<TDoc*> TAllDoc::Subtree(const TDoc* doc) const {
  std::vector<TDoc*> list;
  const int32_t at = IndexOfDoc(doc);
  if (at < 0) return list;
  list.push_back(FDocs[at].get());
  for (int32_t i = at + 1; i < Count() && FDocs[i]->Level > doc->Level; ++i)
    list.push_back(FDocs[i].get());
  return list;
}

bool TAllDoc::DeleteDocEx(TDoc* doc, bool delChild) {
  const std::vector<TDoc*> list = Subtree(doc);
  if (list.empty() || (list.size() > 1 && !delChild)) return false;
  for (TDoc* each : list) DeleteDoc(each);
  return true;
}

void TAllDoc::MoveDoc(int32_t from, int32_t to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count())
    throw EListError("List index out of bounds (" + std::to_string(from < 0 || from >= Count() ? from : to) + ")");
  auto doc = std::move(FDocs[from]);
  FDocs.erase(FDocs.begin() + from);
  FDocs.insert(FDocs.begin() + to, std::move(doc));
}

void TAllDoc::MoveDocTo(TDoc* doc, int32_t to) {
  const int32_t at = IndexOfDoc(doc);
  if (at >= 0) MoveDoc(at, to);
}

int32_t TAllDoc::IndexOfDoc(const TDoc* doc) const {
  for (size_t i = 0; i < FDocs.size(); ++i)
    if (FDocs[i].get() == doc) return static_cast<int32_t>(i);
  return -1;
}

TDoc* TAllDoc::DocByIndex(int32_t index) const {
  return index >= 0 && index < Count() ? FDocs[index].get() : nullptr;
}

TDoc* TAllDoc::DocByName(std::string_view name) const {
  if (name.empty()) return nullptr;
  if (name.starts_with("@_")) {
    const std::string_view guid = name.substr(2);
    for (const auto& doc : FDocs)
      if (doc->UniqIDStr() == guid) return doc.get();
    return nullptr;
  }
  for (const auto& doc : FDocs)
    if (platform::SameTextAscii(doc->Head.Name, name)) return doc.get();
  return nullptr;
}

TDoc* TAllDoc::DocByID(int32_t id) const {
  for (const auto& doc : FDocs)
    if (doc->ID() == id) return doc.get();
  return nullptr;
}

std::string TAllDoc::DocNameID(TDoc* doc, bool enID) {
  return enID ? doc->DocNameID() : doc->Head.Name;
}

int32_t TAllDoc::WalkStart(std::string_view docName, int32_t& childLevel) const {
  if (docName.empty()) {
    childLevel = 0;
    return 0;
  }
  TDoc* doc = DocByName(docName);
  if (!doc) return -1;
  childLevel = doc->Level + 1;
  return IndexOfDoc(doc) + 1;
}

int32_t TAllDoc::GetChildCount(std::string_view docName, bool inChilds) const {
  int32_t childLevel = 0;
  const int32_t start = WalkStart(docName, childLevel);
  if (start < 0) return -1;
  int32_t count = 0;
  for (int32_t i = start; i < Count() && FDocs[i]->Level >= childLevel; ++i)
    if (inChilds || FDocs[i]->Level == childLevel) ++count;
  return count;
}

std::string TAllDoc::GetChildName(std::string_view docName, int32_t n, bool enID, bool,
                                  bool inChilds) const {
  int32_t childLevel = 0;
  const int32_t start = WalkStart(docName, childLevel);
  if (start < 0) return {};
  int32_t count = 0;
  for (int32_t i = start; i < Count() && FDocs[i]->Level >= childLevel; ++i)
    if ((inChilds || FDocs[i]->Level == childLevel) && ++count == n)
      return DocNameID(FDocs[i].get(), enID);
  return {};
}

std::string TAllDoc::GetParentName(std::string_view docName, bool enID) const {
  TDoc* doc = DocByName(docName);
  if (!doc || doc->Level == 0) return {};
  for (int32_t i = IndexOfDoc(doc); i-- > 0;)
    if (FDocs[i]->Level < doc->Level) return DocNameID(FDocs[i].get(), enID);
  return {};
}

int32_t TAllDoc::GetChilds(std::vector<std::string>& list) const {
  list.clear();
  for (const auto& doc : FDocs) list.push_back(doc->Head.Name);
  return static_cast<int32_t>(list.size());
}

void TAllDoc::SendMsgToAll(int32_t tagType, TDocMessage& message) {
  for (size_t i = 0; i < FDocs.size(); ++i) FDocs[i]->SendMsgTo(nullptr, tagType, message);
}

// -- State ------------------------------------------------------------------------------------

void TAllDoc::SetStatusSetBit(int bit, bool value) noexcept {
  const uint32_t mask = 1u << (static_cast<unsigned>(bit) & 31u);
  FStatusSet = value ? (FStatusSet | mask) : (FStatusSet & ~mask);
}

bool TAllDoc::GetStatusSetBit(int bit) const noexcept {
  return (FStatusSet >> (static_cast<unsigned>(bit) & 31u)) & 1u;
}

std::string TAllDoc::FileName() const { return FStorageFile ? FStorageFile->GetUri() : std::string(); }

std::string TAllDoc::IdToFileName(int32_t id) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<uint32_t>(id));
  return std::string("\x05MainDoc") + digits;
}

// -- Stream form ------------------------------------------------------------------------------

void TAllDoc::SaveToStream(TStream& s) const {
  auto& self = const_cast<TAllDoc&>(*this);
  StreamWriteInt(s, kProjectMagic);
  StreamWriteInt(s, std::max(FVersion, kProjectMinVersion));
  StreamWriteInt(s, static_cast<int32_t>(FStatusSet));
  StreamWriteStr(s, FUniqID);
  StreamWriteStr(s, FRems);
  StreamWriteInt(s, FRemi);
  StreamWriteStr(s, value_text::JoinLines(FAttribs));
  if (FSysDoc) {
    StreamWriteInt(s, FSysDoc->DocType());
    FSysDoc->SetIncludeTables(true);
    FSysDoc->SetCompressType(2);
    FSysDoc->SaveToStream(s);
  } else {
    StreamWriteInt(s, 0);
  }
  StreamWriteInt(s, Count());
  const bool include = IncludeTables();
  const int32_t compress = GetStatusSetBit(1) ? 2 : 0;
  for (const auto& doc : FDocs) {
    doc->SetIncludeTables(include);
    doc->SetCompressType(compress);
    StreamWriteInt(s, doc->DocType());
    doc->SaveToStream(s);
  }
  for (int kind = 0; kind < 3; ++kind)
    if (IMemoManager* manager = self.Manager(kind)) manager->SaveIndex();
}

void TAllDoc::LoadFromStream(TStream& s) {
  TPacketSwitchGuard switches;
  int32_t first = 0;
  StreamReadInt(s, first);
  int32_t version = FVersion;
  uint32_t statusSet = 0;
  std::string guid, rems, attribText;
  int32_t remi = 0;
  std::unique_ptr<TDoc> sysDoc;
  int32_t n = first;
  const bool current = first == kProjectMagic;
  if (current) {
    StreamReadInt(s, version);
    int32_t status = 0;
    StreamReadInt(s, status);
    statusSet = static_cast<uint32_t>(status);
    if (version >= kProjectMinVersion) {
      StreamReadStr(s, guid);
      StreamReadStr(s, rems);
    }
    StreamReadInt(s, remi);
    StreamReadStr(s, attribText);
    int32_t sysType = 0;
    StreamReadInt(s, sysType);
    if (sysType != 0) {
      sysDoc = CreateDoc(sysType);
      if (!sysDoc) throw EReadError(kProjectWrongFileType);
      try {
        sysDoc->LoadFromStream(s);
      } catch (const std::exception& e) {
        throw Exception(std::string("SysDoc调入错, ") + e.what());
      }
    }
    StreamReadInt(s, n);
  } else {
    statusSet = 1u << 1;
  }
  if (n < 0 || n > kMaxProjectDocs) throw EReadError(kProjectWrongFileType);

  std::vector<std::unique_ptr<TDoc>> docs;
  bool partly = false;
  bool addWithNewID = false;
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<TDoc> doc;
    try {
      int32_t classID = 0;
      StreamReadInt(s, classID);
      doc = CreateDoc(classID);
      if (!doc) throw EReadError(kProjectWrongFileType);
      doc->OnLoadError = OnLoadError;
      doc->LoadFromStream(s);
      docs.push_back(std::move(doc));
    } catch (const std::exception& e) {
      TFileLoadErrorAction action = flaException;
      if (OnLoadError) OnLoadError(this, doc.get(), e, action);
      if (action == flaException) throw;
      partly = true;
      if (action == flaIgnore && doc) {
        docs.push_back(std::move(doc));
        addWithNewID = true;
      }
      break;
    }
  }

  // Everything read: the project takes the new state.
  FLoadingVer = current ? version : FLoadingVer;
  if (current) {
    FVersion = std::max(version, kProjectMinVersion);
    FUniqID = std::move(guid);
    FRems = std::move(rems);
    FRemi = remi;
    FAttribs = SplitLines(attribText);
  } else {
    FAttribs.clear();
  }
  FStatusSet = statusSet;
  FSysDoc = std::move(sysDoc);
  FDocs.clear();
  for (size_t i = 0; i < docs.size(); ++i) {
    std::unique_ptr<TDoc>& doc = docs[i];
    doc->OnLoadError = nullptr;
    // A document that failed and was kept anyway gets a new ID, as AddDoc gives it.
    if (addWithNewID && i + 1 == docs.size()) {
      AddDoc(std::move(doc));
    } else {
      doc->SetParent(this);
      FDocs.push_back(std::move(doc));
    }
  }
  for (auto& doc : FDocs)
    if (doc->ID() == 0) doc->SetID(NextID());
  FPartlyLoaded = partly;
  if (partly)
    BoxIn(TableSettings())->MessageBox("项目未能完整调入，已按只读方式打开", kCaptionTip, TMsgDlgButtons::mbOK,
                                       TMsgDlgType::mtWarning);
}

bool TAllDoc::SaveToAloneFile(const std::string& fileName) {
  return WriteAloneFile(fileName, "项目保存失败,请选择有效驱动器另存项目，否则数据会丢失",
                        FPartlyLoaded ? "项目未能完整调入" : nullptr);
}

bool TAllDoc::LoadFromAloneFile(const std::string& fileName) { return ReadAloneFile(fileName); }

// -- Storage ----------------------------------------------------------------------------------

bool TAllDoc::LoadFromStgFile(IDocumentStorage& storage) {
  TBusyCursor busy;
  storage.LoadAllDoc(*this);
  return true;
}

bool TAllDoc::SaveToStgFile(IDocumentStorage& storage) {
  storage.SaveAllDoc(*this);
  return true;
}

void TAllDoc::LoadDocFromToStorage(IDocumentStorage& storage, TDoc& doc) const {
  std::optional<TBusyCursor> busy;
  if (FDesktop) busy.emplace(FDesktop);
  storage.LoadDoc(doc);
}

void TAllDoc::SaveDocToToStorage(IDocumentStorage& storage, TDoc& doc) { storage.SaveDoc(doc); }

void TAllDoc::SaveDocsToStorage(IDocumentStorage& storage, bool forced) {
  const bool all = forced && &storage != FStorageFile.Get();
  for (const auto& doc : FDocs) {
    if (!doc->LoadedTables() && !all) continue;
    doc->SetIncludeTables(true);
    SaveDocToToStorage(storage, *doc);
  }
}

void TAllDoc::LoadDocsFromStorage(IDocumentStorage& storage) {
  for (const auto& doc : FDocs)
    if (!doc->LoadedTables()) LoadDocFromToStorage(storage, *doc);
}

void TAllDoc::CommitDoc(TDoc& doc) {
  if (!FStorageFile || IncludeTables()) throw Exception("非结构化存储！");
  if (!doc.LoadedTables()) return;
  doc.SetIncludeTables(true);
  doc.SetCompressType(GetStatusSetBit(1) ? 2 : 0);
  SaveDocToToStorage(*FStorageFile, doc);
  doc.SetLoadedTables(false);
}

std::string TProjectMemLimit::DocAttrib(TData* doc, std::string_view name) {
  auto* d = ObjectAs<TDoc>(doc);
  return d ? d->GetAttrib(name) : std::string();
}

// A project that keeps its documents in a storage commits them there. One that has no storage
// (a bid file loaded for printing) or writes its pages inside its own stream has nowhere to
// commit to: the document is unloaded into its own memory copy instead, as the loader does, and
// mounts again from it when its pages are next asked for.
void TProjectMemLimit::CommitDoc(TData* doc) {
  auto* d = ObjectAs<TDoc>(doc);
  if (!d) return;
  if (FProject.StorageFile() && !FProject.IncludeTables())
    FProject.CommitDoc(*d);
  else
    d->UnMountData();
}

void CreateDocumentStorage(const std::string& path, int32_t type, ComPtr<IDocumentStorage>& storage) {
  ComPtr<IDocStorageManager> manager = WindsorContainer().Resolve<IDocStorageManager>();
  if (!manager) throw Exception("存储服务未找到!");
  manager->CreateStorage(path, type, storage);
}

void OpenDocumentStorage(const std::string& path, int32_t mode, int32_t type,
                         ComPtr<IDocumentStorage>& storage) {
  CreateDocumentStorage(path, type, storage);
  storage->Open(path, mode);
}

// -- Managers ---------------------------------------------------------------------------------

IMemoManager* TAllDoc::Manager(int kind) {
  const bool enabled[3] = {EnabledMemoManager, EnabledAttribManager, EnabledModifyManager};
  if (!enabled[kind]) return nullptr;
  if (!FManagers[kind] && FStorageFile) {
    ComPtr<IStorageFile> storage(FStorageFile);
    ComPtr<IMemoManager> manager;
    if (kind == 0)
      manager = ComPtr<IMemoManager>(new TStorageMemoManager(storage));
    else
      manager = ComPtr<IMemoManager>(new TMemoryMemoManager(
          storage, kind == 1 ? kDefaultAttribManIndexElement : kDefaultModifyManIndexElement));
    manager->LoadIndex();
    FManagers[kind] = manager;
  }
  return FManagers[kind].Get();
}

IMemoManager* TAllDoc::GetMemoManager() { return Manager(0); }
IMemoManager* TAllDoc::GetAttribManager() { return Manager(1); }
IMemoManager* TAllDoc::GetModifyManager() { return Manager(2); }

ComPtr<IMemoManagerBuffer> TAllDoc::MemoManagerBuffer() {
  return MemoManagerBufferOf(GetMemoManager(), GetAttribManager(), GetModifyManager());
}

void TAllDoc::SetStorageFile(ComPtr<IDocumentStorage> storage) {
  if (storage.Get() != FStorageFile.Get())
    for (auto& manager : FManagers) manager = nullptr;
  FStorageFile = std::move(storage);
}

void TAllDoc::CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids) {
  for (const auto& doc : FDocs) doc->CopyMemoBuffer(dest, source, newGuids);
}

// -- XML form ---------------------------------------------------------------------------------

void TAllDoc::XMLEnCode(platform::XmlNode e) const {
  XmlWriteStrings(e, "Attribs", FAttribs);
  XmlNode docs = XmlAddChild(e, "ChildDocs");
  const bool include = IncludeTables();
  for (const auto& doc : FDocs) {
    doc->SetIncludeTables(include);
    doc->XMLEnCode(AddTypedElement(docs, "DocType", doc->DocType(), doc->Head.Name));
  }
}

void TAllDoc::XMLDecode(platform::XmlNode e) {
  std::vector<std::unique_ptr<TDoc>> docs;
  if (XmlNode list = XmlFindChild(e, "ChildDocs")) {
    ForEachTypedElement(list, "DocType", [&](int32_t type, XmlNode body) {
      std::unique_ptr<TDoc> doc = CreateDoc(type);
      if (!doc) throw EReadError(kProjectWrongFileType);
      doc->XMLDecode(body);
      docs.push_back(std::move(doc));
    });
  }
  XmlReadStrings(e, "Attribs", FAttribs);
  FDocs.clear();
  for (auto& doc : docs) {
    // Documents keep the IDs they carry; missing ones get the next free ID.
    doc->SetParent(this);
    FDocs.push_back(std::move(doc));
  }
  for (auto& doc : FDocs)
    if (doc->ID() == 0) doc->SetID(NextID());
}
