// The by-name property table of record classes: for each class, every published field by
// name, with its kind ("string", "Integer", "Double", "Boolean"), its grid column and its
// getter and setter. A class's table holds the inherited properties first and then its own;
// it is generated from the same field description (the static `Fields` member of
// RecordFields.h) that gives the record its stream, XML, copy and clear forms, so a field
// is named in one place only.
//
// Use (the bid-file loader fills rows this way):
//
//   const TRecPropTable& props = row->PropTable();       // the table of the row's class
//   if (const TRecProp* p = props.Find("Xmbm")) {         // one hash lookup, ignoring case
//     if (p->TypeName() == "Integer") p->SetInteger(*row, n);
//     else p->SetText(*row, text);                         // the record's text rules
//   }
//
// Look a property up once and keep the pointer: it stays valid for the program's life and
// applies to every record of its class or of a descendant. A setter given a record of
// another class raises EPropertyError and changes nothing.
//
// A class joins with LUMTREX_REC_PROPS(Self, Parent) in its body and a `Fields` member;
// fields that are no properties (nested lists, binary data) are skipped; a class may add
// properties whose value lives behind accessor methods (AddIntegerMethod).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/core/records/DataPacket.h"
#include "base/core/records/RecordFields.h"
#include "biddata/model/LazyTexts.h"
#include "platform/text/AsciiCase.h"

// The kind of a property, as the type names of the published properties read.
enum class TPropKind : uint8_t { String, Integer, Double, Boolean };

// "string", "Integer", "Double" or "Boolean".
std::string_view PropTypeName(TPropKind kind) noexcept;

// A setter was given a record that is not of the property's class.
class EPropertyError : public Exception {
public:
  using Exception::Exception;
};

class TRecProp {
public:
  std::string_view Name() const noexcept { return FName; }
  TPropKind Kind() const noexcept { return FKind; }
  // "string", "Integer", "Double" or "Boolean".
  std::string_view TypeName() const noexcept { return PropTypeName(FKind); }
  // The grid column of the field; -1 for a field kept without a column.
  int32_t Column() const noexcept { return FColumn; }
  // The class that declares the property.
  const TClassInfo& Owner() const noexcept { return *FOwner; }

  // The value as text: a text as it is, an integer in decimal, a real in the general form,
  // a Boolean "TRUE" or "FALSE".
  std::string GetText(const TDataPacket& rec) const;
  // Stores a text by the record rules: a Boolean is true for "TRUE", "T" or "是" in any
  // letter case and false otherwise; an integer or real that does not read as one stores 0.
  void SetText(TDataPacket& rec, std::string_view text) const;
  // Typed setters; a value of another kind is converted to the property's kind (a number
  // to its text, a Boolean to 1 or 0, a non-zero number to true).
  void SetInteger(TDataPacket& rec, int32_t value) const;
  void SetDouble(TDataPacket& rec, double value) const;
  void SetBoolean(TDataPacket& rec, bool value) const;
  // The setters for a property that `rec`'s own table (the PropTable() of its class) gave, as
  // a bid row sets its own: the record is of the property's class, and is not checked again.
  void SetOwnText(TDataPacket& rec, std::string_view text) const {
    // A text into a text field, what a load does for nearly every attribute: stored at once
    // (StoreText does the same, after the checks an empty text needs).
    if (FKind == TPropKind::String && FFieldStr && !text.empty()) {
      *static_cast<TFieldStr*>(FAddr(*this, rec)) = text;
      return;
    }
    SetText(rec, text, false);
  }
  void SetOwnInteger(TDataPacket& rec, int32_t value) const { SetInteger(rec, value, false); }
  void SetOwnDouble(TDataPacket& rec, double value) const { SetDouble(rec, value, false); }
  void SetOwnBoolean(TDataPacket& rec, bool value) const { SetBoolean(rec, value, false); }
  // Typed getters: the value read in that kind (a text by the rules of SetText).
  int32_t GetInteger(const TDataPacket& rec) const;
  double GetDouble(const TDataPacket& rec) const;
  bool GetBoolean(const TDataPacket& rec) const;

private:
  friend class TRecPropTable;
  using TRawMember = char TDataPacket::*;
  // The field of a record of the owner class (member properties).
  using TFieldAddr = void* (*)(const TRecProp& prop, TDataPacket& rec);
  // The field for reading, where reading must not make it (lazy texts).
  using TConstFieldAddr = const void* (*)(const TRecProp& prop, const TDataPacket& rec);
  using TIntGetter = int32_t (*)(const TDataPacket& rec);
  using TIntSetter = void (*)(TDataPacket& rec, int32_t value);

