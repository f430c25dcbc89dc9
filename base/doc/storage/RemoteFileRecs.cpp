/*
 * Holds the records that describe remote files, their contents and the outcome of storing them,
 * with a list that tracks the files by name. Each record saves, loads, copies, clears and
 * XML-codes its own fields and leaves the rest to its base class. TFileRecList does its work under
 * its own monitor and looks up names through FindLive, which passes over deleted entries. Each
 * entry has a second lock for longer use: LockFile takes it and UnlockFile releases it, and both
 * calls must come from the same thread.
 */
#include "base/doc/storage/RemoteFileRecs.h"

#include "base/core/records/XmlValues.h"
#include "base/core/threads/RunLocked.h"
#include "platform/FileLookup.h"

// -- TFileAttribRec ---------------------------------------------------------------------------

void TFileAttribRec::SaveToStream(TStream& s) const {
  // LoadFromStream reads in exactly this order, base part first. TFileRec puts its own fields
  // after these, so a field added here moves everything behind it in both record types.
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, DataVer);
  StreamWriteInt(s, DataTag);
  StreamWriteStr(s, LastModi);
  StreamWriteStr(s, LastLock);
  StreamWriteDouble(s, ModiDate);
  StreamWriteInt(s, RightMask);
}

void TFileAttribRec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, DataVer);
  StreamReadInt(s, DataTag);
  StreamReadStr(s, LastModi);
  StreamReadStr(s, LastLock);
  StreamReadDouble(s, ModiDate);
  StreamReadInt(s, RightMask);
}

// A source that is no TFileAttribRec leaves these fields unchanged.
void TFileAttribRec::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TFileAttribRec>(source)) {
    DataVer = s->DataVer;
    DataTag = s->DataTag;
    LastModi = s->LastModi;
    LastLock = s->LastLock;
    ModiDate = s->ModiDate;
    RightMask = s->RightMask;
  }
  TDataPacket::AssignFrom(source);
}

void TFileAttribRec::Clear() {
  TDataPacket::Clear();
  DataVer = 0;
  DataTag = 0;
  LastModi.clear();
  LastLock.clear();
  ModiDate = 0;
  RightMask = 0;
}

void TFileAttribRec::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteInt(e, "DataVer", DataVer);
  XmlWriteInt(e, "DataTag", DataTag);
  XmlWriteStr(e, "LastModi", LastModi);
  XmlWriteStr(e, "LastLock", LastLock);
  // The date is written as a date-time value here but as a plain double in the stream, so the
  // reader on each side must be the matching one.
  XmlWriteDateTime(e, "ModiDate", ModiDate);
  XmlWriteInt(e, "RightMask", RightMask);
}

void TFileAttribRec::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadInt(e, "DataVer", DataVer);
  XmlReadInt(e, "DataTag", DataTag);
  XmlReadStr(e, "LastModi", LastModi);
  XmlReadStr(e, "LastLock", LastLock);
  XmlReadDateTime(e, "ModiDate", ModiDate);
  XmlReadInt(e, "RightMask", RightMask);
}

// -- TFileRec ---------------------------------------------------------------------------------

void TFileRec::SaveToStream(TStream& s) const {
  // The attribute fields come first, so the name follows RightMask in the stream.
  TFileAttribRec::SaveToStream(s);
  StreamWriteStr(s, Name);
  StreamWriteStr(s, LastName);
  StreamWriteInt(s, Size);
  StreamWriteInt(s, Deep);
  StreamWriteStr(s, HashCode);
}

void TFileRec::LoadFromStream(TStream& s) {
  TFileAttribRec::LoadFromStream(s);
  StreamReadStr(s, Name);
  StreamReadStr(s, LastName);
  StreamReadInt(s, Size);
  StreamReadInt(s, Deep);
  StreamReadStr(s, HashCode);
}

void TFileRec::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TFileRec>(source)) {
    Name = s->Name;
    LastName = s->LastName;
    Size = s->Size;
    Deep = s->Deep;
    HashCode = s->HashCode;
  }
  // The base picks the attributes out of the same source. A plain TFileAttribRec therefore updates
  // the version, tag, date and rights, while name, size and hash stay as they were.
  TFileAttribRec::AssignFrom(source);
}

void TFileRec::Clear() {
  TFileAttribRec::Clear();
  Name.clear();
  LastName.clear();
  Size = 0;
  Deep = 0;
  HashCode.clear();
}

