// TGenTblBaseRec: the base of every bid row. Beyond the tree row it holds variable cells
// (one TParaCell per variable column), per-column display attributes (TCellAttribs), a flag
// kept with the row and a switch that hides the row whatever its level state. It is also
// the root of the by-name property table of the bid rows (RecProps.h): the loader fills rows
// through PropTable() (the row is the loader's IBidLoadRow), the grid reads and writes them
// by column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RowArena.h"
#include "biddata/model/BidLoaderTargets.h"
#include "biddata/model/CellAttribs.h"
#include "biddata/model/RecProps.h"
#include "tables/records/ParaCell.h"
#include "tables/records/RowItemList.h"
#include "tables/records/StrRec.h"

class TGenTblBaseRec : public TAdvStrRec, public IBidLoadRow {
  LUMTREX_CLASS(TGenTblBaseRec, TAdvStrRec)
public:
  TGenTblBaseRec();
  ~TGenTblBaseRec() override;

  // Tables hold bid rows by the hundred thousand, made and freed together: they come from the
  // row arena (RowArena.h), like the texts of their fields.
  static void* operator new(size_t bytes) { return row_arena::TArenaObject::operator new(bytes); }
  static void operator delete(void* row, size_t bytes) noexcept { row_arena::TArenaObject::operator delete(row, bytes); }

  // -- Property table ---------------------------------------------------------------------------
  // The properties of this class: ColCount, IsCount, CellCount, HideRec.
  static const TRecPropTable& StaticPropTable();
  // The properties of the object's class (each row class answers its own).
  virtual const TRecPropTable& PropTable() const { return StaticPropTable(); }
  // The value of the property `name` (ignoring case) as text; empty when there is none.
  std::string GetValueByName(std::string_view name) const;
  // Sets the property `name` by the text rules of TRecProp::SetText; false when there is none.
  bool SetValueByName(std::string_view name, std::string_view text);

  // -- The loader's row ----------------------------------------------------------------------------
  // The class identity is the class's property table; properties are found ignoring case.
  const void* RowClass() const override { return &PropTable(); }
  TBidProp FindProp(std::string_view name) const override;
  void SetStrProp(const TBidProp& prop, std::string_view value) override;
  void SetIntProp(const TBidProp& prop, int32_t value) override;
  void SetFloatProp(const TBidProp& prop, double value) override;
  void SetBoolProp(const TBidProp& prop, bool value) override;
  std::string GetPropText(const TBidProp& prop) const override;
  int32_t Level() const override { return deep; }
  void SetLevel(int32_t level) override { deep = level; }
  // Takes over a bid row as a child line (any other row is refused with Exception).
  void AddLoadChild(std::unique_ptr<IBidLoadRow> child) override;

  // -- Operations introduced by the bid row -------------------------------------------------------
  // The last column held in fixed fields; later columns are variable cells. -1 here.
  virtual int32_t GetLastFixedCol() const { return -1; }

  // The variable cell of data column `col`; none outside GetLastFixedCol()+1 ..
  // GetLastFixedCol()+ColCount().
  TParaCell* GetVarCell(int32_t col) const;
  // The attribute entry `i`; none outside 0..CellCount()-1. An entry still at its defaults is
  // not kept: reading answers the shared default entry, asking for a writable one makes it.
  const TCellAttribs* GetCellAttribs(int32_t i) const;
  TCellAttribs* GetCellAttribs(int32_t i);
  int32_t ColCount() const noexcept { return static_cast<int32_t>(FCols.size()); }
  // Exactly `n` variable cells (a negative n counts as 0): empty cells are appended, or cells
  // freed from the end.
  void SetColCount(int32_t n);
  int32_t CellCount() const noexcept { return FCellCount; }
  // Exactly `n` attribute entries: default entries appended, or entries freed from the end.
  void SetCellCount(int32_t n);
  // Every attribute entry back to its defaults; the number of entries stays.
  void ClearAttrs();

  // -- Row operations -------------------------------------------------------------------------------
  // The inherited count, 0 while HideRec is set.
  int32_t ShowRows() const override;
  // The expression text of the variable cell of col; empty when there is none.
  std::string GetValue(int32_t col) const override;
  // Sets the expression text of the variable cell of col when there is one.
  void SetValue(int32_t col, const std::string& text) override;
  // Column 0 of a subtotal row: "＋" closed, "－" expanded. A variable cell by its type: a
  // real in the column's decimals (empty for 0), a Boolean "TRUE" or "FALSE", else its text.
  std::string GetDspValue(int32_t col) const override;
  // The sign column 0 of a subtotal row shows: "＋" closed, "－" expanded, else empty.
  std::string_view SubtotalSign() const;

  // -- Packet protocol --------------------------------------------------------------------------------
  // After the tree row: bool IsCount, int32 n, n cells, int32 m, m attribute entries.
  void SaveToStream(TStream& stream) const override;
  // Reads the same; both lists are rebuilt with exactly n and m entries. A negative count or
  // one the stream cannot hold raises EReadError before anything is allocated, and the cells
  // and entries are then as they were.
  void LoadFromStream(TStream& stream) override;
  // From a bid row: ColCount, IsCount, CellCount, copies of the cells and entries; then the
  // inherited fields.
  void AssignFrom(const TDataPacket* source) override;
  // Clears the packet fields only (level, kind and number stay), IsCount, every cell, every
  // entry and HideRec; the numbers of cells and entries stay.
  void Clear() override;
  // After the tree row: "Cols" (one element per cell), "ColCount", "IsCount", "CellCount".
  // The attribute entries have no XML form.
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  bool IsCount = false;  // kept with the row, not interpreted
  bool HideRec = false;  // hidden whatever its level state

protected:
  // The field shown in column `col` by this row's class, as text; false when no field has it.
  bool GetFieldText(int32_t col, std::string& text) const;
  // Stores `text` into the field of column `col`; false when no field has it.
  bool SetFieldText(int32_t col, const std::string& text);
  // The column operations of rows whose fields follow their variable cells: the cell's answer
  // first, then the field of the column (when one has it) answers or is written.
  std::string CellThenFieldValue(int32_t col) const;
  std::string CellThenFieldDspValue(int32_t col) const;
  void CellThenFieldSetValue(int32_t col, const std::string& text);
  // Column 0 the row's line number (`row`) as decimal text, any other column its field's text
  // (empty when no field has it): the rows whose first column numbers them.
  std::string NumberThenFieldValue(int32_t col) const;
  void SwapContent(TDataPacket& fresh) noexcept override;
  // LoadFromStream of this class; true when the stream held the memory copy form (under
  // PacketSwitches.MemoryCopy), so that a row class can read its own memory form after it.
  bool LoadRowFromStream(TStream& stream);

private:
  static void BuildPropTable(TRecPropTable& table);

  int32_t FCellCount = 0;  // beside the Booleans above, in what would be padding
  TRowItemList<TParaCell> FCols;
  // The first entries up to the last one made; a missing entry is at its defaults. A bill of
  // quantities has close to a hundred columns and hundreds of thousands of rows, of which a
  // few cells carry attributes.
  TRowItemList<TCellAttribs> FCellAttrs;
};
