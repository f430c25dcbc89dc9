#include "biddata/model/RecProps.h"

#include <cmath>
#include <limits>

#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/NumberText.h"

std::string_view PropTypeName(TPropKind kind) noexcept {
  switch (kind) {
    case TPropKind::String: return "string";
    case TPropKind::Integer: return "Integer";
    case TPropKind::Double: return "Double";
    case TPropKind::Boolean: return "Boolean";
  }
  return {};
}

namespace {

// An integer text as the records read it: 0 when it is not a 32-bit integer.
int32_t TextToInt(std::string_view text) { return platform::TryStrToInt(text).value_or(0); }

// A real as an int32: truncated toward zero, 0 when it does not fit.
int32_t RealToInt(double value) {
  if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

// -- TRecProp ---------------------------------------------------------------------------------

void TRecProp::CheckClass(const TDataPacket& rec) const {
  const TClassInfo& cls = rec.ClassType();
  if (&cls == FOwner || cls.InheritsFrom(*FOwner)) return;
  throw EPropertyError("属性 " + FName + " 不属于类 " + cls.Name());
}

void* TRecProp::Field(TDataPacket& rec, bool check) const {
  if (check) CheckClass(rec);
  return FAddr(*this, rec);
}

const void* TRecProp::Field(const TDataPacket& rec, bool check) const {
  if (check) CheckClass(rec);
  return FConstAddr ? FConstAddr(*this, rec) : FAddr(*this, const_cast<TDataPacket&>(rec));
}

std::string_view TRecProp::TextOf(const TDataPacket& rec, bool check) const {
  const void* field = Field(rec, check);
  return FFieldStr ? static_cast<const TFieldStr*>(field)->view() : std::string_view(*static_cast<const std::string*>(field));
}

void TRecProp::StoreText(TDataPacket& rec, std::string_view text, bool check) const {
  if (text.empty() && FConstAddr && TextOf(rec, check).empty()) return;  // makes no lazy block
  void* field = Field(rec, check);
  if (FFieldStr) *static_cast<TFieldStr*>(field) = text;
  else static_cast<std::string*>(field)->assign(text);
}

std::string TRecProp::GetText(const TDataPacket& rec) const {
  switch (FKind) {
    case TPropKind::String: return std::string(TextOf(rec));
    case TPropKind::Integer: return std::to_string(GetInteger(rec));
    case TPropKind::Double: return platform::FloatToStr(GetDouble(rec));
    case TPropKind::Boolean: return BoolToStrEx(GetBoolean(rec));
  }
  return {};
}

void TRecProp::SetText(TDataPacket& rec, std::string_view text) const { SetText(rec, text, true); }
void TRecProp::SetInteger(TDataPacket& rec, int32_t value) const { SetInteger(rec, value, true); }
void TRecProp::SetDouble(TDataPacket& rec, double value) const { SetDouble(rec, value, true); }
void TRecProp::SetBoolean(TDataPacket& rec, bool value) const { SetBoolean(rec, value, true); }

void TRecProp::SetText(TDataPacket& rec, std::string_view text, bool check) const {
  switch (FKind) {
    case TPropKind::String: StoreText(rec, text, check); return;
    case TPropKind::Integer: SetInteger(rec, TextToInt(text), check); return;
    case TPropKind::Double: SetDouble(rec, StrToFloatSafe(text), check); return;
    case TPropKind::Boolean: SetBoolean(rec, StrToBoolEx(text), check); return;
  }
}

void TRecProp::SetInteger(TDataPacket& rec, int32_t value, bool check) const {
  if (FKind == TPropKind::Integer) {
    if (FSetInt) {
      if (check) CheckClass(rec);
      FSetInt(rec, value);
    } else {
      *static_cast<int32_t*>(Field(rec, check)) = value;
    }
    return;
  }
  switch (FKind) {
    case TPropKind::String: StoreText(rec, std::to_string(value), check); return;
    case TPropKind::Double: *static_cast<double*>(Field(rec, check)) = value; return;
    case TPropKind::Boolean: *static_cast<bool*>(Field(rec, check)) = value != 0; return;
    case TPropKind::Integer: return;
  }
}

void TRecProp::SetDouble(TDataPacket& rec, double value, bool check) const {
  switch (FKind) {
    case TPropKind::String: StoreText(rec, platform::FloatToStr(value), check); return;
    case TPropKind::Integer: SetInteger(rec, RealToInt(value), check); return;
    case TPropKind::Double: *static_cast<double*>(Field(rec, check)) = value; return;
    case TPropKind::Boolean: *static_cast<bool*>(Field(rec, check)) = value != 0; return;
  }
}

void TRecProp::SetBoolean(TDataPacket& rec, bool value, bool check) const {
  switch (FKind) {
    case TPropKind::String: StoreText(rec, BoolToStrEx(value), check); return;
    case TPropKind::Integer: SetInteger(rec, value ? 1 : 0, check); return;
    case TPropKind::Double: *static_cast<double*>(Field(rec, check)) = value ? 1 : 0; return;
    case TPropKind::Boolean: *static_cast<bool*>(Field(rec, check)) = value; return;
  }
}

int32_t TRecProp::GetInteger(const TDataPacket& rec) const {
  switch (FKind) {
    case TPropKind::String: return TextToInt(TextOf(rec));
    case TPropKind::Integer:
      if (FGetInt) {
        CheckClass(rec);
        return FGetInt(rec);
      }
      return *static_cast<const int32_t*>(Field(rec));
    case TPropKind::Double: return RealToInt(*static_cast<const double*>(Field(rec)));
    case TPropKind::Boolean: return *static_cast<const bool*>(Field(rec)) ? 1 : 0;
  }
  return 0;
}

double TRecProp::GetDouble(const TDataPacket& rec) const {
  switch (FKind) {
    case TPropKind::String: return StrToFloatSafe(TextOf(rec));
    case TPropKind::Integer: return GetInteger(rec);
    case TPropKind::Double: return *static_cast<const double*>(Field(rec));
    case TPropKind::Boolean: return *static_cast<const bool*>(Field(rec)) ? 1 : 0;
  }
  return 0;
}

bool TRecProp::GetBoolean(const TDataPacket& rec) const {
  switch (FKind) {
    case TPropKind::String: return StrToBoolEx(TextOf(rec));
    case TPropKind::Integer: return GetInteger(rec) != 0;
    case TPropKind::Double: return *static_cast<const double*>(Field(rec)) != 0;
    case TPropKind::Boolean: return *static_cast<const bool*>(Field(rec));
  }
  return false;
}

// -- TRecPropTable ----------------------------------------------------------------------------

size_t TRecPropTable::TNoCaseHash::operator()(std::string_view key) const noexcept {
  // FNV-1a over the lower-cased bytes: names are short, so this is cheaper than folding the
  // key into a temporary string first.
  uint64_t h = 14695981039346656037ull;
  for (char c : key) {
    h ^= static_cast<unsigned char>(platform::LowerAscii(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

TRecPropTable::TRecPropTable(const TClassInfo& owner, const TRecPropTable* inherited,
                             void (*build)(TRecPropTable& table))
    : FOwner(&owner) {
  if (inherited) {
    FProps = inherited->FProps;
    FByColumn = inherited->FByColumn;
    FIndex = inherited->FIndex;
  }
  if (build) build(*this);
}

const TRecProp* TRecPropTable::Find(std::string_view name) const noexcept {
  auto it = FIndex.find(name);
  return it == FIndex.end() ? nullptr : &FProps[it->second];
}

void TRecPropTable::Add(TRecProp prop) {
  // A class that names an inherited property again replaces it, as a redeclared published
  // property hides the inherited one.
  uint32_t index;
  if (auto it = FIndex.find(prop.FName); it != FIndex.end()) {
    index = it->second;
    for (int32_t& c : FByColumn)
      if (c == static_cast<int32_t>(index)) c = -1;
    FProps[index] = std::move(prop);
  } else {
    index = static_cast<uint32_t>(FProps.size());
    FIndex.emplace(prop.FName, index);
    FProps.push_back(std::move(prop));
  }
  const int32_t col = FProps[index].FColumn;
  if (col < 0) return;
  if (static_cast<size_t>(col) >= FByColumn.size()) FByColumn.resize(col + 1, -1);
  FByColumn[col] = static_cast<int32_t>(index);
}

void TRecPropTable::AddIntegerMethod(std::string_view name, TRecProp::TIntGetter getter,
                                     TRecProp::TIntSetter setter) {
  TRecProp prop;
  prop.FName = std::string(name);
  prop.FKind = TPropKind::Integer;
  prop.FOwner = FOwner;
  prop.FGetInt = getter;
  prop.FSetInt = setter;
  Add(std::move(prop));
}
