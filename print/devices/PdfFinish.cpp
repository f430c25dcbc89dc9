#include "print/devices/PdfFinish_p.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/files/FileAt.h"

namespace pdf_finish {

namespace {

[[noreturn]] void Bad(const std::string& what) { throw std::runtime_error("PDF: " + what); }

[[noreturn]] void SystemFailure(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

// How deep dictionaries, arrays and the page tree may nest: far beyond what a writer makes, and
// a bound for a damaged file.
constexpr int kMaxDepth = 64;
// The largest object the update reads (the page tree's root lists every page: about 12 bytes a
// page).
constexpr size_t kMaxObject = size_t{1} << 28;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr; }
bool IsRegular(char c) { return !IsSpace(c) && !IsDelimiter(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Raised when a value runs past the bytes read so far: the reader reads more of the file.
struct TNeedMore {};

// Reads PDF values from text: each value is taken as the text it spans, which is written back
// as it was where the update leaves it unchanged.
class TLexer {
public:
  explicit TLexer(std::string_view text, size_t at = 0) : FText(text), FAt(at) {}

  void SkipSpace() {
    while (FAt < FText.size()) {
      if (IsSpace(FText[FAt])) {
        ++FAt;
      } else if (FText[FAt] == '%') {
        while (FAt < FText.size() && FText[FAt] != '\n' && FText[FAt] != '\r') ++FAt;
      } else {
        return;
      }
    }
  }
  // Whether `closing` follows (after space); the lexer then stands after it.
  bool Closes(std::string_view closing) {
    SkipSpace();
    if (FAt >= FText.size()) throw TNeedMore{};
    if (FText.substr(FAt, closing.size()) != closing) return false;
    FAt += closing.size();
    return true;
  }
  // A run of regular characters (a number or a keyword).
  std::string_view Word() {
    SkipSpace();
    const size_t start = FAt;
    while (FAt < FText.size() && IsRegular(FText[FAt])) ++FAt;
    if (FAt == FText.size()) throw TNeedMore{};
    return FText.substr(start, FAt - start);
  }
  // The text of the next value; the lexer stands after it.
  std::string_view Value(int depth = 0) {
    if (depth > kMaxDepth) Bad("objects nested too deep");
    SkipSpace();
    if (FAt >= FText.size()) throw TNeedMore{};
    const size_t start = FAt;
    const char c = FText[FAt];
    if (c == '/') {
      ++FAt;
      while (FAt < FText.size() && IsRegular(FText[FAt])) ++FAt;
      if (FAt == FText.size()) throw TNeedMore{};
    } else if (c == '(') {
      SkipLiteralString();
    } else if (c == '<' && Peek(1) == '<') {
      FAt += 2;
      for (;;) {
        SkipSpace();
        if (FAt + 1 >= FText.size()) throw TNeedMore{};
        if (FText[FAt] == '>' && FText[FAt + 1] == '>') break;
        if (FText[FAt] != '/') Bad("a dictionary key that is not a name");
        Value(depth + 1);
        Value(depth + 1);
      }
      FAt += 2;
    } else if (c == '<') {
      const size_t end = FText.find('>', FAt);
      if (end == std::string_view::npos) throw TNeedMore{};
      FAt = end + 1;
    } else if (c == '[') {
      ++FAt;
      for (;;) {
        SkipSpace();
        if (FAt >= FText.size()) throw TNeedMore{};
        if (FText[FAt] == ']') break;
        Value(depth + 1);
      }
      ++FAt;
    } else if (IsRegular(c)) {
      const std::string_view word = Word();
      // "12 0 R" is one value, a reference.
      if (IsInteger(word)) {
        const size_t after = FAt;
        SkipSpace();
        if (FAt >= FText.size()) throw TNeedMore{};
        if (IsDigit(FText[FAt])) {
          const std::string_view generation = Word();
          SkipSpace();
          if (FAt >= FText.size()) throw TNeedMore{};
          if (IsInteger(generation) && FText[FAt] == 'R' &&
              (FAt + 1 >= FText.size() || !IsRegular(FText[FAt + 1]))) {
            ++FAt;
            return FText.substr(start, FAt - start);
          }
        }
        FAt = after;
      }
    } else {
      Bad("an unexpected character in an object");
    }
    return FText.substr(start, FAt - start);
  }
  size_t At() const noexcept { return FAt; }

private:
  static bool IsInteger(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), IsDigit);
  }
  char Peek(size_t ahead) const noexcept { return FAt + ahead < FText.size() ? FText[FAt + ahead] : '\0'; }
  void SkipLiteralString() {
    int open = 0;
    for (; FAt < FText.size(); ++FAt) {
      const char c = FText[FAt];
      if (c == '\\') {
        ++FAt;
      } else if (c == '(') {
        ++open;
      } else if (c == ')' && --open == 0) {
        ++FAt;
        return;
      }
    }
    throw TNeedMore{};
  }

  std::string_view FText;
  size_t FAt;
};

// A dictionary as its keys (without "/") and the text of their values, in the file's order.
using TDict = std::vector<std::pair<std::string_view, std::string_view>>;

// The entries of a dictionary's text (as TLexer::Value took it whole).
TDict ParseDict(std::string_view text) {
  if (text.substr(0, 2) != "<<") Bad("a dictionary expected");
  TLexer lexer(text, 2);
  TDict dict;
  while (!lexer.Closes(">>")) {
    const std::string_view key = lexer.Value();
    if (key.empty() || key[0] != '/') Bad("a dictionary key that is not a name");
    dict.emplace_back(key.substr(1), lexer.Value());
  }
  return dict;
}

std::string_view Find(const TDict& dict, std::string_view key) {
  for (const auto& [k, v] : dict)
    if (k == key) return v;
  return {};
}

bool IsDict(std::string_view value) { return value.substr(0, 2) == "<<"; }

// Calls `take` with the text of each item of an array.
template <class F>
void ForEachItem(std::string_view array, F take) {
  if (array.substr(0, 1) != "[") Bad("an array expected");
  TLexer lexer(array, 1);
  while (!lexer.Closes("]")) take(lexer.Value());
}

// A whole number's text as a number from 0 to `most`.
int64_t Number(std::string_view word, int64_t most) {
  int64_t n = -1;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (ec != std::errc() || end != word.data() + word.size() || n < 0 || n > most) Bad("a bad number");
  return n;
}

// The object a reference ("12 0 R") names; none for any other value.
std::optional<uint32_t> AsRef(std::string_view value) {
  if (value.empty() || value.back() != 'R') return std::nullopt;
  uint32_t id = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
  if (ec != std::errc() || id == 0) return std::nullopt;
  return id;
}

// A name's text without its "/"; empty for any other value.
std::string_view AsName(std::string_view value) {
  return value.size() > 1 && value[0] == '/' ? value.substr(1) : std::string_view();
}

// The drawn file as the update reads it: its cross-reference table (entries looked up in place,
// twenty bytes each), its trailer, and objects read one at a time.
class TDrawnPdf {
public:
  explicit TDrawnPdf(int fd) : FFd(fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) SystemFailure(errno, "seek");
    FSize = end;
    std::string tail;
    const int64_t tailAt = std::max<int64_t>(0, FSize - 1024);
    ReadAt(tailAt, static_cast<size_t>(FSize - tailAt), tail);
    const size_t mark = tail.rfind("startxref");
    if (mark == std::string::npos) Bad("no startxref");
    TLexer lexer(tail, mark + 9);
    FXrefAt = Number(lexer.Word(), FSize);
    ReadXref();
  }

