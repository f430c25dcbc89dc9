#include "tables/InfoSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/settings/Registry.h"
#include "platform/text/DateTime.h"

namespace {

constexpr const char* kWrongFileType = "错误的文件类型";
// The shortest stored string: its two-byte length word.
constexpr int64_t kMinStoredStringSize = 2;

// To the nearest integer, halves to the even neighbour whatever the rounding mode; kept inside
// the int32 range.
int32_t RoundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  double r = std::floor(v);
  const double diff = v - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
  r = std::clamp(r, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(r);
}

}  // namespace

// -- TInfoSet ----------------------------------------------------------------------------------

TInfoSet::TInfoSet(TDoc* doc) : TBaseTable(doc) {
  SetValueCount(kDefaultValueCount);
  SetMinVersion(kCountedVersion);
}

TObject* TInfoSet::CreateInstance(TObject* owner) { return new TInfoSet(ObjectAs<TDoc>(owner)); }

void TInfoSet::SetValueCount(int32_t count) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  FValues.resize(n);
  FTypes.resize(n, tvtString);
}

void TInfoSet::AddName(int32_t index, TValueType type, const std::string& name) {
  if (!ValidIndex(index)) return;
  FNames.emplace_back(UpperCaseAscii(name), index);
  FTypes[static_cast<size_t>(index)] = type;
}

std::string TInfoSet::GetStrValue(int32_t index) const {
  return ValidIndex(index) ? FValues[static_cast<size_t>(index)] : std::string();
}

void TInfoSet::SetStrValue(int32_t index, const std::string& text) {
  if (!ValidIndex(index)) return;
  FValues[static_cast<size_t>(index)] = text;
  if (FOnChanging) return;
  FOnChanging = true;
  auto lower = platform::ScopeExit([this] { FOnChanging = false; });
  SetChanged(true);
  if (OnValueChange) OnValueChange(this, index);
}

TValueType TInfoSet::GetValueType(int32_t index) const {
  return ValidIndex(index) ? FTypes[static_cast<size_t>(index)] : tvtString;
}

double TInfoSet::GetNumValue(int32_t index) const {
  return ValidIndex(index) ? CalFormulaOrZero(FValues[static_cast<size_t>(index)]) : 0;
}

int32_t TInfoSet::GetIntValue(int32_t index) const { return RoundHalfEven(GetNumValue(index)); }

double TInfoSet::GetDateValue(int32_t index) const {
  if (!ValidIndex(index)) return 0;
  const auto date = platform::TryStrToDateTime(FValues[static_cast<size_t>(index)]);
  return date ? static_cast<double>(*date) : 0;
}

Variant TInfoSet::GetValue(const std::string& varName) {
  Variant value;
  if (!ExpGetValue(varName, value)) value = Variant(std::string());
  return value;
}

bool TInfoSet::ExpGetValue(const std::string& name, Variant& value) {
  const std::string key = UpperCaseAscii(name);
  for (const auto& [registered, index] : FNames) {
    if (registered != key) continue;
    switch (GetValueType(index)) {
      case tvtString: value = Variant(GetStrValue(index)); break;
      case tvtDouble: value = Variant(GetNumValue(index)); break;
      case tvtInteger:
      case tvtDate: value = Variant(GetIntValue(index)); break;
    }
    return true;
  }
  return TBaseTable::ExpGetValue(name, value);
}

bool TInfoSet::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TInfoSet;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"STRING", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetStrValue(p[0].AsInteger())); }},
      {"VALUE", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetNumValue(p[0].AsInteger())); }},
      {"DATE", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetDateValue(p[0].AsInteger())); }},
      {"TYPE", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(int32_t{t.GetValueType(p[0].AsInteger())}); }},
      {"SET", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetStrValue(p[0].AsInteger(), p[1].AsString());
         v = Variant(int32_t{0});
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TBaseTable::ExpGetFunc(name, p, value);
}

void TInfoSet::FreeViewEnvent() {
  TBaseTable::FreeViewEnvent();
  OnValueChange = nullptr;
}

void TInfoSet::AssignFrom(const TDataPageBase* source) {
  if (const auto* set = ObjectAs<TInfoSet>(source)) {
    FValues = set->FValues;
    FTypes = set->FTypes;
    FNames = set->FNames;
  }
  TBaseTable::AssignFrom(source);
}

void TInfoSet::SaveValues(TStream& stream) const {
  StreamWriteInt(stream, ValueCount());
  for (const std::string& v : FValues) StreamWriteStr(stream, v);
}

