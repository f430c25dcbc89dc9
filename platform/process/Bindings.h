// The binding set: where the program plugs its views, dialogs, hooks and UI services into the
// core. Each plug-in point is a slot, a small tag type declared next to the interface it
// carries:
//
//   struct BGridViewFactory {
//     using Type = TGridViewFactory;                               // what is bound
//     static constexpr std::string_view Name = "GridViewFactory";  // named in errors
//     static Type Default() { return {}; }                         // optional: the fallback
//   };
//
// A program's start-up binds each slot once (the Install<Module> functions of the ui/ targets);
// the core reads the slot where it needs it. A slot with a Default answers it while nothing is
// bound (the UI services answer as if the user had declined); reading a slot without one that
// nothing bound raises Exception "未绑定的服务: <Name>", so a forgotten binding is named, never
// a call through null.
//
// Bindings() is the current set. TScopedBindings makes a new set over it for a scope: what the
// scope binds goes away with it, and what it does not bind it reads from the enclosing sets.
// Tests get one such set per test. COM-style services keep going through the service
// container (base/core/services/WindsorContainer.h).
//
// Every slot that code of the program reads (Get or Has) is noted when the program starts, so
// AskedSlots() lists what the program can ask for and a check can find the slots its start-up
// leaves unbound.
//
// The set lives in the platform layer because the lowest layers have plug-in points too (the
// COM layer's log handler, the main-thread dispatcher).
#pragma once

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::detail {
// A new slot number, once per slot type.
size_t NextSlotIndex() noexcept;
// Notes a slot that code linked into the program reads; true.
bool NoteAskedSlot(std::string_view name, size_t (*index)(), bool hasDefault) noexcept;
}  // namespace platform::detail

// A slot that code linked into the program reads.
struct TAskedSlot {
  std::string_view Name;
  bool HasDefault = false;  // answers a default while nothing is bound
  size_t Index = 0;
};

// Every slot that code linked into this program reads, by name.
std::vector<TAskedSlot> AskedSlots();

class TBindings {
public:
  // A set of its own; with `parent`, what it does not bind is read from there (the parent must
  // outlive it).
  explicit TBindings(const TBindings* parent = nullptr);
  ~TBindings();
  TBindings(const TBindings&) = delete;
  TBindings& operator=(const TBindings&) = delete;

  // Binds `value` to slot S in this set, replacing what this set bound before. An empty value
  // (null pointer, empty function) unbinds, as Unbind.
  template <class S>
  void Bind(typename S::Type value) {
    if constexpr (std::is_constructible_v<bool, const typename S::Type&>) {
      if (!static_cast<bool>(value)) {
        Store(Index<S>(), nullptr);
        return;
      }
    }
    Store(Index<S>(), std::make_shared<const typename S::Type>(std::move(value)));
  }

  // Unbinds slot S: this set (and the sets over it) then read S as unbound, whatever the
  // enclosing sets bind, until it is bound again.
  template <class S>
  void Unbind() {
    Store(Index<S>(), nullptr);
  }

  // True when this set or an enclosing one binds slot S (a default does not count).
  template <class S>
  bool Has() const {
    (void)FAsked<S>;
    return Find(Index<S>()) != nullptr;
  }

  // True when this set or an enclosing one binds the slot (a default does not count).
  bool IsBound(const TAskedSlot& slot) const { return Find(slot.Index) != nullptr; }

  // The value bound to slot S here or in the nearest enclosing set; else the slot's default
  // (the one an enclosing set made, else made here once and kept); else, for a slot without a
  // default, raises Exception "未绑定的服务: " + S::Name. Any thread.
  template <class S>
  typename S::Type Get() const {
    (void)FAsked<S>;
    TValue value;
    if constexpr (requires { S::Default(); }) {
      value = FindOrMakeDefault(Index<S>(), [] {
        return TValue(std::make_shared<const typename S::Type>(S::Default()));
      });
    } else {
      value = Find(Index<S>());
      if (!value) ThrowUnbound(S::Name);
    }
    return *static_cast<const typename S::Type*>(value.get());
  }

private:
  using TValue = std::shared_ptr<const void>;
  using TMakeDefault = TValue (*)();
  struct TSlot {
    TValue Bound;
    TValue Default;
    bool Unbound = false;  // hides the enclosing sets' binding
  };

  template <class S>
  static size_t Index() {
    static const size_t index = platform::detail::NextSlotIndex();
    return index;
  }

  // Made (and the slot noted) at start-up in every program whose code reads slot S.
  template <class S>
  static inline const bool FAsked =
      platform::detail::NoteAskedSlot(S::Name, &TBindings::Index<S>, requires { S::Default(); });

  void Store(size_t index, TValue value);
  TValue Find(size_t index) const;
  TValue FindOrMakeDefault(size_t index, TMakeDefault make) const;
  TValue FindDefault(size_t index) const;
  [[noreturn]] static void ThrowUnbound(std::string_view name);

  const TBindings* FParent;
  mutable std::shared_mutex FLock;
  mutable std::vector<TSlot> FSlots;  // by slot index; defaults are made on first read
};

// The current binding set: the innermost TScopedBindings, else the process's own set (which
// lives until the process ends).
TBindings& Bindings();

// A new binding set over the current one, current for the lifetime of this object. Scopes
// nest and end in reverse order. Threads that read bindings must be done with the set before
// the scope ends.
class TScopedBindings {
public:
  TScopedBindings();
  ~TScopedBindings();
  TScopedBindings(const TScopedBindings&) = delete;
  TScopedBindings& operator=(const TScopedBindings&) = delete;

  TBindings& operator*() const { return *FSet; }
  TBindings* operator->() const { return FSet.get(); }

private:
  TBindings* FPrevious;
  std::unique_ptr<TBindings> FSet;
};
