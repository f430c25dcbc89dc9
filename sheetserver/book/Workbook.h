// The workbook of one spreadsheet object: sheets with their cells, row and column records,
// merged areas, page setup, page breaks, hyperlinks and placed pictures; the workbook's fonts
// and formats, shared texts, defined names and picture store. Indexes inside are 0-based; the
// object's members turn the 1-based interface coordinates into them. A large workbook keeps
// only part of its cells in memory: blocks of rows, and the merged areas and page breaks of
// sheets left behind, move to the workbook's store (TSheetStore) and come back when used.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/ScratchBuffer.h"
#include "sheetserver/book/CellStyles.h"

namespace sheetserver {

// A run of a rich text: from byte `Start` of the text (a character boundary) on, the characters
// are shown in model font `Font`. Characters before the first run show in the cell's font.
struct TRichRun {
  uint32_t Start = 0;
  uint32_t Font = 0;
  friend bool operator==(const TRichRun&, const TRichRun&) = default;
};

// The texts of all cells of a workbook, each distinct plain text once, counted by the cells that
// hold it; a text no cell holds any more is dropped and its slot reused. A rich text (a text
// with runs) gets an entry of its own, shared by the cells given its index.
class TStringPool {
public:
  // A reference to `text`; the caller holds it until Release.
  uint32_t Add(std::string_view text);
  // A reference to a new entry of `text` with `runs` (ordered by Start, inside the text); a
  // plain text when `runs` is empty.
  uint32_t AddRich(std::string_view text, std::vector<TRichRun> runs);
  // One more reference to a held entry.
  void AddRef(uint32_t index) noexcept { ++FEntries[index].Refs; }
  void Release(uint32_t index) noexcept;
  const std::string& Text(uint32_t index) const { return FEntries[index].Text; }
  // The runs of a rich text; empty for a plain one.
  const std::vector<TRichRun>& Runs(uint32_t index) const { return FEntries[index].Runs; }
  uint32_t RefCount(uint32_t index) const { return FEntries[index].Refs; }
  // The number of slots (held and free); indexes stay below it.
  size_t SlotCount() const noexcept { return FEntries.size(); }
  // The number of distinct texts held.
  size_t Count() const noexcept { return FIndex.size(); }

private:
  struct Entry {
    std::string Text;
    std::vector<TRichRun> Runs;  // a rich text's entry is not in the index
    uint32_t Refs = 0;
  };
  std::deque<Entry> FEntries;  // a deque keeps the texts in place, so the index may view them
  std::vector<uint32_t> FFree;
  std::unordered_map<std::string_view, uint32_t> FIndex;
};

enum class TCellKind : uint8_t { Blank, Number, Text, Boolean, Error, Formula };

// Error values by their codes in the binary format.
enum TCellError : uint8_t {
  errNull = 0x00,
  errDiv0 = 0x07,
  errValue = 0x0F,
  errRef = 0x17,
  errName = 0x1D,
  errNum = 0x24,
  errNA = 0x2A,
};

// Every error value's code.
inline constexpr uint8_t kCellErrorCodes[] = {errNull, errDiv0, errValue, errRef, errName, errNum, errNA};

// The text of an error value ("#DIV/0!"); "#N/A" for an unknown code.
const char* CellErrorText(uint8_t code) noexcept;
// The code of an error value's text; false for a text that is none.
bool CellErrorOfText(std::string_view text, uint8_t& code) noexcept;

struct TCell {
  int32_t Col = 0;
  uint32_t Format = 0;
  TCellKind Kind = TCellKind::Blank;
  union {
    double Number;     // Number
    uint32_t Text;     // Text: index in the string pool
    bool Boolean;      // Boolean
    uint8_t Error;     // Error: a TCellError code
    uint32_t Formula;  // Formula: index in the sheet's formulas
  };
  TCell() : Number(0) {}
};

struct TRowRecord {
  std::vector<TCell> Cells;  // ordered by column
  int32_t Height = kDefaultRowHeightTwips;  // twips
  uint32_t Format = 0;
  bool HasRecord = false;  // taken, or given a height or format
  bool CustomHeight = false;
  bool HasFormat = false;
};

struct TColRecord {
  int32_t Width = kTakenColWidth;  // 1/256 of a character
  uint32_t Format = 0;
  bool HasFormat = false;
};

// An area of cells, 0-based, as the caller gave it (not sorted).
struct TCellArea {
  int32_t Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
  bool Contains(int32_t row, int32_t col) const noexcept {
    return row >= Row1 && row <= Row2 && col >= Col1 && col <= Col2;
  }
  friend bool operator==(const TCellArea&, const TCellArea&) = default;
};

// A manual horizontal page break: the page ends after row Row (0-based; row Row + 1 begins the
// next page), for the columns Col1..Col2.
struct TPageBreak {
  int32_t Row = 0;
  int32_t Col1 = 0, Col2 = 0;
};

enum class THyperlinkKind : uint8_t { Url, Unc, Workbook, File };

struct THyperlink {
  TCellArea Area;
  std::string Address;
  std::string ScreenTip;
  THyperlinkKind Kind = THyperlinkKind::File;
};

// One corner of a picture: the cell and the offset into it as a fraction of the cell.
struct TAnchorPoint {
  int32_t Col = 0;
  double ColOffset = 0;
  int32_t Row = 0;
  double RowOffset = 0;
};

struct TSheetPicture {
  uint32_t PicId = 0;  // 1-based number in the workbook's picture store
  TAnchorPoint From, To;
  bool SizeFixed = false;        // the anchor's fSize flag: 0 sizes the picture with the cells
  uint32_t FillColor = 0xFFFFFF; // the shape's fill colour, 0xRRGGBB
};

struct TPageSetup {
  bool Landscape = false;
  int32_t PaperSize = 0;   // 0: not set
  int32_t Resolution = 0;  // 0: not set
  int32_t Scale = 100;     // percent
  double LeftMargin = 0.75, RightMargin = 0.75, TopMargin = 1.0, BottomMargin = 1.0;  // inches
  double HeaderMargin = 0.5, FooterMargin = 0.5;
  std::string Header, Footer;
};

// The value a formula gave when its file was saved (Blank: none known).
struct TFormulaResult {
  TCellKind Kind = TCellKind::Blank;  // Blank, Number, Text, Boolean or Error
  bool Boolean = false;
  uint8_t Error = 0;
  double Number = 0;
  std::string Text;
};

struct TFormulaCell {
  std::string Text;  // without the leading "="
  TFormulaResult Result;
};

// Where a piece of a sheet moved out of memory lies in its workbook's store: its bytes, and the
// room kept for it there (none before its first move).
struct TStorePlace {
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint64_t Room = 0;
};

// The room outside memory of one workbook's sheets, shared by them: the pieces they move out,
// and how many cells and rows their blocks in memory hold.
class TSheetStore {
public:
  // `limit`: the cells and rows (about 60 bytes each) the blocks in memory may hold before the
  // least recently used move out; `memory`: the bytes moved out that stay in memory before they
  // go to the scratch file.
  TSheetStore(size_t limit, size_t memory) : Limit(limit), Threshold(limit), FBuffer(memory) {}
  TSheetStore(const TSheetStore&) = delete;
  TSheetStore& operator=(const TSheetStore&) = delete;