void TInfoSet::LoadValues(TStream& stream) {
  int32_t n = kOldValueCount;
  if (LoadingVer() >= kCountedVersion) {
    StreamReadInt(stream, n);
    if (n < 0 || n > stream.Remaining() / kMinStoredStringSize) throw EReadError(kWrongFileType);
  }
  std::vector<std::string> stored(static_cast<size_t>(n));
  for (std::string& v : stored) StreamReadStr(stream, v);
  if (n > ValueCount()) SetValueCount(n);
  std::move(stored.begin(), stored.end(), FValues.begin());
}

void TInfoSet::SaveToStream(TStream& stream) const {
  TBaseTable::SaveToStream(stream);
  SaveValues(stream);
}

void TInfoSet::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  LoadValues(stream);
}

// -- TSysDoc -----------------------------------------------------------------------------------

TSysDoc::TSysDoc(TDoc* doc) : TInfoSet(doc) {
  Filter = "系统配置文件[*.SYS]|*.SYS";
  DefaultExt = ".SYS";
  Head.FileID = "SYSDOC";
  Head.Version = 101;
  Head.Name = "配置表";
  TableName = "SYSDOC";
  SetTableType(kTableType);
}

TObject* TSysDoc::CreateInstance(TObject* owner) { return new TSysDoc(ObjectAs<TDoc>(owner)); }

bool TSysDoc::RunSetDialog() { return false; }
void TSysDoc::SetParName() {}
void TSysDoc::SaveToConfigFile(const std::string&) {}
void TSysDoc::LoadFromConfigFile(const std::string&) {}

bool TSysDoc::ExpGetValue(const std::string& name, Variant& value) {
  if (UpperCaseAscii(name) == "USERNAME") {
    value = Variant(yhname);
    return true;
  }
  return TInfoSet::ExpGetValue(name, value);
}

void TSysDoc::AssignFrom(const TDataPageBase* source) {
  if (const auto* doc = ObjectAs<TSysDoc>(source)) {
    yhname = doc->yhname;
    defaultMB = doc->defaultMB;
    AutoSaveTime = doc->AutoSaveTime;
    MtfCLDM = doc->MtfCLDM;
    TxfyName = doc->TxfyName;
    RMS3 = doc->RMS3;
    RMS4 = doc->RMS4;
    RMI1 = doc->RMI1, RMI2 = doc->RMI2, RMI3 = doc->RMI3, RMI4 = doc->RMI4;
    RMR1 = doc->RMR1, RMR2 = doc->RMR2, RMR3 = doc->RMR3, RMR4 = doc->RMR4;
    Lock1 = doc->Lock1, Lock2 = doc->Lock2, Lock3 = doc->Lock3, Lock4 = doc->Lock4;
  }
  TInfoSet::AssignFrom(source);
}

void TSysDoc::SaveToStream(TStream& stream) const {
  TInfoSet::SaveToStream(stream);
  for (const std::string* s : {&yhname, &defaultMB}) StreamWriteStr(stream, *s);
  StreamWriteInt(stream, AutoSaveTime);
  for (const std::string* s : {&MtfCLDM, &TxfyName, &RMS3, &RMS4}) StreamWriteStr(stream, *s);
  for (int32_t v : {RMI1, RMI2, RMI3, RMI4}) StreamWriteInt(stream, v);
  for (double v : {RMR1, RMR2, RMR3, RMR4}) StreamWriteDouble(stream, v);
  for (bool v : {Lock1, Lock2, Lock3, Lock4}) StreamWriteBool(stream, v);
}

void TSysDoc::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  FLoadingOldData = false;
  LoadValues(stream);
  if (!FLoadingOldData) {
    for (std::string* s : {&yhname, &defaultMB}) StreamReadStr(stream, *s);
    StreamReadInt(stream, AutoSaveTime);
    for (std::string* s : {&MtfCLDM, &TxfyName, &RMS3, &RMS4}) StreamReadStr(stream, *s);
    for (int32_t* v : {&RMI1, &RMI2, &RMI3, &RMI4}) StreamReadInt(stream, *v);
    for (double* v : {&RMR1, &RMR2, &RMR3, &RMR4}) StreamReadDouble(stream, *v);
    for (bool* v : {&Lock1, &Lock2, &Lock3, &Lock4}) StreamReadBool(stream, *v);
  }
  if (yhname.empty()) {
    try {
      yhname = RegSysIni().ReadString("User", "Name", "");
    } catch (const platform::ERegistryException&) {
      yhname.clear();  // a value of another type counts as absent
    }
  }
}
