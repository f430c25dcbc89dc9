#include "doc/model/MemoManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/files/FileHelpers.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/ZStreams.h"
#include "doc/model/DataPage.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/storage/StorageFile.h"
#include "doc/storage/ZipStorage.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"

namespace {

constexpr const char* kMemoWrongFileType = "错误的文件类型";
constexpr char kNameDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()";
static_assert(sizeof kNameDigits == 65);

int32_t LittleInt(const uint8_t* bytes) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[i];
  return static_cast<int32_t>(v);
}

// A count or length read from a stream, checked against what is left of it.
int32_t ReadLength(TStream& s, int64_t unit) {
  int32_t n = 0;
  StreamReadInt(s, n);
  if (n < 0 || n > s.Remaining() / unit) throw EReadError();
  return n;
}

TMemoIndexsRec* AsIndexRec(TDataPacket* packet) { return ObjectAs<TMemoIndexsRec>(packet); }

// The class ID a memo object block carries for the object; 0 for a class that is none of the
// three kinds.
int32_t MemoObjectClassID(const TData& data) {
  if (const auto* project = ObjectAs<TAllDoc>(&data)) return project->TypeID();
  if (const auto* doc = ObjectAs<TDoc>(&data)) return doc->DocType();
  if (const auto* page = ObjectAs<TDataPageBase>(&data)) return page->TableType();
  return 0;
}

}  // namespace

std::string MemoElementName(const TGUID& ownerID, int32_t index) {
  const std::array<uint8_t, 16> b = platform::GuidToBytes(ownerID);
  std::string name;
  name.reserve(32);
  for (int g = 0; g < 15; g += 3) {
    const uint32_t bits = (uint32_t{b[g]} << 16) | (uint32_t{b[g + 1]} << 8) | b[g + 2];
    for (int shift = 18; shift >= 0; shift -= 6) name += kNameDigits[(bits >> shift) & 63];
  }
  name += kNameDigits[b[15] & 15];
  name += kNameDigits[b[15] >> 4];
  name += '_';
  name += std::to_string(index);
  return name;
}

