/*
 * Reads a BIFF8 workbook stream into the workbook model. The globals come first and are kept raw,
 * because a record there may depend on one that follows it; styles, shared texts, pictures and
 * sheet names are built from them afterwards, and then the worksheets are read at the positions
 * the globals gave. Cells refer to formats and shared texts by record number, so the tables keep
 * file order and hold a place even for entries that are left out. A formula waits for the records
 * after it before it reaches its cell, and pictures are settled at the end of a sheet. Broken
 * structure raises ESheetError with a byte position, while content the model does not take is
 * reported through the notes.
 */
#include "sheetserver/xls/XlsReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <zlib.h>

#include "platform/text/CodePage.h"
#include "sheetserver/xls/BiffRecords_p.h"
#include "sheetserver/xls/CompoundFile.h"
#include "sheetserver/book/Pictures.h"
#include "sheetserver/book/SheetParts.h"
#include "sheetserver/book/TextRules.h"
#include "sheetserver/xls/XlsFormula.h"

namespace sheetserver {
namespace {

constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kBiff5 = 0x0500;
constexpr uint16_t kWorksheetKind = 0x0010;
// Compared with a count of UTF-16 units, not of UTF-8 bytes.
constexpr size_t kMaxCellChars = 32767;
// Columns are 0-based here, so 255 is the last valid one.
constexpr int32_t kReaderXlsCols = 256;
// Cell format 15 is the default cell format of every workbook.
constexpr uint16_t kDefaultXf = 15;
// What a picture may inflate to, and how deep drawing containers may nest.
constexpr uint64_t kMaxPictureBytes = uint64_t{256} << 20;
constexpr int kMaxDrawingDepth = 16;
// The shape type a drawing record must have for ReadPictures to take it as a picture.
constexpr uint16_t kReaderPictureFrame = 75;
constexpr uint16_t kObjPicture = 8;

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// A view into the stream, not a copy, so the stream has to outlive the record and the TFields made
// from it.
struct TRecord {
  uint16_t Id = 0;
  std::string_view Data;
  size_t Offset = 0;  // of the record's head in the stream
};

// The fields of a record, read in order, and of the CONTINUE records that continue it. Every
// read checks what remains; a text's characters that run into the next part go on there after
// an option byte, as the format continues them.
class TFields {
public:
  // Keeps a reference to the file name and views of the data; both must outlive this object.
  TFields(const std::string& file, const TRecord& r) : FFile(file), FId(r.Id), FOffset(r.Offset), FFirst(r.Data) {}
  void AddPart(std::string_view data) { FMore.push_back(data); }

  // The position reported is that of the first record, even when the fault lies in a CONTINUE
  // record behind it.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ESheetError("Cannot read the workbook \"" + FFile + "\": the record 0x" + Hex4(FId) + " at byte " +
                      std::to_string(FOffset) + " " + what);
  }

  // Bytes left in all parts.
  size_t Left() const {
    // Counts from the read position over the later parts too, so a size checked against it may
    // span CONTINUE records. The option bytes that open continued text are included.
    size_t n = Part(FPart).size() - FPos;
    for (size_t k = FPart + 1; k < Parts(); ++k) n += Part(k).size();
    return n;
  }
  bool AtEnd() const { return Left() == 0; }

