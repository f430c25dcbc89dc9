// The cells, rows and ranges of the cell grid report (TGenReportBase). A cell keeps an entry
// (a constant, a formula beginning with "=", or a data binding), its computed value, a number
// format, a font, a background colour, a 24-byte style (borders, diagonals, alignment, merge
// data) and a word of kind flags. A row owns one cell per column; a range names a rectangle of
// one report's cells.
//
// The page model of the print engine has classes of the same names; these live in the
// namespace printman so both can meet in one program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/reports/CellNames.h"
#include "base/core/records/DataPacket.h"
#include "platform/gfx/Canvas.h"
#include "tables/grid/CellStyle.h"

class TGenReportBase;

namespace printman {

// The bits of a cell's flag word (CellType).
enum TCellFlag : int {
  cfProtected = 0,     // not editable; a check box in it is not toggled
  cfDataBind = 1,      // Express holds the binding definition; Value is set directly
  cfCheckBox = 2,      // value: flag text, "," and caption
  cfDateTime = 3,
  cfPickList = 4,
  cfRadio = 5,         // value: option index, "," and options separated by "|"
  cfDialog = 6,
  cfWrap = 8,          // the text wraps to the cell width
  cfRowExtend = 9,     // the row may extend when a template is laid out
  cfForcedInput = 10,  // kept and stored only
  cfChart = 11,
  cfGraph = 12,
  cfLabel = 13,
  cfDisRowExtend = 14, // the row of this cell must not extend
};

// The input kind of a cell, as the data-input dialog numbers it. ORDER: the codes are stored.
enum TDataBindType : int32_t {
  dbtEdit, dbtPickList, dbtDataTime, dbtCheck, dbtRadio, dbtDialog, dbtChart, dbtGraph, dbtLabel,
};

// Evaluation states of a cell.
enum TCellStatus : int32_t { csNeedEval = 0, csEvaluated = 1, csEvaluating = 2 };

// True when the entry is a formula (begins with "=").
inline bool IsFormulaText(std::string_view text) noexcept { return !text.empty() && text.front() == '='; }

class TCellRow;

// One cell. Made with a report as owner, it evaluates its formula through that report and tells
// it of every change of its entry; without an owner a formula keeps its last value.
class TCell : public TObject {
  LUMTREX_CLASS(TCell, TObject)
public:
  // Empty texts, flags 0, a style of zero bytes except Vert valCenter, colour 0, status 0 and
  // the font "宋体" at 9 points.
  explicit TCell(TGenReportBase* owner = nullptr);
  ~TCell() override;
  TCell(const TCell&) = delete;
  TCell& operator=(const TCell&) = delete;

  // -- Entry and value --------------------------------------------------------------------------
  // The value shown and printed; a cell not evaluated (Status not 1) is evaluated first.
  const std::string& Value();
  // Writes the cell: a data-bound cell takes the text as its value; any other cell takes it as
  // its entry (a formula upper-cased). Then Status 0; with an owner, the cells that refer to
  // this one are reset and this one is evaluated.
  void SetValue(const std::string& text);
  // The value as it is stored, without evaluating.
  const std::string& StoredValue() const noexcept { return FValue; }
  const std::string& Express() const noexcept { return FExpress; }
  // The same as SetValue.
  void SetExpress(const std::string& text) { SetValue(text); }
  // The binding definition of a data-bound cell (its Express), else empty; writing is ignored
  // for a cell that is not data-bound.
  std::string DataSource() const;
  void SetDataSource(const std::string& text);
  int32_t Status() const noexcept { return FStatus; }
  void SetStatus(int32_t value) noexcept;
  // The expression text set while a template is laid out; not stored.
  std::string BindExpress;

