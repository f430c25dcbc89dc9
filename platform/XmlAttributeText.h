// Bulk reading of an element's attributes for loops over many elements (checks of large
// documents): the texts as the document holds them, measured only where a caller needs it.
#pragma once

#include <vector>

#include "platform/XmlDom.h"

namespace platform {

// An attribute's name and value: zero-terminated texts, valid while the attribute is unchanged.
struct XmlAttributeText {
  const char* Name;
  const char* Value;
};

// Appends the attributes of `element`, in order, to `out` (which is not cleared first).
void AppendAttributeTexts(XmlNode element, std::vector<XmlAttributeText>& out);

}  // namespace platform
