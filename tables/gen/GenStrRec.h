// TGenStrRec: one row of the general row table. Beside the row-record fields it holds the row
// flags, a serial number and its position among its siblings, two item texts, two parameter
// cells, an amount formula with its amount, a remark, the free cells (free cell k is column
// 9 + k), colours, the count-row mark, two attribute entries and the display formulas of its
// cells.
//
// Logical columns: 0 expand mark, 1 position among siblings (read only), 2 serial number,
// 3 and 4 item texts, 5 and 6 parameters, 7 amount (its formula when edited), 8 remark,
// 9 + k free cell k.
//
// Stream form (packet version 1002): the row-record form, int32 FRowType, int32 FIData, double
// FRData, 4 bytes FBkColor, 4 bytes FFrColor, int32 srow, strings xh, xmmc1, xmmc2, jss, double
// zje, string bz, the cells cs1 and cs2, int32 free-cell count and the free cells, then from
// version 1001 boolean IsCountRec and from version 1002 the attribute array (int32 count,
// strings), whose entry 0 carries the display formulas as XML text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/gen/FormulaTrans.h"
#include "tables/records/ParaCell.h"
#include "tables/records/StrRec.h"

// Row flags (FRowType bits).
inline constexpr int32_t kRowReadOnly = 2;      // no cell can be edited ("只读保护")
inline constexpr int32_t kRowNotTracked = 4;    // the calculation records no change for it
inline constexpr int32_t kRowNoDelete = 8;      // may not be deleted ("行不允许删除")
inline constexpr int32_t kRowFiltered = 16;     // hidden by the filter or a linked table
inline constexpr int32_t kRowNeverShown = 32;   // never shown, never a filter value

// The logical columns of the fixed part.
inline constexpr int32_t kGenColExpand = 0;
inline constexpr int32_t kGenColSrow = 1;
inline constexpr int32_t kGenColXh = 2;
inline constexpr int32_t kGenColXmmc1 = 3;
inline constexpr int32_t kGenColXmmc2 = 4;
inline constexpr int32_t kGenColCs1 = 5;
inline constexpr int32_t kGenColCs2 = 6;
inline constexpr int32_t kGenColAmount = 7;
inline constexpr int32_t kGenColRemark = 8;
// The first free column.
inline constexpr int32_t kGenFirstFreeCol = 9;
// The stream version of the row and the versions that added fields.
inline constexpr int32_t kGenRecVersion = 1002;
inline constexpr int32_t kGenRecVersionCountRec = 1001;
// The attribute entries every row has.
inline constexpr int32_t kGenRecAttribCount = 2;

class TGenStrRec : public TFieldRecord<TGenStrRec, TStrRec> {
  LUMTREX_CLASS(TGenStrRec, TStrRec)
public:
  // cs1 and cs2 number cells, no free cells, two empty attribute entries.
  TGenStrRec();
  ~TGenStrRec() override;

  // The fields up to the cells, in stream order; the free cells, IsCountRec, the attributes
  // and the display formulas follow them in each form (see the operations below).
  template <class V>
  static void Fields(V& v) {
    v.Elem("RowType", &Self::FRowType);
    v.Elem("IData", &Self::FIData);
    v.Elem("RData", &Self::FRData);
    v.Elem("BkColor", &Self::FBkColor);
    v.Elem("FrColor", &Self::FFrColor);
    v.Elem("Srow", &Self::srow);
    v.Elem("xh", &Self::xh);
    v.Elem("xmmc1", &Self::xmmc1);
    v.Elem("xmmc2", &Self::xmmc2);
    v.Elem("jss", &Self::jss);
    v.Elem("zje", &Self::zje);
    v.Elem("bz", &Self::bz);
    v.Packet("cs1", &Self::cs1);
    v.Packet("cs2", &Self::cs2);
  }

  // -- Operation added ------------------------------------------------------------------------
  // The fixed columns after column 0: 8. Free cell k is column GetFixFieldCount() + 1 + k.
  virtual int32_t GetFixFieldCount() const;

  // -- Row-record overrides -------------------------------------------------------------------
  // Columns 2 to 8; another column only with a cell there, on a data row (or a total row whose
  // cell has a text) and when it is no check cell; never on a read-only row or the count row.
  bool EnableEdit(int32_t col) override;
  // 0 for a row with flag 16 or 32, else the row record's count.
  int32_t ShowRows() const override;
  // The text for editing: none for column 0, srow, xh, xmmc1, xmmc2, the cells' Express, jss,
  // bz and the free cells' Express.
  std::string GetValue(int32_t col) const override;
  // The text shown: "＋" / "－" on a collapsed / expanded total row in column 0; number cells
  // and the amount with the column's decimals (empty for 0), check cells "TRUE" or "FALSE".
  std::string GetDspValue(int32_t col) const override;
  // Stores an edited text (columns 0 and 1 store nothing); FChanged is set in every case.
  void SetValue(int32_t col, const std::string& text) override;