  int64_t Size() const noexcept { return FSize; }
  int64_t XrefAt() const noexcept { return FXrefAt; }
  // The trailer's entries (views into the update's own copy).
  const TDict& Trailer() const noexcept { return FTrailer; }

  // The value of object `id` (its text, read into `buffer`); `generation` takes its number.
  std::string_view Object(uint32_t id, std::string& buffer, uint32_t* generation = nullptr) {
    const int64_t at = Offset(id);
    for (size_t chunk = 512;; chunk *= 4) {
      ReadAt(at, static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), FSize - at)), buffer);
      try {
        TLexer lexer(buffer);
        const uint32_t read = static_cast<uint32_t>(Number(lexer.Word(), UINT32_MAX));
        const uint32_t gen = static_cast<uint32_t>(Number(lexer.Word(), 65535));
        if (read != id || lexer.Word() != "obj") Bad("object " + std::to_string(id) + " is not where the table says");
        if (generation) *generation = gen;
        return lexer.Value();
      } catch (const TNeedMore&) {
        if (at + static_cast<int64_t>(chunk) >= FSize || chunk >= kMaxObject)
          Bad("object " + std::to_string(id) + " is cut short");
      }
    }
  }
  // The dictionary of object `id`, or the dictionary `value` itself when it is one.
  TDict Dict(std::string_view value, std::string& buffer) {
    if (IsDict(value)) return ParseDict(value);
    const std::optional<uint32_t> id = AsRef(value);
    if (!id) Bad("a dictionary or reference expected");
    const std::string_view object = Object(*id, buffer);
    if (!IsDict(object)) Bad("object " + std::to_string(*id) + " is not a dictionary");
    return ParseDict(object);
  }

