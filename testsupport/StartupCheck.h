// What a program's start-up must leave behind: every slot of the binding set that the program's
// code reads bound (and, with StartupServiceCheck.h, every service it asks the container for
// registered), except the seams that only tests fill, each listed with the reason. The lists
// come from what is linked into the test program, so a check links what the program links and
// reads no slot itself. Header only, over the platform layer: a library without the service
// container (Tabulex) is checked with it too.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/Bindings.h"

namespace testing_support {

// Seams: slot names or service interface names, each with the one-line reason the running
// program leaves it unbound.
using TSeams = std::map<std::string_view, std::string_view>;

// One thing the program asks for: "slot <name>" or "service <name>", and whether it is there.
struct TAskedThing {
  std::string Kind;
  std::string Name;
  bool There = false;
};

// Every slot the program reads, with whether `bindings` binds it.
inline std::vector<TAskedThing> AskedSlotsOf(const TBindings& bindings) {
  std::vector<TAskedThing> things;
  for (const TAskedSlot& slot : AskedSlots()) things.push_back({"slot", std::string(slot.Name), bindings.IsBound(slot)});
  return things;
}

// The holes: every thing not there that is no seam ("slot <name>"), and every seam that names
// nothing asked for or something that is there ("seam <name> (...)"), so the list names exactly
// the holes.
inline std::vector<std::string> StartupHoles(const std::vector<TAskedThing>& things, const TSeams& seams) {
  std::vector<std::string> holes;
  for (const TAskedThing& t : things)
    if (!t.There && !seams.contains(t.Name)) holes.push_back(t.Kind + " " + t.Name);
  for (const auto& [name, reason] : seams) {
    const TAskedThing* found = nullptr;
    for (const TAskedThing& t : things)
      if (t.Name == name) found = &t;
    if (!found) holes.push_back("seam " + std::string(name) + " (not asked for)");
    else if (found->There) holes.push_back("seam " + std::string(name) + " (bound by the start-up)");
  }
  return holes;
}

}  // namespace testing_support
