// Bulk reading of elements and their attributes for loops over many elements (checks of large
// documents): the texts as the document holds them, measured only where a caller needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/xml/XmlDom.h"

namespace platform {

// An attribute's name and value: zero-terminated texts, valid while the attribute is unchanged.
struct XmlAttributeText {
  const char* Name;
  const char* Value;
};

// Whether the attribute is named `name`, which holds no zero byte (as std::strcmp(a.Name, name)
// would answer). Asked for every attribute of a large file, so a name read from a file is
// compared without a call: there it lies just before its value ("name=\"value\"", the "="
// become its terminating zero), so that the bytes up to the value's start are all its own or
// those two, and the compare reads them a word at a time. Any other by strncmp.
inline bool HasName(const XmlAttributeText& a, std::string_view name) noexcept {
  const size_t n = name.size();
  const char* p = a.Name;
  const char* q = name.data();
  if (reinterpret_cast<uintptr_t>(a.Value) - reinterpret_cast<uintptr_t>(p) != n + 2)
    return std::strncmp(p, q, n) == 0 && p[n] == '\0';
  if (p[n] != '\0') return false;
  // The first and the last word of each, which overlap for a name shorter than two words.
  auto same = [p, q, n](auto word) {
    decltype(word) a1, a2, b1, b2;
    std::memcpy(&a1, p, sizeof word);
    std::memcpy(&b1, q, sizeof word);
    std::memcpy(&a2, p + n - sizeof word, sizeof word);
    std::memcpy(&b2, q + n - sizeof word, sizeof word);
    return a1 == b1 && a2 == b2;
  };
  if (n >= 8 && n <= 16) return same(uint64_t{});
  if (n >= 4 && n < 8) return same(uint32_t{});
  return std::memcmp(p, q, n) == 0;
}

// The attributes of `element` in order, read in one step into `texts`, whose memory serves the
// next element read into it; valid while the element's attributes are unchanged. Nothing for
// an empty handle or a node without attributes.
std::span<const XmlAttributeText> ReadAttributeTexts(XmlNode element, std::vector<XmlAttributeText>& texts);

// Visits the elements of a subtree in document order, the top one first, reading each one's
// name, and its attributes when asked, straight from the document: one step per element. The
// document must not change during the walk.
class XmlElementWalker {
public:
  // Walks `top` and every element below it; nothing when `top` is no element.
  explicit XmlElementWalker(XmlNode top) noexcept;
  // Moves to the next element; false after the last one.
  bool Next() noexcept;
  // The current element.
  XmlNode Node() const noexcept { return XmlNode(FNode); }
  // How far below the top the current element stands (0: the top).
  size_t Depth() const noexcept { return FDepth; }
  // The current element's name, zero-terminated.
  const char* Name() const noexcept { return FName; }
  // The current element's attributes in order, read on the first request for it; valid until
  // the walk moves on.
  std::span<const XmlAttributeText> Attributes() {
    if (!FAttributesRead) ReadAttributes();
    return {FAttributes.data(), FAttributeCount};
  }

private:
  void ReadAttributes();

  void* FTop = nullptr;
  void* FNode = nullptr;
  size_t FDepth = 0;
  const char* FName = "";
  bool FStarted = false;
  bool FAttributesRead = false;
  std::vector<XmlAttributeText> FAttributes;  // grows to the most attributes an element had
  size_t FAttributeCount = 0;
};

}  // namespace platform
