// The row names of one calculation of the general row table: which row a name in a formula
// stands for (the first row whose first item text contains it). Built once from the rows'
// texts; the answers are kept until they are dropped (at the start of every pass).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TRowNameIndex {
public:
  // Indexes the texts, in row order.
  void Build(const std::vector<std::string_view>& texts);
  bool Built() const noexcept { return FBuilt; }
  // Drops the index and the answers.
  void Clear();
  // Drops the answers only.
  void ClearAnswers() { FFound.clear(); }
  // The first row whose text contains the name; -1 when none.
  int32_t Find(const std::string& name);

private:
  int32_t Search(std::string_view name) const;
  std::string_view Text(int32_t row) const;

  bool FBuilt = false;
  std::string FTexts;              // every text followed by a zero byte
  std::vector<size_t> FOffsets;    // where each row's text starts; one more at the end
  std::unordered_map<std::string_view, int32_t> FExact;            // first row of each text
  std::unordered_map<uint32_t, std::vector<int32_t>> FTrigrams;     // rows holding three bytes
  std::unordered_map<std::string, int32_t> FFound;                  // the answers so far
};
