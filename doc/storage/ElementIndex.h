// The element index U+0005 "VQ_IndexFile" and the operations on elements kept by number,
// which the zip and compound-file containers share: element ID n lives under the name
// U+0005 "File" + n as 8 upper-case hexadecimal digits.
//
// Index form, little-endian: int32 Version, byte Compressed, byte Encode, int32 Count, then
// Count entries (uint32 ID, counted text Name, counted text Memo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "doc/storage/StorageFile.h"

class TElementIndex {
public:
  // The index of `owner`, whose by-name operations it uses.
  explicit TElementIndex(TStorageFileBase& owner) : FOwner(owner) {}

  // Replaces the entries by those of the stream; on a failure they are as they were.
  void Load(TStream& stream);
  void Save(TStream& stream) const;
  // The index form as bytes.
  std::string Bytes() const;
  // Empties the entries (Version, Compressed and Encode stay).
  void Clear() { FIndexList.clear(); }

  TIndexRec* Find(uint32_t id) const;
  // The highest ID (unsigned), 0 for an empty index.
  uint32_t MaxID() const;

  // -- Operations on elements kept by number ------------------------------------------------
  // A new entry with the highest ID + 1 when the container is active, else 0.
  uint32_t NewDoc();
  uint32_t NewDocEx(const std::string& name, const std::string& memo);
  bool SetDocAttr(uint32_t id, const std::string& name, const std::string& memo);
  // Deletes the element and its entry.
  bool DeleteDoc(uint32_t id);
  uint32_t AppendFile(const std::string& path);
  // 0 when no entry could be made or the element could not be stored.
  uint32_t AppendStream(TStream& stream);
  // Writes the element to the file `path` (a new file renamed over it when complete).
  bool ReadToFile(uint32_t id, const std::string& path);
  bool ReadToStream(uint32_t id, TStream& stream);
  // An ID not in the index must lie strictly between 0 and the highest ID, else Exception
  // "不正确文件ID: <id>".
  bool SaveFromFile(uint32_t id, const std::string& path);
  bool SaveFromStream(uint32_t id, TStream& stream);
  std::unique_ptr<TElementStream> OpenStream(uint32_t id, int32_t mode);
  std::unique_ptr<TElementStream> CreateStream(uint32_t id);

  std::vector<std::unique_ptr<TIndexRec>> FIndexList;
  int32_t FVersion = 0;
  bool FCompressed = false;
  bool FEncode = false;

private:
  TStorageFileBase& FOwner;
};

// The operations on elements kept by number, for a container class that has Index() and the
// by-name OpenCreateStream; both container kinds offer them alike.
template <class Container>
class TNumberedElements {
public:
  uint32_t NewDoc() { return Idx().NewDoc(); }
  uint32_t NewDocEx(const std::string& name, const std::string& memo) { return Idx().NewDocEx(name, memo); }
  bool SetDocAttr(uint32_t id, const std::string& name, const std::string& memo) { return Idx().SetDocAttr(id, name, memo); }
  bool DeleteDoc(uint32_t id) { return Idx().DeleteDoc(id); }
  uint32_t AppendFile(const std::string& path) { return Idx().AppendFile(path); }
  uint32_t AppendStream(TStream& stream) { return Idx().AppendStream(stream); }
  bool ReadToFile(uint32_t id, const std::string& path) { return Idx().ReadToFile(id, path); }
  bool ReadToStream(uint32_t id, TStream& stream) { return Idx().ReadToStream(id, stream); }
  bool SaveFromFile(uint32_t id, const std::string& path) { return Idx().SaveFromFile(id, path); }
  bool SaveFromStream(uint32_t id, TStream& stream) { return Idx().SaveFromStream(id, stream); }
  std::unique_ptr<TElementStream> OpenStream(uint32_t id, int32_t mode) { return Idx().OpenStream(id, mode); }
  std::unique_ptr<TElementStream> CreateStream(uint32_t id) { return Idx().CreateStream(id); }
  std::unique_ptr<TElementStream> OpenCreateStream(uint32_t id, int32_t mode) {
    return static_cast<Container*>(this)->OpenCreateStream(IndexedElementName(id), mode);
  }
  // Does nothing.
  void Pack() {}

private:
  TElementIndex& Idx() { return static_cast<Container*>(this)->Index(); }
};

// Copies the whole element into `target`, emptied first.
void ReadElementTo(IStorageFile& container, const std::string& name, TStream& target);
// Creates the element and copies the whole `source`, from its start, into it.
void SaveElementFrom(IStorageFile& container, const std::string& name, TStream& source);
