#include "platform/process/Bindings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Exception.h"
#include "platform/process/ProcessReads.h"

namespace {

std::atomic<size_t> gNextSlot{0};
std::atomic<TBindings*> gCurrent{nullptr};

// The process's own set. It is never freed: bound services may hold toolkit objects that must
// not be destroyed after the toolkit during the process's exit.
TBindings& ProcessBindings() {
  static TBindings* const set = new TBindings();
  return *set;
}

}  // namespace

size_t platform::detail::NextSlotIndex() noexcept { return gNextSlot.fetch_add(1); }

namespace {

struct TAskedSlotList {
  std::mutex Lock;
  std::unordered_map<size_t (*)(), std::pair<std::string_view, bool>> Slots;  // by slot
};

// Filled while the program's static objects are made; never freed, like the process's set.
TAskedSlotList& AskedSlotList() {
  static TAskedSlotList* const list = new TAskedSlotList();
  return *list;
}

}  // namespace

bool platform::detail::NoteAskedSlot(std::string_view name, size_t (*index)(), bool hasDefault) noexcept {
  try {
    TAskedSlotList& list = AskedSlotList();
    std::lock_guard lock(list.Lock);
    list.Slots.emplace(index, std::make_pair(name, hasDefault));
  } catch (...) {
  }
  return true;
}

std::vector<TAskedSlot> AskedSlots() {
  TAskedSlotList& list = AskedSlotList();
  std::vector<std::pair<size_t (*)(), std::pair<std::string_view, bool>>> slots;
  {
    std::lock_guard lock(list.Lock);
    slots.assign(list.Slots.begin(), list.Slots.end());
  }
  std::vector<TAskedSlot> result;
  result.reserve(slots.size());
  for (const auto& [index, slot] : slots) result.push_back({slot.first, slot.second, index()});
  std::sort(result.begin(), result.end(), [](const TAskedSlot& a, const TAskedSlot& b) { return a.Name < b.Name; });
  return result;
}

TBindings::TBindings(const TBindings* parent) : FParent(parent) {}

TBindings::~TBindings() = default;

void TBindings::Store(size_t index, TValue value) {
  TValue old;  // released outside the lock: its destructor may read bindings
  std::unique_lock lock(FLock);
  if (index >= FSlots.size()) FSlots.resize(index + 1);
  FSlots[index].Unbound = !value;
  old = std::exchange(FSlots[index].Bound, std::move(value));
  lock.unlock();
}

TBindings::TValue TBindings::Find(size_t index) const {
  for (const TBindings* set = this; set; set = set->FParent) {
    std::shared_lock lock(set->FLock);
    if (index >= set->FSlots.size()) continue;
    const TSlot& slot = set->FSlots[index];
    if (slot.Bound || slot.Unbound) return slot.Bound;
  }
  return nullptr;
}

TBindings::TValue TBindings::FindDefault(size_t index) const {
  for (const TBindings* set = this; set; set = set->FParent) {
    std::shared_lock lock(set->FLock);
    if (index < set->FSlots.size() && set->FSlots[index].Default) return set->FSlots[index].Default;
  }
  return nullptr;
}

// A default made by an enclosing set serves the inner ones too, so a stateful default (the
// clipboard in memory) is one object for everyone reading through the same chain.
TBindings::TValue TBindings::FindOrMakeDefault(size_t index, TMakeDefault make) const {
  if (TValue bound = Find(index)) return bound;
  if (TValue made = FindDefault(index)) return made;
  TValue fresh = make();
  std::unique_lock lock(FLock);
  if (index >= FSlots.size()) FSlots.resize(index + 1);
  if (FSlots[index].Bound) return FSlots[index].Bound;  // bound meanwhile
  if (!FSlots[index].Default) FSlots[index].Default = std::move(fresh);
  return FSlots[index].Default;
}

void TBindings::ThrowUnbound(std::string_view name) {
  throw Exception("未绑定的服务: " + std::string(name));
}

TBindings& Bindings() {
  platform::NoteProcessRead("the binding set");
  TBindings* current = gCurrent.load(std::memory_order_acquire);
  return current ? *current : ProcessBindings();
}

TScopedBindings::TScopedBindings()
    : FPrevious(gCurrent.load(std::memory_order_acquire)),
      FSet(std::make_unique<TBindings>(&Bindings())) {
  gCurrent.store(FSet.get(), std::memory_order_release);
}

TScopedBindings::~TScopedBindings() {
  if (gCurrent.load(std::memory_order_acquire) != FSet.get()) {
    // An inner scope outlived this one: the sets no longer nest, and reading any of them
    // could reach a freed parent.
    std::fputs("TScopedBindings: scopes ended out of order\n", stderr);
    std::terminate();
  }
  gCurrent.store(FPrevious, std::memory_order_release);
}
