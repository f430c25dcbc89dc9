/*
 * Implements record lists that are themselves records: loading, saving, copying and ID assignment
 * work through virtual item operations, and the vector storage and the key index sit below them.
 * Loading and copying first build the new items in a local vector and only then replace the old
 * ones through ClearItems and AddItem, so a subclass's own bookkeeping follows along. The keyed
 * list holds a second view of the same items, a map from key to raw pointer, so its overrides pair
 * each change of the vector with a change of the map. The free functions at the end apply the same
 * build-then-replace order to a plain object list.
 */
#include "base/core/records/DataList.h"

#include <algorithm>

#include "base/core/streams/ObjList.h"
#include "base/core/records/PacketItems_p.h"
#include "platform/ScopeExit.h"

namespace {


[[noreturn]] void RaiseIndex(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void RaiseDuplicate() { throw EListError("Duplicates not allowed"); }

// Despite its name this replaces the content: the list is emptied first, then takes over each item
// in order. Callers must therefore finish everything that can fail on an item before calling it.
void AppendItems(TObjList& list, std::vector<std::unique_ptr<TDataPacket>>& items) {
  list.Clear();
  for (auto& item : items) list.Add(std::move(item));
}

}  // namespace

// Returns the items detached from any list, so a throw halfway frees what was read and leaves the
// caller's list alone.
std::vector<std::unique_ptr<TDataPacket>> ReadPacketItems(TStream& stream, const TClassInfo* packetClass) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0) throw EReadError();
  std::vector<std::unique_ptr<TDataPacket>> items;
  if (count == 0) return items;
  // Tested after the zero count, so an empty list can be read even when no class has been set.
  if (!packetClass) throw Exception("No record class set for reading list items");
  // Each real item takes at least one byte; a count beyond the bytes left is accepted only
  // while the items keep consuming bytes, so the stream's end stops a forged count.
  bool mustAdvance = count > stream.Remaining();
  // The reservation is capped by the bytes left: a count of 1000000 with 20 bytes remaining
  // reserves 20 slots, not a million.
  items.reserve(static_cast<size_t>(std::min<int64_t>(count, std::max<int64_t>(stream.Remaining(), 0))));
  for (int32_t i = 0; i < count; ++i) {
    int64_t before = mustAdvance ? stream.Position() : 0;
    items.push_back(CreatePacket(packetClass));
    items.back()->LoadFromStream(stream);
    // An item that consumed nothing would let an oversized count go on creating objects without
    // ever reaching the stream's end.
    if (mustAdvance && stream.Position() == before) throw EReadError();
  }
  return items;
}

// -- TDataPacketEnumerator ------------------------------------------------------------------

