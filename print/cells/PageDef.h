// Title-cell definitions of cell report tables: a report script describes the caption block
// above the columns as row segments, each one compact definition string, instead of placing
// every head cell by hand. TPageDef keeps the segments in order, places each new one to the
// right of the previous or on a new line, keeps the size of the whole block and finally turns
// the segments into the table's head cells with borders chosen per cell.
//
// Positions are on the table's character grid: Left and Wid count character cells (a double-
// byte character takes two), Top and Hi count text lines.
//
// A definition string holds items separated by "|". An item is a caption, optionally followed
// by "@" and its layout: a decimal width, then optionally one alignment letter (L, M or R
// in either case) and then border letters: "项目名称@40M" is 40 cells wide and centred,
// "单位@8ME" 8 wide, centred and without borders. Captions may break lines at CR LF, "$" or LF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "base/core/streams/ObjList.h"
#include "print/cells/TableCells.h"

// One row segment of title cells.
class TPageDefRec : public TFieldRecord<TPageDefRec> {
  LUMTREX_CLASS(TPageDefRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Top", &Self::Top);
    v.Elem("Left", &Self::Left);
    v.Elem("Hi", &Self::Hi);
    v.Elem("Wid", &Self::Wid);
    v.Elem("Defs", &Self::Defs);
  }

  int32_t Top = 0;   // first line
  int32_t Left = 0;  // first character cell
  int32_t Hi = 0;    // height in lines
  int32_t Wid = 0;   // width in cells (the sum of its fields' widths)
  std::string Defs;  // the segment's definition string
};

class TPageDef : public TDataPacket {
  LUMTREX_CLASS(TPageDef, TDataPacket)
public:
  // The packet header, then int32 count and each segment's stream form.
  void SaveToStream(TStream& stream) const override;
  // Reads that form; a failure (truncated stream, bad count) leaves the segments as they were.
  void LoadFromStream(TStream& stream) override;
  // Copies the segments and the placement state.
  void AssignFrom(const TDataPacket* source) override;
  // No segments; the placement state and the block size back to 0.
  void Clear() override;
  // A container element "Defs" with one child element per segment.
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  // Appends a segment and returns where the next one would start (the new current left).
  // Left: -1 continues right of the last segment, -2 takes the last segment's left, others are
  // used as given; 0 starts a new line. Top: -1 below the last segment, -2 level with it, 0 the
  // current line's top, others as given. Hi 0 takes the height the captions need. `stat` is
  // accepted and not used.
  int32_t AddDef(int32_t left, int32_t top, int32_t hi, std::string_view defs, int32_t stat);
  // Appends one head cell per field of every segment to `cells` (emptied first when
  // `clearCells`), `top` lines down; returns top + Height().
  int32_t FormCells(int32_t top, std::vector<std::unique_ptr<TTableCell>>& cells, bool clearCells);
  // The number of lines `text` needs in a field `wid` cells wide (at least 1): pieces cut at
  // CR LF (or "$", or LF) are each wrapped to wid - 2 cells.
  static int32_t LogStrHeight(std::string_view text, int32_t wid);

  int32_t Count() const noexcept { return static_cast<int32_t>(FDefs.Count()); }
  // Segment `index` (0-based); owned by the definitions.
  const TPageDefRec& Def(int32_t index) const;
  // The fields parsed from the last definition string handled.
  const std::vector<TDataField>& CurFields() const noexcept { return FFields; }
  int32_t Width() const noexcept { return FMaxWidth; }
  int32_t Height() const noexcept { return FMaxHeight; }
  int32_t LineHeight() const noexcept { return FLineHeight; }
  void SetLineHeight(int32_t value) noexcept { FLineHeight = value; }

private:
  // Parses `defs` into FFields (creating missing fields at width 20, left aligned, and freeing
  // those beyond the last item) and returns the segment width; with `hi` 0 the height the
  // captions need is stored there.
  int32_t ParseDefs(std::string_view defs, int32_t& hi);

  TObjList FDefs;  // of TPageDefRec
  int32_t FCurTop = 0, FCurLeft = 0;
  int32_t FLastTop = 0, FLastLeft = 0;
  int32_t FLineTop = 0;
  std::vector<TDataField> FFields;
  int32_t FMaxWidth = 0, FMaxHeight = 0;
  int32_t FLineHeight = 0;
};
