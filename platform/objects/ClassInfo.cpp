#include "platform/objects/ClassInfo.h"

TInterfaceInfo::TInterfaceInfo(std::string_view name, std::string_view iidText,
                               const TInterfaceInfo* parent)
    : FName(name), FParent(parent) {
  auto iid = platform::StringToGuid(iidText);
  if (!iid) throw EConvertError("'" + std::string(iidText) + "' is not a valid GUID value");
  FIID = *iid;
}

bool TInterfaceInfo::IsOrDescendsFrom(const TInterfaceInfo& other) const noexcept {
  for (const TInterfaceInfo* i = this; i; i = i->FParent)
    if (i == &other) return true;
  return false;
}

TClassInfo::TClassInfo(std::string_view name, const TClassInfo* parent, TObjectFactory factory,
                       std::vector<TInterfaceEntry> interfaces)
    : FName(name), FParent(parent), FFactory(factory), FInterfaces(std::move(interfaces)) {}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const noexcept {
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (c == &ancestor) return true;
  return false;
}

const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& iid) const noexcept {
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const TInterfaceEntry& e : c->FInterfaces)
      if (e.Info->IID() == iid) return &e;
  return nullptr;
}

TObject* TClassInfo::NewObject(TObject* owner) const {
  if (!FFactory) throw Exception("Cannot create instance of abstract class " + FName);
  return FFactory(owner);
}

std::unique_ptr<TObject> TClassInfo::Create(TObject* owner) const {
  return std::unique_ptr<TObject>(NewObject(owner));
}

void TClassInfo::RaiseNotA(const TClassInfo& wanted) const {
  throw Exception("Invalid class typecast: " + FName + " is no " + wanted.Name());
}

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, [](TObject*) { return new TObject(); });
  return info;
}

void* TObject::GetInterface(const TGUID& iid) {
  const TInterfaceEntry* e = ClassType().FindInterface(iid);
  return e ? e->Cast(this) : nullptr;
}
