#include "base/core/records/InterfaceBase.h"

void TInterfaceBase::DispatchNotify(TObject*, int32_t, TObject*) {}

HRESULT TInterfaceBase::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = GetInterface(iid);
  return *obj ? S_OK : E_NOINTERFACE;
}

bool IsTypeAssignable(const TRttiType& given, const TRttiType& wanted) noexcept {
  if (given == wanted) return true;
  if (given.IsClass() && wanted.IsClass()) return given.ClassInfo()->InheritsFrom(*wanted.ClassInfo());
  if (given.IsClass() && wanted.IsInterface())
    return given.ClassInfo()->FindInterface(wanted.InterfaceInfo()->IID()) != nullptr;
  if (given.IsInterface() && wanted.IsInterface())
    return given.InterfaceInfo()->IsOrDescendsFrom(*wanted.InterfaceInfo());
  return false;
}
