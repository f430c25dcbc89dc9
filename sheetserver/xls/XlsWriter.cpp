#include "sheetserver/xls/XlsWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "sheetserver/xls/BiffRecords_p.h"
#include "sheetserver/xls/CompoundFile.h"
#include "sheetserver/book/SharedTexts.h"
#include "sheetserver/book/SheetParts.h"
#include "sheetserver/xls/XlsDrawing_p.h"
#include "sheetserver/xls/XlsFormula.h"
#include "sheetserver/xls/XlsHyperlinks_p.h"
#include "sheetserver/book/TextRules.h"
#include "sheetserver/book/XmlText.h"
#include "platform/files/ScratchBuffer.h"
#include "platform/text/CodePage.h"

namespace sheetserver {
namespace {

// What a workbook of the binary format holds at most (a sheet's rows and columns: XlsWriter.h).
constexpr size_t kMaxCellText = 32767;
constexpr size_t kMaxHeaderFooter = 255;
constexpr size_t kMaxXfRecords = 4000;
constexpr size_t kMaxFontRecords = 510;
constexpr size_t kMaxLinkText = 2000;
constexpr size_t kMaxMergesPerRecord = 1026;

// The cell formats every workbook starts with: 15 style formats, then the default cell format.
constexpr uint16_t kStyleXfCount = 15;
constexpr uint16_t kDefaultCellXf = 15;
constexpr uint16_t kFirstCustomNumFmt = 164;
// Font number 4 does not exist in the format; fonts 0 to 3 are the default font.
constexpr uint16_t kFirstOwnFont = 5;
// Rows are written in blocks: the blocks's row records, then its cells.
constexpr int32_t kRowBlock = 32;
// A stream below this size would be kept in the compound file's small blocks, which some
// readers of the format do not take; the stream is padded after its end.
constexpr size_t kMinStreamSize = 4096;
// The bytes copied from a scratch buffer at a time.
constexpr size_t kCopyPiece = size_t(1) << 20;

// The "\005SummaryInformation" property set holding the title and the author, texts in
// UTF-16 (code page 1200). Empty when the workbook has neither.
std::string SummaryInformation(const TDocumentInfo& info) {
  auto put16 = [](std::string& out, uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); };
  auto put32 = [&](std::string& out, uint32_t v) { put16(out, uint16_t(v & 0xFFFF)); put16(out, uint16_t(v >> 16)); };
  std::vector<std::pair<uint32_t, std::string>> values;  // property id, typed value
  std::string codePage;
  put32(codePage, 0x0002);  // VT_I2
  put32(codePage, 1200);
  values.emplace_back(1, codePage);
  const std::pair<uint32_t, const std::string*> texts[] = {{2, &info.Title}, {4, &info.Creator}};
  for (const auto& [id, text] : texts) {
    if (text->empty()) continue;
    std::u16string units = platform::Utf8ToUtf16(*text);
    units.push_back(u'\0');
    std::string value;
    put32(value, 0x001E);  // VT_LPSTR, in UTF-16 under code page 1200
    put32(value, uint32_t(units.size() * 2));
    for (char16_t u : units) put16(value, uint16_t(u));
    while (value.size() % 4) value.push_back('\0');
    values.emplace_back(id, std::move(value));
  }
  if (values.size() == 1) return {};

  std::string section;
  uint32_t offset = 8 + 8 * uint32_t(values.size());
  std::string bodies;
  std::string table;
  for (const auto& [id, value] : values) {
    put32(table, id);
    put32(table, offset + uint32_t(bodies.size()));
    bodies += value;
  }
  put32(section, offset + uint32_t(bodies.size()));
  put32(section, uint32_t(values.size()));
  section += table + bodies;

