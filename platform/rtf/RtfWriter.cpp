#include "platform/rtf/RtfWriter.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/text/CodePage.h"

namespace platform::rtf {

namespace {

// The font used for runs without a font name, and the one every document's table starts with.
constexpr std::string_view DefaultFontName = "宋体";

const char HexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\'";
  out += HexDigits[byte >> 4];
  out += HexDigits[byte & 0xF];
}

void AppendNumber(std::string& out, std::string_view word, int64_t value) {
  out += '\\';
  out += word;
  out += std::to_string(value);
}

// Decodes one UTF-8 character at `pos` (advancing it); malformed bytes give U+FFFD.
uint32_t NextCodePoint(std::string_view text, size_t& pos) {
  unsigned char c = static_cast<unsigned char>(text[pos++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = c & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  return cp;
}

// Calls `visit(cp, fallback)` for each character of `text`, with the character's bytes in code
// page 936: two for a GBK lead byte, else one ("?" where it has none, the euro's 0x80).
// `gbk` is a buffer for the converted text.
template <class F>
void ForEachChar(std::string_view text, std::string& gbk, F visit) {
  Utf8ToCp936(text, gbk);
  size_t at = 0, pos = 0;
  while (pos < text.size()) {
    const uint32_t cp = NextCodePoint(text, pos);
    size_t count = 1;
    if (cp >= 0x80 && at + 1 < gbk.size() && static_cast<unsigned char>(gbk[at]) >= 0x81) count = 2;
    const std::string_view fallback =
        at < gbk.size() ? std::string_view(gbk).substr(at, count) : std::string_view("?");
    at += count;
    visit(cp, fallback);
  }
}

class TWriter {
public:
  explicit TWriter(const TRtfDocument& doc) : FDoc(doc) {}

  std::string Write() {
    CollectTables();
    for (size_t i = 0; i < FDoc.Paragraphs.size(); ++i) {
      if (i > 0) FOut += "\\par\r\n";
      Paragraph(FDoc.Paragraphs[i]);
    }
    FOut += "}\r\n";
    return Header() + FOut;
  }

private:
  void CollectTables() {
    FFonts.emplace_back(DefaultFontName);
    FFontIndex.emplace(std::string(DefaultFontName), 0);
    for (const TRtfParagraph& para : FDoc.Paragraphs) {
      for (const TRtfRun& run : para.Runs) {
        const std::string& name = run.Format.FontName;
        if (!name.empty() && FFontIndex.emplace(name, FFonts.size()).second) FFonts.push_back(name);
        if (run.Format.Color && FColorIndex.emplace(*run.Format.Color, FColors.size() + 1).second)
          FColors.push_back(*run.Format.Color);
      }
    }
  }

  std::string Header() const {
    std::string head = "{\\rtf1\\ansi\\ansicpg936\\deflang1033\\deflangfe2052{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
      head += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 ";
      FontName(head, FFonts[i]);
      head += ";}";
    }
    head += "}\r\n";
    if (!FColors.empty()) {
      head += "{\\colortbl ;";
      for (uint32_t color : FColors) {
        AppendNumber(head, "red", color & 0xFF);
        AppendNumber(head, "green", color >> 8 & 0xFF);
        AppendNumber(head, "blue", color >> 16 & 0xFF);
        head += ';';
      }
      head += "}\r\n";
    }
    head += "\\viewkind4\\uc1";
    return head;
  }

  // A font name: ASCII as it is, GBK characters as their \'hh bytes (the table's character set
  // is 936), any other character as \uN with "?" for readers without Unicode.
  static void FontName(std::string& out, std::string_view name) {
    std::string gbk;
    ForEachChar(name, gbk, [&out](uint32_t cp, std::string_view fallback) {
      if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (c == '\\' || c == '{' || c == '}' || c == ';' || cp < 0x20) AppendHexByte(out, static_cast<unsigned char>(c));
        else out += c;
      } else if (fallback.size() == 2 || cp == 0x20AC) {
        for (char b : fallback) AppendHexByte(out, static_cast<unsigned char>(b));
      } else {
        const uint32_t unit = cp > 0xFFFF ? '?' : cp;
        AppendNumber(out, "u", unit > 0x7FFF ? static_cast<int64_t>(unit) - 65536 : unit);
        AppendHexByte(out, '?');
      }
    });
  }

  void Paragraph(const TRtfParagraph& para) {
    FOut += "\\pard";
    switch (para.Align) {
      case TRtfAlign::Left: break;
      case TRtfAlign::Center: FOut += "\\qc"; break;
      case TRtfAlign::Right: FOut += "\\qr"; break;
      case TRtfAlign::Justify: FOut += "\\qj"; break;
    }
    if (para.Bullet) FOut += "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}";
    if (para.LeftIndent) AppendNumber(FOut, "li", para.LeftIndent);
    if (para.RightIndent) AppendNumber(FOut, "ri", para.RightIndent);
    if (para.FirstIndent) AppendNumber(FOut, "fi", para.FirstIndent);
    if (para.LineSpacing != 1.0) {
      AppendNumber(FOut, "sl", std::lround(para.LineSpacing * 240));
      FOut += "\\slmult1";
    }
    for (const TRtfRun& run : para.Runs) Run(run);
  }

  void Run(const TRtfRun& run) {
    const TRtfCharFormat& f = run.Format;
    FOut += "\\plain";
    if (!f.FontName.empty()) AppendNumber(FOut, "f", static_cast<int64_t>(FFontIndex.at(f.FontName)));
    AppendNumber(FOut, "fs", f.HalfPoints);
    if (f.Bold) FOut += "\\b";
    if (f.Italic) FOut += "\\i";
    if (f.Underline) FOut += "\\ul";
    if (f.Strike) FOut += "\\strike";
    if (f.Color) AppendNumber(FOut, "cf", static_cast<int64_t>(FColorIndex.at(*f.Color)));
    FOut += ' ';
    Text(run.Text);
  }

  // Run text: ASCII as it is, tabs and soft breaks as control words, everything else as \uN
  // with the character's code-page-936 bytes as the fallback.
  void Text(std::string_view text) {
    ForEachChar(text, FGbk, [this](uint32_t cp, std::string_view fallback) {
      if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (c == '\t') FOut += "\\tab ";
        else if (c == '\\' || c == '{' || c == '}') (FOut += '\\') += c;
        else if (cp < 0x20) AppendHexByte(FOut, static_cast<unsigned char>(c));
        else FOut += c;
        return;
      }
      if (cp == 0x2028) {
        FOut += "\\line ";
        return;
      }
      // A two-byte fallback goes in a group of its own with \uc2, so the document's \uc1 holds
      // everywhere else (and readers that lose count over a stretch of \uc2 stay in step).
      const bool wide = fallback.size() == 2;
      if (wide) FOut += "{\\uc2";
      if (cp > 0xFFFF) {  // a surrogate pair, each half with its own fallback
        const uint32_t v = cp - 0x10000;
        Unit(0xD800 + (v >> 10), fallback);
        Unit(0xDC00 + (v & 0x3FF), fallback);
      } else {
        Unit(cp, fallback);
      }
      if (wide) FOut += '}';
    });
  }

  void Unit(uint32_t unit, std::string_view fallback) {
    AppendNumber(FOut, "u", unit > 0x7FFF ? static_cast<int64_t>(unit) - 65536 : unit);
    // Always as \'hh: some readers skip a whole word of plain text after \uN.
    for (char c : fallback) AppendHexByte(FOut, static_cast<unsigned char>(c));
  }

  const TRtfDocument& FDoc;
  std::vector<std::string> FFonts;
  std::unordered_map<std::string, size_t> FFontIndex;
  std::vector<uint32_t> FColors;
  std::unordered_map<uint32_t, size_t> FColorIndex;
  std::string FOut;
  std::string FGbk;
};

}  // namespace

std::string WriteRtf(const TRtfDocument& doc) {
  return TWriter(doc).Write();
}

}  // namespace platform::rtf
