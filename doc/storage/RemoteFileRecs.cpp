#include "doc/storage/RemoteFileRecs.h"

#include "base/core/records/XmlValues.h"
#include "base/core/threads/RunLocked.h"
#include "platform/files/FileLookup.h"

// -- TFileRecList -----------------------------------------------------------------------------

void TFileRecList::SaveToStream(TStream& s) const {
  RunLocked(FMonitor, [&] { TFieldRecord::SaveToStream(s); });
}

void TFileRecList::LoadFromStream(TStream& s) {
  RunLocked(FMonitor, [&] { TFieldRecord::LoadFromStream(s); });
}

void TFileRecList::AssignFrom(const TDataPacket* source) {
  RunLocked(FMonitor, [&] { TFieldRecord::AssignFrom(source); });
}

void TFileRecList::Clear() {
  RunLocked(FMonitor, [&] { TFieldRecord::Clear(); });
}

void TFileRecList::XMLEnCode(platform::XmlNode e) const {
  RunLocked(FMonitor, [&] { TFieldRecord::XMLEnCode(e); });
}

void TFileRecList::XMLDecode(platform::XmlNode e) {
  RunLocked(FMonitor, [&] { TFieldRecord::XMLDecode(e); });
}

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

int32_t TFileRecList::GetFileList(std::vector<std::string>& list) {
  return RunLocked(FMonitor, [&] {
    list.clear();
    for (int32_t i = 0; i < Count(); ++i) list.push_back(Item(i)->Name);
    return Count();
  });
}

TFileRec* TFileRecList::GetFile(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    if (TFileRec* entry = FindLive(name)) return entry;
    auto entry = std::make_unique<TFileRec>();
    entry->Name = name;
    TFileRec* added = entry.get();
    AddItem(std::move(entry));
    return added;
  });
}

TFileRec* TFileRecList::LockFile(const std::string& name) {
  // The entry lock is taken after the list's lock is left: a holder of the entry that asks the
  // list meanwhile would otherwise wait for us while we wait for it.
  TFileRec* entry = GetFile(name);
  entry->Monitor().lock();
  entry->SetLocked(true);
  return entry;
}

void TFileRecList::UnlockFile(TFileRec* entry) {
  if (!entry) return;
  entry->SetLocked(false);
  entry->Monitor().unlock();
}

void TFileRecList::UpdateDirVer(int32_t version) {
  RunLocked(FMonitor, [&] {
    if (DataVer < version) DataVer = version;
  });
}

bool TFileRecList::MarkDeleteElement(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    TFileRec* entry = FindLive(name);
    if (!entry) return false;
    entry->SetModified(true);
    entry->SetDeleted(true);
    return true;
  });
}

bool TFileRecList::DeleteElement(const std::string& name) {
  return RunLocked(FMonitor, [&] {
    TFileRec* entry = FindLive(name);
    if (!entry) return false;
    Remove(entry);
    return true;
  });
}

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
    TFileRec* entry = FindLive(oldName);
    if (!entry) return;
    std::lock_guard<std::recursive_mutex> guard(entry->Monitor());
    entry->Name = newName;
  });
}
