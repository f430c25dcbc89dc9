#include "sheetserver/book/CellRtf.h"

#include <algorithm>
#include <map>

#include "platform/text/CodePage.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {
namespace {

// Fonts and colours a document may list.
constexpr size_t kMaxTableEntries = 4096;
constexpr int kDefaultHalfPoints = 24;

enum class TDest : uint8_t { Text, FontTable, ColorTable, Skip };

// The character formatting of a group.
struct TState {
  TDest Dest = TDest::Text;
  int Font = -1;
  int HalfPoints = 0;  // 0: the base font's size
  bool Bold = false, Italic = false, Strike = false;
  TUnderline Underline = TUnderline::None;
  int Color = 0;
  int SkipCount = 1;  // \ucN: fallback characters after \uN
  bool FontEntryGroup = false;  // a group inside the font table: one font's entry
};

class TRtfReader {
public:
  TRtfReader(std::string_view rtf, const TXlsFont& base, std::string& text, std::vector<TRtfRun>& runs)
      : F(rtf), FBase(base), FText(text), FRuns(runs) {}

  void Read() {
    if (F.size() > kMaxRtfSize) Fail(0, "the document is larger than " + std::to_string(kMaxRtfSize) + " bytes");
    if (F.substr(0, 5) != "{\\rtf") Fail(0, "the document does not begin with {\\rtf");
    FText.clear();
    FRuns.clear();
    while (FPos < F.size()) {
      const char c = F[FPos];
      if (c == '{') {
        Flush();
        if (FStack.size() >= static_cast<size_t>(kMaxRtfDepth)) Fail(FPos, "groups nest deeper than " + std::to_string(kMaxRtfDepth));
        TGroup inner = FStack.empty() ? TGroup{} : FStack.back();
        inner.SkipLeft = 0;
        inner.FontEntryGroup = !FStack.empty() && FStack.back().Dest == TDest::FontTable && !FStack.back().FontEntryGroup;
        FStack.push_back(inner);
        ++FPos;
        if (FStack.size() == 1 && FClosed) Fail(FPos - 1, "text follows the end of the document");
      } else if (c == '}') {
        Flush();
        if (FStack.empty()) Fail(FPos, "a \"}\" closes no group");
        EndGroup();
        ++FPos;
      } else if (c == '\\') {
        Control();
      } else if (c == '\r' || c == '\n') {
        ++FPos;
      } else {
        if (FStack.empty()) Fail(FPos, "text stands outside the document's group");
        Byte(static_cast<unsigned char>(c));
        ++FPos;
      }
    }
    Flush();
    if (!FStack.empty()) Fail(F.size(), "the document is cut off (" + std::to_string(FStack.size()) + " groups are not closed)");
    // a last paragraph mark ends the text, it adds no empty line
    if (!FText.empty() && FText.back() == '\n' && FLastWasPar) FText.pop_back();
    std::vector<TRtfRun> kept;
    for (TRtfRun& r : FRuns) {
      if (r.Start >= FText.size()) continue;
      if (!kept.empty() && kept.back().Start == r.Start) kept.pop_back();
      if (!kept.empty() && kept.back().Font == r.Font) continue;
      kept.push_back(std::move(r));
    }
    FRuns.swap(kept);
    if (Utf16UnitCountOf(FText) > 32767) Fail(F.size(), "the text is longer than the 32,767 characters a cell holds");
  }

private:
  [[noreturn]] void Fail(size_t at, const std::string& what) const {
    throw ESheetError("RTF格式错误 (at byte " + std::to_string(at) + ": " + what + ")");
  }

  static size_t Utf16UnitCountOf(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
      if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    return n;
  }

  struct TGroup : TState {
    int SkipLeft = 0;  // fallback characters still to skip after \uN
  };

  TGroup& State() { return FStack.back(); }

  void EndGroup() {
    const bool entry = FStack.back().FontEntryGroup;
    FStack.pop_back();
    if (entry && FFontNumber >= 0) EndFontEntry();
    if (FStack.empty()) FClosed = true;
  }