private:
  void ReadAt(int64_t at, size_t count, std::string& into) const {
    if (const int error = platform::ReadAt(FFd, at, count, into)) SystemFailure(error, "read");
  }

  // The sections of the table at startxref ("xref", then "first count" lines each followed by
  // count entries) and the trailer after them. The entries are not read here.
  void ReadXref() {
    int64_t at = FXrefAt;
    std::string line;
    ReadAt(at, 64, line);
    TLexer head(line);
    if (head.Word() != "xref") Bad("no cross-reference table at startxref");
    at += static_cast<int64_t>(head.At());
    for (;;) {
      ReadAt(at, 64, line);
      TLexer lexer(line);
      const std::string_view first = lexer.Word();
      if (first == "trailer") {
        at += static_cast<int64_t>(lexer.At());
        break;
      }
      const auto start = static_cast<uint32_t>(Number(first, UINT32_MAX));
      const auto count = static_cast<uint32_t>(Number(lexer.Word(), UINT32_MAX));
      // The entries start on the next line.
      size_t eol = lexer.At();
      while (eol < line.size() && line[eol] != '\n' && line[eol] != '\r') ++eol;
      if (eol < line.size() && line[eol] == '\r') ++eol;
      if (eol < line.size() && line[eol] == '\n') ++eol;
      if (eol >= line.size()) Bad("a cut cross-reference table");
      FSections.push_back({start, count, at + static_cast<int64_t>(eol)});
      at += static_cast<int64_t>(eol) + int64_t{20} * count;
      if (at >= FSize) Bad("a cut cross-reference table");
    }
    for (size_t chunk = 1024;; chunk *= 4) {
      ReadAt(at, chunk, FTrailerText);
      try {
        TLexer lexer(FTrailerText);
        const std::string_view dict = lexer.Value();
        FTrailer = ParseDict(dict);
        break;
      } catch (const TNeedMore&) {
        if (at + static_cast<int64_t>(chunk) >= FSize) Bad("a cut trailer");
      }
    }
    if (!Find(FTrailer, "Prev").empty() || !Find(FTrailer, "XRefStm").empty())
      Bad("a file updated before");  // a drawn file has one table
  }

  int64_t Offset(uint32_t id) const {
    for (const TSection& s : FSections) {
      if (id < s.First || id - s.First >= s.Count) continue;
      std::string entry;
      ReadAt(s.EntriesAt + int64_t{20} * (id - s.First), 20, entry);
      if (entry.size() != 20 || entry[10] != ' ' || entry[16] != ' ' || entry[17] != 'n')
        Bad("no entry of object " + std::to_string(id));
      const int64_t at = Number(std::string_view(entry).substr(0, 10), FSize - 1);
      return at;
    }
    Bad("no entry of object " + std::to_string(id));
  }

  struct TSection {
    uint32_t First, Count;
    int64_t EntriesAt;
  };
  int FFd;
  int64_t FSize = 0;
  int64_t FXrefAt = 0;
  std::vector<TSection> FSections;
  std::string FTrailerText;
  TDict FTrailer;
};

