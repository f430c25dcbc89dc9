/*
 * Turns cell texts, numbers and cell positions into the character data of sheet XML, and reads the
 * escapes and references back. AppendEscaped and AppendUnescaped are the two directions of one
 * encoding and share the shape "_xHHHH_", so a change to one needs the matching change in the
 * other. The writers append to the caller's string and leave what it already holds. ParseCellRef
 * undoes AppendCellRef, both shifting between 0-based positions and the 1-based row of the text.
 */
#include "sheetserver/book/XmlText.h"

#include <charconv>

#include "sheetserver/book/SheetTypes.h"
#include "sheetserver/book/TextRules.h"

namespace sheetserver {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 on would pass
  // U+10FFFF, so both get length 0.
  size_t len = (c >= 0xC2 && c < 0xE0) ? 2 : (c >= 0xE0 && c < 0xF0) ? 3 : (c >= 0xF0 && c < 0xF5) ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
  if (c == 0xED && c1 >= 0xA0) return 0; // surrogate
  if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
  if (c == 0xF4 && c1 >= 0x90) return 0; // beyond U+10FFFF
  if (c == 0xEF && c1 == 0xBF && static_cast<unsigned char>(s[i + 2]) >= 0xBE) return 0;  // U+FFFE, U+FFFF
  return len;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Only the low eight bits of `code` are written, after a fixed "00": 0x1F gives "_x001F_".
void AppendCharEscape(std::string& out, unsigned code) {
  out += "_x00";
  out.push_back(kHexDigits[(code >> 4) & 15]);
  out.push_back(kHexDigits[code & 15]);
  out.push_back('_');
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  size_t start = 0;
  // Bytes that need no change are copied in runs. `start` is the first byte not yet written, so a
  // replacement must flush first and then move `start` past the byte it replaced.
  auto flush = [&](size_t end) {
    if (end > start) out.append(text.data() + start, end - start);
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      const char* rep = nullptr;
      switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = attribute ? "&quot;" : nullptr; break;
        case '_':
          // Only the underscore is replaced: "_x0041_" becomes "_x005F_x0041_", which
          // AppendUnescaped reads back as the original seven characters.
          if (i + 6 < text.size() && text[i + 1] == 'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) &&
              IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_')
            rep = "_x005F_";
          break;
        default: break;
      }
      if (rep) {
        flush(i);
        out += rep;
        start = ++i;
      } else {
        ++i;
      }
    } else if (c < 0x20) {
      flush(i);
      if (c == '\t' || c == '\n' || c == '\r') {
        if (attribute) {
          // An XML parser turns a bare tab or line break in an attribute value into a space, hence
          // the character references.
          out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
        } else {
          out.push_back(static_cast<char>(c));
        }
      } else {
        AppendCharEscape(out, c);
      }
      start = ++i;
    } else if (c == 0x7F) {
      ++i;
    } else {
      size_t len = Utf8SequenceLength(text, i);
      if (len == 0) {
        flush(i);
        out += "\xEF\xBF\xBD";
        // One byte is skipped per U+FFFD, so a valid character right after a broken one is still
        // found.
        start = ++i;
      } else {
        i += len;
      }
    }
  }
  flush(text.size());
}

void AppendNumber(std::string& out, double value) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void AppendColumnName(std::string& out, int32_t col) {
  char letters[4];
  int n = 0;
  // The letters count from A = 1 and have no zero, hence the -1 before each division, and come out
  // last first: column 27 starts as 28, gives B, then 1 gives A, and is written "AB".
  for (int32_t c = col + 1; c > 0 && n < 4; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) out.push_back(letters[--n]);
}

void AppendCellRef(std::string& out, int32_t row, int32_t col) {
  AppendColumnName(out, col);
  AppendInt(out, static_cast<int64_t>(row) + 1);
}

bool NeedsPreserve(std::string_view text) {
  if (text.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return blank(text.front()) || blank(text.back()) || text.find_first_of("\t\n\r") != std::string_view::npos ||
         text.find("  ") != std::string_view::npos;
}

namespace {

unsigned HexValue(char c) {
  return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

bool EscapeAt(std::string_view t, size_t i, unsigned& unit) {
  if (i + 7 > t.size() || t[i] != '_' || t[i + 1] != 'x' || t[i + 6] != '_') return false;
  unit = 0;
  for (size_t k = 2; k < 6; ++k) {
    if (!IsHex(t[i + k])) return false;
    unit = unit * 16 + HexValue(t[i + k]);
  }
  return true;
}


}  // namespace

void AppendUnescaped(std::string& out, std::string_view t) {
  size_t start = 0;
  for (size_t i = t.find("_x"); i != std::string_view::npos; i = t.find("_x", i)) {
    unsigned unit;
    if (!EscapeAt(t, i, unit)) {
      ++i;
      continue;
    }
    out.append(t.data() + start, i - start);
    i += 7;
    uint32_t cp = unit;
    unsigned low;
    if (unit >= 0xD800 && unit < 0xDC00 && EscapeAt(t, i, low) && low >= 0xDC00 && low < 0xE000) {
      // The pair D83D, DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 7;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
    // The scan goes on behind the escape, so the "_" made from "_x005F_" is not joined with a
    // following "x0041_" and decoded a second time.
    start = i;
  }
  out.append(t.data() + start, t.size() - start);
}

bool ParseCellRef(std::string_view text, int32_t& row, int32_t& col) noexcept {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  int64_t c = 0;
  size_t letters = 0;
  for (; i < text.size() && letters < 4; ++i, ++letters) {
    char ch = text[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
  }
  if (letters == 0 || letters > 3) return false;
  if (i < text.size() && text[i] == '$') ++i;
  int64_t r = 0;
  size_t digits = 0;
  for (; i < text.size() && digits < 8; ++i, ++digits) {
    if (text[i] < '0' || text[i] > '9') return false;
    r = r * 10 + (text[i] - '0');
  }
  if (digits == 0 || i != text.size() || r < 1 || r > kMaxRows || c > kMaxCols) return false;
  // The outputs are written only on success. "$AB$12" has c = 1 * 26 + 2 = 28 and r = 12, so row
  // 11 and column 27.
  row = static_cast<int32_t>(r - 1);
  col = static_cast<int32_t>(c - 1);
  return true;
}

}  // namespace sheetserver