  // Keeps `bytes` at `place`: over what it held before when they fit its room, else at the
  // end with room for half as much again, so a piece moved out again and again (a member that
  // goes to and fro between blocks) takes the same place and the store grows only with what
  // the pieces hold. In memory when the scratch file cannot take them (FileFailure).
  void Put(TStorePlace& place, std::string_view bytes);
  // The bytes the store takes, in memory and in its file.
  uint64_t Size() const noexcept { return FBuffer.Size(); }
  int FileFailure() const noexcept { return FBuffer.FileFailure(); }
  // The bytes kept at `place`; raises EReadError when they cannot be read back.
  std::string Get(const TStorePlace& place) const;

  // Sets both limits of the constructor.
  void SetLimits(size_t limit, size_t memory) noexcept {
    Limit = Threshold = limit;
    FBuffer.SetMemoryLimit(memory);
  }

  size_t Limit;
  size_t Resident = 0;  // cells and rows of the blocks in memory
  uint64_t Tick = 0;    // counts uses of blocks, so the least recently used one is known
  uint64_t Kept = 0;    // Tick when the workbook last kept within the limit
  size_t Threshold = 0; // Resident past which the workbook looks again (at least Limit)
  bool Refused = false; // the scratch file refused bytes (a full disk): nothing moves out any more

private:
  platform::TScratchBuffer FBuffer;
};

// When a block of rows was last used: what the store moves out first.
struct TBlockUse {
  uint64_t Used = 0;
  size_t Sheet = 0;
  size_t Block = 0;
};

class TSheet {
public:
  // Rows are moved out of memory and back in blocks of 1 << kBlockShift rows.
  static constexpr int kBlockShift = 12;