bool TDataPacketEnumerator::MoveNext() {
  // With two items the index goes -1, 0, 1 and then stays at 1, so Current still gives the last
  // item after the walk ends. An empty list compares -1 with -1 and ends at once.
  if (FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

TDataPacket* TDataPacketEnumerator::Current() const { return FList->GetItem(FIndex); }

// -- TDataList --------------------------------------------------------------------------------

TDataList::THeaderSnapshot TDataList::SaveHeader() const {
  // The GUID is copied into its own allocation because the load that follows may replace or free
  // the one held by the list.
  return {FLoadVersion, FID, FStatus, FMaxID, FPUniqID ? std::make_unique<TGUID>(*FPUniqID) : nullptr};
}

void TDataList::RestoreHeader(THeaderSnapshot&& saved) {
  FLoadVersion = saved.loadVersion;
  FID = saved.id;
  FStatus = saved.status;
  FMaxID = saved.maxID;
  FPUniqID = std::move(saved.guid);
}

void TDataList::ReplaceItems(std::vector<std::unique_ptr<TDataPacket>>& items) {
  ClearItems();
  ReserveItems(static_cast<int32_t>(items.size()));
  for (auto& item : items) AddItem(std::move(item));
}

void TDataList::ReserveItems(int32_t) {}

std::unique_ptr<TDataPacket> TDataList::Extract(TDataPacket*) { return nullptr; }
void TDataList::LockData() {}
void TDataList::UnLockData() {}

int32_t TDataList::Add(std::unique_ptr<TDataPacket> packet) {
  // The counter is raised before use: with MaxID 7 the packet gets ID 8. The ID is set before
  // AddItem, so a key built from the ID already sees the new value.
  if (FAutoGenID) packet->SetID(++FMaxID);
  return AddItem(std::move(packet));
}

TDataPacket* TDataList::AddNew() {
  if (!FNewRecordClass) return nullptr;
  std::unique_ptr<TDataPacket> packet = CreatePacket(FNewRecordClass);
  // The raw pointer is taken before Add, since the unique_ptr is empty after the move.
  TDataPacket* raw = packet.get();
  Add(std::move(packet));
  return raw;
}

void TDataList::Insert(int32_t index, std::unique_ptr<TDataPacket> packet) {
  if (FAutoGenID) packet->SetID(++FMaxID);
  InsertItem(index, std::move(packet));
}

void TDataList::SetMaxID(int32_t v) {
  // With v = 5 and item IDs 3 and 9 the result is 9, so the next generated ID, 10, collides with
  // no item.
  for (int32_t i = 0; i < Count(); ++i) v = std::max(v, GetItem(i)->ID());
  FMaxID = v;
}

void TDataList::SetNewRecordClass(TDataPacketClass cls) {
  // A null class passes and unsets the record class; AddNew then returns null.
  if (cls && !cls->InheritsFrom(TDataPacket::StaticClass()))
    throw Exception("Invalid class typecast: " + cls->Name() + " is no TDataPacket");
  FNewRecordClass = cls;
}

void TDataList::AppendFrom(const TDataList* source) {
  if (!source) return;
  int32_t count = source->Count();  // fixed first: appending to itself must end
  for (int32_t i = 0; i < count; ++i) {
    const TDataPacket* item = source->GetItem(i);
    std::unique_ptr<TDataPacket> copy = CreatePacket(&item->ClassType());
    copy->AssignFrom(item);
    Add(std::move(copy));
  }
}

// The order of header, MaxID, count and items must match LoadFromStream. No class name is written
// per item, so a mixed list is read back entirely as NewRecordClass.
void TDataList::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteInt(stream, FMaxID);
  StreamWriteInt(stream, Count());
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->SaveToStream(stream);
}

void TDataList::LoadFromStream(TStream& stream) {
  THeaderSnapshot saved = SaveHeader();
  // Runs only when the function is left by an exception. The header and MaxID are read straight
  // into the fields, unlike the items, and so need putting back.
  auto rollback = platform::ScopeFail([&] { RestoreHeader(std::move(saved)); });
  TDataPacket::LoadFromStream(stream);
  StreamReadInt(stream, FMaxID);
  auto items = ReadPacketItems(stream, FNewRecordClass);
  ReplaceItems(items);
}

void TDataList::AssignFrom(const TDataPacket* source) {
  if (source == this) return;
  if (const auto* list = ObjectAs<TDataList>(source)) {
    // All copies are made before ReplaceItems clears the list, so a failing copy leaves the old
    // items in place.
    std::vector<std::unique_ptr<TDataPacket>> items;
    items.reserve(static_cast<size_t>(list->Count()));
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TDataPacket* item = list->GetItem(i);
      items.push_back(CreatePacket(&item->ClassType()));
      items.back()->AssignFrom(item);
    }
    ReplaceItems(items);
    FMaxID = list->FMaxID;
  }
  TDataPacket::AssignFrom(source);
}

void TDataList::SwapContent(TDataPacket& fresh) noexcept {
  TDataPacket::SwapContent(fresh);
  // The cast is unchecked: `fresh` must be a list too. AutoGenID, the sort order and the record
  // class are settings of each list and are not exchanged.
  std::swap(FMaxID, static_cast<TDataList&>(fresh).FMaxID);
}

void TDataList::Clear() {
  TDataPacket::Clear();
  FMaxID = 0;
  ClearItems();
}

// -- TNorDataList -----------------------------------------------------------------------------

TNorDataList::~TNorDataList() { TNorDataList::ClearItems(); }