void TFileRec::XMLEnCode(platform::XmlNode e) const {
  TFileAttribRec::XMLEnCode(e);
  XmlWriteStr(e, "Name", Name);
  XmlWriteStr(e, "LastName", LastName);
  XmlWriteInt(e, "Size", Size);
  XmlWriteInt(e, "Deep", Deep);
  XmlWriteStr(e, "HashCode", HashCode);
}

void TFileRec::XMLDecode(platform::XmlNode e) {
  TFileAttribRec::XMLDecode(e);
  XmlReadStr(e, "Name", Name);
  XmlReadStr(e, "LastName", LastName);
  XmlReadInt(e, "Size", Size);
  XmlReadInt(e, "Deep", Deep);
  XmlReadStr(e, "HashCode", HashCode);
}

// -- TFileRecList -----------------------------------------------------------------------------

void TFileRecList::SaveToStream(TStream& s) const {
  // Entries and list values are written under one lock, so no change made through the locked
  // methods can fall between them. The entries come first, and LoadFromStream depends on that.
  RunLocked(FMonitor, [&] {
    TNorDataList::SaveToStream(s);
    StreamWriteInt(s, DataVer);
    StreamWriteStr(s, LastLock);
    StreamWriteInt(s, RightMask);
  });
}

void TFileRecList::LoadFromStream(TStream& s) {
  // The lock spans the entries and the values after them, so other locked methods do not meet a
  // half-loaded list.
  RunLocked(FMonitor, [&] {
    TNorDataList::LoadFromStream(s);
    StreamReadInt(s, DataVer);
    StreamReadStr(s, LastLock);
    StreamReadInt(s, RightMask);
  });
}

void TFileRecList::AssignFrom(const TDataPacket* source) {
  RunLocked(FMonitor, [&] {
    if (const auto* s = ObjectAs<TFileRecList>(source)) {
      DataVer = s->DataVer;
      LastLock = s->LastLock;
      RightMask = s->RightMask;
    }
    // Runs for a source of any type; only the three values above need a TFileRecList.
    TNorDataList::AssignFrom(source);
  });
}

void TFileRecList::Clear() {
  RunLocked(FMonitor, [&] {
    TNorDataList::Clear();
    DataVer = 0;
    LastLock.clear();
    RightMask = 0;
  });
}

void TFileRecList::XMLEnCode(platform::XmlNode e) const {
  RunLocked(FMonitor, [&] {
    TNorDataList::XMLEnCode(e);
    XmlWriteInt(e, "DataVer", DataVer);
    XmlWriteStr(e, "LastLock", LastLock);
    XmlWriteInt(e, "RightMask", RightMask);
  });
}

void TFileRecList::XMLDecode(platform::XmlNode e) {
  RunLocked(FMonitor, [&] {
    TNorDataList::XMLDecode(e);
    XmlReadInt(e, "DataVer", DataVer);
    XmlReadStr(e, "LastLock", LastLock);
    XmlReadInt(e, "RightMask", RightMask);
  });
}

// Takes no lock itself, so callers must hold FMonitor. Upper and lower case ASCII letters count as
// equal: "report.txt" finds "REPORT.TXT". With several live matches the first in the list wins.
TFileRec* TFileRecList::FindLive(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TFileRec* entry = Item(i);
    if (entry && !entry->Deleted() && platform::SameTextAscii(entry->Name, name)) return entry;
  }
  return nullptr;
}

bool TFileRecList::Find(const std::string& name) {
  return RunLocked(FMonitor, [&] { return FindLive(name) != nullptr; });
}

// Replaces what the list held before. Deleted entries are included, so a name in the result is not
// necessarily one that Find confirms.
int32_t TFileRecList::GetFileList(std::vector<std::string>& list) {
  return RunLocked(FMonitor, [&] {
    list.clear();
    for (int32_t i = 0; i < Count(); ++i) list.push_back(Item(i)->Name);
    return Count();
  });
}

// Returns the live entry or adds a new one with just the name set. Search and addition share one
// lock, so two threads asking for the same new name get the same entry. A deleted entry does not
// count, so a new one is added beside it. The list owns the entry; the caller only borrows the
// pointer.
TFileRec* TFileRecList::GetFile(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    if (TFileRec* entry = FindLive(name)) return entry;
    auto entry = std::make_unique<TFileRec>();
    entry->Name = name;
    // Taken before the move, which leaves the unique_ptr empty.
    TFileRec* added = entry.get();
    AddItem(std::move(entry));
    return added;
  });
}