  TSheet(TStringPool& strings, TSheetStore& store, std::string name)
      : FStrings(strings), FStore(store), FName(std::move(name)) {}
  ~TSheet();
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;

  const std::string& Name() const noexcept { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  int32_t Zoom = 100;

  // Every member that reaches a row reads its block back when it was moved out, so the sheet
  // reads as a whole; const members do too (what they read back goes out again with Unload or
  // the workbook's next KeepWithinLimit).
  // The cell, or none.
  const TCell* FindCell(int32_t row, int32_t col) const;
  TCell* FindCell(int32_t row, int32_t col);
  // The cell, created as an empty text cell in the format of its row or column when missing.
  TCell& TakeCell(int32_t row, int32_t col);
  // The cell, created blank in the default format when missing (for readers, which set both).
  TCell& NewCell(int32_t row, int32_t col);
  // The row record, or none.
  const TRowRecord* FindRow(int32_t row) const;
  // The row record, created with default values when missing.
  TRowRecord& TakeRow(int32_t row);
  const TColRecord* FindCol(int32_t col) const;
  TColRecord& TakeCol(int32_t col);

  // Values: each replaces what the cell held and keeps its format.
  void SetText(TCell& cell, std::string_view text);
  void SetNumber(TCell& cell, double value);
  void SetBoolean(TCell& cell, bool value);
  void SetError(TCell& cell, uint8_t code);
  void SetFormula(TCell& cell, std::string_view text, TFormulaResult result = {});
  void SetBlank(TCell& cell);
  // A rich text (a plain one when `runs` is empty).
  void SetRichText(TCell& cell, std::string_view text, std::vector<TRichRun> runs);
  // The text of the pool's entry `index`, which gains a reference.
  void SetTextEntry(TCell& cell, uint32_t index);
  // The text of a text cell, its runs, the formula of a formula cell and its saved result.
  const std::string& TextOf(const TCell& cell) const { return FStrings.Text(cell.Text); }
  const std::vector<TRichRun>& RunsOf(const TCell& cell) const { return FStrings.Runs(cell.Text); }
  const std::string& FormulaOf(const TCell& cell) const { return FFormulas[cell.Formula].Text; }
  const TFormulaResult& FormulaResultOf(const TCell& cell) const { return FFormulas[cell.Formula].Result; }

  // The used range (0-based): false for a sheet without cells.
  bool UsedRange(int32_t& row1, int32_t& col1, int32_t& row2, int32_t& col2) const noexcept;
  // The number of cells.
  size_t CellCount() const noexcept { return FCellCount; }
  // The highest row with a record (a cell, height or format), -1 for none.
  int32_t LastRowKey() const noexcept { return FLastRowKey; }
  // Every position of a cell, ordered by column and then row (built on demand, kept until a
  // cell is added).
  const std::vector<std::pair<int32_t, int32_t>>& CellsByColumn() const;

  // Every row record, in order: the whole sheet is read back into memory first (a writer walks
  // it with a TRowCursor instead).
  const std::map<int32_t, TRowRecord>& Rows() const;
  const std::map<int32_t, TColRecord>& Cols() const noexcept { return FCols; }

  // Merged areas and manual page breaks, read back when they were moved out.
  const std::vector<TCellArea>& Merges() const;
  std::vector<TCellArea>& Merges();
  const std::vector<TPageBreak>& RowBreaks() const;
  std::vector<TPageBreak>& RowBreaks();

  std::vector<THyperlink> Hyperlinks;
  std::vector<TSheetPicture> Pictures;
  TPageSetup PageSetup;

  // The rows of a sheet in order, for a writer: a block that was moved out is read back while
  // the cursor is in it and goes out again (without being written again) when the cursor has
  // left the block after it, so the rows of the block before the cursor's stay valid. Nothing
  // may move blocks out while a cursor walks (reading others back is fine).
  class TRowCursor {
  public:
    explicit TRowCursor(const TSheet& sheet, int32_t fromRow = 0);
    ~TRowCursor();
    TRowCursor(const TRowCursor&) = delete;
    TRowCursor& operator=(const TRowCursor&) = delete;
    // The next row record (its row in `row`); none after the last.
    const TRowRecord* Next(int32_t& row);

  private:
    void Leave() noexcept;
    const TSheet& FSheet;
    size_t FBlock, FPrevious = 0;
    bool FReadBack = false, FPreviousReadBack = false;  // the cursor read the block back
    std::map<int32_t, TRowRecord>::const_iterator FAt, FEnd;
    int32_t FFrom;
  };

  // -- moving out of memory (the workbook decides what and when)
  // The blocks in memory with rows in them, with when they were last used (`sheet` given).
  void ResidentBlocks(size_t sheet, std::vector<TBlockUse>& out) const;
  bool HasResidentRows() const noexcept { return !FRows.empty(); }
  // Moves the block's rows out of memory; rows that came back unchanged are not written again.
  void StoreBlock(size_t block);
  // Moves the merged areas and page breaks out of memory (as StoreBlock).
  void StoreAreas();
  // Moves out again what was read back and has not changed since; writes nothing.
  void Unload() const noexcept;

private:
  struct TRowBlock {
    TStorePlace Place;     // where its rows lie in the store, when HasPlace
    uint32_t Items = 0;    // its cells and rows, in memory or not
    uint64_t Used = 0;     // the store's tick when it was last used
    bool Stored = false;   // its rows are out of memory
    bool HasPlace = false;
    bool Changed = false;  // its rows in memory differ from Place
  };

  void ReleaseValue(TCell& cell) noexcept;
  TCell& FindOrInsert(int32_t row, int32_t col, bool asText);
  // The block of `row` in memory, its use noted; `change` marks it changed. Reads it back when
  // it was moved out.
  void UseBlockOf(int32_t row, bool change) const;
  void LoadBlock(size_t block) const;
  // Moves the block out when `writeChanged` or when it has not changed (false: it stays).
  bool PutBlockAway(size_t block, bool writeChanged) const;
  void LoadAreas() const;
  bool PutAreasAway(bool writeChanged) const;
  void CountItem(int32_t row);

  TStringPool& FStrings;
  TSheetStore& FStore;
  std::string FName;
  std::map<int32_t, TRowRecord> FRows;  // the rows in memory
  std::map<int32_t, TColRecord> FCols;
  std::vector<TFormulaCell> FFormulas;
  std::vector<uint32_t> FFreeFormulas;
  size_t FCellCount = 0;
  int32_t FMinRow = 0, FMaxRow = -1, FMinCol = 0, FMaxCol = -1;
  mutable std::vector<std::pair<int32_t, int32_t>> FByColumn;  // (col, row)
  mutable bool FByColumnValid = false;
  // The row found last: cells are mostly written row after row.
  mutable std::map<int32_t, TRowRecord>::iterator FLastRow = FRows.end();
  // Blocks of rows, by row >> kBlockShift; what a block of rows out of memory needs is kept
  // here, so the used range and cell count stay known.
  mutable std::vector<TRowBlock> FBlocks;
  std::vector<TCellArea> FMerges;
  std::vector<TPageBreak> FRowBreaks;
  mutable TStorePlace FAreasPlace;
  mutable bool FAreasStored = false, FAreasHavePlace = false, FAreasChanged = false;
  int32_t FLastRowKey = -1;  // the highest row that has a record
};

enum class TPictureType : uint8_t { Emf, Png, Jpeg, Dib };

struct TStoredPicture {
  TPictureType Type = TPictureType::Png;
  std::string Bytes;
};

// The document properties a written file carries (title and creator).
struct TDocumentInfo {
  std::string Title;
  std::string Creator;
};

struct TDefinedName {
  std::string Name;
  std::string Definition;  // formula text without "="
};

class TWorkbook {
public:
  TWorkbook();
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  // Empties the workbook and gives it its initial state: one sheet "Sheet1" with zoom 100, the
  // default font "宋体" 12 points, code page 936. The file name and format stay.
  void Clear();
  // Empties the workbook for a reader: no sheet, `defaultFont` as font 0, code page 936.
  void ClearForRead(const TXlsFont& defaultFont);
  // Exchanges the whole content (sheets, styles, texts, names, pictures, file name, format).
  void Swap(TWorkbook& other) noexcept;