  std::string out;
  put16(out, 0xFFFE);
  put16(out, 0);
  put32(out, 0x00020006);
  out.append(16, '\0');
  put32(out, 1);
  // FMTID_SummaryInformation {F29F85E0-4FF9-1068-AB91-08002B27B3D9}
  put32(out, 0xF29F85E0);
  put16(out, 0x4FF9);
  put16(out, 0x1068);
  out += std::string("\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 8);
  put32(out, uint32_t(out.size() + 4));
  return out + section;
}
constexpr uint16_t kAutoFontColor = 0x7FFF;
constexpr uint8_t kCharsetGb2312 = 134;

std::string CellName(int32_t row, int32_t col) {
  std::string name;
  AppendCellRef(name, row, col);
  return name;
}

std::string SheetPrefix(const TSheet& sheet) { return "Sheet \"" + sheet.Name() + "\": "; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

// The RK form of a number, when one gives back exactly the same number.
bool EncodeRk(double value, uint32_t& rk) {
  for (int scaled = 0; scaled < 2; ++scaled) {
    const double v = scaled ? value * 100 : value;
    if (v >= -536870912.0 && v <= 536870911.0 && v == std::floor(v)) {
      const uint32_t candidate = (static_cast<uint32_t>(static_cast<int32_t>(v)) << 2) | 2u | (scaled ? 1u : 0u);
      if (SameBits(DecodeRk(candidate), value)) {
        rk = candidate;
        return true;
      }
    }
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) {
      const uint32_t candidate = static_cast<uint32_t>(bits >> 32) | (scaled ? 1u : 0u);
      if (SameBits(DecodeRk(candidate), value)) {
        rk = candidate;
        return true;
      }
    }
  }
  return false;
}

void AppendBof(TBiffBuffer& out, uint16_t kind) {
  const size_t at = out.BeginRecord(biff::rtBof);
  out.U16(0x0600);  // BIFF8
  out.U16(kind);
  out.U16(0x0DBB);  // build
  out.U16(0x07CC);  // year
  out.U32(0);
  out.U32(6);       // lowest version that reads the file
  out.EndRecord(at);
}

void AppendEof(TBiffBuffer& out) { out.Record(biff::rtEof, {}); }

void Record16(TBiffBuffer& out, uint16_t id, uint16_t value) {
  const size_t at = out.BeginRecord(id);
  out.U16(value);
  out.EndRecord(at);
}

void RecordF64(TBiffBuffer& out, uint16_t id, double value) {
  const size_t at = out.BeginRecord(id);
  out.F64(value);
  out.EndRecord(at);
}

// ---- the writer ---------------------------------------------------------------------------------

// The workbook stream is the globals, then the substream of every sheet. The sheets are
// written first, each into a scratch buffer as it is finished (a sheet whose rows are out of
// memory is read back a block at a time), so that the globals know every cell format, font and
// shared string; the shared strings wait in a scratch buffer of their own. The stream is then
// put together: the globals with the table of shared strings, and the sheets' substreams.
class TXlsWriter {
public:
  explicit TXlsWriter(const TWorkbook& book)
      : FBook(book), FStyles(book.Styles()), FRefs(book), FDrawings(book), FSstNumbers(book.TextMemory()),
        FSstEntries(book.ScratchMemory()) {
    FXfOf.assign(FStyles.FormatCount(), 0);
    FXfOf[0] = kDefaultCellXf;
    FFontOf.assign(FStyles.FontCount(), UINT16_MAX);
    FFontOf[0] = 0;
    FNumFmtOf.assign(FStyles.NumFmtCount(), UINT16_MAX);
  }

  void Write(const std::string& fileName) {
    for (size_t i = 0; i < FBook.SheetCount(); ++i) CheckLimits(FBook.Sheet(i));
    platform::TScratchBuffer sheets(FBook.ScratchMemory());
    std::vector<uint64_t> sheetSizes;
    for (size_t i = 0; i < FBook.SheetCount(); ++i) {
      TBiffBuffer sheet;
      WriteSheet(i, sheet);
      sheets.Append(sheet.Bytes);
      sheetSizes.push_back(sheet.Size());
    }
    std::vector<std::string> names = CompileNames();

    TBiffBuffer globals;
    std::vector<size_t> positionFields;
    WriteGlobals(globals, names, positionFields);
    uint64_t position = globals.Size() + WriteSharedStrings(globals.Size(), [](std::string_view) {}) + 4;  // + EOF
    for (size_t i = 0; i < sheetSizes.size(); ++i) {
      if (position > UINT32_MAX) throw ESheetError("The workbook is larger than the 4 GB the binary format (.xls) takes");
      Store32(globals.Bytes.data() + positionFields[i], static_cast<uint32_t>(position));
      position += sheetSizes[i];
    }

    TCompoundFileWriter file(fileName, "Workbook");
    file.Write(globals.Bytes);
    WriteSharedStrings(globals.Size(), [&](std::string_view bytes) { file.Write(bytes); });
    TBiffBuffer eof;
    AppendEof(eof);
    file.Write(eof.Bytes);
    std::string piece;
    for (uint64_t at = 0; at < sheets.Size(); at += piece.size()) {
      piece.resize(static_cast<size_t>(std::min<uint64_t>(kCopyPiece, sheets.Size() - at)));
      sheets.Read(at, piece.size(), piece.data());
      file.Write(piece);
    }
    if (position < kMinStreamSize) file.Write(std::string(kMinStreamSize - position, '\0'));
    if (std::string summary = SummaryInformation(FBook.Info); !summary.empty())
      file.AddStream("\005SummaryInformation", std::move(summary));
    file.Commit();
  }

private:
  // ---- limits ---------------------------------------------------------------------------------

  // `what` ("the cell A65537") must lie inside the binary format's sheet.
  static void CheckPlace(const TSheet& sheet, int32_t row, int32_t col, const std::string& what) {
    if (row >= kXlsRows)
      throw ESheetError(SheetPrefix(sheet) + what + " lies beyond the 65,536 rows of the binary format (.xls)");
    if (col >= kXlsCols)
      throw ESheetError(SheetPrefix(sheet) + what + " lies beyond the 256 columns of the binary format (.xls)");
  }