// The pages in their order, found by walking the page tree from the catalogue's /Pages; `visit`
// is called with each page's object number and the text of its resources (inherited from the
// tree where the page has none).
template <class F>
void WalkPages(TDrawnPdf& pdf, uint32_t node, const std::string& inherited, int depth, F& visit) {
  if (depth > kMaxDepth) Bad("the page tree nests too deep");
  std::string buffer;
  const std::string_view object = pdf.Object(node, buffer);
  if (!IsDict(object)) Bad("a page that is not a dictionary");
  const TDict dict = ParseDict(object);
  const std::string_view own = Find(dict, "Resources");
  const std::string resources = own.empty() ? inherited : std::string(own);
  if (AsName(Find(dict, "Type")) != "Pages") {
    visit(node, resources);
    return;
  }
  std::string kidsBuffer;
  std::string_view kids = Find(dict, "Kids");
  if (const std::optional<uint32_t> ref = AsRef(kids)) kids = pdf.Object(*ref, kidsBuffer);
  ForEachItem(kids, [&](std::string_view kid) {
    const std::optional<uint32_t> id = AsRef(kid);
    if (!id) Bad("a page tree entry that is not a reference");
    WalkPages(pdf, *id, resources, depth + 1, visit);
  });
}

// A six-letter subset tag ("ABCDEF+") for the embedded font object `id`, unique in the file.
std::string SubsetTag(std::string_view name, uint32_t id, std::set<std::string>& used) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : std::string(name) + "#" + std::to_string(id)) h = (h ^ c) * 1099511628211ull;
  for (;;) {
    std::string tag;
    uint64_t v = h;
    for (int i = 0; i < 6; ++i, v /= 26) tag.push_back(char('A' + v % 26));
    if (used.insert(tag).second) return tag + "+";
    h = h * 6364136223846793005ull + 1442695040888963407ull;
  }
}

bool HasSubsetTag(std::string_view name) {
  if (name.size() < 7 || name[6] != '+') return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A text string: ASCII as it is, anything else in UTF-16 (big-endian with its byte-order mark),
// as readers take the document information and outline titles.
std::string TextString(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
    std::string literal = "(";
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') literal += '\\';
      literal += c;
    }
    return literal + ")";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "<FEFF";
  auto unit = [&](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(u >> shift) & 15];
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t code = length == 1 ? b : b & (0x7Fu >> length);
    bool whole = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      whole = (next >> 6) == 2;
      code = (code << 6) | (next & 0x3F);
    }
    // A byte that starts no character is shown as the replacement character.
    if (!whole || code > 0x10FFFF) code = 0xFFFD;
    i += whole ? length : 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 | (code >> 10));
      unit(0xDC00 | (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return hex + ">";
}

std::string Ref(uint32_t id) { return std::to_string(id) + " 0 R"; }

// A dictionary as written: `dict`'s entries in their order, those of `set` in their place (and
// the rest of `set` at the end); an empty value of `set` drops the key.
std::string Rewrite(const TDict& dict, const std::vector<std::pair<std::string, std::string>>& set) {
  std::string text = "<<";
  std::vector<bool> done(set.size(), false);
  auto put = [&](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    text += "\n/";
    text += key;
    text += ' ';
    text += value;
  };
  for (const auto& [key, value] : dict) {
    const auto found = std::find_if(set.begin(), set.end(), [&](const auto& s) { return s.first == key; });
    if (found == set.end()) {
      put(key, value);
    } else if (!done[found - set.begin()]) {
      done[found - set.begin()] = true;
      put(key, found->second);
    }
  }
  for (size_t i = 0; i < set.size(); ++i)
    if (!done[i]) put(set[i].first, set[i].second);
  return text + "\n>>";
}

// The update's bytes, appended at the drawn file's end through a buffer of our own; the first
// write that fails raises with the system's error number.
class TAppender {
public:
  TAppender(int fd, int64_t at) : FFd(fd), FAt(at) { FBuffer.reserve(kBufferSize); }
  int64_t At() const noexcept { return FAt + static_cast<int64_t>(FBuffer.size()); }
  void Put(std::string_view bytes) {
    FBuffer += bytes;
    if (FBuffer.size() >= kBufferSize) Flush();
  }
  // Object `id` of generation `generation` with the value `value`; its place goes to the table.
  void Object(uint32_t id, uint32_t generation, std::string_view value) {
    if (!FPlaces.emplace(id, std::pair{At(), generation}).second) Bad("an object written twice");
    Put(std::to_string(id) + " " + std::to_string(generation) + " obj\n");
    Put(value);
    Put("\nendobj\n");
  }
  // The cross-reference section of the objects written (runs of consecutive numbers) and the
  // trailer, then every byte to the file.
  void Finish(const std::string& trailer) {
    const int64_t xref = At();
    Put("xref\n");
    for (auto run = FPlaces.begin(); run != FPlaces.end();) {
      auto end = std::next(run);
      uint32_t next = run->first + 1;
      while (end != FPlaces.end() && end->first == next) ++end, ++next;
      Put(std::to_string(run->first) + " " + std::to_string(next - run->first) + "\n");
      for (; run != end; ++run) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld %05u n \n", static_cast<long long>(run->second.first),
                      run->second.second);
        Put(std::string_view(entry, 20));
      }
    }
    Put("trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    Flush();
  }

private:
  static constexpr size_t kBufferSize = size_t{1} << 16;
  void Flush() {
    if (const int error = platform::WriteAt(FFd, FBuffer, FAt)) SystemFailure(error, "write");
    FAt += static_cast<int64_t>(FBuffer.size());
    FBuffer.clear();
  }
  int FFd;
  int64_t FAt;
  std::string FBuffer;
  std::map<uint32_t, std::pair<int64_t, uint32_t>> FPlaces;  // object -> offset, generation
};

