// The sample script names the report module's small tables answer: the functions YOUFUNC1 (no
// arguments, 0) and YOUFUNC2 (no arguments, "ans") and the variables V1 (1) and V2 (2).
#pragma once

#include <string>

#include "macro/lang/Express.h"
#include "platform/objects/Variant.h"
#include "platform/text/AsciiCase.h"

namespace printman {

// True with the result when `name` is one of the sample functions called without arguments.
inline bool SampleScriptFunc(const std::string& name, const TVarList& params, Variant& value) {
  if (!params.empty()) return false;
  if (platform::SameTextAscii(name, "YOUFUNC1")) return value = Variant(0), true;
  if (platform::SameTextAscii(name, "YOUFUNC2")) return value = Variant("ans"), true;
  return false;
}

// True with the value when `name` is one of the sample variables.
inline bool SampleScriptValue(const std::string& name, Variant& value) {
  if (platform::SameTextAscii(name, "V1")) return value = Variant(1), true;
  if (platform::SameTextAscii(name, "V2")) return value = Variant(2), true;
  return false;
}

}  // namespace printman