  // -- Look ------------------------------------------------------------------------------------
  const std::string& Format() const noexcept { return FFormat; }
  void SetFormat(const std::string& value) { FFormat = value; }
  // The font; its Size is in points (at 96 pixels per inch).
  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& value) { FFont = value; }
  // 0, 1 and 2 mean no background of the cell's own.
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor value) noexcept { FColor = value; }
  TCellStyle& Style() noexcept { return FStyle; }
  const TCellStyle& Style() const noexcept { return FStyle; }
  void SetStyle(const TCellStyle& value) noexcept { FStyle = value; }
  TVertAlign AlignV() const noexcept { return FStyle.Vert; }
  void SetAlignV(TVertAlign value) noexcept { FStyle.Vert = value; }
  THorzAlign AlignH() const noexcept { return FStyle.Horz; }
  void SetAlignH(THorzAlign value) noexcept { FStyle.Horz = value; }
  // The origin of a merged area (ExtRows or ExtCols above 0).
  bool IsExtCell() const noexcept { return FStyle.ExtRows > 0 || FStyle.ExtCols > 0; }
  // Covered by a merged area (OftTop or OftLeft not 0).
  bool InMerge() const noexcept { return FStyle.IsCovered(); }

  // -- Flags -----------------------------------------------------------------------------------
  int32_t CellType() const noexcept { return FCellType; }
  void SetCellType(int32_t value) noexcept { FCellType = value; }
  bool Flag(TCellFlag bit) const noexcept { return (FCellType >> bit) & 1; }
  // Sets or clears one bit, leaving the others.
  void SetFlag(TCellFlag bit, bool on) noexcept;
  bool IsProtected() const noexcept { return Flag(cfProtected); }
  bool IsDataBind() const noexcept { return Flag(cfDataBind); }
  bool IsCheckBox() const noexcept { return Flag(cfCheckBox); }
  bool IsDateTime() const noexcept { return Flag(cfDateTime); }
  bool IsPickList() const noexcept { return Flag(cfPickList); }
  bool IsRadio() const noexcept { return Flag(cfRadio); }
  bool IsDialog() const noexcept { return Flag(cfDialog); }
  bool IsWrap() const noexcept { return Flag(cfWrap); }
  bool IsRowExtend() const noexcept { return Flag(cfRowExtend); }
  bool IsForcedInput() const noexcept { return Flag(cfForcedInput); }
  bool IsChart() const noexcept { return Flag(cfChart); }
  bool IsGraph() const noexcept { return Flag(cfGraph); }
  bool IsLabel() const noexcept { return Flag(cfLabel); }
  bool IsDisRowExtend() const noexcept { return Flag(cfDisRowExtend); }
  // The first set kind bit in the order 4, 3, 2, 5, 6, 11, 12, 13 as a TDataBindType code;
  // dbtEdit when none is set.
  int32_t DataBindType() const noexcept;
  // Clears the eight kind bits and sets the one of `value` (none for 0 or outside 1..8).
  void SetDataBindType(int32_t value) noexcept;

  // -- Place -----------------------------------------------------------------------------------
  TGenReportBase* Owner() const noexcept { return FOwner; }
  // Moves the cell to another report (none: no report).
  void SetOwner(TGenReportBase* owner) noexcept;
  // The cell's own position, rewritten by the report after every structural change.
  int32_t Row = 0;
  int32_t Col = 0;
  // A height copied along with the cell (the layout of templates uses it); not stored.
  int32_t Height = 0;

  // -- Copies and forms ------------------------------------------------------------------------
  // Empties Express, Value, Format and BindExpress; flags, every style byte (Vert becomes
  // valTop), Color, Row, Col and Height become 0; the font and Status stay.
  void Clear();
  // Copies Express, Value, Format, Status, CellType, Style, Color, the font, Row, Col and
  // Height; the owner and BindExpress stay.
  void AssignFrom(const TCell& source);
  // The dependency test: a formula cell with Status 1 whose formula names `na` (as a whole
  // word of letters and digits) is reset to 0 and tells its owner in turn.
  void CellChange(std::string_view na);
  // Express, Value, Format (strings), Color, CellType (int32), the 24 style bytes, font name
  // (string), size in points, colour (int32) and style (one byte: bit 0 bold, 1 italic, 2
  // underline, 3 strike-out). Reading raises EReadError on a short stream.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);
  // Attributes "Express", "Value", "Format", "CellType", the child "Style", "FontName",
  // "FontColor", "FontSize", "FontStyle" (letters "B", "I", "U", "S") and "Color". Reading
  // keeps the style of a new cell when there is no "Style" child.
  void XMLEnCode(platform::XmlNode element) const;
  void XMLDecode(platform::XmlNode element);

