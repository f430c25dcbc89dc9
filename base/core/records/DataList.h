// Lists of records that are records themselves. TDataList fixes the protocol (IDs, binary and
// XML forms, the class of the items it reads) and leaves the storage to its subclasses;
// TNorDataList keeps the items in a plain list and is the base of nearly every record list;
// TNorDataListEx adds an index from a text key to the item.
//
// A list owns its items: clearing, deleting and destroying free them; Extract hands one back.
// Binary form: packet header, int32 MaxID, int32 count, each item's own form. XML form: the
// packet elements, "MaxID", and "FDataList" with one child per item named by its class name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/records/DataPacket.h"

class TObjList;

// Order of two packets: below 0, 0 or above 0.
using TPacketCompare = std::function<int(const TDataPacket*, const TDataPacket*)>;

class TDataList;

// Walks a list from before its first item: MoveNext advances and says whether it did.
class TDataPacketEnumerator {
public:
  explicit TDataPacketEnumerator(const TDataList& list) noexcept : FList(&list) {}
  bool MoveNext();
  TDataPacket* Current() const;

private:
  const TDataList* FList;
  int32_t FIndex = -1;
};

class TDataList : public TDataPacket {
  LUMTREX_CLASS(TDataList, TDataPacket)
public:
  TDataList() = default;

  // -- Operations added to the packet protocol, in slot order -------------------------------
  // The item at `index` (owned by the list). Raises EListError for a bad index.
  virtual TDataPacket* GetItem(int32_t index) const = 0;
  virtual int32_t Count() const = 0;
  // Appends the packet (the list owns it) and returns its index; no ID is given.
  virtual int32_t AddItem(std::unique_ptr<TDataPacket> packet) = 0;
  // Inserts the packet before `index` (0..Count); the list owns it.
  virtual void InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) = 0;
  // Frees every item, first to last, and empties the list.
  virtual void ClearItems() = 0;
  // Frees the item at `index` and removes it.
  virtual void Delete(int32_t index) = 0;
  // Adds the packet (taking it over) when it is not in the list; else nothing.
  virtual void UpdateItem(TDataPacket* packet) = 0;
  // Position of the packet; -1 when absent.
  virtual int32_t IndexOf(const TDataPacket* packet) const = 0;
  // Moves the item at `from` to position `to`.
  virtual void Move(int32_t from, int32_t to) = 0;
  // Removes the packet's first occurrence and frees it; returns its former index, or -1 when
  // it was not in the list (it is then not freed: the caller still owns it).
  virtual int32_t Remove(TDataPacket* packet) = 0;
  // Takes the packet out without freeing it; none when absent (the base holds nothing).
  virtual std::unique_ptr<TDataPacket> Extract(TDataPacket* packet);
  // Locks for the owner's use; the base does nothing.
  virtual void LockData();
  virtual void UnLockData();
  // Sorts the items by `compare`; equal items keep their order.
  virtual void Sort(const TPacketCompare& compare) = 0;
  // Appends a copy (AssignFrom, item's own class) of every item of `source` through Add, so
  // AutoGenID hands out new IDs. Nothing for none.
  virtual void AppendFrom(const TDataList* source);
  // Makes room for `count` items in all, so that adding that many moves no item storage; the
  // base does nothing.
  virtual void ReserveItems(int32_t count);
  // "MaxID" and an "FDataList" with the items start .. start+count-1 (to the end for a
  // negative count, never past the last item); the packet's own elements are not written.
  virtual void XMLEnCodeEx(platform::XmlNode element, int32_t start, int32_t count) const;

  // -- Packet protocol --------------------------------------------------------------------------
  void SaveToStream(TStream& stream) const override;
  // Reads header, MaxID, count and the items (of NewRecordClass). The new items replace the
  // old ones only when all were read: on a failure (EReadError for a short stream or a
  // negative count) the list is as it was.
  void LoadFromStream(TStream& stream) override;
  // From a list: its MaxID and a copy of each item (item's own class); then the packet fields.
  void AssignFrom(const TDataPacket* source) override;
  // ID 0, no GUID, MaxID 0, no items.
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  // Replaces the items by one of NewRecordClass per element child of "FDataList" (names not
  // checked); on a failure the list is as it was.
  void XMLDecode(platform::XmlNode element) override;

  // -- Non-virtual operations ---------------------------------------------------------------
  // With AutoGenID, MaxID grows by one and becomes the packet's ID; then AddItem.
  int32_t Add(std::unique_ptr<TDataPacket> packet);
  // A new packet of NewRecordClass added with Add (owned by the list); none without a class.
  TDataPacket* AddNew();
  // The ID rule of Add, then InsertItem.
  void Insert(int32_t index, std::unique_ptr<TDataPacket> packet);
  // The item at `index` as T; none when it is of another class.
  template <class T>
  T* ItemAs(int32_t index) const {
    return ObjectAs<T>(GetItem(index));
  }

  int32_t MaxID() const noexcept { return FMaxID; }
  // MaxID becomes the larger of `v` and the highest item ID.
  void SetMaxID(int32_t v);
  bool AutoGenID() const noexcept { return FAutoGenID; }
  void SetAutoGenID(bool v) noexcept { FAutoGenID = v; }
  const TPacketCompare& SortCompare() const noexcept { return FSortCompare; }
  void SetSortCompare(TPacketCompare compare) { FSortCompare = std::move(compare); }
  // The class of the items created when reading; none until set.
  TDataPacketClass NewRecordClass() const noexcept { return FNewRecordClass; }
  // Raises Exception when `cls` is not TDataPacket or a descendant.
  void SetNewRecordClass(TDataPacketClass cls);
  template <class T>
  void SetNewRecordClass() {
    SetNewRecordClass(&T::StaticClass());
  }

  TDataPacketEnumerator GetEnumerator() const noexcept { return TDataPacketEnumerator(*this); }
  // Range-for over the items (TDataPacket*).
  class Iterator {
  public:
    Iterator(const TDataList* list, int32_t index) : FList(list), FIndex(index) {}
    TDataPacket* operator*() const { return FList->GetItem(FIndex); }
    Iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return FIndex != other.FIndex; }

  private:
    const TDataList* FList;
    int32_t FIndex;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, Count()); }

