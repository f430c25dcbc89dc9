#include "macro/lang/Parser.h"

#include <algorithm>
#include <cstring>

#include "platform/text/NumberText.h"
#include "platform/text/AsciiCase.h"

static_assert(kwDownTo == kMacroKeyWordCount && opColon == kMacroOperatorCount);

namespace {

// Character classes of the bytes of UTF-8 text. Every byte from 0x80 belongs to a character
// above U+007F; those are name characters, except U+0080 itself (bytes C2 80).
enum : uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4, kDigit = 8 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (int c = 1; c <= 32; ++c) t[c] = kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kNameStart | kNameChar;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kNameStart | kNameChar;
  for (int c : {'#', '@', '_', '{', '}'}) t[c] = kNameStart | kNameChar;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] = kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) t[c] = kNameChar | kDigit;
  for (int c : {'$', '|', '~'}) t[c] = kNameChar;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

inline uint8_t ClassOf(const char* p) { return kClass[static_cast<unsigned char>(*p)]; }
inline bool IsU0080(const char* p) {
  return static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) == 0x80;
}
inline bool IsNameStart(const char* p) { return (ClassOf(p) & kNameStart) && !IsU0080(p); }
inline bool IsNameChar(const char* p) {
  if (*p == ':') return IsNameStart(p + 1);
  return (ClassOf(p) & kNameChar) && !IsU0080(p);
}
inline void SkipBlanks(const char*& p) {
  while (ClassOf(p) & kBlank) ++p;
}

// The code point starting at p (a lone byte from 0x80 stands for itself).
char32_t DecodeAt(const char* p) {
  auto b = [&](int i) { return static_cast<unsigned char>(p[i]); };
  unsigned c = b(0);
  auto cont = [&](int i) { return (b(i) & 0xC0) == 0x80; };
  if (c >= 0xC0 && c < 0xE0 && cont(1)) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2))
    return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if (c >= 0xF0 && c < 0xF8 && cont(1) && cont(2) && cont(3))
    return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return c;
}

// Keywords and word operators by name, sorted for a binary search.
struct NamedCode {
  std::string_view name;
  TWordType type;
  uint16_t code;
};

constexpr std::array<NamedCode, kMacroKeyWordCount + 4> MakeWordTable() {
  std::array<NamedCode, kMacroKeyWordCount + 4> t{};
  for (int i = 1; i < kMacroKeyWordCount; ++i)  // ":=" is never a name
    t[i - 1] = {MacroKeyWords[i], wtKeyWord, static_cast<uint16_t>(i + 1)};
  t[kMacroKeyWordCount - 1] = {"AND", wtOption, opAnd};
  t[kMacroKeyWordCount] = {"OR", wtOption, opOr};
  t[kMacroKeyWordCount + 1] = {"XOR", wtOption, opXor};
  t[kMacroKeyWordCount + 2] = {"NOT", wtOption, opNot};
  t[kMacroKeyWordCount + 3] = {"MOD", wtOption, opMod};
  for (size_t i = 1; i < t.size(); ++i)  // insertion sort: usable in a constant expression
    for (size_t j = i; j > 0 && t[j].name < t[j - 1].name; --j) std::swap(t[j], t[j - 1]);
  return t;
}
constexpr auto kWords = MakeWordTable();

// Where the words of each first letter begin in kWords (sorted, so they stand together).
constexpr std::array<uint8_t, 27> MakeWordBuckets() {
  std::array<uint8_t, 27> b{};
  size_t i = 0;
  for (int letter = 0; letter < 26; ++letter) {
    b[letter] = static_cast<uint8_t>(i);
    while (i < kWords.size() && kWords[i].name[0] == 'A' + letter) ++i;
  }
  b[26] = static_cast<uint8_t>(i);
  return b;
}
constexpr auto kWordBuckets = MakeWordBuckets();

// Every name is looked up, so most lookups must fail fast: by length, first letter, then the
// few words of that letter.
const NamedCode* FindWord(std::string_view name) {
  if (name.size() < 2 || name.size() > 9 || name[0] < 'A' || name[0] > 'Z') return nullptr;
  int letter = name[0] - 'A';
  for (size_t i = kWordBuckets[letter]; i < kWordBuckets[letter + 1]; ++i)
    if (kWords[i].name == name) return &kWords[i];
  return nullptr;
}

// One-character operators by character; 0 for others.
constexpr std::array<uint8_t, 128> MakeSingleOps() {
  std::array<uint8_t, 128> t{};
  t['&'] = opInsert;
  t['('] = opOpen;
  t[')'] = opClose;
  t['*'] = opMul;
  t['+'] = opAdd;
  t[','] = opComma;
  t['-'] = opSub;
  t['/'] = opDiv;
  t['='] = opEq;
  t['['] = opOpenBracket;
  t[']'] = opCloseBracket;
  t['^'] = opPower;
  return t;
}
constexpr auto kSingleOps = MakeSingleOps();

}  // namespace

void TParser::SetBuf(std::string_view text) {
  FBuffer.assign(text);
  pWord = pWordOld = 0;
}

void TParser::SetPosition(size_t position) noexcept {
  pWord = std::min(position, FBuffer.size());
}

