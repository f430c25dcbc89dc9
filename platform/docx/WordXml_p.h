// XML text escaping of the .docx writer and the property lists.
#pragma once

#include <string>
#include <string_view>

namespace platform::docx::detail {

// Appends `text` with "&", "<", ">" (and in attributes '"') escaped; control characters other
// than tab and line ends, which XML 1.0 does not allow, are left out.
inline void AppendEscaped(std::string_view text, std::string& out, bool attribute = false) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
}

}  // namespace platform::docx::detail