  size_t SheetCount() const noexcept { return FSheets.size(); }
  TSheet& Sheet(size_t index) { return *FSheets.at(index); }
  const TSheet& Sheet(size_t index) const { return *FSheets.at(index); }
  // Appends a sheet (the name is not checked here).
  TSheet& AddSheet(std::string name);

  // The memory the workbook's cells and its writers may take (bytes), and the parts of it the
  // store and the writers are given: the cells and rows the blocks in memory may hold, the
  // bytes a scratch buffer keeps in memory, the texts a writer remembers for its shared strings
  // and the part of a package made whole before it is compressed. The limit is a setting of
  // the object: it stays when the workbook is emptied or another is swapped in.
  static constexpr size_t kDefaultMemoryLimit = size_t(64) << 20;
  size_t MemoryLimit() const noexcept { return FMemoryLimit; }
  void SetMemoryLimit(size_t bytes);
  size_t ResidentLimit() const noexcept { return FMemoryLimit / 128; }
  size_t ScratchMemory() const noexcept { return FMemoryLimit / 16; }
  size_t TextMemory() const noexcept { return FMemoryLimit / 4; }
  size_t WholePartLimit() const noexcept { return FMemoryLimit / 2; }

  // Moves the least recently used blocks of rows out of memory while the blocks in memory
  // hold more cells and rows than the store's limit, and the merged areas and page breaks of
  // sheets other than `current` that keep no rows in memory. The blocks used since the last
  // call stay (the next member most likely works on them again), so memory may pass the limit
  // by those blocks. Call it where no one holds a cell or row of the workbook. A store that
  // refuses (a full disk) keeps everything in memory from then on, logged once.
  void KeepWithinLimit(size_t current) noexcept;
  TSheetStore& Store() noexcept { return *FStore; }
  const TSheetStore& Store() const noexcept { return *FStore; }

  TStyleTable& Styles() noexcept { return *FStyles; }
  const TStyleTable& Styles() const noexcept { return *FStyles; }
  const TStringPool& Strings() const noexcept { return *FStrings; }
  // The pool itself, for readers that make each shared text's entry once.
  TStringPool& StringsForRead() noexcept { return *FStrings; }

  std::vector<TDefinedName> Names;
  std::vector<TStoredPicture> Pictures;
  TDocumentInfo Info;
  std::string FileName;
  bool Xlsx = false;  // the file format: Excel 2007 once chosen, else the binary format
  int32_t CodePage = 936;

private:
  size_t FMemoryLimit = kDefaultMemoryLimit;
  // Sheets hold a reference to the pool and the store, so both outlive them (declared first).
  std::unique_ptr<TStringPool> FStrings;
  std::unique_ptr<TSheetStore> FStore;
  std::unique_ptr<TStyleTable> FStyles;
  std::vector<std::unique_ptr<TSheet>> FSheets;
};

// The default font of a new workbook.
TXlsFont DefaultWorkbookFont();

}  // namespace sheetserver
