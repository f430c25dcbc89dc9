// The records of the remote file service: a file's attributes, one file of a folder, a folder
// listing (also the remote container's cached directory), a file's content and the answer to
// storing a file. Each follows the packet protocol: header first, then its fields in order.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "platform/text/DateTime.h"

class TFileAttribRec : public TFieldRecord<TFileAttribRec> {
  LUMTREX_CLASS(TFileAttribRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("DataVer", &Self::DataVer);
    v.Elem("DataTag", &Self::DataTag);
    v.Elem("LastModi", &Self::LastModi);
    v.Elem("LastLock", &Self::LastLock);
    v.ElemDate("ModiDate", &Self::ModiDate);
    v.Elem("RightMask", &Self::RightMask);
  }

  int32_t DataVer = 0;    // the file's version on the service
  int32_t DataTag = 0;
  std::string LastModi;
  std::string LastLock;   // lock-owner text of the holder of the lock; empty when unlocked
  TDateTime ModiDate = 0;
  int32_t RightMask = 0;
};

class TFileRec : public TFieldRecord<TFileRec, TFileAttribRec> {
  LUMTREX_CLASS(TFileRec, TFileAttribRec)
public:
  // After the attributes.
  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::Name);
    v.Elem("LastName", &Self::LastName);
    v.Elem("Size", &Self::Size);
    v.Elem("Deep", &Self::Deep);
    v.Elem("HashCode", &Self::HashCode);
  }

  // Status bits.
  bool Modified() const noexcept { return GetStatusFlag(1); }
  void SetModified(bool v) noexcept { SetStatusFlag(1, v); }
  bool Saving() const noexcept { return GetStatusFlag(2); }
  void SetSaving(bool v) noexcept { SetStatusFlag(2, v); }
  bool Locked() const noexcept { return GetStatusFlag(3); }
  void SetLocked(bool v) noexcept { SetStatusFlag(3, v); }
  bool Deleted() const noexcept { return GetStatusFlag(4); }
  void SetDeleted(bool v) noexcept { SetStatusFlag(4, v); }
  bool Renamed() const noexcept { return GetStatusFlag(5); }
  void SetRenamed(bool v) noexcept { SetStatusFlag(5, v); }

  // The entry's own lock, held from TFileRecList::LockFile to UnlockFile.
  std::recursive_mutex& Monitor() noexcept { return FMonitor; }

  std::string Name;
  std::string LastName;
  int32_t Size = 0;
  int32_t Deep = 0;
  std::string HashCode;

private:
  mutable std::recursive_mutex FMonitor;
};

// One folder. Every operation below runs under the list's lock; a name is found by the first
// entry not marked Deleted whose Name equals it ignoring ASCII case.
class TFileRecList : public TFieldRecord<TFileRecList, TNorDataList> {
  LUMTREX_CLASS(TFileRecList, TNorDataList)
public:
  TFileRecList() { SetNewRecordClass<TFileRec>(); }

  // After the list's form (in XML after the items).
  template <class V>
  static void Fields(V& v) {
    v.Elem("DataVer", &Self::DataVer);
    v.Elem("LastLock", &Self::LastLock);
    v.Elem("RightMask", &Self::RightMask);
  }

  // The forms of the fields above, each under the list's lock.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  bool Find(const std::string& name);
  // Every entry's Name, Deleted ones included; returns the count added.
  int32_t GetFileList(std::vector<std::string>& list);
  // The entry; a new one with this Name is added when there is none.
  TFileRec* GetFile(const std::string& name);
  // GetFile, then waits for the entry's own lock (after leaving the list's lock, so a holder
  // of the entry that asks the list does not deadlock) and sets Locked.
  TFileRec* LockFile(const std::string& name);
  // Clears Locked and leaves the entry's lock.
  void UnlockFile(TFileRec* entry);
  // Raises DataVer to `version` when it is lower.
  void UpdateDirVer(int32_t version);
  // Marks the entry Modified and Deleted; false when none.
  bool MarkDeleteElement(const std::string& name);
  // Removes and frees the entry; false when none.
  bool DeleteElement(const std::string& name);
  // True when an entry marked Deleted carries the name.
  bool DeleteMarkElement(const std::string& name);
  // Renames the entry (under its own lock too); nothing when none.
  void RenameElement(const std::string& oldName, const std::string& newName);

  TFileRec* Item(int32_t index) const { return ItemAs<TFileRec>(index); }
  // The list's lock, for callers that change several fields at once.
  std::recursive_mutex& Monitor() noexcept { return FMonitor; }

  int32_t DataVer = 0;    // the folder's version
  std::string LastLock;
  int32_t RightMask = 0;  // the user's rights on the folder; bit 1: may write

private:
  TFileRec* FindLive(const std::string& name) const;
  mutable std::recursive_mutex FMonitor;
};

// The answer to reading a file.
class TFileData : public TFieldRecord<TFileData> {
  LUMTREX_CLASS(TFileData, TDataPacket)
public:
  // Data: in the stream an int32 count and the bytes, in XML a base64 child element.
  template <class V>
  static void Fields(V& v) {
    v.Attr("Code", &Self::Code);
    v.Attr("Version", &Self::Version);
    v.Attr("Tag", &Self::Tag);
    v.Elem("Data", &Self::Data);
  }

  int32_t DataCount() const noexcept { return static_cast<int32_t>(Data.size()); }
  void SetDataCount(int32_t count) { Data.resize(count > 0 ? static_cast<size_t>(count) : 0); }

  int32_t Code = 0;
  int32_t Version = 0;
  int32_t Tag = 0;
  TBytes Data;
};

// The answer to storing a file.
class TFilePutCode : public TFieldRecord<TFilePutCode> {
  LUMTREX_CLASS(TFilePutCode, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Code", &Self::Code);
    v.Attr("DataVer", &Self::DataVer);
  }

  int32_t Code = 0;
  int32_t DataVer = 0;
};
