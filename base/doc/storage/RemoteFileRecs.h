// The records of the remote file service: a file's attributes, one file of a folder, a folder
// listing (also the remote container's cached directory), a file's content and the answer to
// storing a file. Each follows the packet protocol: header first, then its fields in order.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/records/DataList.h"
#include "platform/DateTime.h"

class TFileAttribRec : public TDataPacket {
  LUMTREX_CLASS(TFileAttribRec, TDataPacket)
public:
  // Header, then int32 DataVer, int32 DataTag, counted LastModi, counted LastLock, double
  // ModiDate, int32 RightMask.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  int32_t DataVer = 0;    // the file's version on the service
  int32_t DataTag = 0;
  std::string LastModi;
  std::string LastLock;   // lock-owner text of the holder of the lock; empty when unlocked
  TDateTime ModiDate = 0;
  int32_t RightMask = 0;
};

class TFileRec : public TFileAttribRec {
  LUMTREX_CLASS(TFileRec, TFileAttribRec)
public:
  // The attributes, then counted Name, counted LastName, int32 Size, int32 Deep, counted
  // HashCode.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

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
class TFileRecList : public TNorDataList {
  LUMTREX_CLASS(TFileRecList, TNorDataList)
public:
  TFileRecList() { SetNewRecordClass<TFileRec>(); }

  // The list's form, then int32 DataVer, counted LastLock, int32 RightMask.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  // Also resets DataVer, LastLock and RightMask.
  void Clear() override;
  // The items, then "DataVer", "LastLock" and "RightMask".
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
class TFileData : public TDataPacket {
  LUMTREX_CLASS(TFileData, TDataPacket)
public:
  // Header, int32 Code, int32 Version, int32 Tag, int32 count and the Data bytes.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  // Code, Version and Tag as attributes, Data as a base64 child element "Data".
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  int32_t DataCount() const noexcept { return static_cast<int32_t>(Data.size()); }
  void SetDataCount(int32_t count) { Data.resize(count > 0 ? static_cast<size_t>(count) : 0); }

  int32_t Code = 0;
  int32_t Version = 0;
  int32_t Tag = 0;
  TBytes Data;
};

// The answer to storing a file.
class TFilePutCode : public TDataPacket {
  LUMTREX_CLASS(TFilePutCode, TDataPacket)
public:
  // Header, int32 Code, int32 DataVer; in XML both as attributes.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  int32_t Code = 0;
  int32_t DataVer = 0;
};
