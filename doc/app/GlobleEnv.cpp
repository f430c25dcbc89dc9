#include "doc/app/GlobleEnv.h"

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/SysIni.h"
#include "macro/lang/FuncTable.h"

namespace {

// Freed only by FreeGlobalEnvPage: a run that ends without it keeps the registry as it was.
TGlobleEnv* gGlobalEnv = nullptr;

// The registry key of the page, open for the calling thread until the guard ends.
class TGlobeKey {
public:
  TGlobeKey() : FKey(RegSysIni().OpenFile(TGlobleEnv::RegistryKey())) {}
  ~TGlobeKey() { RegSysIni().Close(); }
  TGlobeKey(const TGlobeKey&) = delete;
  TGlobeKey& operator=(const TGlobeKey&) = delete;
  platform::RegIniFile* operator->() const { return &FKey; }

private:
  platform::RegIniFile& FKey;
};

}  // namespace

TGlobleEnv::TGlobleEnv(TDoc* doc) : TDataPageBase(doc) { ReadFromRegistry(); }

TGlobleEnv::~TGlobleEnv() {
  try {
    WriteToRegistry();
  } catch (const std::exception& e) {
    TLogUtils::Error("", "GlobleEnv", e.what());
  }
}

std::string TGlobleEnv::RegistryKey() { return RegSysIni().IniFileName + "\\System\\Globe"; }

void TGlobleEnv::ReadFromRegistry() {
  TGlobeKey key;
  try {
    int32_t size = 0;
    switch (key->GetDataType("Size")) {
      case platform::RegDataType::DWord:
        size = key->ReadInteger("Size");
        break;
      case platform::RegDataType::String:
        size = std::atoi(key->ReadString("Size").c_str());
        break;
      default:
        break;
    }
    if (size <= 0) return;
    std::string bytes = key->ReadBinaryData("Data");
    if (bytes.size() > static_cast<size_t>(size)) bytes.resize(static_cast<size_t>(size));
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
    TPacketSwitchGuard switches;
    // Stored values never become code that runs on its own.
    PacketSwitches.SuppressPageInitial = true;
    LoadFromStream(stream);
  } catch (const std::exception& e) {
    FEnvStatusSet = 0;
    TLogUtils::Warn("", "GlobleEnv", e.what());
  }
}

void TGlobleEnv::WriteToRegistry() const {
  TMemoryStream stream;
  SaveToStream(stream);
  TGlobeKey key;
  key->WriteInteger("Size", static_cast<int32_t>(stream.Size()));
  key->WriteBinaryData("Data", std::string_view(reinterpret_cast<const char*>(stream.Memory()),
                                                static_cast<size_t>(stream.Size())));
}

void TGlobleEnv::SaveToStream(TStream& stream) const {
  TDataPageBase::SaveToStream(stream);
  StreamWriteInt(stream, static_cast<int32_t>(FEnvStatusSet));
}

void TGlobleEnv::LoadFromStream(TStream& stream) {
  TDataPageBase::LoadFromStream(stream);
  int32_t status = 0;
  StreamReadInt(stream, status);
  FEnvStatusSet = static_cast<uint32_t>(status);
}

void TGlobleEnv::AssignFrom(const TDataPageBase* source) {
  if (auto* env = dynamic_cast<const TGlobleEnv*>(source)) FEnvStatusSet = env->FEnvStatusSet;
  TDataPageBase::AssignFrom(source);
}

void TGlobleEnv::SetEnvStatusBit(int bit, bool value) noexcept {
  const uint32_t mask = 1u << (static_cast<unsigned>(bit) % 32);
  FEnvStatusSet = value ? (FEnvStatusSet | mask) : (FEnvStatusSet & ~mask);
}

bool TGlobleEnv::GetEnvStatusBit(int bit) const noexcept {
  return (FEnvStatusSet >> (static_cast<unsigned>(bit) % 32)) & 1;
}

bool TGlobleEnv::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TGlobleEnv;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"SETSTATUS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetEnvStatusBit(p[0].AsInteger(), p[1].AsBoolean());
         v = Variant(true);
       }},
      {"GETSTATUS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetEnvStatusBit(p[0].AsInteger())); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TDataPageBase::ExpGetFunc(name, p, value);
}

TGlobleEnv* GlobalEnvPage() { return gGlobalEnv; }

void CreateGlobalEnvPage() {
  if (!gGlobalEnv) gGlobalEnv = new TGlobleEnv();
}

void FreeGlobalEnvPage() {
  delete gGlobalEnv;
  gGlobalEnv = nullptr;
}