TFileRec* TFileRecList::LockFile(const std::string& name) {
  // The entry lock is taken after the list's lock is left: a holder of the entry that asks the
  // list meanwhile would otherwise wait for us while we wait for it.
  TFileRec* entry = GetFile(name);
  // Waits while another thread holds the entry. The mutex is recursive, so a thread that locks
  // twice must unlock twice.
  entry->Monitor().lock();
  entry->SetLocked(true);
  return entry;
}

void TFileRecList::UnlockFile(TFileRec* entry) {
  if (!entry) return;
  // The flag is cleared while the lock is still held; after the unlock it could wipe out the flag
  // just set by the next holder.
  entry->SetLocked(false);
  entry->Monitor().unlock();
}

// The version only rises: with DataVer 7, a call with 5 changes nothing and a call with 9 makes it
// 9.
void TFileRecList::UpdateDirVer(int32_t version) {
  RunLocked(FMonitor, [&] {
    if (DataVer < version) DataVer = version;
  });
}

// The entry stays in the list with both flags set, and FindLive no longer returns it. A second
// call for the same name therefore answers false, unless another live entry has that name.
bool TFileRecList::MarkDeleteElement(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    TFileRec* entry = FindLive(name);
    if (!entry) return false;
    entry->SetModified(true);
    entry->SetDeleted(true);
    return true;
  });
}

// Takes the entry out of the list at once, without marking it. One that is already marked deleted
// is not found, and the answer is false.
bool TFileRecList::DeleteElement(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    TFileRec* entry = FindLive(name);
    if (!entry) return false;
    Remove(entry);
    return true;
  });
}

// Deletes nothing: it only tells whether an entry marked as deleted has this name.
bool TFileRecList::DeleteMarkElement(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    for (int32_t i = 0; i < Count(); ++i) {
      TFileRec* entry = Item(i);
      if (entry->Deleted() && platform::SameTextAscii(entry->Name, name)) return true;
    }
    return false;
  });
}

void TFileRecList::RenameElement(const std::string& oldName, const std::string& newName) {
  RunLocked(FMonitor, [&] {
    // An unknown or deleted old name is ignored without an error. The entry is changed in place,
    // so pointers to it remain valid.
    TFileRec* entry = FindLive(oldName);
    if (!entry) return;
    std::lock_guard<std::recursive_mutex> guard(entry->Monitor());
    entry->Name = newName;
  });
}

// -- TFileData --------------------------------------------------------------------------------

void TFileData::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, Code);
  StreamWriteInt(s, Version);
  StreamWriteInt(s, Tag);
  StreamWriteByteArray(s, Data);
}

void TFileData::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, Code);
  StreamReadInt(s, Version);
  StreamReadInt(s, Tag);
  StreamReadByteArray(s, Data);
}

// The contents and their version are taken together, so Data is not paired with the version of
// another file.
void TFileData::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TFileData>(source)) {
    Code = s->Code;
    Version = s->Version;
    Tag = s->Tag;
    Data = s->Data;
  }
  TDataPacket::AssignFrom(source);
}

void TFileData::Clear() {
  TDataPacket::Clear();
  Code = 0;
  Version = 0;
  Tag = 0;
  Data.clear();
}

void TFileData::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrInt(e, "Code", Code);
  XmlWriteAttrInt(e, "Version", Version);
  XmlWriteAttrInt(e, "Tag", Tag);
  // The data does not go through the attribute writer as the three numbers do, and XMLDecode has
  // to make the same distinction.
  XmlWriteBytes(e, "Data", Data);
}

void TFileData::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrInt(e, "Code", Code);
  XmlReadAttrInt(e, "Version", Version);
  XmlReadAttrInt(e, "Tag", Tag);
  XmlReadBytes(e, "Data", Data);
}

// -- TFilePutCode -----------------------------------------------------------------------------

void TFilePutCode::SaveToStream(TStream& s) const {
  // Both fields are integers, so a different order in LoadFromStream would go unnoticed and
  // exchange code and version.
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, Code);
  StreamWriteInt(s, DataVer);
}

void TFilePutCode::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, Code);
  StreamReadInt(s, DataVer);
}

void TFilePutCode::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TFilePutCode>(source)) {
    Code = s->Code;
    DataVer = s->DataVer;
  }
  TDataPacket::AssignFrom(source);
}

void TFilePutCode::Clear() {
  TDataPacket::Clear();
  Code = 0;
  DataVer = 0;
}

// Both values are attributes found by name, so XMLDecode must use the same two names.
void TFilePutCode::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrInt(e, "Code", Code);
  XmlWriteAttrInt(e, "DataVer", DataVer);
}

void TFilePutCode::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrInt(e, "Code", Code);
  XmlReadAttrInt(e, "DataVer", DataVer);
}
