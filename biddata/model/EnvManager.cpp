#include "biddata/model/EnvManager.h"

#include "biddata/model/ConfigListFile.h"
#include "platform/text/AsciiCase.h"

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

TEnvManager& EnvManager() { return SharedConfig<TEnvManager>(); }

void CreateEnvManager() {
  auto manager = std::make_unique<TEnvManager>();
  manager->LoadFile(manager->DefaultFile);
  SharedConfigSlot<TEnvManager>() = std::move(manager);
}

void FreeEnvManager() { SharedConfigSlot<TEnvManager>().reset(); }