  static std::string AreaName(const TCellArea& a) {
    return CellName(std::min(a.Row1, a.Row2), std::min(a.Col1, a.Col2)) + ":" +
           CellName(std::max(a.Row1, a.Row2), std::max(a.Col1, a.Col2));
  }

  static void CheckArea(const TSheet& sheet, const TCellArea& a, const std::string& what) {
    CheckPlace(sheet, std::max(a.Row1, a.Row2), std::max(a.Col1, a.Col2), what + " " + AreaName(a));
  }

  static void CheckHeaderFooter(const TSheet& sheet, const std::string& text, const char* what) {
    const size_t length = TXlsText(text).Length();
    if (length > kMaxHeaderFooter)
      throw ESheetError(SheetPrefix(sheet) + "the page " + what + " has " + std::to_string(length) +
                        " characters; the binary format (.xls) takes at most 255");
  }

  // Everything the sheet holds must lie inside the binary format's sheet; the first cell found
  // outside is named. The rows are walked only when the used range or the last row record
  // passes a limit.
  static void CheckLimits(const TSheet& sheet) {
    if (sheet.LastRowKey() >= kXlsRows) {
      TSheet::TRowCursor rows(sheet, kXlsRows);
      int32_t r;
      while (const TRowRecord* row = rows.Next(r)) {
        if (!row->Cells.empty()) CheckPlace(sheet, r, 0, "the cell " + CellName(r, row->Cells.front().Col));
        if (row->CustomHeight || row->HasFormat) CheckPlace(sheet, r, 0, "the height or format of row " + std::to_string(r + 1));
      }
    }
    int32_t r1, c1, r2, c2;
    if (sheet.UsedRange(r1, c1, r2, c2) && c2 >= kXlsCols) {
      TSheet::TRowCursor rows(sheet);
      int32_t r;
      while (const TRowRecord* row = rows.Next(r))
        if (!row->Cells.empty()) CheckPlace(sheet, r, row->Cells.back().Col, "the cell " + CellName(r, row->Cells.back().Col));
    }
    if (!sheet.Cols().empty()) {
      const int32_t last = sheet.Cols().rbegin()->first;
      std::string name;
      AppendColumnName(name, last);
      CheckPlace(sheet, 0, last, "the width or format of column " + name);
    }
    for (const TCellArea& a : sheet.Merges()) CheckArea(sheet, a, "the merged area");
    for (const THyperlink& l : sheet.Hyperlinks) {
      CheckArea(sheet, l.Area, "the hyperlink at");
      if (TXlsText(l.Address).Length() > kMaxLinkText)
        throw ESheetError(SheetPrefix(sheet) + "the hyperlink at " + CellName(l.Area.Row1, l.Area.Col1) +
                          " is longer than the 2,000 characters the binary format (.xls) takes");
    }
    for (const TPageBreak& b : sheet.RowBreaks())
      CheckPlace(sheet, b.Row + 1, std::max(b.Col1, b.Col2) + 1, "the page break before row " + std::to_string(b.Row + 2));
    for (const TSheetPicture& p : sheet.Pictures)
      CheckPlace(sheet, std::max(p.From.Row, p.To.Row), std::max(p.From.Col, p.To.Col),
                 "the picture at " + CellName(p.From.Row, p.From.Col));
    CheckHeaderFooter(sheet, sheet.PageSetup.Header, "header");
    CheckHeaderFooter(sheet, sheet.PageSetup.Footer, "footer");
    sheet.Unload();
  }

  // ---- interning ------------------------------------------------------------------------------

  // The cell format record of a model format; formats get records at their first use.
  uint16_t XfOf(uint32_t format) {
    uint16_t& xf = FXfOf[format];
    if (xf != 0) return xf;
    if (kDefaultCellXf + 1 + FXfFormats.size() >= kMaxXfRecords)
      throw ESheetError("The workbook needs more than 4,000 cell format records, the most the binary format (.xls) takes");
    FXfFormats.push_back(format);
    xf = static_cast<uint16_t>(kDefaultCellXf + FXfFormats.size());
    return xf;
  }

  uint16_t FontOf(uint32_t font) {
    uint16_t& index = FFontOf[font];
    if (index != UINT16_MAX) return index;
    if (FFonts.size() + 4 >= kMaxFontRecords)
      throw ESheetError("The workbook uses more than " + std::to_string(kMaxFontRecords - 4) +
                        " fonts, the most the binary format (.xls) takes");
    FFonts.push_back(font);
    index = static_cast<uint16_t>(kFirstOwnFont + FFonts.size() - 1);
    return index;
  }

  uint16_t NumFmtOf(uint32_t numFmt) {
    uint16_t& index = FNumFmtOf[numFmt];
    if (index != UINT16_MAX) return index;
    const int builtin = BuiltinNumFmtId(FStyles.NumFmt(numFmt));
    if (builtin >= 0) {
      index = static_cast<uint16_t>(builtin);
    } else {
      FCustomNumFmts.push_back(numFmt);
      index = static_cast<uint16_t>(kFirstCustomNumFmt + FCustomNumFmts.size() - 1);
    }
    return index;
  }