void TParser::InsertMacro(std::string_view text) {
  // The unread rest ends at the first zero character, like the text itself.
  const char* rest = FBuffer.c_str() + pWord;
  std::string joined;
  joined.reserve(text.size() + std::strlen(rest));
  joined.append(text).append(rest);
  FBuffer.swap(joined);
  pWord = pWordOld = 0;
}

void TParser::SetOperator(uint16_t code) {
  FType = wtOption;
  OpType = code;
  FPar.assign(MacroKeyWords[kMacroKeyWordCount + code - 1]);
}

TWordType TParser::GetWord() {
  pWordOld = pWord;
  const char* const base = FBuffer.c_str();
  const char* p = base + pWord;
  SkipBlanks(p);
  FType = wtUnKnown;
  FPar.clear();
  OpType = 0;
  FChar = static_cast<unsigned char>(*p);
  if (*p == '\0') {
    FType = wtNone;
    pWord = static_cast<size_t>(p - base);
    return FType;
  }
  if (FChar >= 0x80) FChar = DecodeAt(p);
  const char c = *p++;
  switch (c) {
    case '"':
      ReadString(p);
      break;
    case ':':
      SkipBlanks(p);
      if (*p == '=') {
        ++p;
        FType = wtKeyWord;
        OpType = kwAssign;
      } else {
        SetOperator(opColon);
      }
      break;
    case '<':
      SkipBlanks(p);
      if (*p == '=') {
        ++p;
        SetOperator(opLe);
      } else if (*p == '>') {
        ++p;
        SetOperator(opNe);
      } else {
        SetOperator(opLt);
      }
      break;
    case '>':
      SkipBlanks(p);
      if (*p == '=') {
        ++p;
        SetOperator(opGe);
      } else {
        SetOperator(opGt);
      }
      break;
    case ';':
      p += std::strlen(p);
      FType = wtRem;
      break;
    default:
      if (c == '.' || (c >= '0' && c <= '9')) {
        ReadNumber(--p);
      } else if (static_cast<unsigned char>(c) < 128 && kSingleOps[static_cast<unsigned char>(c)]) {
        SetOperator(kSingleOps[static_cast<unsigned char>(c)]);
      } else if (IsNameStart(p - 1)) {
        ReadName(--p);
      } else if (IsU0080(p - 1)) {
        ++p;  // U+0080 starts no token; its second byte goes with it
      }
      break;
  }
  pWord = static_cast<size_t>(p - base);
  return FType;
}

// A string literal after its opening quote; see the escape rules in the header of AsStringEx.
void TParser::ReadString(const char*& p) {
  for (;;) {
    const char* run = p;
    while (*p != '\0' && *p != '"' && *p != '\\') ++p;
    FPar.append(run, static_cast<size_t>(p - run));
    if (*p == '\0') return;  // unterminated: stays wtUnKnown with the text so far
    if (*p == '"') {
      ++p;
      FType = wtString;
      return;
    }
    // A backslash: "\\" gives one backslash, "\'" a double quote; before a double quote or the
    // end it stays a backslash (and the quote then closes); before anything else both stay.
    char next = p[1];
    if (next == '\\') {
      FPar += '\\';
      p += 2;
    } else if (next == '\'') {
      FPar += '"';
      p += 2;
    } else if (next == '"' || next == '\0') {
      FPar += '\\';
      p += 1;
    } else {
      FPar += '\\';
      FPar += next;
      p += 2;
    }
  }
}

// Digits, points, "E"/"e" and a "-" right after an "E"/"e"; a second point ends the number.
void TParser::ReadNumber(const char*& p) {
  const char* start = p;
  bool seenPoint = false;
  for (;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') continue;
    if (c == 'E' || c == 'e') continue;
    if (c == '.') {
      if (seenPoint) break;
      seenPoint = true;
      continue;
    }
    if (c == '-' && p > start && (p[-1] == 'E' || p[-1] == 'e')) continue;
    break;
  }
  FPar.assign(start, static_cast<size_t>(p - start));
  FType = wtFloat;
}

// A name, upper-cased in ASCII; then a keyword, a word operator, or a function, array or
// variable name by what follows it.
void TParser::ReadName(const char*& p) {
  const char* start = p;
  ++p;
  while (IsNameChar(p)) ++p;
  FPar.assign(start, static_cast<size_t>(p - start));
  platform::MakeUpperAscii(FPar);
  if (const NamedCode* w = FindWord(FPar)) {
    FType = w->type;
    OpType = w->code;
    if (w->type == wtOption) FPar.assign(MacroKeyWords[kMacroKeyWordCount + w->code - 1]);
    return;
  }
  SkipBlanks(p);
  FType = *p == '(' ? wtFunName : *p == '[' ? wtAryName : wtVarName;
}

std::string TParser::AsStringEx() const {
  if (FType != wtString) return FPar;
  std::string out;
  out.reserve(FPar.size() + 2);
  out += '"';
  for (char c : FPar) {
    if (c == '"')
      out += "\\'";
    else
      out += c;
  }
  out += '"';
  return out;
}

double TParser::AsFloat() const noexcept {
  if (FPar.empty()) return 0;
  return platform::TryStrToFloat(FPar).value_or(0);
}

int32_t TParser::AsInteger() const noexcept {
  if (FPar.empty()) return 0;
  return platform::TryStrToInt(FPar).value_or(0);
}

bool TParser::AsBoolean() const noexcept {
  return platform::SameTextAscii(FPar, "true");
}
