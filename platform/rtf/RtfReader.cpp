#include "platform/rtf/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/CodePage.h"

namespace platform::rtf {

std::string TRtfReadLog::ToString() const {
  std::string line;
  auto list = [&line](const char* title, const std::vector<std::string>& names) {
    if (names.empty()) return;
    if (!line.empty()) line += "; ";
    line += title;
    for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
  };
  list("skipped:", SkippedGroups);
  list("ignored:", IgnoredWords);
  return line;
}

namespace {

// What the text of a group goes to.
enum class TDest : uint8_t { Text, Skip, FontTable, ColorTable };

struct TCharState {
  int32_t Font = -1;  // -1: the default font (\deff)
  int32_t HalfPoints = 24;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  int32_t Color = 0;  // index into the colour table; 0 is automatic

  bool operator==(const TCharState&) const = default;
};

struct TParaState {
  TRtfAlign Align = TRtfAlign::Left;
  int32_t LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  bool Bullet = false;
  int32_t LineSpacing = 0;  // \sl: 0 single, >0 at least, <0 exactly (twips)
  bool LineMultiple = false;
};

// The state every group inherits from its parent and restores at its end.
struct TGroupState {
  TCharState Char;
  TParaState Para;
  int32_t Uc = 1;
  TDest Dest = TDest::Text;
  bool ObjectSkip = false;  // skipping an embedded object, whose \result is kept
};

struct TFontEntry {
  std::string Name;
  int32_t CodePage = 0;  // 0: the document's
};

// The control words the reader acts on.
enum class TWord : uint8_t {
  Ansicpg, Deff, Fonttbl, Colortbl, F, Fcharset, Cpg, Red, Green, Blue,
  Fs, B, I, Ul, Ulnone, Strike, Cf, Plain,
  Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sl, Slmult, Pnlvlblt, Pnlvlbody, Pn, Ls,
  Par, Line, Tab, Cell, Row, Trowd, Page, Sect,
  U, Uc, Bin, Result, Fldrslt, Fldinst, Object, Pict, SkipDest, SilentSkipDest,
  Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote, Rdblquote, Emspace, Enspace,
  Silent,
};

const std::unordered_map<std::string_view, TWord>& WordTable() {
  static const std::unordered_map<std::string_view, TWord> table = {
      {"ansicpg", TWord::Ansicpg}, {"deff", TWord::Deff}, {"fonttbl", TWord::Fonttbl},
      {"colortbl", TWord::Colortbl}, {"f", TWord::F}, {"fcharset", TWord::Fcharset},
      {"cpg", TWord::Cpg}, {"red", TWord::Red}, {"green", TWord::Green}, {"blue", TWord::Blue},
      {"fs", TWord::Fs}, {"b", TWord::B}, {"i", TWord::I}, {"ul", TWord::Ul},
      {"ulnone", TWord::Ulnone}, {"strike", TWord::Strike}, {"cf", TWord::Cf},
      {"plain", TWord::Plain}, {"pard", TWord::Pard}, {"ql", TWord::Ql}, {"qc", TWord::Qc},
      {"qr", TWord::Qr}, {"qj", TWord::Qj}, {"li", TWord::Li}, {"ri", TWord::Ri},
      {"fi", TWord::Fi}, {"sl", TWord::Sl}, {"slmult", TWord::Slmult},
      {"pnlvlblt", TWord::Pnlvlblt}, {"pnlvlbody", TWord::Pnlvlbody}, {"pnlvlcont", TWord::Pnlvlbody},
      {"pn", TWord::Pn}, {"ls", TWord::Ls}, {"par", TWord::Par}, {"line", TWord::Line},
      {"tab", TWord::Tab}, {"cell", TWord::Cell}, {"nestcell", TWord::Cell}, {"row", TWord::Row},
      {"nestrow", TWord::Row}, {"trowd", TWord::Trowd}, {"page", TWord::Page}, {"sect", TWord::Sect},
      {"u", TWord::U}, {"uc", TWord::Uc}, {"bin", TWord::Bin}, {"result", TWord::Result},
      {"fldrslt", TWord::Fldrslt}, {"fldinst", TWord::Fldinst}, {"object", TWord::Object},
      {"pict", TWord::Pict}, {"emdash", TWord::Emdash}, {"endash", TWord::Endash},
      {"bullet", TWord::Bullet}, {"lquote", TWord::Lquote}, {"rquote", TWord::Rquote},
      {"ldblquote", TWord::Ldblquote}, {"rdblquote", TWord::Rdblquote},
      {"emspace", TWord::Emspace}, {"enspace", TWord::Enspace},
      // Groups whose content has no place in the model: skipped and named in the log.
      {"stylesheet", TWord::SkipDest}, {"info", TWord::SkipDest}, {"header", TWord::SkipDest},
      {"headerl", TWord::SkipDest}, {"headerr", TWord::SkipDest}, {"headerf", TWord::SkipDest},
      {"footer", TWord::SkipDest}, {"footerl", TWord::SkipDest}, {"footerr", TWord::SkipDest},
      {"footerf", TWord::SkipDest}, {"footnote", TWord::SkipDest}, {"annotation", TWord::SkipDest},
      {"shp", TWord::SkipDest}, {"nonshppict", TWord::SkipDest}, {"listtable", TWord::SkipDest},
      {"listoverridetable", TWord::SkipDest}, {"revtbl", TWord::SkipDest},
      {"filetbl", TWord::SkipDest}, {"atnid", TWord::SkipDest}, {"atnauthor", TWord::SkipDest},
      {"txe", TWord::SkipDest}, {"xe", TWord::SkipDest}, {"tc", TWord::SkipDest},
      // Groups that only describe what the model keeps otherwise: skipped without a word.
      {"pntext", TWord::SilentSkipDest}, {"listtext", TWord::SilentSkipDest},
      {"pntxta", TWord::SilentSkipDest}, {"pntxtb", TWord::SilentSkipDest},
      {"panose", TWord::SilentSkipDest}, {"falt", TWord::SilentSkipDest},
      {"generator", TWord::SilentSkipDest}, {"rsidtbl", TWord::SilentSkipDest},
      // Words that carry nothing the model could keep.
      {"rtf", TWord::Silent}, {"ansi", TWord::Silent}, {"mac", TWord::Silent},
      {"pc", TWord::Silent}, {"pca", TWord::Silent}, {"deflang", TWord::Silent},
      {"deflangfe", TWord::Silent}, {"viewkind", TWord::Silent}, {"lang", TWord::Silent},
      {"langfe", TWord::Silent}, {"langnp", TWord::Silent}, {"langfenp", TWord::Silent},
      {"fnil", TWord::Silent}, {"froman", TWord::Silent}, {"fswiss", TWord::Silent},
      {"fmodern", TWord::Silent}, {"fscript", TWord::Silent}, {"fdecor", TWord::Silent},
      {"ftech", TWord::Silent}, {"fbidi", TWord::Silent}, {"fprq", TWord::Silent},
      {"nowidctlpar", TWord::Silent}, {"widctlpar", TWord::Silent}, {"ltrpar", TWord::Silent},
      {"ltrch", TWord::Silent}, {"loch", TWord::Silent}, {"hich", TWord::Silent},
      {"dbch", TWord::Silent}, {"insrsid", TWord::Silent}, {"charrsid", TWord::Silent},
      {"pararsid", TWord::Silent}, {"rsid", TWord::Silent}, {"intbl", TWord::Silent},
      {"cellx", TWord::Silent}, {"itap", TWord::Silent}, {"pnindent", TWord::Silent},
      {"pnf", TWord::Silent}, {"pnstart", TWord::Silent}, {"pndec", TWord::Silent},
      {"nouicompat", TWord::Silent}, {"htmautsp", TWord::Silent},
  };
  return table;
}

// Windows code page of an RTF font character set; 0 for "the document's".
int32_t CodePageOfCharset(int32_t charset) {
  switch (charset) {
    case 0: case 2: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass over the input: a group stack of states, text gathered into runs and paragraphs.
// Bytes of the code page are gathered and converted once per stretch, when something else
// comes (a control word, a group, a Unicode character).
class TReader {
public:
  TReader(std::string_view in, TRtfReadLog* log) : FIn(in), FLog(log) {}

  TRtfDocument Read() {
    if (FIn.size() > MaxRtfBytes) Fail("超过64 MB", MaxRtfBytes);
    while (FPos < FIn.size() && (FIn[FPos] == ' ' || FIn[FPos] == '\r' || FIn[FPos] == '\n' ||
                                 FIn[FPos] == '\t'))
      ++FPos;
    if (FIn.substr(FPos, 5) != "{\\rtf") Fail("不是RTF文本", FPos);
    while (FPos < FIn.size()) {
      char c = FIn[FPos];
      if (c == '{') {
        OpenGroup();
      } else if (c == '}') {
        if (CloseGroup()) return std::move(FDoc);
      } else if (c == '\\') {
        ControlWord();
        continue;
      } else if (c == '\r' || c == '\n') {
        ++FPos;
      } else {
        PlainText();
        continue;
      }
      ++FPos;
    }
    Fail("文本不完整", FIn.size());
  }

private:
  [[noreturn]] void Fail(const char* reason, size_t offset) { throw ERtfError(reason, offset); }

  void NoteSkipped(std::string name) {
    if (FLog && FSkippedSeen.insert(name).second) FLog->SkippedGroups.push_back(std::move(name));
  }
  void NoteIgnored(std::string_view word) {
    if (FLog && FIgnoredSeen.insert(std::string(word)).second)
      FLog->IgnoredWords.push_back("\\" + std::string(word));
  }

  void OpenGroup() {
    FlushBytes();
    if (FStack.size() >= static_cast<size_t>(MaxRtfDepth)) Fail("嵌套超过256层", FPos);
    FStack.push_back(FCur);
    FSkip = 0;
    FStar = false;
  }

  // True when the outermost group closed: the document is complete.
  bool CloseGroup() {
    FlushBytes();
    if (FStack.empty()) Fail("括号不配对", FPos);
    if (FCur.Dest == TDest::FontTable) EndFontEntry(false);
    if (FStack.size() == 1) {
      EndParagraph(FCur.Para);
      return true;
    }
    if (FPnLevel == FStack.size()) FPnLevel = 0;
    FCur = FStack.back();
    FStack.pop_back();
    FSkip = 0;
    FStar = false;
    return false;
  }

  // A stretch of text characters up to the next special one.
  void PlainText() {
    const size_t start = FPos;
    while (FPos < FIn.size()) {
      char c = FIn[FPos];
      if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n') break;
      if (c == ';' && (FCur.Dest == TDest::FontTable || FCur.Dest == TDest::ColorTable)) break;
      ++FPos;
    }
    std::string_view text = FIn.substr(start, FPos - start);
    if (text.empty()) {  // a ';' of a table
      ++FPos;
      Semicolon();
      return;
    }
    if (FSkip > 0) {
      size_t n = std::min(static_cast<size_t>(FSkip), text.size());
      FSkip -= static_cast<int32_t>(n);
      text.remove_prefix(n);
    }
    if (FCur.Dest == TDest::Text || FCur.Dest == TDest::FontTable) FBytes.append(text);
  }

  void Semicolon() {
    FlushBytes();
    if (FCur.Dest == TDest::FontTable) {
      EndFontEntry(true);
    } else if (FCur.Dest == TDest::ColorTable) {
      if (FColors.size() >= MaxRtfTableEntries) Fail("颜色表过大", FPos - 1);
      if (FColorSet)
        FColors.push_back(static_cast<uint32_t>(FRed | FGreen << 8 | FBlue << 16));
      else
        FColors.push_back(std::nullopt);
      FRed = FGreen = FBlue = 0;
      FColorSet = false;
    }
  }

  void EndFontEntry(bool semicolon) {
    if (FFontIndex < 0 || (!semicolon && FFontName.empty())) return;
    if (FFonts.size() >= MaxRtfTableEntries && !FFonts.count(FFontIndex)) Fail("字体表过大", FPos);
    while (!FFontName.empty() && FFontName.back() == ' ') FFontName.pop_back();
    FFonts[FFontIndex] = TFontEntry{std::move(FFontName), FFontCodePage};
    FFontName.clear();
    FFontIndex = -1;
    FFontCodePage = 0;
  }

  // "\" followed by a control word (letters, optional signed number, optional space) or a
  // control symbol.
  void ControlWord() {
    const size_t start = FPos++;
    if (FPos >= FIn.size()) Fail("文本不完整", FPos);
    char c = FIn[FPos];
    if (!IsLetter(c)) {
      ++FPos;
      ControlSymbol(c, start);
      return;
    }
    const size_t nameStart = FPos;
    while (FPos < FIn.size() && IsLetter(FIn[FPos])) ++FPos;
    if (FPos - nameStart > 32) Fail("控制字过长", nameStart);
    std::string_view name = FIn.substr(nameStart, FPos - nameStart);
    bool hasParam = false;
    int64_t param = 0;
    bool negative = false;
    if (FPos < FIn.size() && FIn[FPos] == '-' && FPos + 1 < FIn.size() && IsDigit(FIn[FPos + 1])) {
      negative = true;
      ++FPos;
    }
    const size_t digits = FPos;
    while (FPos < FIn.size() && IsDigit(FIn[FPos])) {
      if (FPos - digits >= 10) Fail("数值过长", digits);
      param = param * 10 + (FIn[FPos] - '0');
      ++FPos;
      hasParam = true;
    }
    if (negative) param = -param;
    param = std::clamp<int64_t>(param, INT32_MIN, INT32_MAX);
    if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
    FlushBytes();
    if (name == "bin") {  // binary data is skipped whatever the state
      if (param < 0 || static_cast<uint64_t>(param) > FIn.size() - FPos) Fail("文本不完整", FPos);
      FPos += static_cast<size_t>(param);
      if (FSkip > 0) --FSkip;
      return;
    }
    if (FSkip > 0) {  // a control word stands for one character of a \u fallback
      --FSkip;
      return;
    }
    const bool star = FStar;
    FStar = false;
    Word(name, hasParam, static_cast<int32_t>(param), star);
  }

  void ControlSymbol(char c, size_t start) {
    switch (c) {
      case '\'': {
        if (FPos + 2 > FIn.size()) Fail("文本不完整", FIn.size());
        int hi = HexValue(FIn[FPos]), lo = HexValue(FIn[FPos + 1]);
        if (hi < 0 || lo < 0) Fail("十六进制字符错误", start);
        FPos += 2;
        if (FSkip > 0) {
          --FSkip;
          return;
        }
        if (FCur.Dest == TDest::Text || FCur.Dest == TDest::FontTable)
          FBytes += static_cast<char>(hi << 4 | lo);
        return;
      }
      case '*':
        FStar = true;
        return;
      case '\\': case '{': case '}':
        if (FSkip > 0) {
          --FSkip;
          return;
        }
        if (FCur.Dest == TDest::Text || FCur.Dest == TDest::FontTable) FBytes += c;
        return;
      default:
        break;
    }
    FlushBytes();
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    switch (c) {
      case '~': Unicode(0xA0); break;
      case '_': Unicode(0x2011); break;
      case '\r': case '\n': if (FCur.Dest == TDest::Text) EndParagraph(FCur.Para); break;
      default: break;  // \- optional hyphen, \| \: and the like
    }
  }

  void SkipGroup(std::string name) {
    FCur.Dest = TDest::Skip;
    if (!name.empty()) NoteSkipped(std::move(name));
  }

  void Word(std::string_view name, bool hasParam, int32_t param, bool star) {
    auto found = WordTable().find(name);
    if (found == WordTable().end()) {
      if (star) {
        FCur.Dest = TDest::Skip;
        NoteSkipped("\\*\\" + std::string(name));
      } else if (FCur.Dest != TDest::Skip) {
        NoteIgnored(name);
      }
      return;
    }
    const TWord word = found->second;
    if (FCur.Dest == TDest::Skip) {
      if (word == TWord::Result && FCur.ObjectSkip) {
        FCur.Dest = TDest::Text;
        FCur.ObjectSkip = false;
      }
      return;
    }
    if (FCur.Dest == TDest::FontTable) {
      FontTableWord(word, name, param);
      return;
    }
    if (FCur.Dest == TDest::ColorTable) {
      if (word == TWord::Red) FRed = param & 0xFF, FColorSet = true;
      else if (word == TWord::Green) FGreen = param & 0xFF, FColorSet = true;
      else if (word == TWord::Blue) FBlue = param & 0xFF, FColorSet = true;
      return;
    }
    const int32_t on = hasParam ? param : 1;
    TCharState& ch = FCur.Char;
    TParaState& pa = FCur.Para;
    switch (word) {
      case TWord::Ansicpg: FAnsiCodePage = param; break;
      case TWord::Deff: FDefFont = param; break;
      case TWord::Fonttbl: FCur.Dest = TDest::FontTable; break;
      case TWord::Colortbl: FCur.Dest = TDest::ColorTable; break;
      case TWord::F: ch.Font = param; break;
      case TWord::Fs: ch.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24; break;
      case TWord::B: ch.Bold = on != 0; break;
      case TWord::I: ch.Italic = on != 0; break;
      case TWord::Ul: ch.Underline = on != 0; break;
      case TWord::Ulnone: ch.Underline = false; break;
      case TWord::Strike: ch.Strike = on != 0; break;
      case TWord::Cf: ch.Color = std::max(param, 0); break;
      case TWord::Plain: ch = TCharState(); break;
      case TWord::Pard: pa = TParaState(); break;
      case TWord::Ql: pa.Align = TRtfAlign::Left; break;
      case TWord::Qc: pa.Align = TRtfAlign::Center; break;
      case TWord::Qr: pa.Align = TRtfAlign::Right; break;
      case TWord::Qj: pa.Align = TRtfAlign::Justify; break;
      case TWord::Li: pa.LeftIndent = param; break;
      case TWord::Ri: pa.RightIndent = param; break;
      case TWord::Fi: pa.FirstIndent = param; break;
      case TWord::Sl: pa.LineSpacing = param; break;
      case TWord::Slmult: pa.LineMultiple = param != 0; break;
      case TWord::Pn: FPnLevel = FStack.size(); break;
      case TWord::Pnlvlblt: case TWord::Pnlvlbody:
        if (word == TWord::Pnlvlbody) NoteSkipped("numbering");
        pa.Bullet = true;
        if (FPnLevel > 0 && FPnLevel <= FStack.size()) FStack[FPnLevel - 1].Para.Bullet = true;
        break;
      case TWord::Ls: pa.Bullet = true; break;
      case TWord::Par: case TWord::Page: case TWord::Sect: EndParagraph(pa); break;
      case TWord::Line: Text(SoftBreak); break;
      case TWord::Tab: Text("\t"); break;
      case TWord::Cell:
        Text("\t");
        FCellTabPending = true;
        break;
      case TWord::Row: EndRow(); break;
      case TWord::Trowd: NoteSkipped("table layout"); break;
      case TWord::U: Unicode(param); FSkip = FCur.Uc; break;
      case TWord::Uc: FCur.Uc = std::clamp(param, 0, 16); break;
      case TWord::Fldinst: SkipGroup("field instruction"); break;
      case TWord::Object: SkipGroup("object"); FCur.ObjectSkip = true; break;
      case TWord::Pict: SkipGroup("pict"); break;
      case TWord::SkipDest: SkipGroup(std::string(name)); break;
      case TWord::SilentSkipDest: SkipGroup(""); break;
      case TWord::Emdash: Unicode(0x2014); break;
      case TWord::Endash: Unicode(0x2013); break;
      case TWord::Bullet: Unicode(0x2022); break;
      case TWord::Lquote: Unicode(0x2018); break;
      case TWord::Rquote: Unicode(0x2019); break;
      case TWord::Ldblquote: Unicode(0x201C); break;
      case TWord::Rdblquote: Unicode(0x201D); break;
      case TWord::Emspace: Unicode(0x2003); break;
      case TWord::Enspace: Unicode(0x2002); break;
      default: break;  // Fcharset, Cpg, Red... outside their tables; Result, Fldrslt, Silent
    }
  }

  void FontTableWord(TWord word, std::string_view name, int32_t param) {
    switch (word) {
      case TWord::F:
        EndFontEntry(false);
        FFontIndex = param;
        FFontName.clear();
        FFontCodePage = 0;
        break;
      case TWord::Fcharset:
        if (int32_t cp = CodePageOfCharset(param); cp != 0) FFontCodePage = cp;
        break;
      case TWord::Cpg: FFontCodePage = param; break;
      case TWord::U: Unicode(param); FSkip = FCur.Uc; break;
      case TWord::Uc: FCur.Uc = std::clamp(param, 0, 16); break;
      case TWord::SkipDest: case TWord::SilentSkipDest: FCur.Dest = TDest::Skip; break;
      default: (void)name; break;
    }
  }

  // A Unicode character from \uN (N a signed 16-bit value), pairing surrogates.
  void Unicode(int32_t value) {
    uint32_t unit = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
    if (unit >= 0xD800 && unit < 0xDC00) {
      FHighSurrogate = unit;
      return;
    }
    char16_t units[2] = {static_cast<char16_t>(unit), 0};
    size_t count = 1;
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (FHighSurrogate == 0) return;
      units[0] = static_cast<char16_t>(FHighSurrogate);
      units[1] = static_cast<char16_t>(unit);
      count = 2;
    }
    const std::string utf8 = Utf16ToUtf8(std::u16string_view(units, count));
    FHighSurrogate = 0;
    Text(utf8);
  }

  int32_t CodePageOfFont(int32_t font) const {
    auto it = FFonts.find(font < 0 ? FDefFont : font);
    if (it != FFonts.end() && it->second.CodePage != 0) return it->second.CodePage;
    return FAnsiCodePage;
  }

  // Code-page bytes gathered so far, as UTF-8, to where the group's text goes.
  void FlushBytes() {
    if (FBytes.empty()) return;
    const int32_t cp = FCur.Dest == TDest::FontTable
                           ? (FFontCodePage != 0 ? FFontCodePage : FAnsiCodePage)
                           : CodePageOfFont(FCur.Char.Font);
    if (IsAscii(FBytes)) {
      Text(FBytes);
    } else if (cp == 936) {
      Cp936ToUtf8(FBytes, FDecoded);
      Text(FDecoded);
    } else {
      Text(Encoding(cp).GetString(FBytes));
    }
    FBytes.clear();
  }

  const TextEncoding& Encoding(int32_t cp) {
    auto it = FEncodings.find(cp);
    if (it != FEncodings.end()) return it->second;
    TextEncoding enc;
    try {
      enc = TextEncoding::FromName("cp" + std::to_string(cp));
    } catch (const EEncodingError&) {
      enc = TextEncoding::FromName("cp1252");
    }
    return FEncodings.emplace(cp, std::move(enc)).first->second;
  }

  void Text(std::string_view utf8) {
    if (FCur.Dest == TDest::FontTable) {
      FFontName.append(utf8);
      return;
    }
    if (FCur.Dest != TDest::Text || utf8.empty()) return;
    FCellTabPending = false;
    if (!FRunText.empty() && !(FRunChar == FCur.Char)) EndRun();
    FRunChar = FCur.Char;
    FRunText.append(utf8);
  }

  TRtfCharFormat Format(const TCharState& ch) const {
    TRtfCharFormat format;
    auto font = FFonts.find(ch.Font < 0 ? FDefFont : ch.Font);
    if (font != FFonts.end()) format.FontName = font->second.Name;
    format.HalfPoints = ch.HalfPoints;
    format.Bold = ch.Bold;
    format.Italic = ch.Italic;
    format.Underline = ch.Underline;
    format.Strike = ch.Strike;
    if (ch.Color > 0 && static_cast<size_t>(ch.Color) < FColors.size())
      format.Color = FColors[static_cast<size_t>(ch.Color)];
    return format;
  }

  void EndRun() {
    if (FRunText.empty()) return;
    TRtfCharFormat format = Format(FRunChar);
    auto& runs = FPara.Runs;
    if (!runs.empty() && runs.back().Format == format)
      runs.back().Text += FRunText;
    else
      runs.push_back(TRtfRun{std::move(format), FRunText});
    FRunText.clear();
  }

  void EndParagraph(const TParaState& state) {
    FlushBytes();
    EndRun();
    FPara.Align = state.Align;
    FPara.LeftIndent = state.LeftIndent;
    FPara.RightIndent = state.RightIndent;
    FPara.FirstIndent = state.FirstIndent;
    FPara.Bullet = state.Bullet;
    if (state.LineSpacing == 0) {
      FPara.LineSpacing = 1.0;
    } else {
      // Exact and at-least spacings are kept as the nearest multiple of single spacing.
      FPara.LineSpacing = std::clamp(std::abs(state.LineSpacing) / 240.0, 0.5, 10.0);
    }
    FDoc.Paragraphs.push_back(std::move(FPara));
    FPara = TRtfParagraph();
    FCellTabPending = false;
  }

  // The end of a table row: the row becomes a paragraph, without the tab after its last cell.
  void EndRow() {
    FlushBytes();
    if (FCellTabPending) {
      if (!FRunText.empty()) {
        FRunText.pop_back();
      } else if (!FPara.Runs.empty()) {
        FPara.Runs.back().Text.pop_back();
        if (FPara.Runs.back().Text.empty()) FPara.Runs.pop_back();
      }
    }
    EndParagraph(FCur.Para);
  }

  std::string_view FIn;
  size_t FPos = 0;
  TRtfReadLog* FLog;
  std::unordered_set<std::string> FSkippedSeen, FIgnoredSeen;

  std::vector<TGroupState> FStack;
  TGroupState FCur;
  int32_t FSkip = 0;  // characters of a \u fallback still to skip
  bool FStar = false;
  size_t FPnLevel = 0;  // depth of the open \pn group, 0 when none
  uint32_t FHighSurrogate = 0;
  bool FCellTabPending = false;

  int32_t FAnsiCodePage = 1252;
  int32_t FDefFont = -1;
  std::unordered_map<int32_t, TFontEntry> FFonts;
  std::vector<std::optional<uint32_t>> FColors;
  std::unordered_map<int32_t, TextEncoding> FEncodings;
  int32_t FFontIndex = -1, FFontCodePage = 0;
  std::string FFontName;
  int32_t FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;

  std::string FBytes, FDecoded;
  std::string FRunText;
  TCharState FRunChar;
  TRtfParagraph FPara;
  TRtfDocument FDoc;
};

}  // namespace

TRtfDocument ReadRtf(std::string_view rtf, TRtfReadLog* log) {
  TReader reader(rtf, log);
  return reader.Read();
}

}  // namespace platform::rtf