protected:
  // Packet header fields and MaxID, kept to put a list back after a failed load.
  struct THeaderSnapshot;
  THeaderSnapshot SaveHeader() const;
  void RestoreHeader(THeaderSnapshot&& saved);
  // Replaces the items by `items` (ClearItems, then AddItem each).
  void ReplaceItems(std::vector<std::unique_ptr<TDataPacket>>& items);
  void SwapContent(TDataPacket& fresh) noexcept override;

  int32_t FMaxID = 0;
  bool FAutoGenID = false;
  TPacketCompare FSortCompare;
  TDataPacketClass FNewRecordClass = nullptr;
};

class TNorDataList : public TDataList {
  LUMTREX_CLASS(TNorDataList, TDataList)
public:
  TNorDataList() = default;
  ~TNorDataList() override;

  TDataPacket* GetItem(int32_t index) const override;
  int32_t Count() const override { return static_cast<int32_t>(FList.size()); }
  int32_t AddItem(std::unique_ptr<TDataPacket> packet) override;
  void InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) override;
  void ClearItems() override;
  void Delete(int32_t index) override;
  void UpdateItem(TDataPacket* packet) override;
  int32_t IndexOf(const TDataPacket* packet) const override;
  void Move(int32_t from, int32_t to) override;
  int32_t Remove(TDataPacket* packet) override;
  std::unique_ptr<TDataPacket> Extract(TDataPacket* packet) override;
  void Sort(const TPacketCompare& compare) override;
  void ReserveItems(int32_t count) override;

  // The first item with that ID; none when absent.
  TDataPacket* FindItemByID(int32_t id) const;

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;
  // Raises EListError "List index out of bounds (<index>)" unless 0 <= index < Count.
  void CheckIndex(int32_t index) const;

  std::vector<std::unique_ptr<TDataPacket>> FList;
};

class TNorDataListEx : public TNorDataList {
  LUMTREX_CLASS(TNorDataListEx, TNorDataList)
public:
  // The key of an item (one of its fields); each keyed list answers it.
  virtual std::string GetKey(const TDataPacket* packet) const = 0;

  // The plain operation, then the item is indexed under its key. A key already indexed
  // raises EListError "Duplicates not allowed"; the item then stays in the list unindexed.
  int32_t AddItem(std::unique_ptr<TDataPacket> packet) override;
  void InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) override;
  void ClearItems() override;
  // These take the item's key out of the index (when it indexes that very item), then do the
  // plain operation.
  void Delete(int32_t index) override;
  int32_t Remove(TDataPacket* packet) override;
  std::unique_ptr<TDataPacket> Extract(TDataPacket* packet) override;

  // The item indexed under `key` (letter case significant); none when absent.
  TDataPacket* Find(std::string_view key) const;
  // Find of the packet's key.
  TDataPacket* FindSameKey(const TDataPacket* packet) const;
  // Empties the index and indexes every item in order; the first of equal keys wins, and
  // EListError "Duplicates not allowed" is raised afterwards when keys repeat.
  void Reindex();

protected:
  struct TKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>()(key); }
  };
  void SwapContent(TDataPacket& fresh) noexcept override;
  void IndexItem(TDataPacket* item);
  void UnindexItem(const TDataPacket* item);

  std::unordered_map<std::string, TDataPacket*, TKeyHash, std::equal_to<>> FIndex;
};

// -- Packets in an owning object list -------------------------------------------------------
// int32 count, then each packet's SaveToStream. Every item must be a packet.
void StreamWriteObjList(TStream& stream, const TObjList& list);
// Replaces the list's items by count packets of `packetClass`, each read by LoadFromStream.
// The new items are handed over only when all were read: a failure (EReadError for a short
// stream or a negative count) leaves the list as it was.
void StreamReadObjList(TStream& stream, TObjList& list, const TClassInfo& packetClass);
// Replaces `dest`'s items by new packets of `packetClass` filled by AssignFrom from each item
// of `source`, in order.
void CopyObjList(TObjList& dest, const TObjList& source, const TClassInfo& packetClass);