  uint8_t U8() {
    // A loop rather than a test, so that empty CONTINUE records are stepped over. The move to the
    // next part happens at the next read and not when a part runs out; Chars relies on this to
    // notice the boundary and take the option byte.
    while (FPos == Part(FPart).size()) {
      if (FPart + 1 == Parts()) Fail("ends early");
      ++FPart;
      FPos = 0;
    }
    return static_cast<uint8_t>(Part(FPart)[FPos++]);
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    // Built from single bytes, low byte first, so a number may be split between two parts. The low
    // byte is read in its own statement because the operands of | have no fixed order.
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | static_cast<uint32_t>(U16()) << 16;
  }
  // The bits may form an infinity or a NaN; callers pass the result through Finite, Margin or
  // their own isfinite test.
  double F64() {
    uint64_t bits = U32();
    bits |= static_cast<uint64_t>(U32()) << 32;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  void Skip(size_t n) {
    // Checked before moving, so the loop below can step to the next part without asking whether
    // there is one.
    if (n > Left()) Fail("ends early");
    while (n > 0) {
      const size_t here = std::min(n, Part(FPart).size() - FPos);
      FPos += here;
      n -= here;
      if (n > 0) {
        ++FPart;
        FPos = 0;
      }
    }
  }
  // `count` characters, compressed or not; at the end of a part the next one opens with the
  // option byte that says how its characters are stored.
  std::string Chars(size_t count, bool wide) {
    // A character takes at least one byte, so a larger count cannot be true. Testing it first also
    // bounds the memory reserved below.
    if (count > Left()) Fail("holds a text longer than the record");
    std::u16string units;
    units.reserve(count);
    while (units.size() < count) {
      const size_t size = wide ? 2 : 1;
      // Less than one character is left here, so the text goes on in the next part, whose option
      // byte sets the width anew. Ten compressed characters with six bytes left give six units; if
      // the next part opens with 1, the other four take eight bytes.
      if (Part(FPart).size() - FPos < size) {
        if (FPart + 1 == Parts()) Fail("ends inside a text");
        ++FPart;
        FPos = 0;
        wide = (U8() & 1) != 0;
        continue;
      }
      const std::string_view part = Part(FPart);
      // Takes whole characters up to the end of the part or of the text, whichever comes first.
      const size_t take = std::min(count - units.size(), (part.size() - FPos) / size);
      for (size_t i = 0; i < take; ++i, FPos += size)
        units.push_back(wide ? static_cast<char16_t>(static_cast<uint8_t>(part[FPos]) | static_cast<uint8_t>(part[FPos + 1]) << 8)
                             : static_cast<char16_t>(static_cast<uint8_t>(part[FPos])));
    }
    // Converted after all units are gathered, so a surrogate pair split between two parts still
    // becomes one character.
    return platform::Utf16ToUtf8(units);
  }
  // A text with a two-byte (XLUnicodeString) or one-byte (ShortXLUnicodeString) count.
  std::string Text16() {
    // The count comes before the flag byte, and bit 0 of the flags says whether characters are two
    // bytes wide. The other flag bits are not looked at.
    const size_t count = U16();
    return Chars(count, (U8() & 1) != 0);
  }
  std::string Text8() {
    const size_t count = U8();
    return Chars(count, (U8() & 1) != 0);
  }
  // A text of a hyperlink: its length in characters with the closing zero, then UTF-16 units.
  std::string LinkText() {
    const uint32_t count = U32();
    if (count == 0) return "";
    // Dividing what is left avoids the overflow that doubling a 32-bit count could cause. The text
    // "abc" has the count 4, and the closing zero is taken off after reading.
    if (count > Left() / 2) Fail("holds a link text longer than the record");
    std::string text = Chars(count, true);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  // The rest of the current part.
  // The rest of the current part (and the next part when this one is done).
  std::string_view Rest() {
    // Together with AtEnd this collects a record and its continuations piece by piece. An empty
    // part yields an empty view, but the next call moves past it, so such a loop still ends.
    if (FPos == Part(FPart).size() && FPart + 1 < Parts()) {
      ++FPart;
      FPos = 0;
    }
    std::string_view r = Part(FPart).substr(FPos);
    FPos = Part(FPart).size();
    return r;
  }

private:
  size_t Parts() const noexcept { return 1 + FMore.size(); }
  std::string_view Part(size_t k) const noexcept { return k == 0 ? FFirst : FMore[k - 1]; }

  // A reference, not a copy: the name belongs to the caller of the reader.
  const std::string& FFile;
  uint16_t FId;
  size_t FOffset;
  std::string_view FFirst;
  std::vector<std::string_view> FMore;  // the CONTINUE records' data
  // FPos may equal the size of its part, meaning that the part is used up and the next read moves
  // on.
  size_t FPart = 0, FPos = 0;
};

// The fields of an XF record as stored, split into their bits by BuildStyles once fonts, number
// formats and palette are known.
struct TXfRecord {
  uint16_t Font = 0, NumFmt = 0;
  uint8_t Align = 0x20;
  uint32_t Border1 = 0, Border2 = 0;
  uint16_t Fill = 0;
};

// Position is the offset in the stream of the sheet's BOF record. Kind 0 is a worksheet; sheets of
// other kinds are noted and left out.
struct TBoundSheet {
  uint32_t Position = 0;
  uint8_t Kind = 0;
  std::string Name;
};

// Kept undecoded until the sheets are known, since the definition may refer to them. A Sheet other
// than 0 ties the name to one sheet, and the bit 0x20 of Flags marks a built-in name.
struct TNameRecord {
  uint16_t Flags = 0;
  uint16_t Sheet = 0;
  std::string Name;
  std::string Tokens;
};

// A cell whose formula refers to a shared or array formula (ptgExp), with its saved value.
struct TPendingFormula {
  int32_t Row = 0, Col = 0;
  uint32_t Format = 0;
  TFormulaResult Result;
  std::string Tokens;  // its own tokens; empty for a ptgExp cell
  // A BaseRow of -1 means that the cell has tokens of its own; CommitPending sets -2 once it has
  // noted a group it cannot use.
  int32_t BaseRow = -1, BaseCol = -1;  // the ptgExp cell's group
  // Set when the saved value is a text, which arrives in a STRING record after the formula.
  bool WantsString = false;
};

// The formula of a rectangle of cells, stored once. Array marks the groups whose cells keep just
// their values.
struct TSharedFormula {
  int32_t Row1, Row2, Col1, Col2;
  std::string Tokens;
  bool Array;
};

// One use reads one workbook: Read fills the globals' tables, turns them into model tables and
// then reads the sheets with them. The stream, file name, book and notes are borrowed and must
// outlive the reader.
class TBiffReader {
public:
  TBiffReader(std::string_view stream, const std::string& file, TWorkbook& book, TReadNotes& notes)
      : F(stream), FFile(file), FBook(book), FNotes(notes) {
    // Marks entries the file does not set; a real colour is at most 0xFFFFFF, so the two cannot be
    // confused.
    FPaletteRgb.fill(UINT32_MAX);
  }

  ~TBiffReader() {
    // Gives back the reference FSst holds on each pool entry. As a destructor it runs after a
    // failed read too, so texts no cell took do not stay referenced.
    for (uint32_t index : FSst) FBook.StringsForRead().Release(index);
  }

  void Read() {
    size_t pos = 0;
    // The order of these steps matters: BuildStyles prepares the book and the font table, which
    // the shared texts need for their runs, and the texts and picture store must be there before a
    // sheet names them.
    ReadGlobals(pos);
    FGlobalsEnd = pos;
    BuildStyles();
    BuildSharedTexts();
    BuildPictureStore();
    // -1 stands for a file sheet that gets no sheet in the model. The slots keep file order,
    // because 3-D references and BOUNDSHEET records count every sheet.
    for (size_t i = 0; i < FSheets.size(); ++i) FSheetOfFile.push_back(-1);
    for (size_t i = 0; i < FSheets.size(); ++i) {
      const TBoundSheet& s = FSheets[i];
      if (s.Kind != 0) {
        FNotes.Note(s.Kind == 2 ? "chart sheets" : "macro and module sheets");
        continue;
      }
      FSheetOfFile[i] = static_cast<int>(FBook.SheetCount());
    }
    // Done before the first sheet is read, because its formulas may refer to sheets that come
    // later in the file.
    BuildFormulaNames();
    for (size_t i = 0; i < FSheets.size(); ++i)
      if (FSheetOfFile[i] >= 0) ReadSheet(FBook.AddSheet(FSheets[i].Name), FSheets[i].Position);
    // A file holding nothing but chart or macro sheets is refused here, since those were skipped
    // above.
    if (FBook.SheetCount() == 0) FailAt(0, "the workbook has no worksheet");
    BuildNames();
  }

private:
  [[noreturn]] void FailAt(size_t offset, const std::string& what) const {
    throw ESheetError("Cannot read the workbook \"" + FFile + "\": at byte " + std::to_string(offset) + ": " + what);
  }

  // The record at `pos` (advanced past it); false at the end of the stream.
  bool Next(size_t& pos, TRecord& r) const {
    // Ending exactly on a record boundary is the normal end; one to three stray bytes are an
    // error.
    if (pos >= F.size()) return false;
    if (F.size() - pos < 4) FailAt(pos, "the stream ends inside a record head");
    r.Id = static_cast<uint16_t>(static_cast<uint8_t>(F[pos]) | static_cast<uint8_t>(F[pos + 1]) << 8);
    const size_t length = static_cast<uint8_t>(F[pos + 2]) | static_cast<uint8_t>(F[pos + 3]) << 8;
    if (length > kMaxRecordData) FailAt(pos, "the record 0x" + Hex4(r.Id) + " claims " + std::to_string(length) + " bytes, more than a record holds");
    // Four bytes are known to be there, so the subtraction cannot wrap, as adding to pos might.
    if (F.size() - pos - 4 < length) FailAt(pos, "the record 0x" + Hex4(r.Id) + " runs past the end of the stream");
    r.Offset = pos;
    r.Data = F.substr(pos + 4, length);
    pos += 4 + length;
    return true;
  }

  // The record's fields with the CONTINUE records that follow it.
  TFields Continued(const TRecord& first, size_t& pos) const {
    // Looks ahead with its own position and moves pos just past CONTINUE records, so the first
    // record of another kind is left for the caller's loop.
    TFields fields(FFile, first);
    for (TRecord r; pos < F.size();) {
      size_t at = pos;
      if (!Next(at, r) || r.Id != biff::rtContinue) break;
      fields.AddPart(r.Data);
      pos = at;
    }
    return fields;
  }

  void CheckBof(const TRecord& r, uint16_t kind) const {
    if (r.Id != biff::rtBof) FailAt(r.Offset, "a substream does not begin with its BOF record");
    TFields f(FFile, r);
    const uint16_t version = f.U16(), dt = f.U16();
    // Version 0 is kept out of the "older format" message and falls to the next test: 0x0500 is
    // reported as an older workbook, 0x0000 as not BIFF8.
    if (version == kBiff5 || (version < kBiff8 && version != 0)) FailAt(r.Offset, "it is a workbook of an older binary format (BIFF5/BIFF7), which is not read");
    if (version != kBiff8) FailAt(r.Offset, "the substream's version 0x" + Hex4(version) + " is not BIFF8");
    if (kind && dt != kind) FailAt(r.Offset, "a worksheet's substream is of kind 0x" + Hex4(dt));
  }

  // ---- workbook globals -----------------------------------------------------------------------

  void ReadGlobals(size_t& pos) {
    TRecord r;
    // Leaves pos behind the globals' EOF record, which Read stores as the start of the space the
    // sheets may fill.
    if (!Next(pos, r)) FailAt(0, "the workbook stream is empty");
    CheckBof(r, 0x0005);
    bool ended = false;
    while (!ended && Next(pos, r)) {
      switch (r.Id) {
        // Stops at once, because the records that follow could not be understood.
        case biff::rtFilePass: FailAt(r.Offset, "it is encrypted (protected by a password)");
        case biff::rtFont: ReadFont(r); break;
        case biff::rtFormat: {
          TFields f(FFile, r);
          const uint16_t id = f.U16();
          // A format number met again replaces the earlier text.
          FNumFmts[id] = f.Text16();
          break;
        }
        case biff::rtXf: ReadXf(r); break;
        case biff::rtPalette: ReadPalette(r); break;
        case biff::rtBoundSheet: {
          TFields f(FFile, r);
          TBoundSheet s;
          s.Position = f.U32();
          f.U8();
          s.Kind = f.U8();
          s.Name = f.Text8();
          if (s.Name.empty()) f.Fail("names a sheet without a name");
          FSheets.push_back(std::move(s));
          break;
        }
        case biff::rtSupBook: {
          TFields f(FFile, r);
          f.U16();
          // An entry is added for other workbooks too, since EXTERNSHEET refers to SUPBOOK records
          // by number. The size test comes first and keeps the second field from being read in a
          // record of another form.
          FSelfBook.push_back(r.Data.size() == 4 && f.U16() == 0x0401);
          break;
        }
        case biff::rtExternSheet: {
          TFields f = Continued(r, pos);
          const size_t count = f.U16();
          // An entry is three 16-bit fields, six bytes, and the count is checked against that
          // before the loop trusts it.
          if (count > f.Left() / 6) f.Fail("counts more entries than it holds");
          for (size_t i = 0; i < count; ++i) {
            const uint16_t book = f.U16(), first = f.U16(), last = f.U16();
            FEntries.push_back({book, first, last});
          }
          break;
        }
        case biff::rtName: ReadName(r); break;
        case biff::rtMsoDrawingGroup: {
          TFields f = Continued(r, pos);
          std::string group;
          group.reserve(f.Left());
          while (!f.AtEnd()) group.append(f.Rest());
          // Appended rather than assigned: the drawing data may be spread over several of these
          // records and is parsed as one run of bytes.
          FDrawingGroup += group;
          break;
        }
        case biff::rtSst: ReadSharedTexts(Continued(r, pos)); break;
        case biff::rtEof: ended = true; break;
        default: break;
      }
    }
    // Without the EOF record the globals may be cut short, so nothing is built from them.
    if (!ended) FailAt(pos, "the workbook globals end without their EOF record");
  }

  void ReadFont(const TRecord& r) {
    TFields f(FFile, r);
    TXlsFont font;
    // Held between 20 and 8180, so a height of 0 becomes 20.
    font.Height = std::clamp<int32_t>(f.U16(), 20, 8180);
    const uint16_t flags = f.U16();
    font.Italic = (flags & 0x02) != 0;
    font.StrikeOut = (flags & 0x08) != 0;
    const uint16_t color = f.U16();
    // Compared before it is narrowed to a byte, otherwise 0x0108 would turn into colour 8. The
    // number is still the file's own; BuildStyles maps it, as the palette may come after the
    // fonts.
    font.Color = color < kColorAuto ? static_cast<uint8_t>(color) : kColorAuto;
    font.Bold = f.U16() >= 700;
    f.U16();
    const uint8_t underline = f.U8();
    // The codes 0x21 and 0x22 are folded into plain single and double underlines; unknown codes
    // mean none.
    font.Underline = (underline == 1 || underline == 0x21) ? TUnderline::Single
                     : (underline == 2 || underline == 0x22) ? TUnderline::Double : TUnderline::None;
    f.Skip(3);
    font.Name = f.Text8();
    // Kept in file order with duplicates, because cell formats and text runs count FONT records.
    FFonts.push_back(std::move(font));
  }

  // The position of the record among the XF records is the number by which cells, rows and columns
  // name it, so none may be skipped.
  void ReadXf(const TRecord& r) {
    TFields f(FFile, r);
    TXfRecord x;
    x.Font = f.U16();
    x.NumFmt = f.U16();
    f.U16();
    x.Align = f.U8();
    f.Skip(3);
    x.Border1 = f.U32();
    x.Border2 = f.U32();
    x.Fill = f.U16();
    FXfs.push_back(x);
  }

  void ReadPalette(const TRecord& r) {
    TFields f(FFile, r);
    const size_t count = f.U16();
    if (count > f.Left() / 4) f.Fail("counts more colours than it holds");
    // The file's colours start at index 8: entry 0 goes to 8 and entry 55 to 63. Further entries
    // are ignored.
    for (size_t i = 0; i < count && i + 8 < 64; ++i) {
      const uint32_t red = f.U8(), green = f.U8(), blue = f.U8();
      f.U8();
      FPaletteRgb[i + 8] = red << 16 | green << 8 | blue;
    }
  }

  void ReadName(const TRecord& r) {
    TFields f(FFile, r);
    TNameRecord n;
    n.Flags = f.U16();
    f.U8();
    // The lengths of the name and of its definition both stand ahead of the texts, so they are
    // read here and used below. The definition follows the name directly.
    const size_t chars = f.U8();
    const size_t size = f.U16();
    f.U16();
    n.Sheet = f.U16();
    f.Skip(4);
    const bool wide = (f.U8() & 1) != 0;
    n.Name = f.Chars(chars, wide);
    if (size > f.Left()) f.Fail("holds a definition longer than the record");
    for (size_t i = 0; i < size; ++i) n.Tokens.push_back(static_cast<char>(f.U8()));
    FNames.push_back(std::move(n));
  }

  // The shared texts: a count, then each text with its runs and extra data, continued over
  // CONTINUE records.
  void ReadSharedTexts(TFields f) {
    // The first number is passed over; the second counts the texts that are stored.
    f.U32();
    const size_t count = f.U32();
    // A text takes at least three bytes, two for its length and one for its flags, which bounds
    // the reserve below.
    if (count > f.Left() / 3) f.Fail("counts " + std::to_string(count) + " texts, more than it holds");
    FSstText.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const size_t chars = f.U16();
      const uint8_t flags = f.U8();
      // The run count and the extra size are there just when their flag is set and stand before
      // the characters, while the data they measure comes after. Reading in another order would
      // misplace every later text.
      const size_t runs = (flags & 0x08) ? f.U16() : 0;
      const size_t ext = (flags & 0x04) ? f.U32() : 0;
      std::string text = f.Chars(chars, (flags & 1) != 0);
      if (runs * 4 > f.Left()) f.Fail("holds a text with more runs than the table holds");
      std::vector<std::pair<uint16_t, uint16_t>> xlsRuns(runs);
      for (auto& [ch, font] : xlsRuns) {
        ch = f.U16();
        font = f.U16();
      }
      // The extra data is not used, but has to be passed to reach the next text.
      f.Skip(ext);
      // Added even when empty or repeated, since LABELSST cells name a text by its position.
      FSstText.emplace_back(std::move(text), std::move(xlsRuns));
    }
  }

  // ---- the model's styles, texts and pictures -------------------------------------------------

  uint8_t Color(uint32_t index) const {
    // Callers pass shifted words that still carry neighbouring fields above the colour, so the low
    // seven bits are cut out here.
    index &= 0x7F;
    if (index >= kColorAuto) return kColorAuto;
    // Indexes below 8 are fixed, and an entry equal to the model's own palette keeps its index.
    // This needs the palette completed by BuildStyles.
    if (index < 8 || FPaletteRgb[index] == PaletteRgb(static_cast<uint8_t>(index))) return static_cast<uint8_t>(index);
    const uint32_t rgb = FPaletteRgb[index];
    // Swaps red and blue for the lookup: 0x112233 in the file's palette is passed as 0x332211. The
    // model keeps its own palette, so a colour the file redefined becomes the nearest one there.
    return NearestPaletteIndex(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }

  // Font numbers skip 4: number n > 4 is FONT record n - 1.
  uint32_t ModelFont(uint16_t number) const {
    // Number 3 is record 3 and number 5 is record 4. The unused number 4 and numbers past the last
    // font give model font 0 instead of an error.
    const size_t record = number < 4 ? number : number - 1;
    if (number == 4 || record >= FModelFonts.size()) return 0;
    return FModelFonts[record];
  }

  void BuildStyles() {
    // Fills what the file left unset so that Color can compare real values. Entries 0 to 7 stay
    // unset, since Color returns those indexes without a lookup.
    for (size_t i = 8; i < 64; ++i)
      if (FPaletteRgb[i] == UINT32_MAX) FPaletteRgb[i] = PaletteRgb(static_cast<uint8_t>(i));
    FBook.ClearForRead(FFonts.empty() ? DefaultWorkbookFont() : FFonts.front());
    TStyleTable& table = FBook.Styles();
    for (TXlsFont& font : FFonts) {
      // Mapped before interning, as the font table should hold colours of the model and not of the
      // file.
      font.Color = Color(font.Color);
      FModelFonts.push_back(table.InternFont(font));
    }
    for (const TXfRecord& x : FXfs) {
      TCellFormat f;
      f.Font = ModelFont(x.Font);
      std::string text;
      // A format text in the file wins over the built-in one with the same number; a number known
      // to neither gets an empty text.
      if (auto it = FNumFmts.find(x.NumFmt); it != FNumFmts.end()) text = it->second;
      else if (!BuiltinNumFmtText(x.NumFmt, text)) text.clear();
      f.NumFmt = table.InternNumFmt(text);
      // Horizontal alignment is in bits 0 to 2, wrapping in bit 3, vertical in bits 4 to 6. For
      // 0x1A that is horizontal 2, wrap on and vertical 1.
      const uint8_t h = x.Align & 0x07, v = (x.Align >> 4) & 0x07;
      f.HAlign = static_cast<THorzAlign>(h);
      f.VAlign = v <= static_cast<uint8_t>(TVertAlign::Distributed) ? static_cast<TVertAlign>(v) : TVertAlign::Bottom;
      f.Wrap = (x.Align & 0x08) != 0;
      // The file orders the lines left, right, top, bottom and the model left, top, right, bottom,
      // hence the crossed shifts. A low word of 0x4321 gives 1, 3, 2, 4.
      const uint32_t lines[4] = {x.Border1 & 0xF, (x.Border1 >> 8) & 0xF, (x.Border1 >> 4) & 0xF, (x.Border1 >> 12) & 0xF};
      const uint32_t colors[4] = {x.Border1 >> 16, x.Border2, x.Border1 >> 23, x.Border2 >> 7};  // left, top, right, bottom
      for (int s = 0; s < 4; ++s) {
        f.Border[s] = BorderLineOfCode(lines[s]);
        // A side without a line gets the automatic colour, so a leftover colour in the file does
        // not make two otherwise equal formats differ.
        f.BorderColor[s] = f.Border[s] == TBorderLine::None ? kColorAuto : Color(colors[s]);
      }
      // Whatever its pattern, a fill other than none becomes a solid fill in the colour held by
      // the low bits of Fill.
      if ((x.Border2 >> 26) != 0) {
        f.SolidFill = true;
        f.FillColor = Color(x.Fill);
      }
      FFormats.push_back(table.InternFormat(f));
    }
  }

  uint32_t Format(uint16_t xf, const TFields& fields) const {
    // A file without XF records may still name the default format 15, which then means model
    // format 0. Other unknown numbers fail in the name of the record that used them.
    if (xf >= FFormats.size()) {
      if (xf == kDefaultXf && FFormats.empty()) return 0;
      fields.Fail("names the cell format " + std::to_string(xf) + " of " + std::to_string(FFormats.size()));
    }
    return FFormats[xf];
  }

  // The model runs of a text's runs (character, font number).
  std::vector<TRichRun> Runs(const std::string& text, const std::vector<std::pair<uint16_t, uint16_t>>& xlsRuns) const {
    std::vector<TRichRun> runs;
    if (xlsRuns.empty()) return runs;
    // the byte offset of every UTF-16 unit
    std::vector<uint32_t> byteOf;
    byteOf.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Continuation bytes start no character. A four-byte character is two UTF-16 units, and both
      // map to its first byte: for a two-byte letter, a four-byte symbol and "a" the table is 0,
      // 2, 2, 6.
      if ((c & 0xC0) == 0x80) continue;
      byteOf.push_back(static_cast<uint32_t>(i));
      if (c >= 0xF0) byteOf.push_back(static_cast<uint32_t>(i));
    }
    for (const auto& [ch, font] : xlsRuns) {
      // A run that starts at or after the end of the text has nothing to format and is dropped.
      if (ch >= byteOf.size()) continue;
      const TRichRun run{byteOf[ch], ModelFont(font)};
      // Keeps the starts strictly rising. Of two runs at the same place the later wins, and one
      // that steps back is dropped.
      if (!runs.empty() && runs.back().Start >= run.Start) {
        if (runs.back().Start == run.Start) runs.back() = run;
        continue;
      }
      runs.push_back(run);
    }
    return runs;
  }

  void BuildSharedTexts() {
    TStringPool& pool = FBook.StringsForRead();
    FSst.reserve(FSstText.size());
    for (auto& [text, xlsRuns] : FSstText) {
      if (Utf16UnitCount(text) > kMaxCellChars)
        FailAt(0, "a shared text is longer than the 32,767 characters a cell holds");
      // One entry per file text, in file order, so the file's index can be used on FSst directly.
      FSst.push_back(pool.AddRich(text, Runs(text, xlsRuns)));
    }
    // Clearing alone would keep the capacity; the decoded texts are not needed once the pool holds
    // them.
    FSstText.clear();
    FSstText.shrink_to_fit();
  }

  // The pictures of the drawing group's store: each store entry's blip, when it is one the
  // model keeps.
  void BuildPictureStore() {
    if (FDrawingGroup.empty()) return;
    // Returning true sends the walk into containers until it meets the store entries; an entry is
    // handled here and not entered.
    WalkDrawing(FDrawingGroup, 0, FDrawingGroup.size(), 0, [&](uint16_t type, uint16_t, size_t at, size_t length) {
      if (type != 0xF007) return true;  // FBSE
      // The place is taken before the checks, so an entry that is left out still counts and shapes
      // find their pictures by number.
      FStoreIds.push_back(0);
      if (length < 36) return false;
      const size_t nameSize = static_cast<uint8_t>(FDrawingGroup[at + 33]);
      if (length < 36 + nameSize + 8) return false;
      // The picture record follows 36 fixed bytes and a name whose size is in byte 33. The checks
      // before and after make sure that its 8-byte head and its data lie inside the entry.
      const size_t blip = at + 36 + nameSize;
      uint16_t instance, blipType;
      uint32_t blipLength;
      DrawingHead(FDrawingGroup, blip, instance, blipType, blipLength);
      if (blipLength > length - 36 - nameSize - 8) return false;
      FStoreIds.back() = StorePicture(instance, blipType, std::string_view(FDrawingGroup).substr(blip + 8, blipLength));
      return false;
    });
  }

  // The first word holds the version in its low four bits and the instance above them. The caller
  // must make sure that eight bytes are there.
  static void DrawingHead(std::string_view d, size_t at, uint16_t& instance, uint16_t& type, uint32_t& length) {
    auto u16 = [&](size_t p) { return static_cast<uint16_t>(static_cast<uint8_t>(d[p]) | static_cast<uint8_t>(d[p + 1]) << 8); };
    instance = static_cast<uint16_t>(u16(at) >> 4);
    type = u16(at + 2);
    length = static_cast<uint32_t>(u16(at + 4)) | static_cast<uint32_t>(u16(at + 6)) << 16;
  }

  // Calls visit(type, instance, data position, data length) for every drawing record from
  // `at` to `end`, going into containers (version 0xF) when visit returns true.
  template <class V>
  void WalkDrawing(std::string_view d, size_t at, size_t end, int depth, V visit) const {
    if (depth > kMaxDrawingDepth) FailAt(0, "the drawing nests its containers too deeply");
    // Since sizes are cut to what is left, at cannot pass end and the subtraction cannot wrap.
    // Fewer than eight bytes at the end are ignored.
    while (end - at >= 8) {
      uint16_t instance, type;
      uint32_t length;
      DrawingHead(d, at, instance, type, length);
      const bool container = (static_cast<uint8_t>(d[at]) & 0x0F) == 0x0F;
      const size_t data = at + 8;
      // A record that claims more than its container holds is cut at the container's end rather
      // than refused.
      const size_t size = std::min<size_t>(length, end - data);
      // Visit is passed by value to the inner walk, so anything it counts or collects has to be
      // captured by reference.
      if (visit(type, instance, data, size) && container) WalkDrawing(d, data, data + size, depth + 1, visit);
      at = data + size;
    }
  }

  // Returns the 1-based number of the stored picture, or 0 for one that is left out, which is why
  // 0 can mark missing pictures in FStoreIds.
  uint32_t StorePicture(uint16_t instance, uint16_t type, std::string_view blip) {
    // An odd instance means two 16-byte identifiers before the data instead of one.
    const size_t uids = (instance & 1) ? 32 : 16;
    TStoredPicture picture;
    switch (type) {
      case 0xF01A: {  // EMF: the metafile header, then the bytes, deflated or not
        if (blip.size() < uids + 34) return 0;
        const std::string_view head = blip.substr(uids, 34);
        const uint32_t size = static_cast<uint32_t>(static_cast<uint8_t>(head[0])) | static_cast<uint8_t>(head[1]) << 8 |
                              static_cast<uint8_t>(head[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(head[3])) << 24;
        const std::string_view bytes = blip.substr(uids + 34);
        picture.Type = TPictureType::Emf;
        // 0xFE marks bytes that are not compressed and are taken as they are.
        if (static_cast<uint8_t>(head[32]) == 0xFE) {
          picture.Bytes.assign(bytes);
        } else {
          // The claimed size is limited before memory is taken for it. uncompress cannot write
          // beyond it, and a shorter result is trimmed below.
          if (size == 0 || size > kMaxPictureBytes) return 0;
          picture.Bytes.resize(size);
          uLongf out = size;
          if (uncompress(reinterpret_cast<Bytef*>(picture.Bytes.data()), &out, reinterpret_cast<const Bytef*>(bytes.data()),
                         static_cast<uLong>(bytes.size())) != Z_OK)
            return 0;
          picture.Bytes.resize(out);
        }
        break;
      }
      case 0xF01D:
      case 0xF02A:
      case 0xF01E:
      case 0xF01F:
        // One more byte stands between the identifiers and the image; a picture with nothing after
        // it is left out.
        if (blip.size() <= uids + 1) return 0;
        picture.Type = type == 0xF01E ? TPictureType::Png : type == 0xF01F ? TPictureType::Dib : TPictureType::Jpeg;
        picture.Bytes.assign(blip.substr(uids + 1));
        break;
      default:
        FNotes.Note("pictures of other kinds than PNG, JPEG, EMF and BMP");
        return 0;
    }
    FBook.Pictures.push_back(std::move(picture));
    // Taken after the picture is added, so the first one gets 1.
    return static_cast<uint32_t>(FBook.Pictures.size());
  }

  // ---- names and 3-D references ---------------------------------------------------------------

  void BuildFormulaNames() {
    for (const auto& [book, first, last] : FEntries) {
      std::string sheet;
      if (book < FSelfBook.size() && FSelfBook[book] && first == last && first < FSheets.size() && FSheetOfFile[first] >= 0)
        sheet = FSheets[first].Name;
      FFormulaNames.EntrySheets.push_back(sheet);
    }
    // Built-in names and names of one sheet keep their place with an empty text, so the numbers of
    // the others stay right.
    for (const TNameRecord& n : FNames)
      FFormulaNames.Names.push_back((n.Flags & 0x20) || n.Sheet != 0 ? std::string() : n.Name);
  }

  void BuildNames() {
    std::unordered_set<std::string> keys;  // the names kept, upper-cased
    for (const TNameRecord& n : FNames) {
      if (n.Flags & 0x20) {
        FNotes.Note("built-in names (print areas and titles)");
        continue;
      }
      if (n.Sheet != 0) {
        FNotes.Note("names of one sheet");
        continue;
      }
      // The base cell is A1, as a name has no cell of its own to count from.
      const std::string definition = DecompileXlsFormula(n.Tokens, FFormulaNames, 0, 0);
      if (definition.empty() || !DefinedNameFault(n.Name).empty()) {
        FNotes.Note("names the reader cannot take");
        continue;
      }
      // Of names that differ just in case, the first is kept.
      if (keys.insert(UpperText(n.Name)).second) FBook.Names.push_back(TDefinedName{n.Name, definition});
    }
  }

  // ---- a sheet --------------------------------------------------------------------------------

  void ReadSheet(TSheet& sheet, uint32_t position) {
    size_t pos = position;
    TRecord r;
    if (pos >= F.size() || !Next(pos, r)) FailAt(position, "the sheet \"" + sheet.Name() + "\" lies outside the stream");
    CheckBof(r, kWorksheetKind);
    // Cleared for each sheet; otherwise a cell could find the shared formula of an earlier sheet
    // at the same address.
    FPending.reset();
    FShared.clear();
    FDrawing.clear();
    FObjects.clear();
    int nested = 0;
    for (;;) {
      const size_t at = pos;
      if (!Next(pos, r)) FailAt(pos, "the sheet \"" + sheet.Name() + "\" ends without its EOF record");
      // the sheets' substreams follow the globals and do not overlap
      FSheetBytes += pos - at;
      // Sheets that do not overlap cannot hold more bytes together than follow the globals. This
      // also bounds the work when many BOUNDSHEET records point at the same place.
      if (FSheetBytes > F.size() - FGlobalsEnd) FailAt(at, "the sheets' substreams overlap");
      if (nested > 0) {  // an embedded chart's substream
        if (r.Id == biff::rtBof) ++nested;
        if (r.Id == biff::rtEof) --nested;
        continue;
      }
      // The records listed here may complete the waiting formula with its text or its group's
      // tokens. The first record of another kind shows that nothing more comes, and is handled
      // after the formula.
      if (FPending && r.Id != biff::rtString && r.Id != biff::rtShrFmla && r.Id != biff::rtArray && r.Id != biff::rtTable &&
          r.Id != biff::rtContinue)
        CommitPending(sheet);
      // Tested after the commit, so a formula that is the last cell before EOF is not lost.
      if (r.Id == biff::rtEof) break;
      if (r.Id == biff::rtBof) {
        ++nested;
        FNotes.Note("charts");
        continue;
      }
      SheetRecord(sheet, r, pos);
    }
    // Waits for the whole sheet, because shapes and their OBJ records are stored apart and matched
    // by order.
    ReadPictures(sheet);
  }

  void SheetRecord(TSheet& sheet, const TRecord& r, size_t& pos) {
    // Covers this one record; the cases that may be continued build their fields with Continued,
    // which also moves pos past the continuations.
    TFields f(FFile, r);
    switch (r.Id) {
      case biff::rtLabelSst: {
        TCell& cell = CellAt(sheet, f);
        const uint32_t index = f.U32();
        if (index >= FSst.size()) f.Fail("names the shared text " + std::to_string(index) + " of " + std::to_string(FSst.size()));
        sheet.SetTextEntry(cell, FSst[index]);
        break;
      }
      case biff::rtLabel: {
        TCell& cell = CellAt(sheet, f);
        sheet.SetText(cell, f.Text16());
        break;
      }
      case biff::rtRString: {
        TCell& cell = CellAt(sheet, f);
        const std::string text = f.Text16();
        const size_t count = f.U16();
        if (count > f.Left() / 4) f.Fail("counts more runs than it holds");
        std::vector<std::pair<uint16_t, uint16_t>> runs(count);
        for (auto& [ch, font] : runs) {
          ch = f.U16();
          font = f.U16();
        }
        sheet.SetRichText(cell, text, Runs(text, runs));
        break;
      }
      case biff::rtRk: {
        TCell& cell = CellAt(sheet, f);
        sheet.SetNumber(cell, DecodeRk(f.U32()));
        break;
      }
      case biff::rtNumber: {
        TCell& cell = CellAt(sheet, f);
        sheet.SetNumber(cell, Finite(f.F64(), f));
        break;
      }
      case biff::rtBoolErr: {
        TCell& cell = CellAt(sheet, f);
        const uint8_t value = f.U8();
        // The second byte tells whether the first is an error code or a Boolean.
        if (f.U8()) sheet.SetError(cell, value);
        else sheet.SetBoolean(cell, value != 0);
        break;
      }
      // The cell is created for the sake of its format and has no value.
      case biff::rtBlank: CellAt(sheet, f); break;
      case biff::rtMulRk:
      case biff::rtMulBlank: MultipleCells(sheet, f, r.Id == biff::rtMulRk); break;
      case biff::rtFormula: ReadFormula(sheet, f); break;
      case biff::rtString: {
        TFields text = Continued(r, pos);
        const std::string value = text.Text16();
        // The text is taken just when a formula waits for one; otherwise the record is read and
        // dropped.
        if (FPending && FPending->WantsString) FPending->Result.Text = value;
        break;
      }
      case biff::rtShrFmla:
      case biff::rtArray: ReadSharedFormula(f, r.Id == biff::rtArray); break;
      case biff::rtTable: FNotes.Note("data tables (values kept)"); break;
      case biff::rtRow: ReadRow(sheet, f); break;
      case biff::rtColInfo: ReadColInfo(sheet, f); break;
      case biff::rtMergedCells: {
        const size_t count = f.U16();
        if (count > f.Left() / 8) f.Fail("counts more merged areas than it holds");
        for (size_t i = 0; i < count; ++i) {
          TCellArea a;
          a.Row1 = f.U16();
          a.Row2 = f.U16();
          a.Col1 = f.U16();
          a.Col2 = f.U16();
          // Both corners are checked, as the file may not have them in order.
          if (std::max(a.Col1, a.Col2) >= kReaderXlsCols) f.Fail("holds a merged area beyond the last column");
          sheet.Merges().push_back(a);
        }
        break;
      }
      case biff::rtHorizontalPageBreaks: {
        const size_t count = f.U16();
        if (count > f.Left() / 6) f.Fail("counts more page breaks than it holds");
        for (size_t i = 0; i < count; ++i) {
          const int32_t row = f.U16(), first = f.U16(), last = f.U16();
          // The file names the row below the break and the model the row above: 10 becomes 9. Row
          // 0 has nothing above it, so it is skipped.
          if (row < 1) continue;
          sheet.RowBreaks().push_back(TPageBreak{row - 1, std::max(first - 1, 0), std::clamp(last - 1, 0, kReaderXlsCols - 1)});
        }
        break;
      }
      case biff::rtVerticalPageBreaks: FNotes.Note("page breaks between columns"); break;
      case biff::rtHeader:
      // A record without data means an empty header or footer and must not be read as a text.
      case biff::rtFooter: (r.Id == biff::rtHeader ? sheet.PageSetup.Header : sheet.PageSetup.Footer) = f.AtEnd() ? "" : f.Text16(); break;
      case biff::rtLeftMargin: sheet.PageSetup.LeftMargin = Margin(f); break;
      case biff::rtRightMargin: sheet.PageSetup.RightMargin = Margin(f); break;
      case biff::rtTopMargin: sheet.PageSetup.TopMargin = Margin(f); break;
      case biff::rtBottomMargin: sheet.PageSetup.BottomMargin = Margin(f); break;
      case biff::rtSetup: ReadSetup(sheet.PageSetup, f); break;
      case biff::rtScl: {
        const uint16_t num = f.U16(), den = f.U16();
        // A fraction turned into percent: 3 over 4 gives 75. The result is held between 10 and
        // 400, and a zero denominator leaves the zoom as it was.
        if (den != 0) sheet.Zoom = std::clamp(num * 100 / den, 10, 400);
        break;
      }
      case biff::rtHLink: ReadHyperlink(sheet, f); break;
      case biff::rtHLinkTooltip: {
        // Passes the repeated record number and the area, ten bytes. The tip goes to the link
        // added last, so it depends on the order of the records.
        f.Skip(10);
        std::u16string units;
        while (f.Left() >= 2) {
          const char16_t u = f.U16();
          if (u == 0) break;
          units.push_back(u);
        }
        if (!sheet.Hyperlinks.empty()) sheet.Hyperlinks.back().ScreenTip = platform::Utf16ToUtf8(units);
        break;
      }
      case biff::rtMsoDrawing: {
        // The pieces of a sheet's drawing, one or more per shape, are joined and parsed together
        // in ReadPictures.
        TFields d = Continued(r, pos);
        while (!d.AtEnd()) FDrawing.append(d.Rest());
        break;
      }
      case biff::rtObj: {
        const uint16_t ft = f.U16();
        f.U16();
        // Adds 0 when the first part is not the expected one, so the list stays in step with the
        // shapes.
        FObjects.push_back(ft == 0x15 ? f.U16() : 0);
        break;
      }
      case biff::rtTxo: Continued(r, pos); break;  // a text box's text and runs: left out
      case biff::rtNote: FNotes.Note("comments"); break;
      case biff::rtCondFmt: FNotes.Note("conditional formats"); break;
      case biff::rtDval: FNotes.Note("data validation"); break;
      default: break;
    }
  }

  static double Finite(double v, const TFields& f) {
    if (!std::isfinite(v)) f.Fail("holds a number that is infinite or undefined");
    return v;
  }

  static double Margin(TFields& f) {
    const double v = f.F64();
    // A value that is no number becomes 0.75 instead of failing the read.
    return std::isfinite(v) ? std::clamp(v, 0.0, 49.0) : 0.75;
  }

  // The cell a cell record names (row, column, format), created when missing.
  TCell& CellAt(TSheet& sheet, TFields& f) {
    // Reads the six bytes that open a cell record, so the caller goes on with the value. The
    // column is checked before the cell is created.
    const int32_t row = f.U16(), col = f.U16();
    const uint16_t xf = f.U16();
    if (col >= kReaderXlsCols) f.Fail("names the column " + std::to_string(col + 1) + ", beyond the 256 of the format");
    TCell& cell = sheet.NewCell(row, col);
    cell.Format = Format(xf, f);
    return cell;
  }

  void MultipleCells(TSheet& sheet, TFields& f, bool numbers) {
    const int32_t row = f.U16(), first = f.U16();
    const size_t each = numbers ? 6 : 2;
    if (f.Left() < 2 || (f.Left() - 2) % each != 0) f.Fail("does not hold whole cells");
    // The cell count follows from the record's length, without the last-column field at its end.
    // With 20 bytes left and six per cell there are three cells; starting at column 2, the closing
    // field must say 4.
    const size_t count = (f.Left() - 2) / each;
    if (first + count > static_cast<size_t>(kReaderXlsCols)) f.Fail("runs beyond the 256 columns of the format");
    for (size_t i = 0; i < count; ++i) {
      TCell& cell = sheet.NewCell(row, first + static_cast<int32_t>(i));
      cell.Format = Format(f.U16(), f);
      if (numbers) sheet.SetNumber(cell, DecodeRk(f.U32()));
    }
    if (f.U16() != first + count - 1) f.Fail("names a last column that does not match its cells");
  }

  // Writes nothing to the sheet yet: the cell is kept in FPending, since its text or shared tokens
  // may still follow. An earlier waiting cell was committed before this record got here.
  void ReadFormula(TSheet& sheet, TFields& f) {
    TPendingFormula p;
    p.Row = f.U16();
    p.Col = f.U16();
    if (p.Col >= kReaderXlsCols) f.Fail("names the column " + std::to_string(p.Col + 1) + ", beyond the 256 of the format");
    p.Format = Format(f.U16(), f);
    uint8_t value[8];
    for (uint8_t& b : value) b = f.U8();
    // With these two bytes the value would be a NaN as a double, so the mark cannot clash with a
    // finite number. Byte 0 then gives the kind; 0 is a text that follows, 3 an empty text.
    if (value[6] == 0xFF && value[7] == 0xFF) {
      switch (value[0]) {
        case 0: p.Result.Kind = TCellKind::Text; p.WantsString = true; break;
        case 1: p.Result.Kind = TCellKind::Boolean; p.Result.Boolean = value[2] != 0; break;
        case 2: p.Result.Kind = TCellKind::Error; p.Result.Error = value[2]; break;
        case 3: p.Result.Kind = TCellKind::Text; break;
        default: break;
      }
    } else {
      double number;
      std::memcpy(&number, value, 8);
      if (std::isfinite(number)) {
        p.Result.Kind = TCellKind::Number;
        p.Result.Number = number;
      }
    }
    f.Skip(6);
    const size_t size = f.U16();
    if (size > f.Left()) f.Fail("holds a formula longer than the record");
    for (size_t i = 0; i < size; ++i) p.Tokens.push_back(static_cast<char>(f.U8()));
    // Five bytes starting with 0x01 are no formula but point to the group's first cell: 01 04 00
    // 02 00 means row 4, column 2.
    if (p.Tokens.size() == 5 && static_cast<uint8_t>(p.Tokens[0]) == 0x01) {  // ptgExp: a shared or array formula
      p.BaseRow = static_cast<uint8_t>(p.Tokens[1]) | static_cast<uint8_t>(p.Tokens[2]) << 8;
      p.BaseCol = static_cast<uint8_t>(p.Tokens[3]) | static_cast<uint8_t>(p.Tokens[4]) << 8;
      p.Tokens.clear();
    }
    (void)sheet;
    FPending = std::move(p);
  }

  void ReadSharedFormula(TFields& f, bool array) {
    TSharedFormula s;
    s.Row1 = f.U16();
    s.Row2 = f.U16();
    // Columns are single bytes here, unlike in cell records.
    s.Col1 = f.U8();
    s.Col2 = f.U8();
    f.Skip(array ? 6 : 2);
    const size_t size = f.U16();
    if (size > f.Left()) f.Fail("holds a formula longer than the record");
    for (size_t i = 0; i < size; ++i) s.Tokens.push_back(static_cast<char>(f.U8()));
    s.Array = array;
    // Row 4 and column 2 give the key 1026, which CommitPending builds in the same way from the
    // cell's pointer.
    FShared[(static_cast<uint32_t>(s.Row1) << 8) | static_cast<uint32_t>(s.Col1)] = std::move(s);
  }

  // The waiting formula cell: its formula decompiled (a shared one from its group's tokens);
  // one the decompiler cannot read keeps its value.
  void CommitPending(TSheet& sheet) {
    // Moved out and reset first, so FPending is free again whatever happens below.
    TPendingFormula p = std::move(*FPending);
    FPending.reset();
    std::string text;
    if (p.BaseRow < 0) {
      text = DecompileXlsFormula(p.Tokens, FFormulaNames, p.Row, p.Col);
    } else if (auto it = FShared.find((static_cast<uint32_t>(p.BaseRow) << 8) | static_cast<uint32_t>(p.BaseCol));
               it != FShared.end() && !it->second.Array && p.Row >= it->second.Row1 && p.Row <= it->second.Row2 &&
               p.Col >= it->second.Col1 && p.Col <= it->second.Col2) {
      // The same tokens give another text for each cell of the group, because relative references
      // count from the cell passed in.
      text = DecompileXlsFormula(it->second.Tokens, FFormulaNames, p.Row, p.Col);
    } else {
      FNotes.Note("array formulas (values kept)");
      // Marks the cell as already noted, so the next test does not report it a second time.
      p.BaseRow = -2;
    }
    if (text.empty() && p.BaseRow != -2) FNotes.Note("formulas the reader cannot decompile (values kept)");
    TCell& cell = sheet.NewCell(p.Row, p.Col);
    cell.Format = p.Format;
    if (!text.empty()) {
      // The saved value goes along with the formula; without a formula text, the value alone is
      // stored below.
      sheet.SetFormula(cell, text, std::move(p.Result));
      return;
    }
    switch (p.Result.Kind) {
      case TCellKind::Number: sheet.SetNumber(cell, p.Result.Number); break;
      case TCellKind::Text: sheet.SetText(cell, p.Result.Text); break;
      case TCellKind::Boolean: sheet.SetBoolean(cell, p.Result.Boolean); break;
      case TCellKind::Error: sheet.SetError(cell, p.Result.Error); break;
      default: break;
    }
  }

  void ReadRow(TSheet& sheet, TFields& f) {
    const int32_t row = f.U16();
    f.Skip(4);
    const uint16_t height = f.U16();
    f.Skip(4);
    const uint16_t flags = f.U16();
    // The format number is in the low twelve bits; the rest belongs to other fields.
    const uint16_t xf = f.U16() & 0x0FFF;
    const bool custom = (flags & 0x0040) != 0, hidden = (flags & 0x0020) != 0, formatted = (flags & 0x0080) != 0;
    const int32_t twips = hidden ? 0 : (height & 0x7FFF);
    // Rows that look like the default are not recorded.
    if (!custom && !hidden && !formatted && twips == kDefaultRowHeightTwips) return;
    TRowRecord& r = sheet.TakeRow(row);
    r.Height = twips;
    // Hiding is expressed as height 0, which has to count as a custom height to be kept.
    r.CustomHeight = (custom || hidden) && twips != kDefaultRowHeightTwips;
    if (formatted) {
      r.Format = Format(xf, f);
      r.HasFormat = r.Format != 0;
    }
  }

  void ReadColInfo(TSheet& sheet, TFields& f) {
    const int32_t first = f.U16(), last = f.U16();
    const uint16_t width = f.U16(), xf = f.U16(), flags = f.U16();
    if (first > last || first >= kReaderXlsCols) return;
    // The default format maps to 0 without a lookup, so it need not exist in the file.
    const uint32_t format = xf == kDefaultXf ? 0 : Format(xf, f);
    // A range reaching past the last column is cut: 0 to 256 sets columns 0 to 255.
    for (int32_t c = first; c <= std::min(last, kReaderXlsCols - 1); ++c) {
      TColRecord& col = sheet.TakeCol(c);
      col.Width = (flags & 0x0001) ? 0 : width;
      col.Format = format;
      col.HasFormat = format != 0;
    }
  }

  static void ReadSetup(TPageSetup& p, TFields& f) {
    const uint16_t paper = f.U16(), scale = f.U16();
    f.Skip(6);
    const uint16_t flags = f.U16(), resolution = f.U16();
    f.U16();
    const double header = f.F64(), footer = f.F64();
    // The bit says that the printer fields were not filled in; the model then keeps its values.
    // The header and footer margins are valid either way.
    if (!(flags & 0x0004)) {  // paper, scale, resolution and orientation are set
      p.PaperSize = paper;
      p.Scale = std::clamp<int32_t>(scale, 10, 400);
      p.Resolution = resolution;
      p.Landscape = !(flags & 0x0002);
    }
    if (std::isfinite(header)) p.HeaderMargin = std::clamp(header, 0.0, 49.0);
    if (std::isfinite(footer)) p.FooterMargin = std::clamp(footer, 0.0, 49.0);
  }

  // A hyperlink: its area, then the link object: display name, target frame, the moniker (a
  // URL or a file) or the address as a string, and the location inside the target.
  void ReadHyperlink(TSheet& sheet, TFields& f) {
    static constexpr unsigned char kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                      0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    static constexpr unsigned char kFileMoniker[16] = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    THyperlink link;
    link.Area.Row1 = f.U16();
    link.Area.Row2 = f.U16();
    link.Area.Col1 = f.U16();
    link.Area.Col2 = f.U16();
    if (std::max(link.Area.Col1, link.Area.Col2) >= kReaderXlsCols) f.Fail("holds a link beyond the last column");
    f.Skip(16 + 4);
    const uint32_t flags = f.U32();
    // Read and dropped, because the parts have no index and the next one starts where this one
    // ends.
    if (flags & 0x10) f.LinkText();  // display name
    if (flags & 0x80) f.LinkText();  // target frame
    std::string address, location;
    bool url = false, file = false;
    if ((flags & 0x01) && (flags & 0x100)) {
      address = f.LinkText();
    } else if (flags & 0x01) {
      unsigned char clsid[16];
      for (unsigned char& b : clsid) b = f.U8();
      if (std::memcmp(clsid, kUrlMoniker, 16) == 0) {
        const uint32_t size = f.U32();
        if (size > f.Left()) f.Fail("holds a link longer than the record");
        // The size is in bytes, so half of it is the number of characters.
        address = f.Chars(size / 2, true);
        if (!address.empty() && address.back() == '\0') address.pop_back();
        // Further data may follow the address after its zero, so it is cut at the first one.
        const size_t zero = address.find('\0');
        if (zero != std::string::npos) address.resize(zero);
        url = true;
      } else if (std::memcmp(clsid, kFileMoniker, 16) == 0) {
        const uint16_t up = f.U16();
        const uint32_t ansiSize = f.U32();
        if (ansiSize > f.Left()) f.Fail("holds a path longer than the record");
        std::string ansi;
        for (uint32_t i = 0; i < ansiSize; ++i) ansi.push_back(static_cast<char>(f.U8()));
        if (!ansi.empty() && ansi.back() == '\0') ansi.pop_back();
        // Passes the fixed 24 bytes between the short path and the size of the wide one.
        f.Skip(24);
        const uint32_t extra = f.U32();
        std::string path = platform::Cp936ToUtf8(ansi);
        // The wide path is preferred when present, as the short one may have lost characters.
        if (extra > 0) {
          const uint32_t bytes = f.U32();
          f.U16();
          if (bytes > f.Left()) f.Fail("holds a path longer than the record");
          path = f.Chars(bytes / 2, true);
        }
        // The leading steps up are stored as a number: 2 and "a.xls" become "..\..\a.xls". The
        // limit keeps a large number from building a huge text.
        for (uint16_t i = 0; i < up && i < 256; ++i) address += "..\\";
        address += path;
        file = true;
      } else {
        FNotes.Note("hyperlinks of other kinds");
        // The length of an unknown moniker is not known, so the location behind it cannot be found
        // and the link is left out.
        return;
      }
    }
    if (flags & 0x08) location = f.LinkText();
    if (address.empty() && location.empty()) return;
    // A location alone is a place in this workbook; with an address it is appended after "#", as
    // in "a.xls#Sheet1!A1".
    if (address.empty()) {
      link.Address = location;
      link.Kind = THyperlinkKind::Workbook;
    } else {
      link.Address = location.empty() ? address : address + "#" + location;
      link.Kind = url ? THyperlinkKind::Url : address.compare(0, 2, "\\\\") == 0 ? THyperlinkKind::Unc : THyperlinkKind::File;
      (void)file;
    }
    sheet.Hyperlinks.push_back(std::move(link));
  }

  // The pictures of the sheet's drawing: picture shapes with an anchor and a store entry the
  // model keeps, whose object record (in shape order) is a picture's.
  void ReadPictures(TSheet& sheet) {
    if (FDrawing.empty()) return;
    const std::string_view d = FDrawing;
    size_t shapes = 0;
    WalkDrawing(d, 0, d.size(), 0, [&](uint16_t type, uint16_t, size_t at, size_t length) {
      // Goes into the drawing and its groups until it reaches a shape, whose own records are read
      // by the inner walk.
      if (type != 0xF004) return type == 0xF002 || type == 0xF003;  // into the drawing and groups
      TSheetPicture p;
      uint16_t shapeType = 0;
      uint32_t pib = 0;
      bool anchored = false, client = false;
      WalkDrawing(d, at, at + length, 1, [&](uint16_t t, uint16_t instance, size_t a, size_t n) {
        auto u16 = [&](size_t k) { return static_cast<uint16_t>(static_cast<uint8_t>(d[a + k]) | static_cast<uint8_t>(d[a + k + 1]) << 8); };
        if (t == 0xF00A) {
          shapeType = instance;
        } else if (t == 0xF00B) {
          // A property is six bytes, a 16-bit number and a 32-bit value. The second condition
          // stops at the end of the data if the instance promises more.
          for (size_t k = 0; k < instance && 6 * k + 6 <= n; ++k) {
            const uint16_t id = u16(6 * k) & 0x3FFF;
            const uint32_t value = static_cast<uint32_t>(u16(6 * k + 2)) | static_cast<uint32_t>(u16(6 * k + 4)) << 16;
            if (id == 0x0104) pib = value;
            // Taken just when the top byte is zero, as other values are no plain colour. Red and
            // blue are swapped: 0x332211 becomes 0x112233.
            if (id == 0x0181 && !(value & 0xFF000000)) p.FillColor = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
          }
        } else if (t == 0xF010 && n >= 18) {
          p.SizeFixed = (u16(0) & 0x0002) != 0;
          // Offsets are 1024ths of the column's width and 256ths of the row's height, turned into
          // fractions: 512 gives 0.5. The limits keep them below 1, inside the cell.
          p.From = TAnchorPoint{u16(2), std::min(u16(4), uint16_t{1023}) / 1024.0, u16(6), std::min(u16(8), uint16_t{255}) / 256.0};
          p.To = TAnchorPoint{u16(10), std::min(u16(12), uint16_t{1023}) / 1024.0, u16(14), std::min(u16(16), uint16_t{255}) / 256.0};
          anchored = true;
        } else if (t == 0xF011) {
          client = true;
        }
        return false;
      });
      // Counts shapes of all kinds that have client data, since such a shape pairs with the OBJ
      // record of the same position. Skipping one would shift the pairs after it.
      const size_t object = client ? shapes++ : SIZE_MAX;
      // The number of the store entry is 1-based, so 0 means that the shape names none. A shape
      // without an OBJ record is judged by its drawing data alone.
      const bool picture = shapeType == kReaderPictureFrame && anchored && pib >= 1 && pib <= FStoreIds.size() &&
                           FStoreIds[pib - 1] != 0 && (object >= FObjects.size() || FObjects[object] == kObjPicture);
      if (picture) {
        p.PicId = FStoreIds[pib - 1];
        if (std::max(p.From.Col, p.To.Col) < kReaderXlsCols) sheet.Pictures.push_back(p);
      } else if (client) {
        FNotes.Note(shapeType == kReaderPictureFrame ? "pictures without their image" : "drawn shapes, charts and text boxes");
      }
      return false;
    });
  }

  std::string_view F;
  const std::string& FFile;
  TWorkbook& FBook;
  TReadNotes& FNotes;
  std::vector<TXlsFont> FFonts;
  std::map<uint16_t, std::string> FNumFmts;
  std::vector<TXfRecord> FXfs;
  std::array<uint32_t, 64> FPaletteRgb;  // the file's palette, 0xRRGGBB; UINT32_MAX where it has none
  std::vector<TBoundSheet> FSheets;
  std::vector<bool> FSelfBook;  // per SUPBOOK: this workbook
  // Workbook number, first sheet and last sheet of each 3-D entry.
  std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> FEntries;
  std::vector<TNameRecord> FNames;
  std::string FDrawingGroup;
  std::vector<std::pair<std::string, std::vector<std::pair<uint16_t, uint16_t>>>> FSstText;
  std::vector<uint32_t> FModelFonts;  // FONT record -> model font
  std::vector<uint32_t> FFormats;     // XF record -> model format
  std::vector<uint32_t> FSst;         // shared text -> pool entry (one reference held)
  std::vector<uint32_t> FStoreIds;    // store entry (pib - 1) -> picture id, 0 when left out
  std::vector<int> FSheetOfFile;
  TXlsFormulaNames FFormulaNames;
  size_t FGlobalsEnd = 0;  // where the globals' EOF record ends
  size_t FSheetBytes = 0;  // bytes of all sheet substreams read
  // per sheet
  std::optional<TPendingFormula> FPending;
  std::map<uint32_t, TSharedFormula> FShared;  // by first row << 8 | first column
  std::string FDrawing;
  std::vector<uint16_t> FObjects;  // object kind of each OBJ record, in order
};

}  // namespace

void ReadXlsStream(std::string_view stream, const std::string& fileName, TWorkbook& book, TReadNotes& notes) {
  // The reader is a temporary, so its references to shared texts are released when this statement
  // ends, also by an exception. The book may then be partly filled.
  TBiffReader(stream, fileName, book, notes).Read();
}

void ReadXls(const std::string& fileName, TWorkbook& book, TReadNotes& notes) {
  // Holds the bytes that the reader's views point to, and so must live until ReadXlsStream
  // returns.
  const std::string stream = ReadWorkbookStream(fileName, kMaxWorkbookStream);
  ReadXlsStream(stream, fileName, book, notes);
}

}  // namespace sheetserver
