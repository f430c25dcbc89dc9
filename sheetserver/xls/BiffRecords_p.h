// Records of the binary workbook format (BIFF8) assembled in memory: little-endian fields,
// record headers with their lengths, texts in the format's UTF-16 forms, records split into
// CONTINUE records, and the shared string table with its index.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sheetserver {

// The most data bytes one record holds; longer data continues in CONTINUE records.
inline constexpr size_t kMaxRecordData = 8224;

namespace biff {
// Record identifiers.
enum : uint16_t {
  rtFormula = 0x0006,
  rtEof = 0x000A,
  rtCalcMode = 0x000D,
  rtHeader = 0x0014,
  rtFooter = 0x0015,
  rtExternSheet = 0x0017,
  rtName = 0x0018,
  rtHorizontalPageBreaks = 0x001B,
  rtDateMode = 0x0022,
  rtLeftMargin = 0x0026,
  rtRightMargin = 0x0027,
  rtTopMargin = 0x0028,
  rtBottomMargin = 0x0029,
  rtFont = 0x0031,
  rtContinue = 0x003C,
  rtWindow1 = 0x003D,
  rtCodePage = 0x0042,
  rtDefColWidth = 0x0055,
  rtObj = 0x005D,
  rtColInfo = 0x007D,
  rtWsBool = 0x0081,
  rtBoundSheet = 0x0085,
  rtPalette = 0x0092,
  rtScl = 0x00A0,
  rtSetup = 0x00A1,
  rtMulBlank = 0x00BE,
  rtMergedCells = 0x00E5,
  rtMsoDrawingGroup = 0x00EB,
  rtMsoDrawing = 0x00EC,
  rtSst = 0x00FC,
  rtLabelSst = 0x00FD,
  rtExtSst = 0x00FF,
  rtSupBook = 0x01AE,
  rtHLink = 0x01B8,
  rtDimensions = 0x0200,
  rtBlank = 0x0201,
  rtNumber = 0x0203,
  rtBoolErr = 0x0205,
  rtString = 0x0207,
  rtRow = 0x0208,
  rtDefaultRowHeight = 0x0225,
  rtWindow2 = 0x023E,
  rtRk = 0x027E,
  rtStyle = 0x0293,
  rtFormat = 0x041E,
  rtXf = 0x00E0,
  rtHLinkTooltip = 0x0800,
  rtBof = 0x0809,
  // read only
  rtFilePass = 0x002F,
  rtVerticalPageBreaks = 0x001A,
  rtNote = 0x001C,
  rtMulRk = 0x00BD,
  rtRString = 0x00D6,
  rtCondFmt = 0x01B0,
  rtTxo = 0x01B6,
  rtDval = 0x01B2,
  rtLabel = 0x0204,
  rtArray = 0x0221,
  rtTable = 0x0236,
  rtShrFmla = 0x04BC,
};
}  // namespace biff

inline void Store16(char* p, uint16_t v) noexcept {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void Store32(char* p, uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void StoreF64(char* p, double v) noexcept {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A growing run of records (a substream, or the data of one record being built).
class TBiffBuffer {
public:
  std::string Bytes;

  size_t Size() const noexcept { return Bytes.size(); }
  // Room for `n` more bytes, returned to be filled in.
  char* Extend(size_t n) {
    const size_t at = Bytes.size();
    Bytes.resize(at + n);
    return Bytes.data() + at;
  }
  void U8(uint8_t v) { Bytes.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) { Store16(Extend(2), v); }
  void U32(uint32_t v) { Store32(Extend(4), v); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F64(double v) { StoreF64(Extend(8), v); }
  void Append(std::string_view bytes) { Bytes.append(bytes); }
  void Zeros(size_t n) { Bytes.append(n, '\0'); }

  // Starts a record; EndRecord fills in the length of what was appended since (which must
  // fit one record).
  size_t BeginRecord(uint16_t id);
  void EndRecord(size_t start);
  // A record of fixed small data.
  void Record(uint16_t id, std::string_view data);
  // A record whose data may be longer than one record: the first kMaxRecordData bytes go in
  // the record `id`, the rest in CONTINUE records.
  void ContinuedRecord(uint16_t id, std::string_view data);
};

// A formatting run of a text: from character `Char` (a UTF-16 unit) on, font number `Font`.
struct TXlsRun {
  uint16_t Char = 0;
  uint16_t Font = 0;
};

// A text as the format stores it: UTF-16 code units, written in the compressed form (one byte
// a unit) when every unit is below 0x100; the shared string table also writes its runs.
struct TXlsText {
  std::u16string Units;
  bool Compressed = true;
  std::vector<TXlsRun> Runs;

  TXlsText() = default;
  explicit TXlsText(std::string_view utf8);
  size_t Length() const noexcept { return Units.size(); }
  size_t CharSize() const noexcept { return Compressed ? 1 : 2; }
  // Appends the option byte and the characters.
  void AppendBody(TBiffBuffer& out) const;
  // Appends the units from `from` on, `count` of them, in the text's form.
  void AppendUnits(TBiffBuffer& out, size_t from, size_t count) const;
};

// The number the RK form of a number stands for (a 30-bit integer or the top 30 bits of a
// double, either optionally divided by 100).
double DecodeRk(uint32_t rk) noexcept;

// Appends a text with a one-byte (ShortXLUnicodeString) or two-byte (XLUnicodeString) count.
void AppendShortText(TBiffBuffer& out, const TXlsText& text);
void AppendText(TBiffBuffer& out, const TXlsText& text);

// Writes the shared string table (SST, split into CONTINUE records so that no string head is
// cut, a cut string goes on with its option byte, and no run is cut) and its index (EXTSST) a
// string at a time, handing finished records to `sink` in pieces, so the table is never in
// memory whole.
class TSharedStringsWriter {
public:
  // `base`: the position in the stream of the first byte `sink` gets, which the index records;
  // `total`: the cells that refer to the table; `count`: the strings that will be added.
  TSharedStringsWriter(std::function<void(std::string_view)> sink, uint64_t base, uint32_t total, uint32_t count);
  void Add(const TXlsText& text);
  // Ends the table, writes the index and hands over the rest; returns the bytes written in all.
  uint64_t Finish();

private:
  static constexpr size_t kPiece = size_t(1) << 16;
  struct TBucket {
    uint32_t Position;
    uint16_t Offset;
  };
  size_t Room() const;
  void NextRecord();

  std::function<void(std::string_view)> FSink;
  uint64_t FBase;
  uint32_t FCount;
  size_t FPerBucket;
  std::vector<TBucket> FBuckets;
  TBiffBuffer FOut;
  size_t FRecord = 0;     // where the open record starts in FOut
  uint64_t FDrained = 0;  // the bytes handed to the sink
  uint32_t FAdded = 0;
};

// Appends the shared string table and its index as TSharedStringsWriter writes them. `base` is
// the position of `out` in the stream; `total` counts the cells that refer to the table.
void AppendSharedStrings(TBiffBuffer& out, size_t base, const std::vector<TXlsText>& texts, uint32_t total);

// A string of the table in the form a writer keeps it until the table is written (its units in
// the text's form and its runs), appended to `out`; ReadSstEntry reads it back from the start
// of `in` and answers the bytes it took (EReadError when they are cut short).
void AppendSstEntry(std::string& out, const TXlsText& text);
size_t ReadSstEntry(std::string_view in, TXlsText& text);

}  // namespace sheetserver
