#include "tables/gen/RowNameIndex_p.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Trigram(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16;
}

}  // namespace

void TRowNameIndex::Clear() {
  FBuilt = false;
  FTexts.clear();
  FOffsets.clear();
  FExact.clear();
  FTrigrams.clear();
  FFound.clear();
}

void TRowNameIndex::Build(const std::vector<std::string_view>& texts) {
  Clear();
  size_t total = 0;
  for (std::string_view text : texts) total += text.size() + 1;
  FTexts.reserve(total);
  FOffsets.reserve(texts.size() + 1);
  for (std::string_view text : texts) {
    FOffsets.push_back(FTexts.size());
    FTexts += text;
    FTexts += '\0';
  }
  FOffsets.push_back(FTexts.size());
  const auto rows = static_cast<int32_t>(texts.size());
  FExact.reserve(texts.size());
  FTrigrams.reserve(total);
  for (int32_t row = 0; row < rows; ++row) {
    const std::string_view text = Text(row);
    FExact.emplace(text, row);
    for (size_t j = 0; j + 3 <= text.size(); ++j) {
      std::vector<int32_t>& holders = FTrigrams[Trigram(text.data() + j)];
      if (holders.empty() || holders.back() != row) holders.push_back(row);
    }
  }
  FBuilt = true;
}

std::string_view TRowNameIndex::Text(int32_t row) const {
  const size_t from = FOffsets[static_cast<size_t>(row)];
  return std::string_view(FTexts).substr(from, FOffsets[static_cast<size_t>(row) + 1] - from - 1);
}

int32_t TRowNameIndex::Find(const std::string& name) {
  if (auto it = FFound.find(name); it != FFound.end()) return it->second;
  const int32_t row = Search(name);
  FFound.emplace(name, row);
  return row;
}

// The first row whose text is the name bounds the search. Rows before it are found through
// the rarest three bytes of the name: only the rows holding them can hold the name.
int32_t TRowNameIndex::Search(std::string_view name) const {
  const auto rows = static_cast<int32_t>(FOffsets.size()) - 1;
  if (name.empty() || rows <= 0) return -1;
  int32_t limit = rows;
  if (auto exact = FExact.find(name); exact != FExact.end()) limit = exact->second;
  const int32_t bound = limit < rows ? limit : -1;
  if (name.size() < 3 || name.find('\0') != std::string_view::npos) {
    const void* hit = ::memmem(FTexts.data(), FOffsets[static_cast<size_t>(limit)], name.data(), name.size());
    if (!hit) return bound;
    const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - FTexts.data());
    return static_cast<int32_t>(std::upper_bound(FOffsets.begin(), FOffsets.end(), pos) - FOffsets.begin()) - 1;
  }
  const std::vector<int32_t>* rarest = nullptr;
  for (size_t j = 0; j + 3 <= name.size(); ++j) {
    auto it = FTrigrams.find(Trigram(name.data() + j));
    if (it == FTrigrams.end()) return -1;  // no row holds these bytes
    if (!rarest || it->second.size() < rarest->size()) rarest = &it->second;
  }
  for (int32_t row : *rarest) {
    if (row >= limit) break;
    if (Text(row).find(name) != std::string_view::npos) return row;
  }
  return bound;
}
