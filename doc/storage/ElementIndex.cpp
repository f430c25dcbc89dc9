#include "doc/storage/ElementIndex.h"

#include <algorithm>

#include "base/core/streams/FileStream.h"

void ReadElementTo(IStorageFile& container, const std::string& name, TStream& target) {
  auto source = container.OpenStream(name, kOpenRead);
  target.SetSize(0);
  target.SetPosition(0);
  if (source->Size() > 0) target.CopyFrom(*source, 0);
}

void SaveElementFrom(IStorageFile& container, const std::string& name, TStream& source) {
  auto element = container.CreateStream(name);
  if (source.Size() > 0) element->CopyFrom(source, 0);
  element->Commit();
}

void TElementIndex::Load(TStream& s) {
  int32_t version = 0, count = 0;
  bool compressed = false, encode = false;
  StreamReadInt(s, version);
  StreamReadBool(s, compressed);
  StreamReadBool(s, encode);
  StreamReadInt(s, count);
  // Each entry takes at least 4 + 2 + 2 bytes.
  if (count < 0 || count > s.Remaining() / 8) throw EReadError();
  std::vector<std::unique_ptr<TIndexRec>> list;
  list.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto rec = std::make_unique<TIndexRec>();
    rec->LoadFromStream(s);
    list.push_back(std::move(rec));
  }
  FVersion = version;
  FCompressed = compressed;
  FEncode = encode;
  FIndexList = std::move(list);
}

void TElementIndex::Save(TStream& s) const {
  StreamWriteInt(s, FVersion);
  StreamWriteBool(s, FCompressed);
  StreamWriteBool(s, FEncode);
  StreamWriteInt(s, static_cast<int32_t>(FIndexList.size()));
  for (const auto& rec : FIndexList) rec->SaveToStream(s);
}

std::string TElementIndex::Bytes() const {
  TMemoryStream stream;
  Save(stream);
  return std::string(stream.View());
}

TIndexRec* TElementIndex::Find(uint32_t id) const {
  for (const auto& rec : FIndexList)
    if (rec->FID == id) return rec.get();
  return nullptr;
}

uint32_t TElementIndex::MaxID() const {
  uint32_t highest = 0;
  for (const auto& rec : FIndexList) highest = std::max(highest, rec->FID);
  return highest;
}

uint32_t TElementIndex::NewDoc() {
  if (!FOwner.GetActive()) return 0;
  auto rec = std::make_unique<TIndexRec>();
  rec->FID = MaxID() + 1;
  uint32_t id = rec->FID;
  FIndexList.push_back(std::move(rec));
  return id;
}

uint32_t TElementIndex::NewDocEx(const std::string& name, const std::string& memo) {
  uint32_t id = NewDoc();
  SetDocAttr(id, name, memo);
  return id;
}

bool TElementIndex::SetDocAttr(uint32_t id, const std::string& name, const std::string& memo) {
  TIndexRec* rec = Find(id);
  if (!rec || !FOwner.GetActive()) return false;
  rec->FName = name;
  rec->FMemo = memo;
  return true;
}

bool TElementIndex::DeleteDoc(uint32_t id) {
  TIndexRec* rec = Find(id);
  if (!rec || !FOwner.GetActive()) return false;
  FOwner.DeleteElement(IndexedElementName(id));
  std::erase_if(FIndexList, [rec](const auto& r) { return r.get() == rec; });
  return true;
}

uint32_t TElementIndex::AppendFile(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  uint32_t id = AppendStream(file);
  SetDocAttr(id, path, "");
  return id;
}

uint32_t TElementIndex::AppendStream(TStream& stream) {
  uint32_t id = NewDoc();
  if (id == 0) return 0;
  bool stored = false;
  try {
    stored = SaveFromStream(id, stream);
  } catch (const std::exception& e) {
    LogStorageFailure("AppendStream", e.what());
  }
  if (!stored) {
    std::erase_if(FIndexList, [id](const auto& r) { return r->FID == id; });
    return 0;
  }
  return id;
}

bool TElementIndex::ReadToFile(uint32_t id, const std::string& path) {
  if (!Find(id)) return false;
  TMemoryStream data;
  ReadToStream(id, data);
  data.SaveToFile(path);
  return true;
}

bool TElementIndex::ReadToStream(uint32_t id, TStream& stream) {
  ReadElementTo(FOwner, IndexedElementName(id), stream);
  return true;
}

bool TElementIndex::SaveFromFile(uint32_t id, const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  if (TIndexRec* rec = Find(id)) {
    SaveFromStream(id, file);
    rec->FName = path;
    return true;
  }
  if (id == 0 || id >= MaxID()) throw Exception("不正确文件ID: " + std::to_string(id));
  auto rec = std::make_unique<TIndexRec>();
  rec->FID = id;
  TIndexRec* added = rec.get();
  FIndexList.push_back(std::move(rec));
  SaveFromStream(id, file);
  added->FName = path;
  return true;
}

bool TElementIndex::SaveFromStream(uint32_t id, TStream& stream) {
  SaveElementFrom(FOwner, IndexedElementName(id), stream);
  return true;
}

std::unique_ptr<TElementStream> TElementIndex::OpenStream(uint32_t id, int32_t mode) {
  return FOwner.OpenStream(IndexedElementName(id), mode);
}

std::unique_ptr<TElementStream> TElementIndex::CreateStream(uint32_t id) {
  return FOwner.CreateStream(IndexedElementName(id));
}
