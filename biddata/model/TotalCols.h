// The total columns of a bid table: the data-column indices (as decimal texts) that get a
// total, kept sorted with duplicates ignored. Stream form: int32 count, then each text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/streams/Streams.h"

class TTotalCols {
public:
  // Adds the text when it is not there yet.
  void Add(std::string_view text);
  void Remove(std::string_view text);
  bool Contains(std::string_view text) const;
  // Whether data column `col` is in the list.
  bool HasCol(int32_t col) const;
  void Clear() noexcept { FItems.clear(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  const std::string& operator[](size_t i) const { return FItems[i]; }
  // The texts, each followed by CR LF.
  std::string Text() const;
  // Replaces the list by the lines of `text` (CR LF, LF or CR separated).
  void SetText(std::string_view text);

  void SaveToStream(TStream& stream) const;
  // Reads int32 count and the texts; a negative count, one the stream cannot hold, or a short
  // stream raises EReadError and leaves the list as it was.
  void LoadFromStream(TStream& stream);

  bool operator==(const TTotalCols&) const = default;

private:
  // Sorted ignoring ASCII letter case, as the system's sorted lists are.
  std::vector<std::string> FItems;
};
