#include "platform/com/ClassTable.h"

#include "platform/text/AsciiCase.h"

namespace platform::com {

void TComClassTable::Add(TLocalClass entry) {
  for (TLocalClass& c : FClasses) {
    if (platform::SameTextAscii(c.ProgID, entry.ProgID)) {
      c = std::move(entry);
      return;
    }
  }
  FClasses.push_back(std::move(entry));
}

const TLocalClass* TComClassTable::FindByProgID(std::string_view progId) const noexcept {
  for (const TLocalClass& c : FClasses)
    if (platform::SameTextAscii(c.ProgID, progId)) return &c;
  return nullptr;
}

const TLocalClass* TComClassTable::FindByClsid(const CLSID& clsid) const noexcept {
  for (const TLocalClass& c : FClasses)
    if (c.Clsid == clsid) return &c;
  return nullptr;
}

}  // namespace platform::com