  // The shared string number of a text cell; a new entry of the table waits in FSstEntries.
  uint32_t SstOf(const TSheet& sheet, int32_t row, const TCell& cell) {
    const std::string& utf8 = sheet.TextOf(cell);
    const std::vector<TRichRun>& runs = sheet.RunsOf(cell);
    bool added = false;
    const uint32_t index = FSstNumbers.Number(utf8, !runs.empty(), added);
    if (!added) return index;
    TXlsText xls(utf8);
    if (xls.Length() > kMaxCellText)
      throw ESheetError(SheetPrefix(sheet) + "the cell " + CellName(row, cell.Col) + " holds a text of " +
                        std::to_string(xls.Length()) + " characters; the binary format (.xls) takes at most 32,767");
    for (const TRichRun& run : runs)
      xls.Runs.push_back({static_cast<uint16_t>(Utf16UnitCount(std::string_view(utf8).substr(0, run.Start))),
                          FontOf(run.Font)});
    FSstEntry.clear();
    AppendSstEntry(FSstEntry, xls);
    FSstEntries.Append(FSstEntry);
    return index;
  }

  // Writes the table of shared strings from FSstEntries to `sink`, at `base` in the stream;
  // returns its size.
  uint64_t WriteSharedStrings(uint64_t base, const std::function<void(std::string_view)>& sink) {
    TSharedStringsWriter table(sink, base, static_cast<uint32_t>(FSstNumbers.References()), FSstNumbers.Count());
    std::string piece;
    uint64_t at = 0;  // the first entry not read yet
    size_t used = 0;  // of `piece`
    TXlsText text;
    for (uint32_t i = 0; i < FSstNumbers.Count(); ++i) {
      // An entry takes at most 8 bytes a character (its units and a run each): read on when
      // less than the longest is left.
      if (piece.size() - used < 16 + 8 * kMaxCellText && at < FSstEntries.Size()) {
        piece.erase(0, used);
        used = 0;
        const size_t more = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, FSstEntries.Size() - at));
        const size_t had = piece.size();
        piece.resize(had + more);
        FSstEntries.Read(at, more, piece.data() + had);
        at += more;
      }
      used += ReadSstEntry(std::string_view(piece).substr(used), text);
      table.Add(text);
    }
    return table.Finish();
  }

  // ---- cells ----------------------------------------------------------------------------------

  void AppendRow(TBiffBuffer& out, int32_t r, const TRowRecord& row) {
    char* p = out.Extend(20);
    Store16(p, biff::rtRow);
    Store16(p + 2, 16);
    Store16(p + 4, static_cast<uint16_t>(r));
    Store16(p + 6, row.Cells.empty() ? 0 : static_cast<uint16_t>(row.Cells.front().Col));
    Store16(p + 8, row.Cells.empty() ? 0 : static_cast<uint16_t>(row.Cells.back().Col + 1));
    Store16(p + 10, static_cast<uint16_t>(row.CustomHeight ? row.Height : kDefaultRowHeightTwips));
    Store16(p + 12, 0);
    Store16(p + 14, 0);
    // bit 6: the height is the row's own; bit 7: the row has a format; bit 8 is always set
    Store16(p + 16, static_cast<uint16_t>(0x0100 | (row.CustomHeight ? 0x0040 : 0) | (row.HasFormat ? 0x0080 : 0)));
    Store16(p + 18, row.HasFormat ? XfOf(row.Format) : kDefaultCellXf);
  }

  enum TCellForm { cfNone, cfBlank, cfValue };

  TCellForm FormOf(const TSheet& sheet, const TCell& c) const {
    if (c.Kind == TCellKind::Blank) return c.Format == 0 ? cfNone : cfBlank;
    if (c.Kind == TCellKind::Text && sheet.TextOf(c).empty()) return cfBlank;
    return cfValue;
  }

  // A cell head: record id, length, row, column and format.
  char* CellHead(TBiffBuffer& out, uint16_t id, uint16_t length, int32_t r, const TCell& c) {
    char* p = out.Extend(4 + length);
    Store16(p, id);
    Store16(p + 2, length);
    Store16(p + 4, static_cast<uint16_t>(r));
    Store16(p + 6, static_cast<uint16_t>(c.Col));
    Store16(p + 8, XfOf(c.Format));
    return p + 10;
  }

  void AppendBlanks(TBiffBuffer& out, int32_t r, const TCell* first, size_t count) {
    if (count == 1) {
      CellHead(out, biff::rtBlank, 6, r, *first);
      return;
    }
    const size_t at = out.BeginRecord(biff::rtMulBlank);
    out.U16(static_cast<uint16_t>(r));
    out.U16(static_cast<uint16_t>(first->Col));
    for (size_t i = 0; i < count; ++i) out.U16(XfOf(first[i].Format));
    out.U16(static_cast<uint16_t>(first[count - 1].Col));
    out.EndRecord(at);
  }