  // Raises EPropertyError unless `rec` is of the owner class or a descendant.
  void CheckClass(const TDataPacket& rec) const;
  // The field; `check` false where the record is known to be of the owner class.
  void* Field(TDataPacket& rec, bool check = true) const;
  const void* Field(const TDataPacket& rec, bool check = true) const;
  // The text of a String property, and storing one (the field is a std::string or a
  // TFieldStr).
  std::string_view TextOf(const TDataPacket& rec, bool check = true) const;
  void StoreText(TDataPacket& rec, std::string_view text, bool check = true) const;
  void SetText(TDataPacket& rec, std::string_view text, bool check) const;
  void SetInteger(TDataPacket& rec, int32_t value, bool check) const;
  void SetDouble(TDataPacket& rec, double value, bool check) const;
  void SetBoolean(TDataPacket& rec, bool value, bool check) const;

  std::string FName;
  TPropKind FKind = TPropKind::String;
  bool FFieldStr = false;  // a String property kept in a TFieldStr
  int32_t FColumn = -1;
  const TClassInfo* FOwner = nullptr;
  TRawMember FMember = nullptr;
  TRawMember FInner = nullptr;  // the text in the block of a lazy text
  TFieldAddr FAddr = nullptr;
  TConstFieldAddr FConstAddr = nullptr;
  TIntGetter FGetInt = nullptr;
  TIntSetter FSetInt = nullptr;
};

class TRecPropTable {
public:
  // A table for `owner` starting with a copy of `inherited` (none: empty), then filled by
  // `build` (none: nothing more).
  TRecPropTable(const TClassInfo& owner, const TRecPropTable* inherited,
                void (*build)(TRecPropTable& table) = nullptr);
  TRecPropTable(const TRecPropTable&) = delete;
  TRecPropTable& operator=(const TRecPropTable&) = delete;

  // The property of that name, ignoring the case of ASCII letters; none when absent.
  const TRecProp* Find(std::string_view name) const noexcept;
  // The property shown in grid column `col`; none when no field has that column.
  const TRecProp* ByColumn(int32_t col) const noexcept {
    return col >= 0 && static_cast<size_t>(col) < FByColumn.size() && FByColumn[col] >= 0
               ? &FProps[FByColumn[col]]
               : nullptr;
  }
  // The properties, inherited first, in declaration order.
  size_t Count() const noexcept { return FProps.size(); }
  const TRecProp& operator[](size_t i) const { return FProps[i]; }
  auto begin() const noexcept { return FProps.begin(); }
  auto end() const noexcept { return FProps.end(); }
  const TClassInfo& Owner() const noexcept { return *FOwner; }

  // Adds the fields of TRec::Fields as properties of TRec. The n-th field gets the column
  // `firstColumn` + n, except the fields named in `withoutColumn`, which keep their place in
  // the count but show in no column; a negative `firstColumn` gives no field a column.
  template <class TRec>
  void AddFields(int32_t firstColumn, std::initializer_list<std::string_view> withoutColumn = {});
  // One member of TRec (or of a base of TRec) as a property of TRec shown in `column`
  // (-1: none). The member is a std::string, TFieldStr, int32_t, double or bool.
  template <class TRec, class M>
  void AddMember(std::string_view name, M member, int32_t column = -1);
  // A lazy text (LazyTexts.h) of TRec as a String property shown in `column` (-1: none).
  template <class TRec, class THolderRec, class TBlock>
  void AddLazyText(std::string_view name, TLazyText<THolderRec, TBlock> field, int32_t column = -1);
  // An Integer property whose value lives behind accessor methods.
  void AddIntegerMethod(std::string_view name, TRecProp::TIntGetter getter, TRecProp::TIntSetter setter);

private:
  template <class TRec>
  class TCollector;

  void Add(TRecProp prop);

  struct TNoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept;
  };
  struct TNoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
      return platform::SameTextAscii(a, b);
    }
  };

  const TClassInfo* FOwner;
  std::vector<TRecProp> FProps;
  std::vector<int32_t> FByColumn;
  std::unordered_map<std::string, uint32_t, TNoCaseHash, TNoCaseEqual> FIndex;
};

// -- Field description helpers --------------------------------------------------------------
namespace rec_props {

template <class M>
struct TIsLazyText : std::false_type {};
template <class TRec, class TBlock>
struct TIsLazyText<TLazyText<TRec, TBlock>> : std::true_type {};

template <class V>
struct TIsStreamVisitor : std::false_type {};
template <class R>
struct TIsStreamVisitor<record_fields::TStreamWriter<R>> : std::true_type {};
template <class R>
struct TIsStreamVisitor<record_fields::TStreamReader<R>> : std::true_type {};

}  // namespace rec_props

// True while `Fields` is visited for the binary form: a field named under
// `if constexpr (!kStreamForm<V>)` is kept by the XML form, copies, clears and the property
// table, but not by the stream.
template <class V>
inline constexpr bool kStreamForm = rec_props::TIsStreamVisitor<V>::value;