// The fonts the pages name (those of their font lists, each the text of a dictionary or of a
// reference to one, and the composite fonts' descendants), each once, by object number: the
// pages' content is not read for them.
std::set<uint32_t> PageFonts(TDrawnPdf& pdf, const std::set<std::string>& fontLists) {
  std::set<uint32_t> fonts;
  std::string buffer;
  for (const std::string& list : fontLists) {
    for (const auto& [name, font] : pdf.Dict(list, buffer))
      if (const std::optional<uint32_t> id = AsRef(font)) fonts.insert(*id);
  }
  for (const uint32_t id : std::set<uint32_t>(fonts)) {
    const std::string_view object = pdf.Object(id, buffer);
    if (!IsDict(object)) continue;
    std::string_view kids = Find(ParseDict(object), "DescendantFonts");
    std::string kidsBuffer;
    if (const std::optional<uint32_t> ref = AsRef(kids)) kids = pdf.Object(*ref, kidsBuffer);
    if (kids.substr(0, 1) == "[")
      ForEachItem(kids, [&](std::string_view kid) {
        if (const std::optional<uint32_t> kidId = AsRef(kid)) fonts.insert(*kidId);
      });
  }
  return fonts;
}

// Gives every embedded font (its descriptor holds the font program) a subset tag before its
// name, in the font, its descriptor and the composite font above it, as readers expect of the
// subsets the writer embeds: each changed object is written anew.
void TagFontSubsets(TDrawnPdf& pdf, const std::set<uint32_t>& fonts, TAppender& out) {
  std::set<std::string> used;
  std::map<uint32_t, std::string> tags;  // embedded font -> its tag
  std::vector<uint32_t> composites;
  std::string buffer, descriptorBuffer;
  for (const uint32_t id : fonts) {
    uint32_t generation = 0;
    const std::string_view object = pdf.Object(id, buffer, &generation);
    if (!IsDict(object)) continue;
    const TDict font = ParseDict(object);
    if (AsName(Find(font, "Type")) != "Font") continue;
    if (AsName(Find(font, "Subtype")) == "Type0") {
      composites.push_back(id);
      continue;
    }
    const std::optional<uint32_t> descriptorId = AsRef(Find(font, "FontDescriptor"));
    const std::string_view base = AsName(Find(font, "BaseFont"));
    if (!descriptorId || base.empty()) continue;
    uint32_t descriptorGeneration = 0;
    const std::string_view descriptorObject = pdf.Object(*descriptorId, descriptorBuffer, &descriptorGeneration);
    if (!IsDict(descriptorObject)) continue;
    const TDict descriptor = ParseDict(descriptorObject);
    if (Find(descriptor, "FontFile").empty() && Find(descriptor, "FontFile2").empty() &&
        Find(descriptor, "FontFile3").empty())
      continue;
    if (HasSubsetTag(base)) continue;
    const std::string tag = SubsetTag(base, id, used);
    tags[id] = tag;
    out.Object(id, generation, Rewrite(font, {{"BaseFont", "/" + tag + std::string(base)}}));
    const std::string_view fontName = AsName(Find(descriptor, "FontName"));
    if (!fontName.empty() && !HasSubsetTag(fontName))
      out.Object(*descriptorId, descriptorGeneration,
                 Rewrite(descriptor, {{"FontName", "/" + tag + std::string(fontName)}}));
  }
  for (const uint32_t id : composites) {
    uint32_t generation = 0;
    const TDict font = ParseDict(pdf.Object(id, buffer, &generation));
    std::string_view kids = Find(font, "DescendantFonts");
    std::string kidsBuffer;
    if (const std::optional<uint32_t> ref = AsRef(kids)) kids = pdf.Object(*ref, kidsBuffer);
    const std::string_view base = AsName(Find(font, "BaseFont"));
    std::optional<uint32_t> first;
    if (kids.substr(0, 1) == "[")
      ForEachItem(kids, [&](std::string_view kid) {
        if (!first) first = AsRef(kid).value_or(0);
      });
    const auto found = first ? tags.find(*first) : tags.end();
    if (found == tags.end() || base.empty() || HasSubsetTag(base)) continue;
    out.Object(id, generation, Rewrite(font, {{"BaseFont", "/" + found->second + std::string(base)}}));
  }
}

// The outline's objects, numbered from `next`: the root, then one item per entry, linked to
// their parents and siblings; every entry is shown open, so a count is the number of all entries
// below. Returns the root's number.
uint32_t WriteOutline(const std::vector<TOutlineEntry>& outlines, const std::vector<uint32_t>& pages, uint32_t& next,
                      TAppender& out) {
  const uint32_t root = next++;
  const uint32_t first = next;
  next += static_cast<uint32_t>(outlines.size());
  auto item = [&](int32_t index) { return index < 0 ? root : first + static_cast<uint32_t>(index); };
  std::vector<int64_t> below(outlines.size(), 0);
  for (size_t i = outlines.size(); i-- > 0;)
    if (outlines[i].Parent >= 0) below[outlines[i].Parent] += below[i] + 1;
  std::vector<std::vector<int32_t>> children(outlines.size() + 1);  // [0]: the top level
  for (size_t i = 0; i < outlines.size(); ++i)
    children[outlines[i].Parent + 1].push_back(static_cast<int32_t>(i));
  std::vector<int32_t> previous(outlines.size(), -1), following(outlines.size(), -1);
  for (const std::vector<int32_t>& list : children)
    for (size_t k = 1; k < list.size(); ++k) {
      previous[list[k]] = list[k - 1];
      following[list[k - 1]] = list[k];
    }
  // The first and last child of an item (or of the root, -1).
  auto firstLast = [&](int32_t index, std::string& text) {
    const std::vector<int32_t>& list = children[index + 1];
    if (list.empty()) return;
    text += "\n/First " + Ref(item(list.front())) + "\n/Last " + Ref(item(list.back()));
  };
  int64_t total = 0;
  for (size_t i = 0; i < outlines.size(); ++i)
    if (outlines[i].Parent < 0) total += below[i] + 1;
  std::string text = "<<\n/Type /Outlines";
  firstLast(-1, text);
  out.Object(root, 0, text + "\n/Count " + std::to_string(total) + "\n>>");
  for (size_t i = 0; i < outlines.size(); ++i) {
    const TOutlineEntry& entry = outlines[i];
    if (entry.Page < 1 || static_cast<size_t>(entry.Page) > pages.size())
      throw std::out_of_range("outline page " + std::to_string(entry.Page));
    text = "<<\n/Title " + TextString(entry.Title) + "\n/Parent " + Ref(item(entry.Parent));
    if (previous[i] >= 0) text += "\n/Prev " + Ref(item(previous[i]));
    if (following[i] >= 0) text += "\n/Next " + Ref(item(following[i]));
    firstLast(static_cast<int32_t>(i), text);
    if (below[i] > 0) text += "\n/Count " + std::to_string(below[i]);
    text += "\n/Dest [" + Ref(pages[entry.Page - 1]) + " /Fit]\n>>";
    out.Object(item(static_cast<int32_t>(i)), 0, text);
  }
  return root;
}

