#include "biddata/model/EnvManager.h"

#include "biddata/model/ConfigListFile.h"
#include "platform/AsciiCase.h"

namespace {

// A nested object tree from a file is walked with this depth at most.
constexpr int kMaxEnvDepth = 64;

TEnvObjRecRec* FindIn(const TNorDataList& list, std::string_view name, int depth) {
  if (depth > kMaxEnvDepth) return nullptr;
  for (TDataPacket* item : list) {
    auto* rec = ObjectAs<TEnvObjRecRec>(item);
    if (rec && platform::SameTextAscii(rec->ObjName, name)) return rec;
  }
  for (TDataPacket* item : list) {
    auto* rec = ObjectAs<TEnvObjRecRec>(item);
    if (!rec) continue;
    if (TEnvObjRecRec* found = FindIn(rec->ChildPrtys, name, depth + 1)) return found;
  }
  return nullptr;
}

std::unique_ptr<TEnvManager>& SharedEnv() {
  static std::unique_ptr<TEnvManager> shared;
  return shared;
}

}  // namespace

TEnvObjRecRec::TEnvObjRecRec() { ChildPrtys.SetNewRecordClass<TEnvObjRecRec>(); }

TEnvManager::TEnvManager() : DefaultFile(SystemConfigFile(kEnvConfigFile)) {
  SetNewRecordClass<TEnvObjRecRec>();
}

void TEnvManager::LoadFile(const std::string& fileName) { LoadConfigList(*this, fileName); }

TEnvObjRecRec* TEnvManager::GetRecByObjName(std::string_view objName) const {
  return FindIn(*this, objName, 0);
}

TEnvObjRecRec* TEnvManager::GetRecByObjName(std::string_view objName, const TEnvObjRecRec* inRec) const {
  return inRec ? FindIn(inRec->ChildPrtys, objName, 0) : nullptr;
}

TEnvManager& EnvManager() {
  auto& shared = SharedEnv();
  if (!shared) shared = std::make_unique<TEnvManager>();
  return *shared;
}

void CreateEnvManager() {
  auto manager = std::make_unique<TEnvManager>();
  manager->LoadFile(manager->DefaultFile);
  SharedEnv() = std::move(manager);
}

void FreeEnvManager() { SharedEnv().reset(); }
