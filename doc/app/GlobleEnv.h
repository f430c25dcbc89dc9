// The global environment page: one page of no document whose attributes, macro and status
// words persist between runs in the user's registry key (the "System\Globe" key under the
// program's key, values "Size" and "Data"). Scripts reach it as "SYSGLOBE" through the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "doc/model/DataPage.h"

class TGlobleEnv : public TDataPageBase {
  LUMTREX_CLASS(TGlobleEnv, TDataPageBase)
public:
  // Reads the page from the registry; unreadable data leaves it as far as it was read, with
  // its own status word 0.
  explicit TGlobleEnv(TDoc* doc = nullptr);
  // Writes the page back into the registry.
  ~TGlobleEnv() override;

  // The page form, then the own status word.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;
  // SETSTATUS and GETSTATUS act on the own status word; the rest are the page's.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  void SetEnvStatusBit(int bit, bool value) noexcept;
  bool GetEnvStatusBit(int bit) const noexcept;
  uint32_t EnvStatusSet() const noexcept { return FEnvStatusSet; }
  // The registry key the page lives in.
  static std::string RegistryKey();
  // Writes the page into its registry key now.
  void WriteToRegistry() const;

private:
  void ReadFromRegistry();
  uint32_t FEnvStatusSet = 0;
};

// The process's instance: made at start-up after InitializeDataPages (its stored page loads
// with SuppressPageInitial on) and freed at shut-down, which writes it back.
TGlobleEnv* GlobalEnvPage();
void CreateGlobalEnvPage();
void FreeGlobalEnvPage();
