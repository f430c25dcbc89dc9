// Calling an automation object by member name from C++ (the client side of late binding):
// the name is asked for its identifier, then the member is invoked with the arguments in
// source order. A failure raises EComError: the description the object gave, else the member
// and the result code.
//
//   Variant docs = DispGet(app, "Documents");
//   Variant doc = DispCall(docs, "Open", {Variant(path)});
//   DispPut(DispGet(doc, "Content"), "Text", Variant("abc"));
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace platform::com {

// One call of kind DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT (the new value last in args).
Variant DispInvoke(const Variant& object, std::string_view member, uint16_t kind,
                   std::span<const Variant> args);

inline Variant DispGet(const Variant& object, std::string_view member,
                       std::initializer_list<Variant> args = {}) {
  return DispInvoke(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                    std::span<const Variant>(args.begin(), args.size()));
}
inline Variant DispCall(const Variant& object, std::string_view member,
                        std::initializer_list<Variant> args = {}) {
  return DispInvoke(object, member, DISPATCH_METHOD, std::span<const Variant>(args.begin(), args.size()));
}
inline void DispPut(const Variant& object, std::string_view member, const Variant& value) {
  DispInvoke(object, member, DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
}
// The same with a value that is handed over rather than copied.
void DispPut(const Variant& object, std::string_view member, Variant&& value);

}  // namespace platform::com