  // A byte of text in the document's code page, kept until the text it belongs to is complete.
  void Byte(unsigned char c) {
    if (State().SkipLeft > 0) {
      --State().SkipLeft;
      return;
    }
    FBytes.push_back(static_cast<char>(c));
  }

  void Flush() {
    if (FBytes.empty()) return;
    std::string utf8 = platform::Cp936ToUtf8(FBytes);
    FBytes.clear();
    Append(utf8);
  }

  // Text in the current destination.
  void Append(std::string_view utf8) {
    TGroup& s = State();
    switch (s.Dest) {
      case TDest::Text: {
        const TXlsFont font = CurrentFont();
        if (FRuns.empty() || !(FRuns.back().Font == font)) FRuns.push_back(TRtfRun{FText.size(), font});
        FText.append(utf8);
        FLastWasPar = false;
        break;
      }
      case TDest::FontTable:
        for (char c : utf8) {
          if (c == ';') EndFontEntry();
          else FFontName += c;
        }
        break;
      case TDest::ColorTable:
        for (char c : utf8)
          if (c == ';') EndColor();
        break;
      case TDest::Skip:
        break;
    }
  }

  TXlsFont CurrentFont() const {
    const TState& s = FStack.back();
    TXlsFont f = FBase;
    if (auto it = FFonts.find(s.Font); it != FFonts.end()) f.Name = it->second;
    if (s.HalfPoints > 0) f.Height = std::clamp(s.HalfPoints, 2, 818) * 10;
    f.Bold = s.Bold;
    f.Italic = s.Italic;
    f.StrikeOut = s.Strike;
    f.Underline = s.Underline;
    f.Color = (s.Color > 0 && static_cast<size_t>(s.Color) < FColors.size()) ? FColors[s.Color] : kColorAuto;
    return f;
  }

  void EndFontEntry() {
    std::string name = FFontName;
    FFontName.clear();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (FFontNumber >= 0 && FFonts.size() < kMaxTableEntries) FFonts[FFontNumber] = name;
    FFontNumber = -1;
  }

  void EndColor() {
    if (FColors.size() >= kMaxTableEntries) return;
    FColors.push_back(FHasRgb ? NearestPaletteIndex(FRed | FGreen << 8 | FBlue << 16) : kColorAuto);
    FRed = FGreen = FBlue = 0;
    FHasRgb = false;
  }

