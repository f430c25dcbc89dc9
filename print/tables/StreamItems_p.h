// Lists of owned items in the stream forms of print tables: an int32 count, then each item's
// own form. In-folder detail of print/tables/.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/streams/Streams.h"
#include "platform/Exception.h"

namespace print_stream {

// The text a stored count or item that cannot be right raises.
inline constexpr const char* kWrongFileType = "错误的文件类型";

// Reads the count and the items; a count beyond what the bytes left can hold (each item at
// least `minSize` bytes) raises EReadError before anything is allocated.
template <class T>
std::vector<std::unique_ptr<T>> ReadItems(TStream& s, int64_t minSize) {
  int32_t count = 0;
  StreamReadInt(s, count);
  if (count < 0 || count > s.Remaining() / minSize) throw EReadError(kWrongFileType);
  std::vector<std::unique_ptr<T>> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<T>();
    item->LoadFromStream(s);
    items.push_back(std::move(item));
  }
  return items;
}

template <class T>
void WriteItems(TStream& s, const std::vector<std::unique_ptr<T>>& items) {
  StreamWriteInt(s, static_cast<int32_t>(items.size()));
  for (const auto& item : items) item->SaveToStream(s);
}

}  // namespace print_stream