private:
  friend class ::TGenReportBase;
  // Sets the entry, keeping the owner's index of formula references in step.
  void SetExpressText(std::string text);
  // Evaluation without an owner: constants take their entry, formulas keep their value.
  void EvaluateAlone();

  std::string FExpress;
  std::string FValue;
  std::string FFormat;
  int32_t FCellType = 0;
  TCellStyle FStyle;
  TFont FFont;
  TColor FColor = 0;
  TGenReportBase* FOwner = nullptr;
  int32_t FStatus = csNeedEval;
  // The owner's bookkeeping: the cells the formula reads (filled on first evaluation), and the
  // generation of the formula's entries in the owner's reference index.
  std::vector<TCellPos> FRefs;
  bool FRefsValid = false;
  uint32_t FIndexGen = 0;
  uint32_t FIndexed = 0;  // entries of this cell in the index
};

// One row of cells, one per column, in column order. Its stream form is the packet header, an
// int32 cell count and the cells; the legacy form of old files is the count and cells alone.
class TCellRow : public TDataPacket {
  LUMTREX_CLASS(TCellRow, TDataPacket)
public:
  TCellRow();
  ~TCellRow() override;

  // The cell at a 1-based column; none outside 1..ColCount.
  TCell* GetCell(int col) const noexcept {
    return col >= 1 && static_cast<size_t>(col) <= FCells.size() ? FCells[static_cast<size_t>(col) - 1].get() : nullptr;
  }
  // A new cell at the end / before the 0-based index (clamped to the row); answers it.
  TCell* AppendCell();
  TCell* InsertCell(int index);
  // Frees the cell at the 0-based index; nothing outside the row.
  void DeleteCell(int index);

  // The report given to every cell the row makes (and to the cells it holds); not owned.
  TGenReportBase* OwnerTbl() const noexcept { return FOwner; }
  void SetOwnerTbl(TGenReportBase* owner) noexcept;
  int32_t ColCount() const noexcept { return static_cast<int32_t>(FCells.size()); }
  // Appends new cells or frees cells from the end until the row holds n (negative: 0).
  void SetColCount(int32_t n);
  // A row height kept in the XML form only.
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t value) noexcept { FHeight = value; }

  void Clear() override;
  void SaveToStream(TStream& stream) const override;
  // Raises EReadError on a short stream or a cell count beyond the bytes left; the row is then
  // unchanged.
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  // The cells alone: int32 count and the cells (the legacy row form, and the part after the
  // packet header).
  void SaveCells(TStream& stream) const;
  void LoadCells(TStream& stream);

private:
  void TakeCells(std::vector<std::unique_ptr<TCell>> cells);
  void CellsFreed() noexcept;

  std::vector<std::unique_ptr<TCell>> FCells;
  TGenReportBase* FOwner = nullptr;
  int32_t FHeight = 0;
};

// A rectangle of one report's cells, bounds inclusive and counted from 1.
class TCellRange {
public:
  explicit TCellRange(TGenReportBase* owner = nullptr) noexcept : Owner(owner) {}

  int32_t ColCount() const noexcept { return Right >= Left ? Right - Left + 1 : 0; }
  int32_t RowCount() const noexcept { return Bottom >= Top ? Bottom - Top + 1 : 0; }
  // The report's cell at column Left + dx, row Top + dy (offsets from 0); none without owner.
  TCell* Cell(int dx, int dy) const;
  void AssignFrom(const TCellRange& source) noexcept { *this = source; }

  TGenReportBase* Owner = nullptr;
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Bottom = 0;
  int32_t Right = 0;
};

}  // namespace printman