void TNorDataList::SwapContent(TDataPacket& fresh) noexcept {
  TDataList::SwapContent(fresh);
  // Only the vectors trade places; the items stay where they are in memory, so pointers to them
  // remain valid but belong to the other list.
  FList.swap(static_cast<TNorDataList&>(fresh).FList);
}

void TNorDataList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndex(index);
}

TDataPacket* TNorDataList::GetItem(int32_t index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].get();
}

void TNorDataList::ReserveItems(int32_t count) {
  if (count > 0) FList.reserve(static_cast<size_t>(count));
}

int32_t TNorDataList::AddItem(std::unique_ptr<TDataPacket> packet) {
  FList.push_back(std::move(packet));
  return Count() - 1;
}

void TNorDataList::InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) {
  // Unlike CheckIndex this admits index == Count, which appends.
  if (index < 0 || index > Count()) RaiseIndex(index);
  FList.insert(FList.begin() + index, std::move(packet));
}

void TNorDataList::ClearItems() {
  // First to last, as the items were added. Freeing a large list is bound by fetching each
  // item from memory: the item a few places ahead is asked for while this one is freed (its
  // first lines, a bill row's fields).
  constexpr size_t kAhead = 4;
  constexpr size_t kLinesAhead = 6;
  const size_t n = FList.size();
  for (size_t i = 0; i < n; ++i) {
    // With 10 items the last request is made at i = 5 for item 9; after that nothing lies far
    // enough ahead.
    if (i + kAhead < n)
      for (size_t line = 0; line < kLinesAhead; ++line)
        __builtin_prefetch(reinterpret_cast<const char*>(FList[i + kAhead].get()) + line * 64);
    // The vector keeps its size during the loop, so slots already freed hold null until the final
    // clear.
    FList[i].reset();
  }
  FList.clear();
}

void TNorDataList::Delete(int32_t index) {
  CheckIndex(index);
  FList.erase(FList.begin() + index);
}

void TNorDataList::UpdateItem(TDataPacket* packet) {
  // A packet already in the list must not be wrapped in a second unique_ptr, which would free it
  // twice. A new one goes through Add and so may receive an ID.
  if (packet && IndexOf(packet) < 0) Add(std::unique_ptr<TDataPacket>(packet));
}

int32_t TNorDataList::IndexOf(const TDataPacket* packet) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == packet) return static_cast<int32_t>(i);
  return -1;
}

void TNorDataList::Move(int32_t from, int32_t to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  auto first = FList.begin();
  // Rotating shifts the items in between by one place. In A B C D, moving 0 to 2 gives B C A D,
  // and moving 3 to 1 gives A D B C.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
}

int32_t TNorDataList::Remove(TDataPacket* packet) {
  int32_t index = IndexOf(packet);
  if (index >= 0) FList.erase(FList.begin() + index);
  return index;
}

std::unique_ptr<TDataPacket> TNorDataList::Extract(TDataPacket* packet) {
  int32_t index = IndexOf(packet);
  if (index < 0) return nullptr;
  // Ownership is moved out first, so the erase destroys an empty pointer and not the packet.
  std::unique_ptr<TDataPacket> item = std::move(FList[static_cast<size_t>(index)]);
  FList.erase(FList.begin() + index);
  return item;
}

void TNorDataList::Sort(const TPacketCompare& compare) {
  if (!compare) return;
  // Pointers are reordered, not packets, so a key index onto the items stays valid. `compare` must
  // be a consistent ordering, as the standard sort requires.
  std::stable_sort(FList.begin(), FList.end(), [&](const auto& a, const auto& b) {
    return compare(a.get(), b.get()) < 0;
  });
}

TDataPacket* TNorDataList::FindItemByID(int32_t id) const {
  for (const auto& item : FList)
    if (item->ID() == id) return item.get();
  return nullptr;
}

// -- TNorDataListEx ---------------------------------------------------------------------------

void TNorDataListEx::SwapContent(TDataPacket& fresh) noexcept {
  TNorDataList::SwapContent(fresh);
  // The index must travel with the vector, because its entries point at the items just exchanged.
  FIndex.swap(static_cast<TNorDataListEx&>(fresh).FIndex);
}

