#include "sheetserver/book/SharedTexts.h"

namespace sheetserver {

// A remembered text costs its bytes and about 64 bytes of the map's own.
uint32_t TSharedTextNumbers::Number(std::string_view text, bool rich, bool& added) {
  ++FReferences;
  if (!rich) {
    if (auto it = FSeen.find(text); it != FSeen.end()) {
      added = false;
      return it->second;
    }
    if (FBytes > FMemory) {
      FSeen = {};
      FBytes = 0;
    }
    FSeen.emplace(text, FCount);
    FBytes += text.size() + 64;
  }
  added = true;
  return FCount++;
}

}  // namespace sheetserver