int CompareOwnerID(const TGUID& a, const TGUID& b) noexcept {
  const std::array<uint8_t, 16> x = platform::GuidToBytes(a);
  const std::array<uint8_t, 16> y = platform::GuidToBytes(b);
  for (int i = 0; i < 16; i += 4) {
    const int32_t l = LittleInt(&x[i]), r = LittleInt(&y[i]);
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

// -- Memo object block ------------------------------------------------------------------------

void WriteMemoObject(TStream& s, const TData* data) {
  if (!data) {
    StreamWriteInt(s, 0);
    return;
  }
  const int32_t id = MemoObjectClassID(*data);
  if (id == 0) throw Exception("未知的类型: " + data->ClassName());
  TMemoryStream body;
  data->SaveToStream(body);
  const std::string packed = ZCompressBytes(body.View(), zcFastest);
  StreamWriteInt(s, id);
  StreamWriteInt(s, static_cast<int32_t>(packed.size()));
  s.WriteBuffer(packed.data(), packed.size());
}

std::unique_ptr<TData> ReadMemoObject(TStream& s) {
  int32_t id = 0;
  StreamReadInt(s, id);
  if (id == 0) return nullptr;
  const int32_t size = ReadLength(s, 1);
  std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(id, nullptr);
  auto* data = ObjectAs<TData>(made.get());
  if (!data) throw EReadError(kMemoWrongFileType);
  made.release();
  std::unique_ptr<TData> object(data);
  if (size > 0) {
    std::string packed(static_cast<size_t>(size), '\0');
    s.ReadBuffer(packed.data(), packed.size());
    TMemoryStream body;
    const std::string plain = ZDecompressBytes(packed);
    body.WriteBuffer(plain.data(), plain.size());
    body.SetPosition(0);
    object->LoadFromStream(body);
  } else {
    object->LoadFromStream(s);
  }
  return object;
}

// -- TMemoManagerBase -------------------------------------------------------------------------

TMemoManagerBase::TMemoManagerBase(ComPtr<IStorageFile> storage, std::string indexName)
    : FStorage(std::move(storage)), FIndexName(std::move(indexName)) {
  FList.SetNewRecordClass<TMemoIndexsRec>();
}

TMemoManagerBase::~TMemoManagerBase() = default;

TMemoIndexsRec* TMemoManagerBase::FindOwner(const TGUID& ownerID, int32_t* at) const {
  int32_t lo = 0, hi = FList.Count();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (CompareOwnerID(FList.GetItem(mid)->UniqID(), ownerID) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (at) *at = lo;
  if (lo < FList.Count() && CompareOwnerID(FList.GetItem(lo)->UniqID(), ownerID) == 0)
    return AsIndexRec(FList.GetItem(lo));
  return nullptr;
}

TMemoIndexsRec& TMemoManagerBase::OwnerRecord(const TGUID& ownerID) {
  int32_t at = 0;
  if (TMemoIndexsRec* rec = FindOwner(ownerID, &at)) return *rec;
  auto rec = std::make_unique<TMemoIndexsRec>();
  rec->SetUniqID(ownerID);
  TMemoIndexsRec* raw = rec.get();
  // Inserting at the search position keeps the list sorted.
  FList.InsertItem(at, std::move(rec));
  return *raw;
}

void TMemoManagerBase::DropIfEmpty(const TGUID& ownerID) {
  int32_t at = 0;
  if (TMemoIndexsRec* rec = FindOwner(ownerID, &at); rec && rec->Count() == 0) FList.Delete(at);
}

void TMemoManagerBase::WriteElement(const std::string& name, std::string_view bytes) {
  std::unique_ptr<TElementStream> stream = FStorage->CreateStream(name);
  stream->WriteBuffer(bytes.data(), bytes.size());
  stream->Commit();
}

bool TMemoManagerBase::ReadElement(const std::string& name, std::string& bytes) {
  if (!FStorage->ElementExists(name)) return false;
  std::unique_ptr<TElementStream> stream = FStorage->OpenStream(name, kOpenRead);
  bytes.assign(stream->View());
  return true;
}

void TMemoManagerBase::DeleteElementsOf(const TMemoIndexsRec& rec) {
  for (int32_t i = 0; i < rec.Count(); ++i)
    if (!rec.DataAt(i)) FStorage->DeleteElement(MemoElementName(rec.UniqID(), rec.Indexs()[i]));
}

int32_t TMemoManagerBase::LoadIndex() {
  FList.ClearItems();
  FIndexDamaged = false;
  if (!FStorage->ElementExists(FIndexName)) return 0;
  try {
    std::string bytes;
    ReadElement(FIndexName, bytes);
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), bytes.size());
    s.SetPosition(0);
    FList.LoadFromStream(s);
    for (TDataPacket* item : FList)
      if (!AsIndexRec(item)) throw EReadError(kMemoWrongFileType);
    FList.Sort([](const TDataPacket* a, const TDataPacket* b) {
      return CompareOwnerID(a->UniqID(), b->UniqID());
    });
    return 0;
  } catch (const std::exception& e) {
    FList.ClearItems();
    FIndexDamaged = true;
    const std::string shown = FIndexName.substr(FIndexName.starts_with('\x05') ? 1 : 0);
    LogStorageFailure("LoadIndex", shown + ": " + e.what());
    MessageBoxService()->MessageBox("备注索引调入错, " + shown + ": " + e.what(), kCaptionTip,
                                    TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return kMemoIndexDamaged;
  }
}

int32_t TMemoManagerBase::SaveIndex() {
  if (FIndexDamaged) return kMemoIndexDamaged;
  TMemoryStream s;
  FList.SaveToStream(s);
  WriteElement(FIndexName, s.View());
  return 0;
}

void TMemoManagerBase::ClearAll() {
  for (TDataPacket* item : FList) DeleteElementsOf(*AsIndexRec(item));
  FList.ClearItems();
}

int32_t TMemoManagerBase::DeleteMemo(const TGUID& ownerID, int32_t index) {
  TMemoIndexsRec* rec = FindOwner(ownerID);
  const int32_t at = rec ? rec->IndexOf(index) : -1;
  if (at < 0) return kMemoMissing;
  if (!rec->DataAt(at)) FStorage->DeleteElement(MemoElementName(ownerID, index));
  rec->DelIndex(index);
  DropIfEmpty(ownerID);
  return 0;
}

int32_t TMemoManagerBase::WriteMemoData(const TGUID& ownerID, int32_t index, const TData& data,
                                        int32_t format) {
  TMemoryStream s;
  WriteMemoObject(s, &data);
  WriteElement(MemoElementName(ownerID, index), s.View());
  OwnerRecord(ownerID).AddIndex(index, format, nullptr);
  return 0;
}

int32_t TMemoManagerBase::ReadMemoData(const TGUID& ownerID, int32_t index,
                                       std::unique_ptr<TData>& data, int32_t& format) {
  data.reset();
  TMemoIndexsRec* rec = FindOwner(ownerID);
  std::string bytes;
  if (!rec || !rec->FindIndex(index, format) || !ReadElement(MemoElementName(ownerID, index), bytes))
    return kMemoMissing;
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  data = ReadMemoObject(s);
  return 0;
}

int32_t TMemoManagerBase::GetMemoFormat(const TGUID& ownerID, int32_t index, int32_t& format) {
  TMemoIndexsRec* rec = FindOwner(ownerID);
  return rec && rec->FindIndex(index, format) ? 0 : kMemoMissing;
}

bool TMemoManagerBase::HasMemos(const TGUID& ownerID) { return FindOwner(ownerID) != nullptr; }

int32_t TMemoManagerBase::ListByFormat(int32_t format, TDataList& list) {
  list.ClearItems();
  for (TDataPacket* item : FList) {
    const TMemoIndexsRec& rec = *AsIndexRec(item);
    for (int32_t i = 0; i < rec.Count(); ++i) {
      if (rec.Formats()[i] != format) continue;
      std::unique_ptr<TDataPacket> entry = list.NewRecordClass()
                                               ? CreatePacket(list.NewRecordClass())
                                               : std::make_unique<TDataPacket>();
      entry->SetUniqID(rec.UniqID());
      entry->SetID(rec.Indexs()[i]);
      list.AddItem(std::move(entry));
    }
  }
  return 0;
}

int32_t TMemoManagerBase::DeleteOwner(const TGUID& ownerID) {
  int32_t at = 0;
  if (TMemoIndexsRec* rec = FindOwner(ownerID, &at)) {
    DeleteElementsOf(*rec);
    FList.Delete(at);
  }
  return 0;
}

int32_t TMemoManagerBase::CopyOwner(const TGUID& desID, const TGUID& souID) {
  const TMemoIndexsRec* sou = FindOwner(souID);
  if (!sou) return kMemoMissing;
  if (desID == souID) return 0;
  // The destination record may be inserted before the source: keep the source's entries.
  const std::vector<int32_t> indexs = sou->Indexs();
  const std::vector<int32_t> formats = sou->Formats();
  std::vector<std::unique_ptr<TDataPacket>> copies;
  for (int32_t i = 0; i < sou->Count(); ++i)
    copies.push_back(sou->DataAt(i) ? sou->DataAt(i)->Clone() : nullptr);
  TMemoIndexsRec& des = OwnerRecord(desID);
  for (size_t i = 0; i < indexs.size(); ++i) {
    if (!copies[i]) {
      std::string bytes;
      if (ReadElement(MemoElementName(souID, indexs[i]), bytes))
        WriteElement(MemoElementName(desID, indexs[i]), bytes);
    }
    des.AddIndex(indexs[i], formats[i], std::move(copies[i]));
  }
  return 0;
}

void TMemoManagerBase::WriteElementParts(TStream& s, const TMemoIndexsRec& rec) {
  for (int32_t i = 0; i < rec.Count(); ++i) {
    if (rec.DataAt(i)) continue;
    const std::string name = MemoElementName(rec.UniqID(), rec.Indexs()[i]);
    std::string bytes;
    ReadElement(name, bytes);
    StreamWriteStr(s, name);
    StreamWriteInt(s, static_cast<int32_t>(bytes.size()));
    s.WriteBuffer(bytes.data(), bytes.size());
  }
}

void TMemoManagerBase::ReadElementParts(TStream& s, const TGUID& ownerID, const TMemoIndexsRec& rec) {
  for (int32_t i = 0; i < rec.Count(); ++i) {
    if (rec.DataAt(i)) continue;
    std::string storedName;
    StreamReadStr(s, storedName);
    std::string bytes(static_cast<size_t>(ReadLength(s, 1)), '\0');
    s.ReadBuffer(bytes.data(), bytes.size());
    WriteElement(MemoElementName(ownerID, rec.Indexs()[i]), bytes);
  }
}

std::unique_ptr<TMemoIndexsRec> TMemoManagerBase::ReadIndexRec(TStream& s) {
  auto rec = std::make_unique<TMemoIndexsRec>();
  rec->LoadFromStream(s);
  return rec;
}

void TMemoManagerBase::AdoptRecord(TMemoIndexsRec&) {}

int32_t TMemoManagerBase::SaveOwnerToStream(const TGUID& ownerID, TStream& s) {
  const TMemoIndexsRec* rec = FindOwner(ownerID);
  if (!rec) {
    StreamWriteInt(s, 0);
    return kMemoMissing;
  }
  StreamWriteInt(s, 1);
  rec->SaveToStream(s);
  WriteElementParts(s, *rec);
  return 0;
}

int32_t TMemoManagerBase::LoadOwnerFromStream(const TGUID& ownerID, TStream& s) {
  // Everything is read before the owner's memos are replaced, so a broken block changes
  // nothing.
  int32_t flag = 0;
  StreamReadInt(s, flag);
  std::unique_ptr<TMemoIndexsRec> rec;
  TMemoryStream parts;
  if (flag == 1) {
    rec = ReadIndexRec(s);
    const int64_t start = s.Position();
    for (int32_t i = 0; i < rec->Count(); ++i) {
      if (rec->DataAt(i)) continue;
      std::string name;
      StreamReadStr(s, name);
      const int32_t size = ReadLength(s, 1);
      s.Seek(size, TSeekOrigin::soCurrent);
    }
    const int64_t end = s.Position();
    s.SetPosition(start);
    // CopyFrom takes a count of 0 as the whole stream.
    if (end > start) parts.CopyFrom(s, end - start);
    parts.SetPosition(0);
  }
  DeleteOwner(ownerID);
  if (!rec) return 0;
  rec->SetUniqID(ownerID);
  ReadElementParts(parts, ownerID, *rec);
  AdoptRecord(*rec);
  int32_t at = 0;
  FindOwner(ownerID, &at);
  FList.InsertItem(at, std::move(rec));
  return 0;
}

void TMemoManagerBase::SaveAllToStream(TStream& s) {
  FList.SaveToStream(s);
  for (TDataPacket* item : FList) WriteElementParts(s, *AsIndexRec(item));
}

void TMemoManagerBase::LoadAllFromStream(TStream& s) {
  TNorDataList list;
  list.SetNewRecordClass<TMemoIndexsRec>();
  list.LoadFromStream(s);
  // The element parts are checked whole before any element is written.
  const int64_t start = s.Position();
  for (TDataPacket* item : list) {
    const TMemoIndexsRec& rec = *AsIndexRec(item);
    for (int32_t i = 0; i < rec.Count(); ++i) {
      if (rec.DataAt(i)) continue;
      std::string name;
      StreamReadStr(s, name);
      s.Seek(ReadLength(s, 1), TSeekOrigin::soCurrent);
    }
  }
  s.SetPosition(start);
  ClearAll();
  for (TDataPacket* item : list) {
    ReadElementParts(s, item->UniqID(), *AsIndexRec(item));
    AdoptRecord(*AsIndexRec(item));
  }
  list.Sort([](const TDataPacket* a, const TDataPacket* b) {
    return CompareOwnerID(a->UniqID(), b->UniqID());
  });
  while (list.Count() > 0) FList.AddItem(list.Extract(list.GetItem(0)));
}

// -- TStorageMemoManager ----------------------------------------------------------------------

TStorageMemoManager::TStorageMemoManager(ComPtr<IStorageFile> storage)
    : TMemoManagerBase(std::move(storage), kDefaultMemoManIndexElement) {}

int32_t TStorageMemoManager::WriteMemoText(const TGUID& ownerID, int32_t index,
                                           const std::string& text, int32_t format) {
  TMemoryStream s;
  StreamWriteStr(s, text);
  WriteElement(MemoElementName(ownerID, index), s.View());
  OwnerRecord(ownerID).AddIndex(index, format);
  return 0;
}

int32_t TStorageMemoManager::ReadMemoText(const TGUID& ownerID, int32_t index, std::string& text,
                                          int32_t& format) {
  text.clear();
  TMemoIndexsRec* rec = FindOwner(ownerID);
  if (!rec || !rec->FindIndex(index, format)) return kMemoMissing;
  return ReadElementText(*this, ownerID, index, text);
}

int32_t TStorageMemoManager::ReadElementText(TMemoManagerBase& manager, const TGUID& ownerID,
                                             int32_t index, std::string& text) {
  std::string bytes;
  if (!manager.ReadElement(MemoElementName(ownerID, index), bytes)) return kMemoMissing;
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  StreamReadStr(s, text);
  return 0;
}

int32_t TStorageMemoManager::WriteMemoRec(const TGUID& ownerID, int32_t index,
                                          const TDataPacket& rec, int32_t format) {
  TMemoryStream s;
  rec.SaveToStream(s);
  WriteElement(MemoElementName(ownerID, index), s.View());
  OwnerRecord(ownerID).AddIndex(index, format);
  return 0;
}

int32_t TStorageMemoManager::ReadMemoRec(const TGUID& ownerID, int32_t index, TDataPacket& rec,
                                         int32_t& format) {
  TMemoIndexsRec* owner = FindOwner(ownerID);
  std::string bytes;
  if (!owner || !owner->FindIndex(index, format) ||
      !ReadElement(MemoElementName(ownerID, index), bytes))
    return kMemoMissing;
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  rec.LoadFromStream(s);
  return 0;
}

void TStorageMemoManager::AdoptRecord(TMemoIndexsRec& rec) {
  for (int32_t i = 0; i < rec.Count(); ++i) {
    const TDataPacket* packet = rec.DataAt(i);
    if (!packet) continue;
    TMemoryStream s;
    if (const auto* field = ObjectAs<TStdMemoField>(packet))
      StreamWriteStr(s, field->Memo);
    else
      packet->SaveToStream(s);
    WriteElement(MemoElementName(rec.UniqID(), rec.Indexs()[i]), s.View());
    rec.AddIndex(rec.Indexs()[i], rec.Formats()[i], nullptr);
  }
}

// -- TMemoryMemoManager -----------------------------------------------------------------------

TMemoryMemoManager::TMemoryMemoManager(ComPtr<IStorageFile> storage, const std::string& defaultFile)
    : TMemoManagerBase(std::move(storage), defaultFile) {}

int32_t TMemoryMemoManager::WriteMemoText(const TGUID& ownerID, int32_t index,
                                          const std::string& text, int32_t format) {
  TMemoIndexsRec& rec = OwnerRecord(ownerID);
  int32_t oldFormat = 0;
  TDataPacket* data = nullptr;
  const bool present = rec.FindIndex(index, oldFormat, data);
  if (present && !data) FStorage->DeleteElement(MemoElementName(ownerID, index));
  if (auto* field = ObjectAs<TStdMemoField>(data)) {
    field->Memo = text;
    rec.AddIndex(index, format);
    return 0;
  }
  auto field = std::make_unique<TStdMemoField>();
  field->Memo = text;
  rec.AddIndex(index, format, std::move(field));
  return 0;
}

int32_t TMemoryMemoManager::ReadMemoText(const TGUID& ownerID, int32_t index, std::string& text,
                                         int32_t& format) {
  text.clear();
  TMemoIndexsRec* rec = FindOwner(ownerID);
  TDataPacket* data = nullptr;
  if (!rec || !rec->FindIndex(index, format, data)) return kMemoMissing;
  if (const auto* field = ObjectAs<TStdMemoField>(data)) text = field->Memo;
  // A text that came from a storage manager (moved or pasted) stays in its element.
  if (!data) return TStorageMemoManager::ReadElementText(*this, ownerID, index, text);
  return 0;
}

int32_t TMemoryMemoManager::WriteMemoRec(const TGUID& ownerID, int32_t index,
                                         const TDataPacket& rec, int32_t format) {
  TMemoIndexsRec& owner = OwnerRecord(ownerID);
  int32_t oldFormat = 0;
  TDataPacket* data = nullptr;
  const bool present = owner.FindIndex(index, oldFormat, data);
  if (present && !data) FStorage->DeleteElement(MemoElementName(ownerID, index));
  if (data && &data->ClassType() == &rec.ClassType()) {
    data->AssignFrom(&rec);
    owner.AddIndex(index, format);
    return 0;
  }
  std::unique_ptr<TDataPacket> copy = CreatePacket(&rec.ClassType());
  copy->AssignFrom(&rec);
  owner.AddIndex(index, format, std::move(copy));
  return 0;
}

int32_t TMemoryMemoManager::ReadMemoRec(const TGUID& ownerID, int32_t index, TDataPacket& rec,
                                        int32_t& format) {
  TMemoIndexsRec* owner = FindOwner(ownerID);
  TDataPacket* data = nullptr;
  if (!owner || !owner->FindIndex(index, format, data)) return kMemoMissing;
  if (data) {
    rec.AssignFrom(data);
    return 0;
  }
  // A record that came from a storage manager stays in its element.
  std::string bytes;
  if (!ReadElement(MemoElementName(ownerID, index), bytes)) {
    rec.Clear();
    return 0;
  }
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  rec.LoadFromStream(s);
  return 0;
}

// -- Buffers ----------------------------------------------------------------------------------

TMemoManagerBuffer::TMemoManagerBuffer(ComPtr<IMemoManager> memo, ComPtr<IMemoManager> attrib,
                                       ComPtr<IMemoManager> modify)
    : FMemo(std::move(memo)), FAttrib(std::move(attrib)), FModify(std::move(modify)) {
  if (!FMemo || !FAttrib || !FModify) throw Exception("Assertion failed (base\\memomanager)");
}

void TMemoManagerBuffer::SaveOwner(const TGUID& ownerID, TStream& s) {
  FMemo->SaveOwnerToStream(ownerID, s);
  FAttrib->SaveOwnerToStream(ownerID, s);
  FModify->SaveOwnerToStream(ownerID, s);
}

void TMemoManagerBuffer::LoadOwner(const TGUID& ownerID, TStream& s) {
  FMemo->LoadOwnerFromStream(ownerID, s);
  FAttrib->LoadOwnerFromStream(ownerID, s);
  FModify->LoadOwnerFromStream(ownerID, s);
}

void TMemoManagerBuffer::SaveAll(TStream& s) {
  FMemo->SaveAllToStream(s);
  FAttrib->SaveAllToStream(s);
  FModify->SaveAllToStream(s);
}

void TMemoManagerBuffer::LoadAll(TStream& s) {
  FMemo->LoadAllFromStream(s);
  FAttrib->LoadAllFromStream(s);
  FModify->LoadAllFromStream(s);
}

TMemoManagerCliper::TMemoManagerCliper() {
  FFileName = GetTempFileNameEx("clip");
  auto removeFile = platform::ScopeFail([this] {
    FStorage = nullptr;
    std::remove(FFileName.c_str());
  });
  // Without the container services (a program part that never registered them) the
  // default kind, a zip container, is opened directly.
  if (WindsorContainer().HasService<IStorageFileManager>()) {
    OpenStorageFile(FFileName, kOpenCreate, FStorage, {}, 0);
  } else {
    FStorage = ComPtr<IStorageFile>(new TZipStorageFile());
    FStorage->Open(FFileName, kOpenCreate);
  }
  FMemo = ComPtr<IMemoManager>(new TMemoryMemoManager(FStorage, kDefaultMemoManIndexElement));
  FAttrib = ComPtr<IMemoManager>(new TMemoryMemoManager(FStorage, kDefaultAttribManIndexElement));
  FModify = ComPtr<IMemoManager>(new TMemoryMemoManager(FStorage, kDefaultModifyManIndexElement));
}

TMemoManagerCliper::~TMemoManagerCliper() {
  FMemo = nullptr;
  FAttrib = nullptr;
  FModify = nullptr;
  // The container writes nothing worth keeping: drop it, then its file.
  FStorage = nullptr;
  std::remove(FFileName.c_str());
}

ComPtr<IMemoManagerBuffer> MemoManagerBufferOf(IMemoManager* memo, IMemoManager* attrib,
                                               IMemoManager* modify) {
  if (!memo || !attrib || !modify) return nullptr;
  return ComPtr<IMemoManagerBuffer>(new TMemoManagerBuffer(ComPtr<IMemoManager>(memo),
                                                           ComPtr<IMemoManager>(attrib),
                                                           ComPtr<IMemoManager>(modify)));
}

int32_t CopyMemo(TDataPageBase& page, const TGUID& desUniqID, const TGUID& souUniqID) {
  if (IMemoManager* m = page.GetAttribManager()) m->CopyOwner(desUniqID, souUniqID);
  if (IMemoManager* m = page.GetMemoManager()) m->CopyOwner(desUniqID, souUniqID);
  if (IMemoManager* m = page.GetModifyManager()) m->CopyOwner(desUniqID, souUniqID);
  return 0;
}
