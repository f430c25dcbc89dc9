#include "InterfaceBase.h"

void TInterfaceBase::DispatchNotify(TObject*, int32_t, TObject*) {}

bool IsTypeAssignable(const TRttiType& given, const TRttiType& wanted) noexcept {
  if (given == wanted) return true;
  if (given.IsClass() && wanted.IsClass()) return given.ClassInfo()->InheritsFrom(*wanted.ClassInfo());
  if (given.IsClass() && wanted.IsInterface())
    return given.ClassInfo()->FindInterface(wanted.InterfaceInfo()->IID()) != nullptr;
  if (given.IsInterface() && wanted.IsInterface())
    return given.InterfaceInfo()->IsOrDescendsFrom(*wanted.InterfaceInfo());
  return false;
}