  // A control word or symbol at the position.
  void Control() {
    const size_t start = FPos++;
    if (FPos >= F.size()) Fail(start, "the document ends inside a control word");
    if (FStack.empty()) Fail(start, "a control word stands outside the document's group");
    const char c = F[FPos];
    if (c == '\'') {
      if (F.size() - FPos < 3) Fail(start, "\\' is not followed by two hex digits");
      const int hi = Hex(F[FPos + 1]), lo = Hex(F[FPos + 2]);
      if (hi < 0 || lo < 0) Fail(start, "\\' is not followed by two hex digits");
      FPos += 3;
      Byte(static_cast<unsigned char>(hi * 16 + lo));
      return;
    }
    if (!IsLetter(c)) {
      ++FPos;
      Flush();
      switch (c) {
        case '\\': case '{': case '}': Text(std::string(1, c)); break;
        case '~': Text("\xC2\xA0"); break;
        case '_': Text("-"); break;
        case '*': State().Dest = TDest::Skip; break;
        case '\n': case '\r': Paragraph(); break;
        default: break;
      }
      return;
    }
    const size_t wordStart = FPos;
    while (FPos < F.size() && IsLetter(F[FPos]) && FPos - wordStart < 32) ++FPos;
    const std::string_view word = F.substr(wordStart, FPos - wordStart);
    bool hasNumber = false;
    long number = 0;
    bool negative = false;
    if (FPos < F.size() && F[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    const size_t digits = FPos;
    while (FPos < F.size() && F[FPos] >= '0' && F[FPos] <= '9' && FPos - digits < 10) number = number * 10 + (F[FPos++] - '0');
    hasNumber = FPos > digits;
    if (negative && !hasNumber) Fail(start, "\"-\" follows \\" + std::string(word) + " without a number");
    if (negative) number = -number;
    if (FPos < F.size() && F[FPos] == ' ') ++FPos;
    Word(word, hasNumber, number, start);
  }

  void Text(std::string_view utf8) {
    if (State().SkipLeft > 0) {
      --State().SkipLeft;
      return;
    }
    Append(utf8);
  }

  void Paragraph() {
    if (State().Dest != TDest::Text) return;
    Text("\n");
    FLastWasPar = true;
  }

  void Word(std::string_view w, bool hasNumber, long n, size_t at) {
    TGroup& s = State();
    const bool on = !hasNumber || n != 0;
    if (w == "u" && hasNumber) {
      Flush();
      uint32_t unit = static_cast<uint32_t>(n < 0 ? n + 65536 : n) & 0xFFFF;
      if (unit >= 0xD800 && unit < 0xDC00) {
        FHighSurrogate = unit;
      } else {
        uint32_t cp = unit;
        if (unit >= 0xDC00 && unit < 0xE000) cp = FHighSurrogate ? 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
        FHighSurrogate = 0;
        std::u16string units;
        if (cp >= 0x10000) {
          units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
          units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
          units.push_back(static_cast<char16_t>(cp));
        }
        Append(platform::Utf16ToUtf8(units));
      }
      s.SkipLeft = s.SkipCount;
      return;
    }
    Flush();
    if (s.SkipLeft > 0) {  // a control word stands for one fallback character
      --s.SkipLeft;
      return;
    }
    if (w == "fonttbl") s.Dest = TDest::FontTable;
    else if (w == "colortbl") s.Dest = TDest::ColorTable;
    else if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" || w == "footer" ||
             w == "fldinst" || w == "themedata" || w == "colorschememapping" || w == "latentstyles" || w == "datastore" ||
             w == "xmlnstbl" || w == "listtable" || w == "listoverridetable" || w == "rsidtbl" || w == "generator")
      s.Dest = TDest::Skip;
    else if (w == "f" && hasNumber) {
      if (s.Dest == TDest::FontTable) FFontNumber = static_cast<int>(n);
      else s.Font = static_cast<int>(n);
    } else if (w == "fs" && hasNumber) s.HalfPoints = static_cast<int>(std::clamp<long>(n, 0, 1000));
    else if (w == "b") s.Bold = on;
    else if (w == "i") s.Italic = on;
    else if (w == "strike") s.Strike = on;
    else if (w == "ul") s.Underline = on ? TUnderline::Single : TUnderline::None;
    else if (w == "uldb") s.Underline = on ? TUnderline::Double : TUnderline::None;
    else if (w == "ulnone") s.Underline = TUnderline::None;
    else if (w == "cf" && hasNumber) s.Color = static_cast<int>(n);
    else if (w == "plain") {
      s.Font = -1;
      s.HalfPoints = 0;
      s.Bold = s.Italic = s.Strike = false;
      s.Underline = TUnderline::None;
      s.Color = 0;
    } else if (w == "uc" && hasNumber) s.SkipCount = static_cast<int>(std::clamp<long>(n, 0, 16));
    else if (w == "red" && hasNumber) SetRgb(FRed, n);
    else if (w == "green" && hasNumber) SetRgb(FGreen, n);
    else if (w == "blue" && hasNumber) SetRgb(FBlue, n);
    else if (w == "par" || w == "line") Paragraph();
    else if (w == "tab") Text("\t");
    else if (w == "rtf" && at != 1) Fail(at, "\\rtf stands inside the document");
  }

  void SetRgb(uint32_t& part, long n) {
    part = static_cast<uint32_t>(std::clamp<long>(n, 0, 255));
    FHasRgb = true;
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view F;
  size_t FPos = 0;
  const TXlsFont& FBase;
  std::string& FText;
  std::vector<TRtfRun>& FRuns;
  std::vector<TGroup> FStack;
  std::string FBytes;  // code page 936 bytes waiting for their text
  std::map<int, std::string> FFonts;
  std::vector<uint8_t> FColors;
  std::string FFontName;
  int FFontNumber = -1;
  uint32_t FRed = 0, FGreen = 0, FBlue = 0;
  bool FHasRgb = false;
  uint32_t FHighSurrogate = 0;
  bool FLastWasPar = false;
  bool FClosed = false;
};

// ---- writing ----------------------------------------------------------------------------------

// Appends text for RTF: the specials escaped, tabs and LF as control words, other characters
// outside ASCII as \uN with their code page 936 bytes (or "?") as the fallback, \ucN set when
// the fallback's length changes.
void AppendRtfText(std::string& out, std::string_view utf8, int& skip) {
  const std::u16string units = platform::Utf8ToUtf16(utf8);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == '\n') {
      out += "\\par\n";
    } else if (u == '\r') {
      continue;
    } else if (u >= 0x20 && u < 0x80) {
      out += static_cast<char>(u);
    } else {
      auto setSkip = [&](int n) {
        if (n == skip) return;
        skip = n;
        out += "\\uc" + std::to_string(n);
      };
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {  // a pair: "?" stands for each half
        setSkip(1);
        out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?\\u" + std::to_string(static_cast<int16_t>(units[++i])) + "?";
        continue;
      }
      std::string fallback = platform::Utf8ToCp936(platform::Utf16ToUtf8(std::u16string(1, u)));
      if (fallback.empty()) fallback = "?";
      setSkip(static_cast<int>(fallback.size()));
      out += "\\u" + std::to_string(static_cast<int16_t>(u));
      static const char hex[] = "0123456789abcdef";
      for (unsigned char b : fallback) {
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
      }
    }
  }
}

}  // namespace