  // -- Packet protocol ------------------------------------------------------------------------
  void SaveToStream(TStream& stream) const override;
  // Reads a whole row before anything changes: a short stream, a free-cell or attribute count
  // the stream cannot hold raises EReadError and leaves the row as it was.
  void LoadFromStream(TStream& stream) override;
  // From a general row: every stored field, the cells, JSSERR, the attributes and the display
  // formulas, then the row-record part; FChanged, FSourceTbl, FOrgZbFlType, NoChange and
  // FCmpRslt stay.
  void AssignFrom(const TDataPacket* source) override;
  // The row record's Clear, Empty, colours 0 and no display formulas.
  void Clear() override;
  // The row-record elements, the fields, then "Cols" (one "TParaCell" per free cell),
  // "ColCount", "Count", "Attribs" and the display-formula list's "MaxID" and "FDataList".
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  // Records in this row and in `other` the kinds of difference between them: 0 serial number,
  // 1 and 2 item texts, 3 amount, 4 and 5 parameter values; the number of kinds, -1 (and this
  // row's results cleared) when the other is no general row.
  int32_t Compare(TDataPacket* other);

  // -- Cells ----------------------------------------------------------------------------------
  // cs1 for column 5, cs2 for 6, free cell k for 9 + k; none for other columns.
  TParaCell* GetParaCell(int32_t col);
  const TParaCell* GetParaCell(int32_t col) const;
  double GetCellValue(int32_t col) const;
  // Writes Value (and its text into Express); nothing without a cell.
  void SetCellValue(int32_t col, double value);
  std::string GetCellExpress(int32_t col) const;
  void SetCellExpress(int32_t col, const std::string& text);
  uint8_t GetCellType(int32_t col) const;
  // Writes the cell's DType.
  void SetCellType(int32_t col, uint8_t dtype);
  // The free cells: adding makes empty text cells at the end, cutting frees from the end.
  int32_t ColCount() const noexcept { return static_cast<int32_t>(FCols.size()); }
  void SetColCount(int32_t n);
  TParaCell* FreeCell(int32_t k) const {
    return k >= 0 && k < ColCount() ? FCols[static_cast<size_t>(k)].get() : nullptr;
  }
  // Takes rec's free-cell count and each free cell's Type (data type and flags).
  void AssignStyleFrom(const TGenStrRec& rec);
  // Status dsNormal, flags, numbers and texts cleared, not the count row, no JSSERR, cs1, cs2
  // and every free cell emptied (the free-cell count kept), two empty attribute entries;
  // colours and display formulas stay.
  void Empty();

  // -- Changes --------------------------------------------------------------------------------
  // Counts the changes made through the operations of any general row (values, cells, copies,
  // reads), so that what was kept of row texts can tell it may be stale. Who writes a row's
  // fields directly calls NoteEdit (or the table's RowsChanged).
  static uint64_t EditCount() noexcept;
  static void NoteEdit() noexcept;

  // -- Flags, attributes, display formulas ----------------------------------------------------
  bool HasRowFlag(int32_t flag) const noexcept { return (FRowType & flag) != 0; }
  int32_t AttribCount() const noexcept { return static_cast<int32_t>(FAttribs.size()); }
  const std::vector<std::string>& Attribs() const noexcept { return FAttribs; }
  std::vector<std::string>& Attribs() noexcept { return FAttribs; }
  // The display formulas of the cells. A list whose packet ID is below 1 is stale: it is first
  // read again from attribute entry 0 (and then has ID 1). Owned by the row.
  TColFormulaTransb& ColFormulaTransb() const;
  std::vector<int32_t>& CmpRslt() noexcept { return FCmpRslt; }

  int32_t FRowType = 0;
  int32_t FIData = 0;   // kept with the row
  double FRData = 0;    // kept with the row
  int32_t srow = 0;     // position among the siblings, from 1
  std::string xh;       // serial number
  std::string xmmc1;    // first item text: the row's name for lookups by name
  std::string xmmc2;    // second item text
  std::string jss;      // amount formula
  double zje = 0;       // amount
  TParaCell cs1;        // parameters
  TParaCell cs2;
  std::string bz;       // remark
  TColor FBkColor = 0;  // row background; 0: none
  TColor FFrColor = 0;  // kept with the row
  bool IsCountRec = false;
  bool FChanged = false;
  bool JSSERR = false;  // the last evaluation of jss failed
  int32_t FOrgZbFlType = 0;  // transient
  int32_t FSourceTbl = 0;    // no behaviour
  bool NoChange = false;     // transient: the last calculation changed nothing

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;

private:
  // The attribute array as written: entry 0 the display formulas as XML text.
  std::vector<std::string> StoredAttribs() const;
  // The shown text of a cell: number, check word or text.
  std::string CellDisplay(const TParaCell& cell, int32_t col) const;
  int32_t ColumnDecimals(int32_t col) const;

  std::vector<std::unique_ptr<TParaCell>> FCols;
  std::vector<std::string> FAttribs;
  std::vector<int32_t> FCmpRslt;
  mutable std::unique_ptr<TColFormulaTransb> FColFormulaTransb;
};