void TNorDataListEx::IndexItem(TDataPacket* item) {
  // try_emplace leaves an existing entry untouched, so the earlier holder keeps the key.
  if (!FIndex.try_emplace(GetKey(item), item).second) RaiseDuplicate();
}

// Only when the key indexes this very item: an item that was refused as a duplicate must not
// take the entry of the item that holds the key.
void TNorDataListEx::UnindexItem(const TDataPacket* item) {
  // The key is computed from the item as it is now. After changing a key field, call Reindex
  // before removing the item, or its entry under the old key is not found.
  auto it = FIndex.find(GetKey(item));
  if (it != FIndex.end() && it->second == item) FIndex.erase(it);
}

int32_t TNorDataListEx::AddItem(std::unique_ptr<TDataPacket> packet) {
  int32_t index = TNorDataList::AddItem(std::move(packet));
  IndexItem(FList[static_cast<size_t>(index)].get());
  return index;
}

void TNorDataListEx::InsertItem(int32_t index, std::unique_ptr<TDataPacket> packet) {
  // Kept because `packet` is empty once the base has taken it, and the item still has to be
  // indexed.
  TDataPacket* item = packet.get();
  TNorDataList::InsertItem(index, std::move(packet));
  IndexItem(item);
}

void TNorDataListEx::ClearItems() {
  FIndex.clear();
  TNorDataList::ClearItems();
}

void TNorDataListEx::Delete(int32_t index) {
  // GetItem raises on a bad index before anything changes. Unindexing comes first because the key
  // is read from the item, which Delete frees.
  UnindexItem(GetItem(index));
  TNorDataList::Delete(index);
}

int32_t TNorDataListEx::Remove(TDataPacket* packet) {
  // IndexOf compares addresses only, so GetKey is not called for a packet the list doesn't hold.
  if (IndexOf(packet) >= 0) UnindexItem(packet);
  return TNorDataList::Remove(packet);
}

std::unique_ptr<TDataPacket> TNorDataListEx::Extract(TDataPacket* packet) {
  if (IndexOf(packet) >= 0) UnindexItem(packet);
  return TNorDataList::Extract(packet);
}

TDataPacket* TNorDataListEx::Find(std::string_view key) const {
  // The transparent hash and comparison let the string_view be looked up without building a
  // std::string.
  auto it = FIndex.find(key);
  return it == FIndex.end() ? nullptr : it->second;
}

TDataPacket* TNorDataListEx::FindSameKey(const TDataPacket* packet) const {
  return packet ? Find(GetKey(packet)) : nullptr;
}

void TNorDataListEx::Reindex() {
  FIndex.clear();
  bool duplicates = false;
  // The loop goes on past a repeat: for keys A, B, A the third item is refused, the rest are still
  // indexed, and the error comes at the end.
  for (const auto& item : FList) duplicates |= !FIndex.try_emplace(GetKey(item.get()), item.get()).second;
  if (duplicates) RaiseDuplicate();
}

// -- Packets in an owning object list -------------------------------------------------------

void StreamWriteObjList(TStream& stream, const TObjList& list) {
  StreamWriteInt(stream, static_cast<int32_t>(list.Count()));
  for (TObject* item : list) {
    auto* packet = ObjectAs<TDataPacket>(item);
    // By now the count and the earlier items are already in the stream, so a failure leaves a
    // partial record there.
    if (!packet) throw Exception("Invalid class typecast: " + item->ClassName() + " is no TDataPacket");
    packet->SaveToStream(stream);
  }
}

void StreamReadObjList(TStream& stream, TObjList& list, const TClassInfo& packetClass) {
  auto items = ReadPacketItems(stream, &packetClass);
  AppendItems(list, items);
}

void CopyObjList(TObjList& dest, const TObjList& source, const TClassInfo& packetClass) {
  // The copies are complete before `dest` is cleared, so `dest` and `source` may be the same list.
  std::vector<std::unique_ptr<TDataPacket>> items;
  items.reserve(source.Count());
  for (TObject* item : source) {
    items.push_back(CreatePacket(&packetClass));
    items.back()->AssignFrom(ObjectAs<TDataPacket>(item));
  }
  AppendItems(dest, items);
}
