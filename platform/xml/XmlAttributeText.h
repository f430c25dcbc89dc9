// Bulk reading of elements and their attributes for loops over many elements (checks of large
// documents): the texts as the document holds them, measured only where a caller needs it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/xml/XmlDom.h"

namespace platform {

// An attribute's name and value: zero-terminated texts, valid while the attribute is unchanged.
struct XmlAttributeText {
  const char* Name;
  const char* Value;
};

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