void ReadCellRtf(std::string_view rtf, const TXlsFont& base, std::string& text, std::vector<TRtfRun>& runs) {
  TRtfReader(rtf, base, text, runs).Read();
}

std::string WriteCellRtf(std::string_view text, const std::vector<TRtfRun>& runs) {
  std::vector<std::string> fonts;
  std::vector<uint32_t> colors;
  auto fontIndex = [&](const std::string& name) {
    auto it = std::find(fonts.begin(), fonts.end(), name);
    if (it == fonts.end()) it = fonts.insert(fonts.end(), name);
    return it - fonts.begin();
  };
  auto colorIndex = [&](uint8_t color) -> long {
    if (color >= kColorAuto) return 0;
    const uint32_t rgb = PaletteRgb(color);
    auto it = std::find(colors.begin(), colors.end(), rgb);
    if (it == colors.end()) it = colors.insert(colors.end(), rgb);
    return (it - colors.begin()) + 1;
  };
  std::string body;
  int skip = 1;
  for (size_t k = 0; k < runs.size(); ++k) {
    const TXlsFont& f = runs[k].Font;
    body += "\\plain\\f" + std::to_string(fontIndex(f.Name)) + "\\fs" + std::to_string(f.Height / 10);
    if (f.Bold) body += "\\b";
    if (f.Italic) body += "\\i";
    if (f.Underline == TUnderline::Single) body += "\\ul";
    if (f.Underline == TUnderline::Double) body += "\\uldb";
    if (f.StrikeOut) body += "\\strike";
    if (const long c = colorIndex(f.Color); c > 0) body += "\\cf" + std::to_string(c);
    body += ' ';
    const size_t start = k == 0 ? 0 : runs[k].Start;
    const size_t end = k + 1 < runs.size() ? runs[k + 1].Start : text.size();
    AppendRtfText(body, text.substr(start, end - start), skip);
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
  int unused = 1;
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fcharset134 ";
    AppendRtfText(out, fonts[i], unused);
    out += ";}";
  }
  out += "}";
  if (!colors.empty()) {
    out += "{\\colortbl;";
    for (uint32_t rgb : colors)
      out += "\\red" + std::to_string(rgb >> 16) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
             std::to_string(rgb & 0xFF) + ";";
    out += "}";
  }
  out += "\n\\pard" + body + "}";
  return out;
}

}  // namespace sheetserver