template <class TRec>
class TRecPropTable::TCollector : public record_fields::TFieldVisitor<TCollector<TRec>> {
public:
  TCollector(TRecPropTable& table, int32_t firstColumn, std::initializer_list<std::string_view> without)
      : FTable(table), FColumn(firstColumn), FWithout(without) {}
  int32_t Version() const { return INT32_MAX; }

  template <record_fields::TKind K, class M>
  void Visit(std::string_view name, M field) {
    // Nested lists and binary data are no properties; array elements neither.
    if constexpr (!record_fields::IsNested(K) && K != record_fields::TKind::Bin &&
                  std::is_member_object_pointer_v<M>)
      FTable.AddMember<TRec>(name, field, NextColumn(name));
    else if constexpr (rec_props::TIsLazyText<M>::value)
      FTable.AddLazyText<TRec>(name, field, NextColumn(name));
  }

private:
  int32_t NextColumn(std::string_view name) {
    if (FColumn < 0) return -1;
    int32_t col = FColumn++;
    for (std::string_view w : FWithout)
      if (w == name) return -1;
    return col;
  }

  TRecPropTable& FTable;
  int32_t FColumn;
  std::initializer_list<std::string_view> FWithout;
};

namespace rec_props {
template <class T>
constexpr TPropKind KindOf() {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TFieldStr>) return TPropKind::String;
  else if constexpr (std::is_same_v<T, int32_t>) return TPropKind::Integer;
  else if constexpr (std::is_same_v<T, double>) return TPropKind::Double;
  else if constexpr (std::is_same_v<T, bool>) return TPropKind::Boolean;
  else static_assert(sizeof(T) == 0, "a property is a text, an int32, a double or a bool");
}
}  // namespace rec_props

template <class TRec, class M>
void TRecPropTable::AddMember(std::string_view name, M member, int32_t column) {
  static_assert(std::is_member_object_pointer_v<M>);
  using TValue = std::remove_cvref_t<decltype(std::declval<TRec&>().*member)>;
  TRecProp prop;
  prop.FName = std::string(name);
  prop.FKind = rec_props::KindOf<TValue>();
  prop.FFieldStr = std::is_same_v<TValue, TFieldStr>;
  prop.FColumn = column;
  prop.FOwner = &TRec::StaticClass();
  prop.FMember = reinterpret_cast<TRecProp::TRawMember>(member);
  prop.FAddr = [](const TRecProp& p, TDataPacket& rec) -> void* {
    return &(static_cast<TRec&>(rec).*reinterpret_cast<M>(p.FMember));
  };
  Add(std::move(prop));
}

template <class TRec, class THolderRec, class TBlock>
void TRecPropTable::AddLazyText(std::string_view name, TLazyText<THolderRec, TBlock> field, int32_t column) {
  using THolder = TLazyTexts<TBlock> THolderRec::*;
  using TText = TFieldStr TBlock::*;
  TRecProp prop;
  prop.FName = std::string(name);
  prop.FKind = TPropKind::String;
  prop.FFieldStr = true;
  prop.FColumn = column;
  prop.FOwner = &TRec::StaticClass();
  prop.FMember = reinterpret_cast<TRecProp::TRawMember>(field.Holder);
  prop.FInner = reinterpret_cast<TRecProp::TRawMember>(field.Text);
  prop.FAddr = [](const TRecProp& p, TDataPacket& rec) -> void* {
    TBlock& block = (static_cast<TRec&>(rec).*reinterpret_cast<THolder>(p.FMember)).Make();
    return &(block.*reinterpret_cast<TText>(p.FInner));
  };
  prop.FConstAddr = [](const TRecProp& p, const TDataPacket& rec) -> const void* {
    const auto& holder = static_cast<const TRec&>(rec).*reinterpret_cast<THolder>(p.FMember);
    return &holder.Text(reinterpret_cast<TText>(p.FInner));
  };
  Add(std::move(prop));
}

template <class TRec>
void TRecPropTable::AddFields(int32_t firstColumn, std::initializer_list<std::string_view> withoutColumn) {
  TCollector<TRec> v(*this, firstColumn, withoutColumn);
  TRec::Fields(v);
}

// Gives a record class its property table: `PropTable()` answers the table of the object's
// class, `StaticPropTable()` that of the class itself, built on first use by
// `BuildPropTable(table)` (a static member the class defines) after the parent's entries.
#define LUMTREX_REC_PROPS(Self, Parent)                                          \
public:                                                                         \
  static const ::TRecPropTable& StaticPropTable() {                             \
    static const ::TRecPropTable table(Self::StaticClass(), &Parent::StaticPropTable(), \
                                       &Self::BuildPropTable);                  \
    return table;                                                               \
  }                                                                             \
  const ::TRecPropTable& PropTable() const override { return StaticPropTable(); } \
                                                                                \
private:
