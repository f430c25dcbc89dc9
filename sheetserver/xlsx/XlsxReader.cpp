/*
 * Opens an .xlsx package as a ZIP archive and fills a TWorkbook from its XML parts. Relationships
 * lead from the package to the workbook part, and from there to styles, shared texts, sheets,
 * drawings and pictures. Styles come first, because they reset the book and build the tables that
 * turn file indexes into model ids; shared texts follow, and the sheets look up both. Damage the
 * reader cannot work around leaves as an ESheetError through Fail, while many features it leaves
 * out are only noted in TReadNotes. Running totals of inflated bytes and walked cells span the
 * whole package.
 */
#include "sheetserver/xlsx/XlsxReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/files/ZipArchive.h"
#include "platform/text/DateTime.h"
#include "sheetserver/book/FormulaSyntax.h"
#include "sheetserver/book/Pictures.h"
#include "sheetserver/book/SheetParts.h"
#include "sheetserver/book/TextRules.h"
#include "sheetserver/book/XmlText.h"

namespace sheetserver {
namespace {

// What one part may inflate to: sheets and the shared texts, pictures, every other part; and
// all parts of one package together.
constexpr uint64_t kMaxBigPart = uint64_t{512} << 20;
constexpr uint64_t kMaxPicturePart = uint64_t{256} << 20;
constexpr uint64_t kMaxSmallPart = uint64_t{64} << 20;
// The 64-bit operand matters here: a plain 2 << 30 does not fit a 32-bit int.
constexpr uint64_t kMaxPackageBytes = uint64_t{2} << 30;
// The longest text a cell holds, in UTF-16 units.
constexpr size_t kMaxXlsxCellChars = 32767;
// Column records a sheet may set in all (each <col> element covers min..max).
constexpr int64_t kMaxColumnSpans = int64_t{1} << 20;
// Cells the anchors of one package may walk over to place their pictures.
constexpr int64_t kMaxWalkedCells = int64_t{1} << 24;
// The last column a page break reaches, so the workbook can be saved in either format.
constexpr int32_t kLastBreakCol = 255;

// ---- XML helpers ------------------------------------------------------------------------------

// The name without its namespace prefix ("x:c" is "c").
std::string_view Local(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The type test comes first, so text nodes, comments and the null node answer false before a name
// is looked at.
bool Is(pugi::xml_node n, std::string_view local) { return n.type() == pugi::node_element && Local(n.name()) == local; }

// Gives the first match or a null node. pugixml answers a null node with empty names, values and
// children, so chains such as Child(Child(ws, "sheetViews"), "sheetView") need no test between the
// steps.
pugi::xml_node Child(pugi::xml_node n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (Is(c, local)) return c;
  return {};
}

// Calls f for every child element named `local`.
template <class F>
void ForEach(pugi::xml_node n, std::string_view local, F f) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (Is(c, local)) f(c);
}

// An attribute by its local name ("r:id" is found as "id" with a prefix).
pugi::xml_attribute PrefixedAttr(pugi::xml_node n, std::string_view local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* colon = std::strchr(a.name(), ':');
    // A declaration such as xmlns:id also has "id" after its colon, so names beginning with xmlns
    // are passed over. A plain "id" without a prefix does not match either, which keeps it apart
    // from "r:id".
    if (colon && std::string_view(colon + 1) == local && std::strncmp(a.name(), "xmlns", 5) != 0) return a;
  }
  return {};
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be one finite number: "12 pt" and a blank text give false.
// from_chars ignores the locale, so the decimal separator is a point on every machine.
bool ParseDouble(std::string_view s, double& v) {
  s = Trimmed(s);
  // from_chars refuses a leading plus sign, so it is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan"; isfinite turns them away.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// Follows the rules of ParseDouble for whole numbers. "1.0" is refused because ".0" is left over,
// and a value beyond 64 bits is an error instead of wrapping.
bool ParseInt(std::string_view s, int64_t& v) {
  s = Trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// An XML Boolean ("1", "true"); `fallback` when absent.
bool BoolAttr(pugi::xml_node n, const char* name, bool fallback) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  std::string_view v = Trimmed(a.value());
  // Only a missing attribute gives the fallback; a present one with another text reads as false.
  // So <b/> with fallback true is bold, and <b val="0"/> is not.
  return v == "1" || v == "true";
}

// The part folder of a part name ("xl/worksheets/" of "xl/worksheets/sheet1.xml").
std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Whole days and the fraction of a day since 1899-12-30 for an ISO 8601 date and time.
bool IsoDateToSerial(std::string_view s, double& value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  s = Trimmed(s);
  auto num = [&](size_t at, size_t len, int& out) {
    // Lets a short text fail instead of reading beyond its end.
    if (at + len > s.size()) return false;
    const auto [end, ec] = std::from_chars(s.data() + at, s.data() + at + len, out);
    return ec == std::errc() && end == s.data() + at + len;
  };
  // The length test has to stand before s[4] and s[7] are read.
  if (!num(0, 4, y) || s.size() < 10 || s[4] != '-' || !num(5, 2, mo) || s[7] != '-' || !num(8, 2, d)) return false;
  auto date = platform::TryEncodeDate(y, mo, d);
  if (!date) return false;
  value = *date;
  // The time is optional: "2024-01-01T12:00:00" gives 45292.5, while a date alone, or one whose
  // time cannot be read or encoded, gives 45292 and still counts as success.
  if (s.size() > 10 && s[10] == 'T' && num(11, 2, h) && s.size() >= 16 && s[13] == ':' && num(14, 2, mi)) {
    if (s.size() >= 19 && s[16] == ':') num(17, 2, sec);
    if (auto time = platform::TryEncodeTime(h, mi, sec, 0)) value += *time;
  }
  return true;
}

// ---- the reader -------------------------------------------------------------------------------

struct TRel {
  std::string Type;    // the last segment of the relationship type ("worksheet")
  std::string Target;  // a part name, or the target as written when External
  bool External = false;
};
using TRels = std::unordered_map<std::string, TRel>;

// A parsed part and the text it was parsed in place from.
struct TXmlPart {
  // Declared before Doc so that it is destroyed after it: the nodes may point into these bytes,
  // which must not change while Doc is in use.
  std::string Text;
  pugi::xml_document Doc;
};

// One <xf> as the file states it. Font, Fill and Border are still positions in the file's own
// lists; ReadStyles resolves them once all lists are known.
struct TXfSource {
  int64_t NumFmt = 0;
  size_t Font = 0, Fill = 0, Border = 0;
  THorzAlign HAlign = THorzAlign::General;
  TVertAlign VAlign = TVertAlign::Bottom;
  bool Wrap = false;
};

// The sides are indexed by bsLeft, bsRight, bsTop and bsBottom. A side the file leaves out keeps
// the default line and the automatic colour.
struct TBorderSource {
  std::array<TBorderLine, 4> Line{};
  std::array<uint8_t, 4> Color{kColorAuto, kColorAuto, kColorAuto, kColorAuto};
};

// Reads one package into one book, which it holds by reference together with the notes, so both
// must outlive it. Read is meant to run once per object: the index tables are only appended to,
// and a second run would shift every position.
class TPackageReader {
public:
  TPackageReader(const std::string& fileName, TWorkbook& book, TReadNotes& notes)
      : FFileName(fileName), FZip(fileName, platform::ZipOpenMode::ReadOnly), FBook(book), FNotes(notes) {}

  // Gives back the reference each FSst entry holds. Doing it here and not at the end of Read also
  // covers a read that Fail ends half way.
  ~TPackageReader() {
    for (uint32_t index : FSst) FBook.StringsForRead().Release(index);
  }

  void Read() {
    const TRels root = Rels("");
    // The usual place, used when the package's own relationships name no workbook part.
    std::string workbookPart = "xl/workbook.xml";
    for (const auto& [id, rel] : root)
      if (rel.Type == "officeDocument" && !rel.External) workbookPart = rel.Target;
    const TRels rels = Rels(workbookPart);
    for (const auto& [id, rel] : rels) {
      if (rel.Type == "styles") FStylesPart = rel.Target;
      else if (rel.Type == "sharedStrings") FSstPart = rel.Target;
      else if (rel.Type == "vbaProject") FNotes.Note("macros");
      else if (rel.Type == "pivotCacheDefinition") FNotes.Note("pivot tables");
    }
    // The order is fixed: the font runs of shared texts build on font 0 of the style table, which
    // ReadStyles sets up, and the sheets need FFormats and FSst complete.
    ReadStyles();
    ReadSharedStrings();

    TXmlPart workbook;
    Parse(workbookPart, kMaxSmallPart, true, workbook);
    const pugi::xml_node root0 = workbook.Doc.document_element();
    if (!Is(root0, "workbook")) Fail(workbookPart, "it is no workbook");
    ForEach(Child(root0, "sheets"), "sheet", [&](pugi::xml_node s) {
      const std::string name = s.attribute("name").value();
      const pugi::xml_attribute rid = PrefixedAttr(s, "id");
      auto it = rels.find(rid.value());
      if (it == rels.end() || it->second.External)
        Fail(workbookPart, "the sheet \"" + name + "\" names no part of the package");
      // The checks above apply to chart sheets as well: one whose relationship is missing fails
      // the read, even though its content would be skipped.
      if (it->second.Type != "worksheet") {
        FNotes.Note(it->second.Type == "chartsheet" ? "chart sheets" : "sheets other than worksheets");
        return;
      }
      if (name.empty()) Fail(workbookPart, "a sheet has no name");
      ReadSheet(FBook.AddSheet(name), it->second.Target);
    });
    // A workbook made up of nothing but skipped sheets ends here too.
    if (FBook.SheetCount() == 0) Fail(workbookPart, "the workbook has no worksheet");
    ReadNames(Child(root0, "definedNames"));
  }

private:
  [[noreturn]] void Fail(const std::string& part, const std::string& what) const {
    throw ESheetError("Cannot read the workbook \"" + FFileName + "\": " +
                      (part.empty() ? what : "the part \"" + part + "\": " + what));
  }

  // The bytes of a part, at most `cap` of them; "" when it is missing and not `required`.
  std::string PartBytes(const std::string& name, uint64_t cap, bool required) {
    const std::optional<size_t> index = FZip.Find(name);
    if (!index) {
      if (required) Fail(name, "it is missing");
      return {};
    }
    const platform::ZipEntryInfo info = FZip.Info(*index);
    // The size stated in the archive is tested before anything is inflated, so an oversized part
    // fails with its numbers in the message.
    if (info.Size > cap) Fail(name, "it would inflate to " + std::to_string(info.Size) + " bytes, more than the " +
                                       std::to_string(cap) + " a part may have");
    // The cap shrinks to what the package has left: with 1.75 GiB read, a sheet allowed 512 MiB
    // may inflate to 256 MiB. The comparison before the subtraction keeps the unsigned difference
    // from wrapping once the total is used up.
    if (FRead + cap > kMaxPackageBytes) cap = kMaxPackageBytes > FRead ? kMaxPackageBytes - FRead : 0;
    std::string bytes = FZip.Read(*index, cap);
    FRead += bytes.size();
    return bytes;
  }

  // Parses a part in place; false when it is missing and not `required`.
  bool Parse(const std::string& name, uint64_t cap, bool required, TXmlPart& part) {
    part.Text = PartBytes(name, cap, required);
    // A part that exists but holds no bytes is treated like a missing one: an error when required,
    // otherwise nothing to read.
    if (part.Text.empty()) {
      if (required) Fail(name, "it is empty");
      return false;
    }
    // parse_ws_pcdata_single keeps white space that is the only content of an element; without it
    // the blank in <t> </t> would be lost.
    const pugi::xml_parse_result r = part.Doc.load_buffer_inplace(
        part.Text.data(), part.Text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!r) Fail(name, std::string("it is no well-formed XML (") + r.description() + " at byte " + std::to_string(r.offset) + ")");
    return true;
  }

  // The relationships of a part ("" for the package's own), by id.
  TRels Rels(const std::string& part) {
    const std::string folder = FolderOf(part);
    // The relationships of "xl/worksheets/sheet1.xml" are in
    // "xl/worksheets/_rels/sheet1.xml.rels"; for "" the name becomes "_rels/.rels".
    const std::string name = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    TRels rels;
    TXmlPart doc;
    // Only the package's own list is required. Another part without one simply has no
    // relationships.
    if (!Parse(name, kMaxSmallPart, part.empty(), doc)) return rels;
    ForEach(doc.Doc.document_element(), "Relationship", [&](pugi::xml_node r) {
      TRel rel;
      const std::string_view type = r.attribute("Type").value();
      // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is kept. Using the
      // last segment alone makes the namespace before it irrelevant.
      rel.Type = std::string(type.substr(type.rfind('/') + 1));
      rel.External = std::string_view(r.attribute("TargetMode").value()) == "External";
      // An external target is an address and not a part name, so resolving it against the folder
      // would spoil it.
      rel.Target = rel.External ? std::string(r.attribute("Target").value()) : Resolve(folder, r.attribute("Target").value(), name);
      // emplace keeps the first of two relationships with the same id.
      rels.emplace(r.attribute("Id").value(), std::move(rel));
    });
    return rels;
  }

  // A target relative to `folder` (or absolute from the package root) as a part name.
  std::string Resolve(const std::string& folder, std::string_view target, const std::string& relsPart) const {
    // From the folder "xl/worksheets/", the target "../drawings/drawing1.xml" ends as
    // "xl/drawings/drawing1.xml", while "/xl/styles.xml" ignores the folder.
    std::string path = !target.empty() && target.front() == '/' ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (seg == "..") {
        // A ".." with no folder left to climb out of fails the read instead of being dropped.
        if (parts.empty()) Fail(relsPart, "the target \"" + std::string(target) + "\" lies outside the package");
        parts.pop_back();
      } else if (!seg.empty() && seg != ".") {
        parts.push_back(seg);
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
  }

  // ---- styles ---------------------------------------------------------------------------------

  // A palette entry for a colour element: its index, or the entry nearest to its RGB value;
  // theme and automatic colours read as the automatic colour.
  static uint8_t ColorOf(pugi::xml_node c) {
    if (!c) return kColorAuto;
    if (pugi::xml_attribute a = c.attribute("indexed")) {
      const unsigned v = a.as_uint(kColorAuto);
      return v < kColorAuto ? static_cast<uint8_t>(v) : kColorAuto;
    }
    if (pugi::xml_attribute a = c.attribute("rgb")) {
      std::string_view hex = Trimmed(a.value());
      if (hex.size() == 8) hex.remove_prefix(2);  // alpha
      uint32_t rgb = 0;
      const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
      // The length is tested as well as the parse, because from_chars would also accept fewer than
      // six digits.
      if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size()) return kColorAuto;
      // Swaps the outer bytes, as the palette search takes red in the low byte: 336699 becomes
      // 0x996633.
      return NearestPaletteIndex(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    return kColorAuto;
  }

  // A font from a <font> or a run's <rPr>, its missing properties those of `base`.
  static TXlsFont FontOf(pugi::xml_node n, const TXlsFont& base) {
    TXlsFont f = base;
    // Only what is not reset here, such as name and height, comes from base. A missing <b> means
    // not bold even when base is bold, and likewise for the other effects and the colour.
    f.Bold = f.Italic = f.StrikeOut = false;
    f.Underline = TUnderline::None;
    f.Color = kColorAuto;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      const std::string_view name = Local(c.name());
      if (name == "b") f.Bold = BoolAttr(c, "val", true);
      else if (name == "i") f.Italic = BoolAttr(c, "val", true);
      else if (name == "strike") f.StrikeOut = BoolAttr(c, "val", true);
      else if (name == "u") {
        // <u/> without a val underlines once, and so does any name not tested here.
        const std::string_view v = c.attribute("val").value();
        f.Underline = v == "none" ? TUnderline::None
                      : (v == "double" || v == "doubleAccounting") ? TUnderline::Double : TUnderline::Single;
      } else if (name == "sz") {
        double points;
        // Heights are kept in twentieths of a point: 11 points become 220. A size that cannot be
        // read leaves the height of base.
        if (ParseDouble(c.attribute("val").value(), points))
          f.Height = static_cast<int32_t>(std::lround(std::clamp(points, 1.0, 409.0) * 20));
      } else if (name == "color") {
        f.Color = ColorOf(c);
      } else if (name == "name" || name == "rFont") {
        f.Name = c.attribute("val").value();
      }
    }
    return f;
  }

  // Collects the file's lists first and interns afterwards, because ClearForRead needs the first
  // font before anything can enter the style table. Without a styles part the lists stay empty,
  // and the book still gets a default font and one cell format.
  void ReadStyles() {
    TXmlPart styles;
    std::vector<TXlsFont> fonts;
    std::vector<std::pair<bool, uint8_t>> fills;
    std::vector<TBorderSource> borders;
    std::unordered_map<int64_t, std::string> numFmts;
    std::vector<TXfSource> xfs;
    if (!FStylesPart.empty() && Parse(FStylesPart, kMaxSmallPart, false, styles)) {
      const pugi::xml_node root = styles.Doc.document_element();
      ForEach(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node n) {
        numFmts[n.attribute("numFmtId").as_llong(-1)] = n.attribute("formatCode").value();
      });
      const TXlsFont base = DefaultWorkbookFont();
      ForEach(Child(root, "fonts"), "font", [&](pugi::xml_node n) { fonts.push_back(FontOf(n, base)); });
      ForEach(Child(root, "fills"), "fill", [&](pugi::xml_node n) {
        const pugi::xml_node p = Child(n, "patternFill");
        const bool solid = std::string_view(p.attribute("patternType").value()) == "solid";
        // Other patterns are kept as entries that are not solid, so that the positions named by
        // fillId still fit.
        fills.emplace_back(solid, solid ? ColorOf(Child(p, "fgColor")) : kColorAuto);
      });
      ForEach(Child(root, "borders"), "border", [&](pugi::xml_node n) {
        TBorderSource b;
        for (pugi::xml_node side = n.first_child(); side; side = side.next_sibling()) {
          const std::string_view name = Local(side.name());
          // "start" and "end" are other names for left and right. Elements such as diagonal give
          // -1 and are passed over.
          const int s = (name == "left" || name == "start") ? bsLeft : (name == "right" || name == "end") ? bsRight
                        : name == "top" ? bsTop : name == "bottom" ? bsBottom : -1;
          if (s < 0) continue;
          b.Line[s] = BorderLineOfName(side.attribute("style").value());
          b.Color[s] = ColorOf(Child(side, "color"));
        }
        borders.push_back(b);
      });
      ForEach(Child(root, "cellXfs"), "xf", [&](pugi::xml_node n) {
        TXfSource x;
        x.NumFmt = n.attribute("numFmtId").as_llong(0);
        x.Font = n.attribute("fontId").as_uint(0);
        x.Fill = n.attribute("fillId").as_uint(0);
        x.Border = n.attribute("borderId").as_uint(0);
        if (pugi::xml_node a = Child(n, "alignment")) {
          x.HAlign = HorzAlignOfName(a.attribute("horizontal").value(), THorzAlign::General);
          x.VAlign = VertAlignOfName(a.attribute("vertical").value(), TVertAlign::Bottom);
          x.Wrap = BoolAttr(a, "wrapText", false);
        }
        xfs.push_back(x);
      });
    }
    // Has to run before the first Intern call below. The first font of the file becomes the
    // default font of the book.
    FBook.ClearForRead(fonts.empty() ? DefaultWorkbookFont() : fonts.front());
    TStyleTable& table = FBook.Styles();
    for (const TXlsFont& f : fonts) FFonts.push_back(table.InternFont(f));
    for (size_t i = 0; i < xfs.size(); ++i) {
      const TXfSource& x = xfs[i];
      TCellFormat f;
      std::string text;
      // The file's own formats win over the built-in ones, and an id found in neither gets an
      // empty text. The clamp comes before the cast because 4294967298 would otherwise turn into 2
      // and pass as a built-in format.
      if (auto it = numFmts.find(x.NumFmt); it != numFmts.end()) text = it->second;
      else if (!BuiltinNumFmtText(static_cast<int>(std::clamp<int64_t>(x.NumFmt, -1, 1000)), text)) text.clear();
      f.NumFmt = table.InternNumFmt(text);
      // A font position out of range fails the read, whereas a fill or border out of range only
      // leaves that property at its default. A file with no fonts at all is accepted, and its
      // formats use font 0.
      if (x.Font >= FFonts.size() && !FFonts.empty())
        Fail(FStylesPart, "cell format " + std::to_string(i) + " names font " + std::to_string(x.Font) + " of " + std::to_string(FFonts.size()));
      f.Font = FFonts.empty() ? 0 : FFonts[x.Font];
      if (x.Fill < fills.size() && fills[x.Fill].first) {
        f.SolidFill = true;
        f.FillColor = fills[x.Fill].second;
      }
      if (x.Border < borders.size())
        for (int s = 0; s < 4; ++s) {
          f.Border[s] = borders[x.Border].Line[s];
          // The colour of a side without a line is never seen, so it is made automatic; formats
          // that differ only there become equal.
          f.BorderColor[s] = f.Border[s] == TBorderLine::None ? kColorAuto : borders[x.Border].Color[s];
        }
      f.HAlign = x.HAlign;
      f.VAlign = x.VAlign;
      f.Wrap = x.Wrap;
      // One entry is added for each <xf>, even when InternFormat returns an id seen before, since
      // the s attribute counts positions in cellXfs.
      FFormats.push_back(table.InternFormat(f));
    }
    // Gives s="0" an entry to point to when the file defines no cell formats.
    if (FFormats.empty()) FFormats.push_back(0);
  }

  // ---- texts ----------------------------------------------------------------------------------

  // The text of an <si> or <is>: its <t>, or its runs' texts with their fonts.
  void ReadText(pugi::xml_node si, const std::string& part, std::string& text, std::vector<TRichRun>& runs) {
    text.clear();
    runs.clear();
    // Only <t> and <r> add text; other children, such as the phonetic <rPh>, are passed over.
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
      const std::string_view name = Local(c.name());
      if (name == "t") {
        AppendUnescaped(text, c.child_value());
      } else if (name == "r") {
        // Run starts are byte offsets into the text built so far, not character counts.
        const uint32_t start = static_cast<uint32_t>(text.size());
        AppendUnescaped(text, Child(c, "t").child_value());
        // A run without rPr shows in the default font. As long as no run is recorded the text
        // already has that font, so an entry is needed only to end an earlier run.
        if (const pugi::xml_node rPr = Child(c, "rPr")) {
          runs.push_back({start, FBook.Styles().InternFont(FontOf(rPr, FBook.Styles().Font(0)))});
        } else if (!runs.empty()) {
          runs.push_back({start, 0});  // back to the default font
        }
      }
    }
    // Runs that start where the next one does, or at the end, show nothing.
    std::vector<TRichRun> kept;
    // For a bold "ab", an empty italic run and a plain "cd" the starts are 0, 2 and 2: the italic
    // entry goes, because the next one begins at the same place.
    for (size_t k = 0; k < runs.size(); ++k)
      if (runs[k].Start < text.size() && (k + 1 == runs.size() || runs[k + 1].Start > runs[k].Start)) kept.push_back(runs[k]);
    runs.swap(kept);
    // A text never has more UTF-16 units than UTF-8 bytes, so the cheap byte count spares short
    // texts the slower one.
    if (text.size() > kMaxXlsxCellChars && Utf16UnitCount(text) > kMaxXlsxCellChars)
      Fail(part, "a text of " + std::to_string(Utf16UnitCount(text)) + " characters is longer than the 32,767 a cell holds");
  }

  void ReadSharedStrings() {
    TXmlPart sst;
    // A package without shared texts is accepted here; a cell that names one then fails the range
    // test in ReadCell.
    if (FSstPart.empty() || !Parse(FSstPart, kMaxBigPart, false, sst)) return;
    std::string text;
    std::vector<TRichRun> runs;
    TStringPool& pool = FBook.StringsForRead();
    ForEach(sst.Doc.document_element(), "si", [&](pugi::xml_node si) {
      ReadText(si, FSstPart, text, runs);
      // Each <si> adds an entry, repeated texts included, because cells name their text by
      // position.
      FSst.push_back(pool.AddRich(text, std::move(runs)));
      // A vector that was moved from has unspecified content, so it is reset before its next use.
      runs = {};
    });
  }

  // ---- sheets ---------------------------------------------------------------------------------

  uint32_t FormatAt(pugi::xml_node n, const std::string& part) const {
    pugi::xml_attribute s = n.attribute("s");
    // A missing attribute gives model format 0 directly and not the first entry of FFormats, which
    // may be another format.
    if (!s) return 0;
    const unsigned index = s.as_uint(UINT32_MAX);
    if (index >= FFormats.size()) Fail(part, "the cell format " + std::string(s.value()) + " does not exist");
    return FFormats[index];
  }

  // A formula shared by a run of cells: the text given in its first cell.
  struct TSharedFormula {
    // Zero-based position of the cell that gave the text; FormulaText measures the shift of the
    // others from it.
    int32_t Row = 0, Col = 0;
    std::string Text;
  };

  // Columns and cells must be read before the drawing: Corner and Beyond turn EMU offsets into
  // fractions of the column widths and row heights already set in the sheet.
  void ReadSheet(TSheet& sheet, const std::string& part) {
    TXmlPart doc;
    Parse(part, kMaxBigPart, true, doc);
    const pugi::xml_node ws = doc.Doc.document_element();
    if (!Is(ws, "worksheet")) Fail(part, "it is no worksheet");
    const TRels rels = Rels(part);
    if (pugi::xml_node view = Child(Child(ws, "sheetViews"), "sheetView"))
      sheet.Zoom = std::clamp(view.attribute("zoomScale").as_int(100), 10, 400);
    ReadColumns(sheet, Child(ws, "cols"), part);
    ReadCells(sheet, Child(ws, "sheetData"), part);
    ForEach(Child(ws, "mergeCells"), "mergeCell", [&](pugi::xml_node m) { sheet.Merges().push_back(Area(m.attribute("ref").value(), part)); });
    ForEach(Child(ws, "hyperlinks"), "hyperlink", [&](pugi::xml_node h) { ReadHyperlink(sheet, h, rels, part); });
    ReadPageSetup(sheet, ws);
    ForEach(Child(ws, "rowBreaks"), "brk", [&](pugi::xml_node b) {
      const int64_t id = b.attribute("id").as_llong(0);
      // An id of 0 has no row above it, and one from kMaxRows on has none below it, so neither
      // separates anything.
      if (id < 1 || id >= kMaxRows) return;
      auto col = [&](const char* name) {
        // A break across all 16,384 columns, with max 16383, is cut to 255 here.
        return static_cast<int32_t>(std::clamp<int64_t>(b.attribute(name).as_llong(0), 0, kLastBreakCol));
      };
      // The file gives the number of rows above the break, and the model stores the last of these
      // counted from zero: id 10 becomes row 9.
      sheet.RowBreaks().push_back(TPageBreak{static_cast<int32_t>(id - 1), col("min"), col("max")});
    });
    if (pugi::xml_node d = Child(ws, "drawing")) {
      auto it = rels.find(PrefixedAttr(d, "id").value());
      if (it != rels.end() && !it->second.External) ReadDrawing(sheet, it->second.Target);
    }
    if (Child(ws, "legacyDrawing")) FNotes.Note("comments");
    if (Child(ws, "dataValidations")) FNotes.Note("data validation");
    if (Child(ws, "conditionalFormatting")) FNotes.Note("conditional formats");
    if (Child(ws, "tableParts")) FNotes.Note("tables");
  }

  TCellArea Area(std::string_view ref, const std::string& part) const {
    const size_t colon = ref.find(':');
    TCellArea a;
    // Without a colon, substr(0, npos) takes the whole text, so "B2" becomes the area from B2 to
    // B2.
    if (!ParseCellRef(ref.substr(0, colon), a.Row1, a.Col1) ||
        (colon != std::string_view::npos && !ParseCellRef(ref.substr(colon + 1), a.Row2, a.Col2)))
      Fail(part, "\"" + std::string(ref) + "\" is no cell area");
    if (colon == std::string_view::npos) {
      a.Row2 = a.Row1;
      a.Col2 = a.Col1;
    }
    return a;
  }

  void ReadColumns(TSheet& sheet, pugi::xml_node cols, const std::string& part) {
    int64_t spans = 0;
    ForEach(cols, "col", [&](pugi::xml_node c) {
      const int64_t min = c.attribute("min").as_llong(0), max = c.attribute("max").as_llong(0);
      // Bounding min and max first keeps the sum in spans from overflowing and the loop below
      // within the sheet.
      if (min < 1 || max < min || max > kMaxCols) Fail(part, "the columns " + std::to_string(min) + " to " + std::to_string(max) + " do not exist");
      spans += max - min + 1;
      // A file can repeat full-width <col> elements, so the total is bounded as well as each span.
      if (spans > kMaxColumnSpans) Fail(part, "it describes more columns than a sheet has");
      // The starting value serves an element that has no width but sets a format.
      double width = kDefaultColWidth / 256.0;
      const bool hasWidth = ParseDouble(c.attribute("width").value(), width);
      const uint32_t format = FormatAt(c, part);
      const bool hidden = BoolAttr(c, "hidden", false);
      // An element that states nothing creates no records.
      if (!hasWidth && format == 0 && !hidden) return;
      for (int64_t k = min; k <= max; ++k) {
        TColRecord& col = sheet.TakeCol(static_cast<int32_t>(k - 1));
        // Widths are stored in 1/256 of a character: 10.5 becomes 2688. A hidden column is
        // expressed as width 0 and loses the width the file gave.
        col.Width = hidden ? 0 : static_cast<int32_t>(std::lround(std::clamp(width, 0.0, 255.0) * 256));
        col.Format = format;
        col.HasFormat = format != 0;
      }
    });
  }

  void ReadCells(TSheet& sheet, pugi::xml_node data, const std::string& part) {
    std::unordered_map<uint64_t, TSharedFormula> shared;
    std::string text;
    std::vector<TRichRun> runs;
    // Starts one before the first row, so a row without an r attribute follows its predecessor:
    // after r="5", which is index 4, comes index 5.
    int32_t r = -1;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
      if (!Is(row, "row")) continue;
      if (pugi::xml_attribute ra = row.attribute("r")) {
        const int64_t v = ra.as_llong(0);
        if (v < 1 || v > kMaxRows) Fail(part, "the row " + std::string(ra.value()) + " does not exist");
        r = static_cast<int32_t>(v - 1);
      } else if (++r >= kMaxRows) {
        Fail(part, "it has more rows than a sheet");
      }
      ReadRowRecord(sheet, row, r, part);
      int32_t col = -1;
      for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (!Is(c, "c")) continue;
        // A cell's own reference decides its place, even if it names another row than the
        // enclosing one. Only a cell without a reference relies on r and on the column after the
        // previous cell.
        int32_t cr = r;
        if (pugi::xml_attribute ref = c.attribute("r")) {
          // Also writes col, from which a following cell without a reference goes on counting.
          if (!ParseCellRef(ref.value(), cr, col)) Fail(part, "\"" + std::string(ref.value()) + "\" is no cell reference");
        } else if (++col >= kMaxCols) {
          Fail(part, "row " + std::to_string(r + 1) + " has more cells than a sheet has columns");
        }
        TCell& cell = sheet.NewCell(cr, col);
        cell.Format = FormatAt(c, part);
        ReadCell(sheet, cell, c, cr, col, shared, text, runs, part);
      }
    }
  }

  void ReadRowRecord(TSheet& sheet, pugi::xml_node row, int32_t r, const std::string& part) {
    double ht = 0;
    const bool hasHeight = ParseDouble(row.attribute("ht").value(), ht);
    const bool hidden = BoolAttr(row, "hidden", false);
    // Hiding is expressed through the height, so a hidden row counts as one with a height of its
    // own.
    const bool custom = BoolAttr(row, "customHeight", false) || hidden;
    const bool formatted = BoolAttr(row, "customFormat", false) && row.attribute("s");
    // Rows that set nothing get no record and keep the defaults of the sheet.
    if (!hasHeight && !custom && !formatted) return;
    TRowRecord& rec = sheet.TakeRow(r);
    // Points become twips: 15 gives 300.
    if (hasHeight) rec.Height = static_cast<int32_t>(std::lround(std::clamp(ht, 0.0, 409.0) * 20));
    if (hidden) rec.Height = 0;
    // Compares the final height, so it has to follow the two assignments above. A height equal to
    // the default is not marked, even when the file calls it custom.
    rec.CustomHeight = custom && rec.Height != kDefaultRowHeightTwips;
    if (formatted) {
      rec.Format = FormatAt(row, part);
      rec.HasFormat = rec.Format != 0;
    }
  }

  // The value of a cell, after its type: shared (s), inline (inlineStr) and formula (str)
  // texts, Booleans, errors, dates (d) and numbers; a formula keeps the value as its result.
  void ReadCell(TSheet& sheet, TCell& cell, pugi::xml_node c, int32_t row, int32_t col,
                std::unordered_map<uint64_t, TSharedFormula>& shared, std::string& text, std::vector<TRichRun>& runs,
                const std::string& part) {
    // Each branch either stores the cell and returns, or fills result. That then becomes the kept
    // result of a formula or, when FormulaText gives no text, the plain value of the cell through
    // the switch at the end.
    const std::string_view type = c.attribute("t").value();
    const pugi::xml_node v = Child(c, "v");
    const pugi::xml_node f = Child(c, "f");
    const char* value = v.child_value();
    auto where = [&] {
      std::string name;
      AppendCellRef(name, row, col);
      return "the cell " + name;
    };
    TFormulaResult result;
    if (type == "s") {
      int64_t index = -1;
      // A shared text cell with no <v> fails here as well, since an empty text is no number.
      if (!ParseInt(value, index) || index < 0 || static_cast<uint64_t>(index) >= FSst.size())
        Fail(part, where() + " names the shared text \"" + value + "\" of " + std::to_string(FSst.size()));
      result.Kind = TCellKind::Text;
      if (!f) {
        // Taking the pool entry itself keeps the font runs of the text; the result of a formula,
        // below, takes only its characters.
        sheet.SetTextEntry(cell, FSst[static_cast<size_t>(index)]);
        return;
      }
      result.Text = FBook.Strings().Text(FSst[static_cast<size_t>(index)]);
    } else if (type == "inlineStr") {
      ReadText(Child(c, "is"), part, text, runs);
      sheet.SetRichText(cell, text, std::move(runs));
      runs = {};
      return;
    } else if (type == "str") {
      text.clear();
      AppendUnescaped(text, value);
      if (!f) {
        sheet.SetText(cell, text);
        return;
      }
      result.Kind = TCellKind::Text;
      result.Text = text;
    } else if (type == "b") {
      if (!v) return;
      result.Kind = TCellKind::Boolean;
      result.Boolean = Trimmed(value) == "1" || Trimmed(value) == "true";
    } else if (type == "e") {
      if (!v) return;
      result.Kind = TCellKind::Error;
      // An error name the model does not know is kept as #N/A and does not fail the read.
      if (!CellErrorOfText(Trimmed(value), result.Error)) result.Error = errNA;
    } else if (v && *value) {
      double number = 0;
      const bool ok = type == "d" ? IsoDateToSerial(value, number) : ParseDouble(value, number);
      if (!ok) Fail(part, where() + " holds \"" + std::string(value) + "\", which is no number");
      result.Kind = TCellKind::Number;
      result.Number = number;
    }
    if (f) {
      std::string formula = FormulaText(f, row, col, shared);
      // The formula is empty for array formulas, data tables and groups whose first cell was not
      // found. The result has not been moved in that case, so the switch can still store it.
      if (!formula.empty()) {
        sheet.SetFormula(cell, formula, std::move(result));
        return;
      }
    }
    // The default case is a cell without a value: it keeps the format set by ReadCells and nothing
    // else.
    switch (result.Kind) {
      case TCellKind::Number: sheet.SetNumber(cell, result.Number); break;
      case TCellKind::Text: sheet.SetText(cell, result.Text); break;
      case TCellKind::Boolean: sheet.SetBoolean(cell, result.Boolean); break;
      case TCellKind::Error: sheet.SetError(cell, result.Error); break;
      default: break;
    }
  }

  // The formula text of a cell: its own, or the shared formula of its group moved to it; ""
  // for an array or table formula, whose cells keep only their values.
  std::string FormulaText(pugi::xml_node f, int32_t row, int32_t col, std::unordered_map<uint64_t, TSharedFormula>& shared) {
    const std::string_view kind = f.attribute("t").value();
    std::string text;
    AppendUnescaped(text, f.child_value());
    // The model keeps formulas without the leading equals sign, which some files write.
    if (!text.empty() && text.front() == '=') text.erase(0, 1);
    if (kind == "array" || kind == "dataTable") {
      FNotes.Note(kind == "array" ? "array formulas (values kept)" : "data tables (values kept)");
      return "";
    }
    if (kind != "shared") return text;
    // The cells of a group carry the same si number. The one with the text must come earlier in
    // the sheet than those without, because the cells are read in a single pass.
    const uint64_t si = f.attribute("si").as_ullong(UINT64_MAX);
    if (!text.empty()) {
      // A later text under the same number replaces this one for the cells that follow.
      shared[si] = TSharedFormula{row, col, text};
      return text;
    }
    auto it = shared.find(si);
    if (it == shared.end()) {
      FNotes.Note("formulas of a missing shared formula (values kept)");
      return "";
    }
    // The shift is the distance from the defining cell: a formula given in B2 and used in B5 moves
    // by 3 rows and 0 columns.
    return ShiftFormulaReferences(it->second.Text, row - it->second.Row, col - it->second.Col);
  }

  void ReadHyperlink(TSheet& sheet, pugi::xml_node h, const TRels& rels, const std::string& part) {
    THyperlink link;
    link.Area = Area(h.attribute("ref").value(), part);
    const std::string location = h.attribute("location").value();
    std::string target;
    if (pugi::xml_attribute rid = PrefixedAttr(h, "id")) {
      auto it = rels.find(rid.value());
      // An id without a relationship leaves the target empty, so the link can still stand on its
      // location alone.
      if (it != rels.end()) target = it->second.Target;
    }
    if (target.empty() && location.empty()) return;
    if (target.empty()) {
      link.Address = location;
      link.Kind = THyperlinkKind::Workbook;
    } else {
      if (target.compare(0, 8, "file:///") == 0 && target.compare(8, 2, "\\\\") == 0) target.erase(0, 8);
      // The target "a.xlsx" with the location "Sheet2!B1" is stored as "a.xlsx#Sheet2!B1".
      link.Address = location.empty() ? target : target + "#" + location;
      link.Kind = HyperlinkKindOfAddress(target);
      // Kind Workbook is reserved for links with a location only, so a target that looks like one
      // is stored as a file.
      if (link.Kind == THyperlinkKind::Workbook) link.Kind = THyperlinkKind::File;
    }
    link.ScreenTip = h.attribute("tooltip").value();
    sheet.Hyperlinks.push_back(std::move(link));
  }

  static void ReadPageSetup(TSheet& sheet, pugi::xml_node ws) {
    TPageSetup& p = sheet.PageSetup;
    if (pugi::xml_node m = Child(ws, "pageMargins")) {
      auto margin = [&](const char* name, double& out) {
        double v;
        // A margin that is missing, unreadable or outside 0 to 49 inches leaves the value the
        // sheet already has.
        if (ParseDouble(m.attribute(name).value(), v) && v >= 0 && v <= 49) out = v;
      };
      margin("left", p.LeftMargin);
      margin("right", p.RightMargin);
      margin("top", p.TopMargin);
      margin("bottom", p.BottomMargin);
      margin("header", p.HeaderMargin);
      margin("footer", p.FooterMargin);
    }
    if (pugi::xml_node s = Child(ws, "pageSetup")) {
      p.PaperSize = std::clamp(s.attribute("paperSize").as_int(0), 0, 0xFFFF);
      // A missing scale reads as 100; 5 is raised to 10 and 500 lowered to 400.
      p.Scale = std::clamp(s.attribute("scale").as_int(100), 10, 400);
      p.Resolution = std::clamp(s.attribute("horizontalDpi").as_int(0), 0, 0xFFFF);
      p.Landscape = std::string_view(s.attribute("orientation").value()) == "landscape";
    }
    if (pugi::xml_node hf = Child(ws, "headerFooter")) {
      p.Header = Child(hf, "oddHeader").child_value();
      p.Footer = Child(hf, "oddFooter").child_value();
    }
  }

  // ---- drawings -------------------------------------------------------------------------------

  // One corner of an anchor: cell and offset, the offset as a fraction of the cell.
  static TAnchorPoint Corner(const TSheet& sheet, pugi::xml_node m) {
    TAnchorPoint p;
    // A missing or unreadable element reads as 0, and the clamp keeps the corner on the sheet.
    p.Col = std::clamp(std::atoi(Child(m, "col").child_value()), 0, kMaxCols - 1);
    p.Row = std::clamp(std::atoi(Child(m, "row").child_value()), 0, kMaxRows - 1);
    const double colOff = std::atof(Child(m, "colOff").child_value());
    const double rowOff = std::atof(Child(m, "rowOff").child_value());
    const double w = static_cast<double>(ColumnEmu(sheet, p.Col)), h = static_cast<double>(RowEmu(sheet, p.Row));
    // An offset of 304800 EMU in a column 609600 EMU wide gives 0.5. A column of width 0 cannot be
    // divided by and gives 0.
    p.ColOffset = w > 0 ? std::clamp(colOff / w, 0.0, 1.0) : 0;
    p.RowOffset = h > 0 ? std::clamp(rowOff / h, 0.0, 1.0) : 0;
    return p;
  }

  // The corner `cx` by `cy` EMU beyond `from`, walking the columns and rows (within a budget
  // for the whole package, so huge extents cannot keep the reader walking).
  TAnchorPoint Beyond(const TSheet& sheet, TAnchorPoint from, double cx, double cy, const std::string& part) {
    TAnchorPoint to = from;
    auto step = [&] {
      // Counts every column and row stepped over in a member, so many pictures share one budget.
      if (++FWalked > kMaxWalkedCells) Fail(part, "its pictures reach over more cells than a package may place them on");
    };
    // x is measured from the left edge of the starting column, hence the offset within it is
    // added. With columns of 600000 EMU, an offset of 0.5 and cx 900000 it starts at 1200000; two
    // columns are taken off, and the corner lands two columns on at offset 0.
    double x = from.ColOffset * static_cast<double>(ColumnEmu(sheet, from.Col)) + std::max(cx, 0.0);
    // With >= a corner exactly on an edge belongs to the next column. The walk stops at the last
    // column, where the clamp below holds what remains to an offset of 1.
    for (double w; to.Col < kMaxCols - 1 && x >= (w = static_cast<double>(ColumnEmu(sheet, to.Col))) && w > 0; ++to.Col, step()) x -= w;
    double y = from.RowOffset * static_cast<double>(RowEmu(sheet, from.Row)) + std::max(cy, 0.0);
    for (double h; to.Row < kMaxRows - 1 && y >= (h = static_cast<double>(RowEmu(sheet, to.Row))) && h > 0; ++to.Row, step()) y -= h;
    const double w = static_cast<double>(ColumnEmu(sheet, to.Col)), h = static_cast<double>(RowEmu(sheet, to.Row));
    to.ColOffset = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0;
    to.RowOffset = h > 0 ? std::clamp(y / h, 0.0, 1.0) : 0;
    return to;
  }

  void ReadDrawing(TSheet& sheet, const std::string& part) {
    TXmlPart doc;
    if (!Parse(part, kMaxSmallPart, false, doc)) return;
    const TRels rels = Rels(part);
    for (pugi::xml_node a = doc.Doc.document_element().first_child(); a; a = a.next_sibling()) {
      const std::string_view kind = Local(a.name());
      if (kind != "twoCellAnchor" && kind != "oneCellAnchor" && kind != "absoluteAnchor") continue;
      const pugi::xml_node pic = Child(a, "pic");
      if (!pic) {
        FNotes.Note(Child(a, "graphicFrame") ? "charts" : "drawn shapes");
        continue;
      }
      auto it = rels.find(PrefixedAttr(Child(Child(pic, "blipFill"), "blip"), "embed").value());
      if (it == rels.end() || it->second.External) {
        FNotes.Note("pictures without their image");
        continue;
      }
      const uint32_t id = PictureId(it->second.Target);
      if (id == 0) continue;
      TSheetPicture p;
      p.PicId = id;
      const pugi::xml_node ext = Child(a, "ext");
      // The anchor's own extent, used by the two kinds that have no second corner.
      const double cx = std::atof(ext.attribute("cx").value()), cy = std::atof(ext.attribute("cy").value());
      if (kind == "twoCellAnchor") {
        p.From = Corner(sheet, Child(a, "from"));
        p.To = Corner(sheet, Child(a, "to"));
        // Without one of these values the picture is resized along with the cells under it.
        p.SizeFixed = std::string_view(a.attribute("editAs").value()) == "oneCell" ||
                      std::string_view(a.attribute("editAs").value()) == "absolute";
      } else if (kind == "oneCellAnchor") {
        p.From = Corner(sheet, Child(a, "from"));
        p.To = Beyond(sheet, p.From, cx, cy, part);
        p.SizeFixed = true;
      } else {
        const pugi::xml_node pos = Child(a, "pos");
        // An absolute anchor takes two walks: from a default anchor point to pos, then from there
        // by the extent. Both count against the budget.
        p.From = Beyond(sheet, TAnchorPoint{}, std::atof(pos.attribute("x").value()), std::atof(pos.attribute("y").value()), part);
        p.To = Beyond(sheet, p.From, cx, cy, part);
        p.SizeFixed = true;
      }
      const pugi::xml_node fill = Child(Child(Child(pic, "spPr"), "solidFill"), "srgbClr");
      if (fill) p.FillColor = static_cast<uint32_t>(std::strtoul(fill.attribute("val").value(), nullptr, 16) & 0xFFFFFF);
      sheet.Pictures.push_back(p);
    }
  }

  // The store id of a media part (stored at its first use); 0 when it is no picture the
  // workbook keeps.
  uint32_t PictureId(const std::string& part) {
    // Answers are kept for each part, 0 included, so a picture used on many sheets is stored once
    // and a refused one is noted once.
    auto it = FPictureOfPart.find(part);
    if (it != FPictureOfPart.end()) return it->second;
    uint32_t id = 0;
    // Stands outside the try: a part over its cap fails the whole read, while a kind of picture
    // the store refuses only leaves a note.
    std::string bytes = PartBytes(part, kMaxPicturePart, false);
    try {
      TStoredPicture picture;
      picture.Type = DetectPictureType(bytes);
      picture.Bytes = PictureBytesForStore(picture.Type, std::move(bytes));
      FBook.Pictures.push_back(std::move(picture));
      // Taken after push_back, so ids count from 1 and 0 stays free to mean no picture.
      id = static_cast<uint32_t>(FBook.Pictures.size());
    } catch (const ESheetError&) {
      FNotes.Note("pictures of other kinds than PNG, JPEG, EMF and BMP");
    }
    FPictureOfPart.emplace(part, id);
    return id;
  }

  // ---- names ----------------------------------------------------------------------------------

  void ReadNames(pugi::xml_node names) {
    ForEach(names, "definedName", [&](pugi::xml_node n) {
      const std::string name = n.attribute("name").value();
      if (n.attribute("localSheetId")) {
        FNotes.Note("names of one sheet");
        return;
      }
      if (name.compare(0, 6, "_xlnm.") == 0) {
        FNotes.Note("built-in names (print areas and titles)");
        return;
      }
      if (!DefinedNameFault(name).empty()) {
        FNotes.Note("names the workbook cannot take");
        return;
      }
      // Names are compared without regard to case: of "Rate" and "RATE" the first is kept. The key
      // is entered after the tests above, so a name skipped there does not block a later one that
      // fits.
      if (!FNameKeys.insert(UpperText(name)).second) return;
      std::string text;
      AppendUnescaped(text, n.child_value());
      if (!text.empty() && text.front() == '=') text.erase(0, 1);
      FBook.Names.push_back(TDefinedName{name, text});
    });
  }

  std::string FFileName;
  platform::ZipArchive FZip;
  TWorkbook& FBook;
  TReadNotes& FNotes;
  uint64_t FRead = 0;                       // bytes inflated so far
  // Stay empty when the workbook names no such part, which ReadStyles and ReadSharedStrings take
  // as nothing to read.
  std::string FStylesPart, FSstPart;
  std::vector<uint32_t> FFonts;             // file font -> model font
  std::vector<uint32_t> FFormats;           // file cell format -> model format
  std::vector<uint32_t> FSst;               // shared text -> pool entry (one reference held)
  std::unordered_set<std::string> FNameKeys;  // the names kept, upper-cased
  int64_t FWalked = 0;                      // cells walked to place pictures
  // Media part to store id, with 0 for a part already refused.
  std::unordered_map<std::string, uint32_t> FPictureOfPart;
};

}  // namespace

void ReadXlsx(const std::string& fileName, TWorkbook& book, TReadNotes& notes) {
  // The reader is a temporary, so the shared text references are given back as soon as Read is
  // done. After an exception the book holds whatever was read up to that point.
  TPackageReader(fileName, book, notes).Read();
}

}  // namespace sheetserver
