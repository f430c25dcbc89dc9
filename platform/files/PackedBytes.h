// Values packed into bytes by a process for itself (what it moves out of memory and reads back):
// numbers as they lie in memory, texts with their length. Not a file format: the bytes never
// leave the process that wrote them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Exception.h"

namespace platform {

class TPackWriter {
public:
  std::string Bytes;

  template <class T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    Bytes.append(raw, sizeof(T));
  }
  void Text(std::string_view text) {
    Put(static_cast<uint32_t>(text.size()));
    Bytes.append(text);
  }
};

// Reads what TPackWriter wrote; bytes cut short raise EReadError.
class TPackReader {
public:
  explicit TPackReader(std::string_view bytes) : FBytes(bytes) {}

  template <class T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, Take(sizeof(T)), sizeof(T));
    return value;
  }
  std::string_view Text() {
    const auto size = Get<uint32_t>();
    return std::string_view(Take(size), size);
  }
  // The bytes read so far.
  size_t Used() const noexcept { return FAt; }

private:
  const char* Take(size_t n) {
    if (n > FBytes.size() - FAt) throw EReadError();
    const char* p = FBytes.data() + FAt;
    FAt += n;
    return p;
  }

  std::string_view FBytes;
  size_t FAt = 0;
};

}  // namespace platform
