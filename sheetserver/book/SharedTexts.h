// The numbers a writer gives the texts of a workbook's cells in its shared string table, as it
// meets them: a plain text met lately gets the number it got then; a rich text, and a text met
// only before the remembered texts filled their memory, get a new one. The memory is bounded,
// so the table of a very large workbook may hold a text more than once (both file formats allow
// it); a workbook whose distinct texts fit holds each once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sheetserver {

class TSharedTextNumbers {
public:
  // The bytes of texts remembered before the memory starts afresh.
  static constexpr size_t kDefaultMemory = size_t(16) << 20;

  explicit TSharedTextNumbers(size_t memory = kDefaultMemory) : FMemory(memory) {}

  // The number of a cell's text; `added` tells whether it is a new entry of the table, which
  // the caller then writes.
  uint32_t Number(std::string_view text, bool rich, bool& added);
  // The entries of the table, and the cells numbered.
  uint32_t Count() const noexcept { return FCount; }
  uint64_t References() const noexcept { return FReferences; }

private:
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> FSeen;
  size_t FBytes = 0;
  size_t FMemory;
  uint32_t FCount = 0;
  uint64_t FReferences = 0;
};

}  // namespace sheetserver