  void AppendFormula(TBiffBuffer& out, const TSheet& sheet, int32_t r, const TCell& c) {
    const std::string& text = sheet.FormulaOf(c);
    std::string tokens;
    try {
      tokens = CompileXlsFormula(text, TFormulaPlace::Cell, FRefs);
    } catch (const EXlsFormula& e) {
      throw ESheetError(SheetPrefix(sheet) + "the formula \"=" + text + "\" in cell " + CellName(r, c.Col) +
                        " cannot be written in the binary format (.xls): " + e.what());
    }
    // The result the formula gave when its file was read, else an empty text; the reading
    // program calculates it again.
    const TFormulaResult& result = sheet.FormulaResultOf(c);
    std::optional<TXlsText> resultText;
    if (result.Kind == TCellKind::Text) {
      resultText.emplace(result.Text);
      if (3 + resultText->Length() * resultText->CharSize() > kMaxRecordData) resultText.emplace("");
    }
    char* p = CellHead(out, biff::rtFormula, static_cast<uint16_t>(22 + tokens.size()), r, c);
    std::memcpy(p, "\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
    if (result.Kind == TCellKind::Number) {
      StoreF64(p, result.Number);
    } else if (result.Kind == TCellKind::Boolean || result.Kind == TCellKind::Error) {
      p[0] = result.Kind == TCellKind::Boolean ? 1 : 2;
      p[2] = static_cast<char>(result.Kind == TCellKind::Boolean ? (result.Boolean ? 1 : 0) : result.Error);
    }
    Store16(p + 8, 0x0001);  // always calculate
    Store32(p + 10, 0);
    Store16(p + 14, static_cast<uint16_t>(tokens.size()));
    std::memcpy(p + 16, tokens.data(), tokens.size());
    if (result.Kind == TCellKind::Number || result.Kind == TCellKind::Boolean || result.Kind == TCellKind::Error) return;
    const size_t at = out.BeginRecord(biff::rtString);
    if (resultText) AppendText(out, *resultText);
    else out.Zeros(3);
    out.EndRecord(at);
  }

  void AppendCells(TBiffBuffer& out, const TSheet& sheet, int32_t r, const TRowRecord& row) {
    const std::vector<TCell>& cells = row.Cells;
    for (size_t i = 0; i < cells.size();) {
      const TCell& c = cells[i];
      switch (FormOf(sheet, c)) {
        case cfNone:
          ++i;
          continue;
        case cfBlank: {
          size_t j = i + 1;
          while (j < cells.size() && cells[j].Col == cells[j - 1].Col + 1 && FormOf(sheet, cells[j]) == cfBlank) ++j;
          AppendBlanks(out, r, &cells[i], j - i);
          i = j;
          continue;
        }
        case cfValue:
          break;
      }
      switch (c.Kind) {
        case TCellKind::Text: {
          const uint32_t sst = SstOf(sheet, r, c);
          Store32(CellHead(out, biff::rtLabelSst, 10, r, c), sst);
          break;
        }
        case TCellKind::Number: {
          uint32_t rk;
          if (EncodeRk(c.Number, rk)) Store32(CellHead(out, biff::rtRk, 10, r, c), rk);
          else StoreF64(CellHead(out, biff::rtNumber, 14, r, c), c.Number);
          break;
        }
        case TCellKind::Boolean:
        case TCellKind::Error: {
          char* p = CellHead(out, biff::rtBoolErr, 8, r, c);
          const bool error = c.Kind == TCellKind::Error;
          p[0] = static_cast<char>(error ? c.Error : (c.Boolean ? 1 : 0));
          p[1] = static_cast<char>(error ? 1 : 0);
          break;
        }
        case TCellKind::Formula:
          AppendFormula(out, sheet, r, c);
          break;
        case TCellKind::Blank:
          break;
      }
      ++i;
    }
  }

  // Rows in blocks of 32: the row records of a block, then its cells. (The sheet's own blocks of
  // rows are a multiple of 32, so the records of one block stay in memory together.)
  void AppendRowsAndCells(TBiffBuffer& out, const TSheet& sheet) {
    static_assert((1 << TSheet::kBlockShift) % kRowBlock == 0);
    std::vector<std::pair<int32_t, const TRowRecord*>> block;
    block.reserve(kRowBlock);
    auto flush = [&] {
      for (const auto& [r, row] : block) AppendRow(out, r, *row);
      for (const auto& [r, row] : block) AppendCells(out, sheet, r, *row);
      block.clear();
    };
    TSheet::TRowCursor rows(sheet);
    int32_t r;
    while (const TRowRecord* row = rows.Next(r)) {
      if (row->Cells.empty() && !row->CustomHeight && !row->HasFormat) continue;
      if (!block.empty() && block.front().first / kRowBlock != r / kRowBlock) flush();
      block.emplace_back(r, row);
    }
    flush();
  }

  // ---- a sheet --------------------------------------------------------------------------------

  void AppendPageSetup(TBiffBuffer& out, const TSheet& sheet) {
    const TPageSetup& p = sheet.PageSetup;
    const std::vector<TPageBreak> breaks = BreaksToWrite(sheet);
    if (!breaks.empty()) {
      const size_t at = out.BeginRecord(biff::rtHorizontalPageBreaks);
      out.U16(static_cast<uint16_t>(breaks.size()));
      for (const TPageBreak& b : breaks) {
        out.U16(static_cast<uint16_t>(b.Row + 1));  // the first row of the new page
        out.U16(static_cast<uint16_t>(b.Col1 + 1));
        out.U16(static_cast<uint16_t>(b.Col2 + 1));
      }
      out.EndRecord(at);
    }
    for (const auto& [id, text] : {std::pair{biff::rtHeader, &p.Header}, std::pair{biff::rtFooter, &p.Footer}}) {
      const size_t at = out.BeginRecord(id);
      if (!text->empty()) AppendText(out, TXlsText(*text));
      out.EndRecord(at);
    }
    RecordF64(out, biff::rtLeftMargin, p.LeftMargin);
    RecordF64(out, biff::rtRightMargin, p.RightMargin);
    RecordF64(out, biff::rtTopMargin, p.TopMargin);
    RecordF64(out, biff::rtBottomMargin, p.BottomMargin);

    // Paper size, scale, resolution and orientation count only once a page setup was made.
    const bool set = p.PaperSize > 0 || p.Resolution > 0 || p.Landscape || p.Scale != 100;
    const size_t at = out.BeginRecord(biff::rtSetup);
    out.U16(static_cast<uint16_t>(std::max(p.PaperSize, 0)));
    out.U16(static_cast<uint16_t>(PrintScaleToWrite(sheet)));
    out.U16(1);  // first page number
    out.U16(1);  // fit to 1 page wide
    out.U16(1);  // and 1 page high (when fitting is asked for)
    out.U16(static_cast<uint16_t>((p.Landscape ? 0 : 0x0002) | (set ? 0 : 0x0004)));
    out.U16(static_cast<uint16_t>(std::max(p.Resolution, 0)));
    out.U16(static_cast<uint16_t>(std::max(p.Resolution, 0)));
    out.F64(p.HeaderMargin);
    out.F64(p.FooterMargin);
    out.U16(1);  // copies
    out.EndRecord(at);
  }

  void AppendColumns(TBiffBuffer& out, const TSheet& sheet) {
    Record16(out, biff::rtDefColWidth, 8);
    const auto& cols = sheet.Cols();
    for (auto it = cols.begin(); it != cols.end();) {
      const int32_t first = it->first;
      const TColRecord& c = it->second;
      const uint16_t xf = c.HasFormat ? XfOf(c.Format) : kDefaultCellXf;
      int32_t last = first;
      for (++it; it != cols.end() && it->first == last + 1 && it->second.Width == c.Width &&
                 (it->second.HasFormat ? XfOf(it->second.Format) : kDefaultCellXf) == xf;
           ++it)
        last = it->first;
      const size_t at = out.BeginRecord(biff::rtColInfo);
      out.U16(static_cast<uint16_t>(first));
      out.U16(static_cast<uint16_t>(last));
      out.U16(static_cast<uint16_t>(c.Width));
      out.U16(xf);
      out.U16(static_cast<uint16_t>(0x0002 | (c.Width == 0 ? 0x0001 : 0)));  // own width; hidden at width 0
      out.U16(0);
      out.EndRecord(at);
    }
  }

  void WriteSheet(size_t index, TBiffBuffer& out) {
    const TSheet& sheet = FBook.Sheet(index);
    out.Bytes.reserve(256 + sheet.CellCount() * 16);
    AppendBof(out, 0x0010);
    {
      const size_t at = out.BeginRecord(biff::rtDefaultRowHeight);
      out.U16(0);
      out.U16(static_cast<uint16_t>(kDefaultRowHeightTwips));
      out.EndRecord(at);
    }
    Record16(out, biff::rtWsBool, 0x04C1);
    AppendPageSetup(out, sheet);
    AppendColumns(out, sheet);
    {
      int32_t r1 = 0, c1 = 0, r2 = -1, c2 = -1;
      sheet.UsedRange(r1, c1, r2, c2);
      const size_t at = out.BeginRecord(biff::rtDimensions);
      out.U32(static_cast<uint32_t>(r2 < 0 ? 0 : r1));
      out.U32(static_cast<uint32_t>(r2 + 1));
      out.U16(static_cast<uint16_t>(c2 < 0 ? 0 : c1));
      out.U16(static_cast<uint16_t>(c2 + 1));
      out.U16(0);
      out.EndRecord(at);
    }
    AppendRowsAndCells(out, sheet);
    FDrawings.AppendSheetDrawing(out, index);
    {
      const size_t at = out.BeginRecord(biff::rtWindow2);
      // grid, headers, zeros, default header colour, outline symbols; the first sheet selected and shown
      out.U16(static_cast<uint16_t>(0x00B6 | (index == 0 ? 0x0600 : 0)));
      out.U16(0);
      out.U16(0);
      out.U32(64);
      out.U16(0);
      out.U16(0);
      out.U32(0);
      out.EndRecord(at);
    }
    if (const int32_t zoom = std::clamp(sheet.Zoom, 10, 400); zoom != 100) {
      const size_t at = out.BeginRecord(biff::rtScl);
      out.U16(static_cast<uint16_t>(zoom));
      out.U16(100);
      out.EndRecord(at);
    }
    const std::vector<TCellArea> merges = MergesToWrite(sheet);
    for (size_t i = 0; i < merges.size(); i += kMaxMergesPerRecord) {
      const size_t n = std::min(kMaxMergesPerRecord, merges.size() - i);
      const size_t at = out.BeginRecord(biff::rtMergedCells);
      out.U16(static_cast<uint16_t>(n));
      for (size_t k = i; k < i + n; ++k)
        for (int32_t v : {merges[k].Row1, merges[k].Row2, merges[k].Col1, merges[k].Col2}) out.U16(static_cast<uint16_t>(v));
      out.EndRecord(at);
    }
    for (const THyperlink& link : sheet.Hyperlinks) {
      const TCellArea& g = link.Area;
      AppendHyperlink(out, link, TCellArea{std::min(g.Row1, g.Row2), std::min(g.Col1, g.Col2), std::max(g.Row1, g.Row2),
                                           std::max(g.Col1, g.Col2)});
    }
    AppendEof(out);
    sheet.Unload();
  }

  // ---- globals --------------------------------------------------------------------------------

  std::vector<std::string> CompileNames() {
    std::vector<std::string> tokens;
    tokens.reserve(FBook.Names.size());
    for (const TDefinedName& n : FBook.Names) {
      try {
        tokens.push_back(CompileXlsFormula(n.Definition, TFormulaPlace::Name, FRefs));
      } catch (const EXlsFormula& e) {
        throw ESheetError("The defined name \"" + n.Name + "\" (\"=" + n.Definition +
                          "\") cannot be written in the binary format (.xls): " + e.what());
      }
    }
    return tokens;
  }

  void AppendXf(TBiffBuffer& out, const TCellFormat& f, bool style, uint8_t used) {
    const size_t at = out.BeginRecord(biff::rtXf);
    out.U16(style ? 0 : FontOf(f.Font));
    out.U16(style ? 0 : NumFmtOf(f.NumFmt));
    out.U16(style ? 0xFFF5 : 0x0001);  // style: locked, a style, no parent; cell: locked, parent 0
    out.U8(static_cast<uint8_t>(static_cast<uint8_t>(f.HAlign) | (f.Wrap ? 0x08 : 0) | (static_cast<uint8_t>(f.VAlign) << 4)));
    out.U8(0);     // rotation
    out.U8(0);     // indent
    out.U8(used);  // which groups of attributes the format sets
    auto line = [&](TBorderSide s) { return static_cast<uint32_t>(BorderLineCode(f.Border[s])); };
    auto color = [&](TBorderSide s) {
      return f.Border[s] == TBorderLine::None ? 0u : static_cast<uint32_t>(f.BorderColor[s] & 0x7F);
    };
    out.U32(line(bsLeft) | line(bsRight) << 4 | line(bsTop) << 8 | line(bsBottom) << 12 | color(bsLeft) << 16 |
            color(bsRight) << 23);
    out.U32(color(bsTop) | color(bsBottom) << 7 | (f.SolidFill ? 1u : 0u) << 26);
    out.U16(f.SolidFill ? static_cast<uint16_t>((f.FillColor & 0x7F) | (kColorAuto << 7))
                        : static_cast<uint16_t>(kColorAuto | (65 << 7)));
    out.EndRecord(at);
  }

  void AppendFont(TBiffBuffer& out, const TXlsFont& font) {
    const TXlsText name(font.Name);
    if (name.Length() > 255) throw ESheetError("The font name \"" + font.Name + "\" is longer than 255 characters");
    const size_t at = out.BeginRecord(biff::rtFont);
    out.U16(static_cast<uint16_t>(font.Height));
    // bit 0 repeats the weight for older readers
    out.U16(static_cast<uint16_t>((font.Bold ? 0x0001 : 0) | (font.Italic ? 0x0002 : 0) | (font.StrikeOut ? 0x0008 : 0)));
    out.U16(font.Color >= kColorAuto ? kAutoFontColor : font.Color);
    out.U16(font.Bold ? 700 : 400);
    out.U16(0);
    out.U8(font.Underline == TUnderline::Single ? 1 : font.Underline == TUnderline::Double ? 2 : 0);
    out.U8(0);
    out.U8(kCharsetGb2312);
    out.U8(0);
    AppendShortText(out, name);
    out.EndRecord(at);
  }

  void WriteGlobals(TBiffBuffer& out, const std::vector<std::string>& names, std::vector<size_t>& positionFields) {
    // Cell formats first: they decide which fonts and number formats are written.
    TBiffBuffer xfs;
    const TCellFormat plain;
    for (uint16_t i = 0; i < kStyleXfCount; ++i) AppendXf(xfs, plain, true, i == 0 ? 0x00 : 0xF4);
    AppendXf(xfs, FStyles.Format(0), false, 0xFC);
    for (size_t i = 0; i < FXfFormats.size(); ++i) AppendXf(xfs, FStyles.Format(FXfFormats[i]), false, 0xFC);

    AppendBof(out, 0x0005);
    Record16(out, biff::rtCodePage, 1200);  // texts are UTF-16
    {
      const size_t at = out.BeginRecord(biff::rtWindow1);
      for (uint16_t v : {0x0168, 0x001E, 0x3FCF, 0x2A4E}) out.U16(v);  // position and size
      out.U16(0x0038);                                                    // scroll bars and sheet tabs
      out.U16(0);                                                         // the first sheet is active
      out.U16(0);
      out.U16(1);
      out.U16(600);
      out.EndRecord(at);
    }
    Record16(out, biff::rtDateMode, 0);  // dates count from 1900
    for (int i = 0; i < 4; ++i) AppendFont(out, FStyles.Font(0));
    for (uint32_t font : FFonts) AppendFont(out, FStyles.Font(font));
    for (size_t i = 0; i < FCustomNumFmts.size(); ++i) {
      const size_t at = out.BeginRecord(biff::rtFormat);
      out.U16(static_cast<uint16_t>(kFirstCustomNumFmt + i));
      AppendText(out, TXlsText(FStyles.NumFmt(FCustomNumFmts[i])));
      out.EndRecord(at);
    }
    out.Append(xfs.Bytes);
    {
      const size_t at = out.BeginRecord(biff::rtStyle);
      out.U16(0x8000);  // a built-in style on cell format 0: "Normal"
      out.U8(0);
      out.U8(0xFF);
      out.EndRecord(at);
    }
    {
      const size_t at = out.BeginRecord(biff::rtPalette);
      out.U16(56);
      for (uint8_t i = 8; i < 64; ++i) {
        const uint32_t rgb = PaletteRgb(i);
        out.U8(static_cast<uint8_t>(rgb >> 16));
        out.U8(static_cast<uint8_t>(rgb >> 8));
        out.U8(static_cast<uint8_t>(rgb));
        out.U8(0);
      }
      out.EndRecord(at);
    }
    for (size_t i = 0; i < FBook.SheetCount(); ++i) {
      const size_t at = out.BeginRecord(biff::rtBoundSheet);
      positionFields.push_back(out.Size());
      out.U32(0);  // the position of the sheet's substream, filled in later
      out.U8(0);   // visible
      out.U8(0);   // a worksheet
      AppendShortText(out, TXlsText(FBook.Sheet(i).Name()));
      out.EndRecord(at);
    }
    if (!FRefs.Entries().empty()) {
      const size_t at = out.BeginRecord(biff::rtSupBook);
      out.U16(static_cast<uint16_t>(FBook.SheetCount()));
      out.U16(0x0401);  // this workbook
      out.EndRecord(at);
      TBiffBuffer entries;
      entries.U16(static_cast<uint16_t>(FRefs.Entries().size()));
      for (int sheet : FRefs.Entries()) {
        entries.U16(0);
        entries.U16(static_cast<uint16_t>(sheet));
        entries.U16(static_cast<uint16_t>(sheet));
      }
      out.ContinuedRecord(biff::rtExternSheet, entries.Bytes);
    }
    for (size_t i = 0; i < names.size(); ++i) {
      const TXlsText name(FBook.Names[i].Name);
      const size_t at = out.BeginRecord(biff::rtName);
      out.U16(0);
      out.U8(0);
      out.U8(static_cast<uint8_t>(name.Length()));
      out.U16(static_cast<uint16_t>(names[i].size()));
      out.U16(0);
      out.U16(0);  // a workbook name
      out.Zeros(4);
      name.AppendBody(out);
      out.Append(names[i]);
      out.EndRecord(at);
    }
    if (!FDrawings.Empty()) FDrawings.AppendDrawingGroup(out);
    // the shared strings and the end of the globals follow (Write)
  }

  const TWorkbook& FBook;
  const TStyleTable& FStyles;
  TXlsReferences FRefs;
  TXlsDrawings FDrawings;
  std::vector<uint16_t> FXfOf;        // model format -> cell format record, 0 while unused
  std::vector<uint32_t> FXfFormats;   // model formats of the records from 16 on
  std::vector<uint16_t> FFontOf;      // model font -> font number, UINT16_MAX while unused
  std::vector<uint32_t> FFonts;       // model fonts of the font numbers from 5 on
  std::vector<uint16_t> FNumFmtOf;    // model number format -> format number
  std::vector<uint32_t> FCustomNumFmts;
  TSharedTextNumbers FSstNumbers;
  platform::TScratchBuffer FSstEntries;  // the table's entries (AppendSstEntry) in number order
  std::string FSstEntry;
};

}  // namespace

void WriteXls(const TWorkbook& book, const std::string& fileName) { TXlsWriter(book).Write(fileName); }

}  // namespace sheetserver