// The update of the drawn file on `fd` (see AppendFinish).
void Append(int fd, const TDocumentInfo& document, const std::vector<TOutlineEntry>& outlines) {
  TDrawnPdf pdf(fd);
  const TDict& trailer = pdf.Trailer();
  const std::optional<uint32_t> rootId = AsRef(Find(trailer, "Root"));
  if (!rootId) Bad("no catalogue");
  std::string buffer;
  uint32_t rootGeneration = 0;
  const std::string_view rootObject = pdf.Object(*rootId, buffer, &rootGeneration);
  if (!IsDict(rootObject)) Bad("the catalogue is not a dictionary");
  const std::string rootText(rootObject);
  const TDict root = ParseDict(rootText);

  // The pages in their order (for the outline's destinations) and the font lists of their
  // resources, each once (the drawn file gives every page resources of its own, which name the
  // same few font lists).
  std::vector<uint32_t> pages;
  std::set<std::string> fontLists;
  const std::optional<uint32_t> tree = AsRef(Find(root, "Pages"));
  if (!tree) Bad("no page tree");
  std::string resourcesBuffer;
  auto visit = [&](uint32_t page, const std::string& pageResources) {
    pages.push_back(page);
    if (pageResources.empty()) return;
    const std::string_view fonts = Find(pdf.Dict(pageResources, resourcesBuffer), "Font");
    if (!fonts.empty()) fontLists.emplace(fonts);
  };
  WalkPages(pdf, *tree, std::string(), 0, visit);

  // The update starts on a line of its own after the drawn file's end.
  TAppender out(fd, pdf.Size());
  if (pdf.Size() > 0) {
    char c = 0;
    if (::pread(fd, &c, 1, pdf.Size() - 1) != 1) SystemFailure(errno ? errno : EIO, "read");
    if (c != '\n' && c != '\r') out.Put("\n");
  }
  auto next = static_cast<uint32_t>(Number(Find(trailer, "Size"), UINT32_MAX / 2));

  TagFontSubsets(pdf, PageFonts(pdf, fontLists), out);

  std::vector<std::pair<std::string, std::string>> information = {
      {"Creator", TextString(document.Creator)},   {"Producer", TextString(document.Producer)},
      {"Title", TextString(document.Title)},       {"Keywords", TextString("")},
      {"Author", TextString("")},                  {"CreationDate", TextString(document.CreationDate)}};
  std::string infoRef(Find(trailer, "Info"));
  if (const std::optional<uint32_t> infoId = AsRef(infoRef)) {
    uint32_t generation = 0;
    const std::string_view info = pdf.Object(*infoId, buffer, &generation);
    out.Object(*infoId, generation, Rewrite(IsDict(info) ? ParseDict(info) : TDict(), information));
  } else {
    const uint32_t newInfo = next++;
    out.Object(newInfo, 0, Rewrite(TDict(), information));
    infoRef = Ref(newInfo);
  }

  std::vector<std::pair<std::string, std::string>> catalogue = {{"PageMode", "/UseOutlines"},
                                                                {"PageLayout", "/SinglePage"}};
  if (!outlines.empty()) catalogue.emplace_back("Outlines", Ref(WriteOutline(outlines, pages, next, out)));
  out.Object(*rootId, rootGeneration, Rewrite(root, catalogue));

  out.Finish(Rewrite(trailer, {{"Size", std::to_string(next)},
                               {"Info", infoRef},
                               {"Prev", std::to_string(pdf.XrefAt())}}));
}

}  // namespace

void AppendFinish(int fd, const TDocumentInfo& document, const std::vector<TOutlineEntry>& outlines) {
  try {
    Append(fd, document, outlines);
  } catch (const TNeedMore&) {
    Bad("an object cut short");
  }
}

}  // namespace pdf_finish
