/*
 * Turns a workbook into an Excel 2007 package: XML parts built by appending to strings, and
 * pictures as media files, all handed to a TZipPackage. WriteXlsx drives it: it checks the placed
 * pictures, numbers the drawings, declares the parts and then adds them. Small parts are built
 * whole, while sheets and shared texts come piece by piece from producers whose Produce returns
 * false with the last piece. The sheet producers share one TSharedTexts, which numbers texts as
 * cells are written, so the shared texts part has to come after them. Parts refer to each other by
 * names and rId numbers computed separately in several functions, and these must stay in step.
 */
#include "sheetserver/xlsx/XlsxWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/files/ScratchBuffer.h"
#include "sheetserver/book/Pictures.h"
#include "sheetserver/book/SharedTexts.h"
#include "sheetserver/book/SheetParts.h"
#include "sheetserver/book/XmlText.h"
#include "sheetserver/xlsx/ZipPackage.h"

namespace sheetserver {
namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The last argument of AppendEscaped asks for attribute escaping, which the value needs because it
// stands between double quotes. Element text is escaped without it.
void Attr(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value, true);
  out += '"';
}

void Attr(std::string& out, const char* name, int64_t value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendInt(out, value);
  out += '"';
}

// Has its own name because a double passed to Attr would convert silently to int64_t and lose its
// fraction: a height of 12.75 would come out as 12.
void AttrNum(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(out, value);
  out += '"';
}

// An area of one cell is written as a single reference, without a colon. Rows and columns are
// passed on zero-based as the model holds them, so an area over rows 0 to 1 and columns 0 to 2
// becomes A1:C2.
void AppendArea(std::string& out, const TCellArea& a) {
  AppendCellRef(out, a.Row1, a.Col1);
  if (a.Row1 != a.Row2 || a.Col1 != a.Col2) {
    out += ':';
    AppendCellRef(out, a.Row2, a.Col2);
  }
}

void AppendColor(std::string& out, const char* element, uint8_t index) {
  out += '<';
  out += element;
  // Indexes above kColorAuto are written as kColorAuto, so the file never refers to a colour past
  // it.
  Attr(out, "indexed", index <= kColorAuto ? index : kColorAuto);
  out += "/>";
}

// The properties of a font, as a cell format's font (its name in `nameElement` "name") and as
// a rich text run's (in "rFont") give them.
void AppendFontProps(std::string& out, const TXlsFont& font, const char* nameElement) {
  if (font.Bold) out += "<b/>";
  if (font.Italic) out += "<i/>";
  if (font.StrikeOut) out += "<strike/>";
  if (font.Underline == TUnderline::Single) out += "<u/>";
  if (font.Underline == TUnderline::Double) out += "<u val=\"double\"/>";
  out += "<sz";
  // The height is kept in twentieths of a point and the file wants points: 220 gives 11, and 210
  // gives 10.5, hence the floating-point division.
  AttrNum(out, "val", font.Height / 20.0);
  out += "/>";
  // The automatic colour is expressed by leaving the element out, which lets the reader choose its
  // default text colour.
  if (font.Color < kColorAuto) AppendColor(out, "color", font.Color);
  out += '<';
  out += nameElement;
  Attr(out, "val", font.Name);
  out += "/><charset val=\"134\"/>";
}

// ---- styles -----------------------------------------------------------------------------------

// The style part, and the numbers the cell formats refer to. Fonts and cell formats keep the
// workbook's indexes; fills and borders are the distinct ones the formats use.
std::string StylesPart(const TStyleTable& styles) {
  // Maps the workbook's number format index to the id used in the file. It must be filled
  // completely before the cell formats are walked below, as each of them looks its id up here.
  std::vector<int> numFmtIds(styles.NumFmtCount());
  std::string numFmts;
  int custom = 164, customCount = 0;
  for (size_t i = 0; i < styles.NumFmtCount(); ++i) {
    const std::string& text = styles.NumFmt(static_cast<uint32_t>(i));
    // A negative result means the text is no built-in format. Built-in ones need no entry in the
    // part. The others are numbered from 164 in table order, so custom texts at indexes 1 and 3
    // get 164 and 165.
    if (int id = BuiltinNumFmtId(text); id >= 0) {
      numFmtIds[i] = id;
      continue;
    }
    numFmtIds[i] = custom;
    numFmts += "<numFmt";
    Attr(numFmts, "numFmtId", custom++);
    Attr(numFmts, "formatCode", text);
    numFmts += "/>";
    ++customCount;
  }

  std::map<std::pair<bool, uint8_t>, int> fillIds;
  // These two fixed fills take ids 0 and 1, which the format reserves for them. A cell format
  // without a solid fill refers to fill 0, and the solid fills follow from 2.
  std::string fills = "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
  std::map<std::vector<uint8_t>, int> borderIds;
  std::string borders;
  // Returns the id of a format's border and writes its element the first time the combination of
  // lines and colours is met. The key holds a line and a colour for each of the four sides.
  auto borderId = [&](const TCellFormat& f) {
    std::vector<uint8_t> key;
    for (int s = 0; s < 4; ++s) {
      key.push_back(static_cast<uint8_t>(f.Border[s]));
      // The colour of a missing line is taken as 0, so formats that differ only in the colour of
      // lines they don't draw share one border.
      key.push_back(f.Border[s] == TBorderLine::None ? 0 : f.BorderColor[s]);
    }
    // The size is read before the insertion, so the new id is the count of borders so far. That
    // equals the element's position in the part, because the text is appended only when the key
    // was added.
    auto [it, added] = borderIds.try_emplace(key, static_cast<int>(borderIds.size()));
    if (added) {
      borders += "<border>";
      // The part lists the sides as left, right, top, bottom.
      for (TBorderSide s : {bsLeft, bsRight, bsTop, bsBottom}) {
        const char* name = s == bsLeft ? "left" : s == bsRight ? "right" : s == bsTop ? "top" : "bottom";
        borders += '<';
        borders += name;
        if (f.Border[s] == TBorderLine::None) {
          borders += "/>";
          continue;
        }
        Attr(borders, "style", BorderLineName(f.Border[s]));
        borders += '>';
        AppendColor(borders, "color", f.BorderColor[s]);
        borders += "</";
        borders += name;
        borders += '>';
      }
      borders += "<diagonal/></border>";
    }
    return it->second;
  };
  // Has to run before any format is walked, so that the border without lines gets id 0. The base
  // style refers to border 0, and formats with that border then leave out applyBorder.
  borderId(TCellFormat{});  // border 0: none

  std::string xfs;
  // One xf per format, in index order and without merging, because cells, rows and columns write
  // their format index straight into the file as the style number.
  for (size_t i = 0; i < styles.FormatCount(); ++i) {
    const TCellFormat& f = styles.Format(static_cast<uint32_t>(i));
    int fill = 0;
    if (f.SolidFill) {
      // The size is read before the insertion, and the 2 skips the fixed fills: the first distinct
      // colour gets fill 2, the second fill 3, and a repeated colour gets its earlier id back.
      auto [it, added] = fillIds.try_emplace({true, f.FillColor}, static_cast<int>(fillIds.size() + 2));
      if (added) {
        fills += "<fill><patternFill patternType=\"solid\">";
        AppendColor(fills, "fgColor", f.FillColor);
        AppendColor(fills, "bgColor", kColorAuto);
        fills += "</patternFill></fill>";
      }
      fill = it->second;
    }
    int border = borderId(f);
    xfs += "<xf";
    Attr(xfs, "numFmtId", numFmtIds[f.NumFmt]);
    Attr(xfs, "fontId", f.Font);
    Attr(xfs, "fillId", fill);
    Attr(xfs, "borderId", border);
    xfs += " xfId=\"0\"";
    // Compares the workbook's index, not the id written above: number format 0 and font 0 count as
    // the defaults and are not marked as applied.
    if (f.NumFmt != 0) xfs += " applyNumberFormat=\"1\"";
    if (f.Font != 0) xfs += " applyFont=\"1\"";
    if (fill != 0) xfs += " applyFill=\"1\"";
    if (border != 0) xfs += " applyBorder=\"1\"";
    TCellFormat plain;
    // The alignment element is written only when something differs from a default format, and
    // inside it only the settings that differ. Otherwise the xf closes at once.
    if (f.HAlign != plain.HAlign || f.VAlign != plain.VAlign || f.Wrap) {
      xfs += " applyAlignment=\"1\"><alignment";
      if (f.HAlign != THorzAlign::General) Attr(xfs, "horizontal", HorzAlignName(f.HAlign));
      if (f.VAlign != TVertAlign::Bottom) Attr(xfs, "vertical", VertAlignName(f.VAlign));
      if (f.Wrap) xfs += " wrapText=\"1\"";
      xfs += "/></xf>";
    } else {
      xfs += "/>";
    }
  }

  std::string fonts;
  for (size_t i = 0; i < styles.FontCount(); ++i) {
    const TXlsFont& font = styles.Font(static_cast<uint32_t>(i));
    fonts += "<font>";
    AppendFontProps(fonts, font, "name");
    fonts += "</font>";
  }

  // The part is put together only now because the counts of fills and borders are known once all
  // cell formats have been walked. The order of the sections is fixed by the schema, with the
  // number formats first and the cell styles last.
  std::string out = kXmlHead;
  out += "<styleSheet xmlns=\"";
  out += kMainNs;
  out += "\">";
  // The section is left out entirely when every number format is built in.
  if (customCount > 0) {
    out += "<numFmts";
    Attr(out, "count", customCount);
    out += '>' + numFmts + "</numFmts>";
  }
  out += "<fonts";
  Attr(out, "count", static_cast<int64_t>(styles.FontCount()));
  out += '>' + fonts + "</fonts><fills";
  // The map holds only the solid fills, so the two fixed ones are added to the count.
  Attr(out, "count", static_cast<int64_t>(fillIds.size() + 2));
  out += '>' + fills + "</fills><borders";
  Attr(out, "count", static_cast<int64_t>(borderIds.size()));
  out += '>' + borders + "</borders>";
  out += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  out += "<cellXfs";
  Attr(out, "count", static_cast<int64_t>(styles.FormatCount()));
  out += '>' + xfs + "</cellXfs>";
  out += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  out += "</styleSheet>";
  return out;
}

// ---- shared texts -----------------------------------------------------------------------------

// A piece of a rich text: a run in `font`, or in the cell's font when none.
void AppendRun(std::string& out, std::string_view text, const TXlsFont* font) {
  out += "<r>";
  // Without a font the run gets no properties, and a spreadsheet then shows it in the font of the
  // cell.
  if (font) {
    out += "<rPr>";
    AppendFontProps(out, *font, "rFont");
    out += "</rPr>";
  }
  // Without xml:space a reader may drop blanks at the ends of a piece, which would join words
  // where a text is split into runs.
  out += NeedsPreserve(text) ? "<t xml:space=\"preserve\">" : "<t>";
  AppendEscaped(out, text);
  out += "</t></r>";
}

// The shared texts as the sheets meet them: numbered (TSharedTextNumbers), each new entry's
// element kept in a scratch buffer until the part is written after the sheets.
class TSharedTexts {
public:
  // Keeps a reference to the workbook's style table, so the workbook has to outlive this object.
  explicit TSharedTexts(const TWorkbook& book)
      : FStyles(book.Styles()), FNumbers(book.TextMemory()), FEntries(book.ScratchMemory()) {}

  // Gives the number a cell writes for its text. Only a text that is new gets an element, appended
  // to the scratch buffer right away. A reader finds an entry by its position in the part, so the
  // elements must be appended in the order the numbers are given out.
  uint32_t Number(std::string_view text, const std::vector<TRichRun>& runs) {
    bool added = false;
    const uint32_t number = FNumbers.Number(text, !runs.empty(), added);
    if (!added) return number;
    // The string is a member reused from call to call, so what the last entry left has to be
    // cleared first.
    FEntry.clear();
    if (runs.empty()) {
      FEntry += NeedsPreserve(text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
      AppendEscaped(FEntry, text);
      FEntry += "</t></si>";
    } else {
      FEntry += "<si>";
      // Text ahead of the first run has no font of its own. With "Total sum" and one run starting
      // at 6, "Total " is written without properties and "sum" in the run's font. When the first
      // run starts at 0 there is no such piece.
      if (runs.front().Start > 0) AppendRun(FEntry, text.substr(0, runs.front().Start), nullptr);
      for (size_t k = 0; k < runs.size(); ++k) {
        // A run reaches to the start of the next one, and the last to the end of the text. Runs at
        // 2 and 5 in a text of length 10 cover 2 to 5 and 5 to 10. This relies on starts that
        // ascend and lie within the text.
        const size_t end = k + 1 < runs.size() ? runs[k + 1].Start : text.size();
        AppendRun(FEntry, text.substr(runs[k].Start, end - runs[k].Start), &FStyles.Font(runs[k].Font));
      }
      FEntry += "</si>";
    }
    FEntries.Append(FEntry);
    return number;
  }

  const TSharedTextNumbers& Numbers() const noexcept { return FNumbers; }
  const platform::TScratchBuffer& Entries() const noexcept { return FEntries; }

private:
  const TStyleTable& FStyles;
  TSharedTextNumbers FNumbers;
  platform::TScratchBuffer FEntries;
  std::string FEntry;
};

// The part of the shared texts; produced after every sheet part, when all are numbered.
class TSharedTextsProducer : public TPartProducer {
public:
  explicit TSharedTextsProducer(const TSharedTexts& texts) : FTexts(texts) {}

  // Gives the head on the first call, then the entries in pieces, then the closing tag. The counts
  // are read on the first call and not in the constructor, since they are final only when all the
  // sheets have been produced.
  bool Produce(std::string& out) override {
    const platform::TScratchBuffer& entries = FTexts.Entries();
    if (!FStarted) {
      FStarted = true;
      out += kXmlHead;
      out += "<sst xmlns=\"";
      out += kMainNs;
      out += '"';
      Attr(out, "count", static_cast<int64_t>(FTexts.Numbers().References()));
      Attr(out, "uniqueCount", FTexts.Numbers().Count());
      out += '>';
      return true;
    }
    if (FAt < entries.Size()) {
      // Each call copies at most 65536 bytes. Entries of 150000 bytes go out as 65536, 65536 and
      // 18928, followed by one more call for the closing tag.
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, entries.Size() - FAt));
      const size_t had = out.size();
      // Makes room behind what the output already holds and reads straight into it, so no second
      // buffer is needed.
      out.resize(had + n);
      entries.Read(FAt, n, out.data() + had);
      FAt += n;
      return true;
    }
    out += "</sst>";
    return false;
  }

private:
  static constexpr size_t kPiece = size_t(1) << 16;
  const TSharedTexts& FTexts;
  uint64_t FAt = 0;
  bool FStarted = false;
};

// ---- what a sheet writes besides its cells ---------------------------------------------------

// Relationships of one sheet: its external hyperlinks and its drawing.
struct TSheetRels {
  // In ascending order of hyperlink index, with no entry for links into the workbook itself. The
  // sheet's Tail walks the links in the same order and depends on this.
  std::vector<std::pair<size_t, std::string>> LinkIds;  // hyperlink index, relationship id
  // Empty when the sheet has no pictures, in which case the sheet writes no drawing element.
  std::string DrawingId;
  // The whole relationships part, or empty when the sheet needs none. WriteXlsx then adds no such
  // part.
  std::string Text;
};

std::string LinkTarget(const THyperlink& link) {
  // A network path gets a file URL prefix in front of it, while the address itself is left as it
  // is. Addresses of other kinds are written unchanged.
  if (link.Kind == THyperlinkKind::Unc) return "file:///" + link.Address;
  return link.Address;
}

// A drawingNumber of 0 means the sheet has no drawing. The result goes to the sheet's producer,
// which writes the same ids into the sheet.
TSheetRels SheetRelationships(const TSheet& sheet, int drawingNumber) {
  TSheetRels rels;
  std::string items;
  int next = 1;
  for (size_t i = 0; i < sheet.Hyperlinks.size(); ++i) {
    const THyperlink& link = sheet.Hyperlinks[i];
    // A link into the workbook needs no relationship, because its place is written in the sheet
    // itself. It uses up no id either: with such a link first and two external ones after it,
    // those at indexes 1 and 2 get rId1 and rId2.
    if (link.Kind == THyperlinkKind::Workbook) continue;
    std::string id = "rId" + std::to_string(next++);
    rels.LinkIds.emplace_back(i, id);
    items += "<Relationship";
    Attr(items, "Id", id);
    Attr(items, "Type", std::string(kRelTypeBase) + "hyperlink");
    Attr(items, "Target", LinkTarget(link));
    items += " TargetMode=\"External\"/>";
  }
  if (drawingNumber > 0) {
    // The drawing takes the id after the last link, so a sheet with two external links has its
    // drawing at rId3.
    rels.DrawingId = "rId" + std::to_string(next++);
    items += "<Relationship";
    Attr(items, "Id", rels.DrawingId);
    Attr(items, "Type", std::string(kRelTypeBase) + "drawing");
    // Relative to the folder of the sheet part, xl/worksheets, from which it leads to xl/drawings.
    Attr(items, "Target", "../drawings/drawing" + std::to_string(drawingNumber) + ".xml");
    items += "/>";
  }
  if (!items.empty())
    rels.Text = std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">" + items + "</Relationships>";
  return rels;
}

// ---- sheet ------------------------------------------------------------------------------------

// A sheet's part, row after row; the rows of a sheet out of memory are read back a block at a
// time while the part is made (TRowCursor), and what came back goes out again at its end.
class TSheetProducer : public TPartProducer {
public:
  TSheetProducer(const TSheet& sheet, bool selected, TSharedTexts& texts, TSheetRels rels)
      : FSheet(sheet), FSelected(selected), FTexts(texts), FRels(std::move(rels)) {}

  // Works in three phases: the head, up to 64 rows a call, and the tail. A call may add nothing
  // and still return true, for instance when its rows have nothing to write or the cursor has just
  // run out, so callers must go by the result and not by the output's length.
  bool Produce(std::string& out) override {
    switch (FPhase) {
      case 0:
        Head(out);
        FRows = std::make_unique<TSheet::TRowCursor>(FSheet);
        FPhase = 1;
        return true;
      case 1:
        for (int n = 0; n < 64; ++n) {
          int32_t r;
          const TRowRecord* row = FRows->Next(r);
          if (!row) {
            // The cursor is given up as soon as the rows are done, and so before the sheet is
            // unloaded in the last phase.
            FRows.reset();
            FPhase = 2;
            break;
          }
          Row(out, r, *row);
        }
        return true;
      default:
        Tail(out);
        // Must stay behind Tail, which still reads the sheet's merged areas, links and page setup.
        FSheet.Unload();
        return false;
    }
  }

private:
  void Head(std::string& out) {
    out += kXmlHead;
    out += "<worksheet xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><dimension ref=\"";
    int32_t r1, c1, r2, c2;
    // A sheet without a used range still needs a reference here, and A1 stands for it.
    if (FSheet.UsedRange(r1, c1, r2, c2)) AppendArea(out, TCellArea{r1, c1, r2, c2});
    else out += "A1";
    out += "\"/><sheetViews><sheetView";
    if (FSelected) out += " tabSelected=\"1\"";
    // Keeps the zoom within the range a spreadsheet accepts: 0 becomes 10 and 500 becomes 400.
    int32_t zoom = std::clamp(FSheet.Zoom, 10, 400);
    Attr(out, "zoomScale", zoom);
    Attr(out, "zoomScaleNormal", zoom);
    out += " workbookViewId=\"0\"/></sheetViews>";
    out += "<sheetFormatPr";
    AttrNum(out, "defaultRowHeight", kDefaultRowHeightTwips / 20.0);
    out += "/>";
    if (!FSheet.Cols().empty()) {
      out += "<cols>";
      // Each column is written as a range of its own. The model counts columns from 0 and this
      // element from 1, so column 2 gets a min and max of 3.
      for (const auto& [c, col] : FSheet.Cols()) {
        out += "<col";
        Attr(out, "min", c + 1);
        Attr(out, "max", c + 1);
        // Widths are held in 1/256 of a character, so 2560 is written as 10.
        AttrNum(out, "width", col.Width / 256.0);
        if (col.HasFormat) Attr(out, "style", col.Format);
        out += " customWidth=\"1\"/>";
      }
      out += "</cols>";
    }
    out += "<sheetData>";
  }

  void Row(std::string& out, int32_t r, const TRowRecord& row) {
    // A row with no cells, height or format of its own is skipped. The gap does no harm, because
    // each written row carries its number.
    if (row.Cells.empty() && !row.CustomHeight && !row.HasFormat) return;
    out += "<row r=\"";
    AppendInt(out, static_cast<int64_t>(r) + 1);
    out += '"';
    if (row.CustomHeight) {
      // Twentieths of a point again: a height of 300 is written as 15.
      AttrNum(out, "ht", row.Height / 20.0);
      out += " customHeight=\"1\"";
    }
    if (row.HasFormat) {
      Attr(out, "s", row.Format);
      out += " customFormat=\"1\"";
    }
    if (row.Cells.empty()) {
      out += "/>";
      return;
    }
    out += '>';
    for (const TCell& cell : row.Cells) Cell(out, r, cell);
    out += "</row>";
  }

  void Cell(std::string& out, int32_t r, const TCell& cell) {
    // A text cell without text is a styled blank, as the binary writer keeps it: written as an
    // empty string a spreadsheet counts it as filled.
    const bool blank = cell.Kind == TCellKind::Blank || (cell.Kind == TCellKind::Text && FSheet.TextOf(cell).empty());
    // A blank without a format tells a reader nothing, so it is left out. Cells can be skipped
    // like this because each one written carries its own reference.
    if (blank && cell.Format == 0) return;
    out += "<c r=\"";
    AppendCellRef(out, r, cell.Col);
    out += '"';
    // Format 0 is what a reader assumes when the attribute is missing.
    if (cell.Format != 0) {
      out += " s=\"";
      AppendInt(out, cell.Format);
      out += '"';
    }
    if (blank) {
      out += "/>";
      return;
    }
    switch (cell.Kind) {
      case TCellKind::Blank:
        out += "/>";
        return;
      case TCellKind::Number:
        out += "><v>";
        AppendNumber(out, cell.Number);
        out += "</v></c>";
        return;
      case TCellKind::Text:
        out += " t=\"s\"><v>";
        // Writing the cell is what registers its text, so a text is numbered in the order the
        // cells are met. Empty texts never get here, as they were written as blanks above.
        AppendInt(out, FTexts.Number(FSheet.TextOf(cell), FSheet.RunsOf(cell)));
        out += "</v></c>";
        return;
      case TCellKind::Boolean:
        out += cell.Boolean ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
        return;
      case TCellKind::Error:
        out += " t=\"e\"><v>";
        AppendEscaped(out, CellErrorText(cell.Error));
        out += "</v></c>";
        return;
      case TCellKind::Formula:
        Formula(out, cell);
        return;
    }
  }

  // A formula and the value it gave when its file was saved, when one is known.
  void Formula(std::string& out, const TCell& cell) {
    const TFormulaResult& result = FSheet.FormulaResultOf(cell);
    // The type is an attribute of the cell and has to precede the formula, while the value follows
    // it, so the result's kind is looked at twice. Both switches must agree. A number needs no
    // type, and a result of any other kind gets neither type nor value.
    switch (result.Kind) {
      // The text a formula gave is written in place and not through the shared texts, so it
      // doesn't count among their references.
      case TCellKind::Text: out += " t=\"str\""; break;
      case TCellKind::Boolean: out += " t=\"b\""; break;
      case TCellKind::Error: out += " t=\"e\""; break;
      default: break;
    }
    out += "><f>";
    AppendEscaped(out, FSheet.FormulaOf(cell));
    out += "</f>";
    switch (result.Kind) {
      case TCellKind::Number:
        out += "<v>";
        AppendNumber(out, result.Number);
        out += "</v>";
        break;
      case TCellKind::Text:
        out += NeedsPreserve(result.Text) ? "<v xml:space=\"preserve\">" : "<v>";
        AppendEscaped(out, result.Text);
        out += "</v>";
        break;
      case TCellKind::Boolean:
        out += result.Boolean ? "<v>1</v>" : "<v>0</v>";
        break;
      case TCellKind::Error:
        out += "<v>";
        out += CellErrorText(result.Error);
        out += "</v>";
        break;
      default:
        break;
    }
    out += "</c>";
  }

  // The elements after the rows must keep this order: the schema defines it as a sequence, and
  // Excel may refuse a sheet whose parts are out of order.
  void Tail(std::string& out) {
    out += "</sheetData>";
    const std::vector<TCellArea> merges = MergesToWrite(FSheet);
    if (!merges.empty()) {
      out += "<mergeCells";
      Attr(out, "count", static_cast<int64_t>(merges.size()));
      out += '>';
      for (const TCellArea& a : merges) {
        out += "<mergeCell ref=\"";
        AppendArea(out, a);
        out += "\"/>";
      }
      out += "</mergeCells>";
    }
    if (!FSheet.Hyperlinks.empty()) {
      out += "<hyperlinks>";
      // The place in LinkIds, which moves on only for links that are not into the workbook. The
      // test below must match the one in SheetRelationships, or links would get each other's
      // targets or read past the end of the list.
      size_t nextRel = 0;
      for (size_t i = 0; i < FSheet.Hyperlinks.size(); ++i) {
        const THyperlink& link = FSheet.Hyperlinks[i];
        out += "<hyperlink ref=\"";
        AppendArea(out, link.Area);
        out += '"';
        if (link.Kind == THyperlinkKind::Workbook) {
          Attr(out, "location", link.Address);
        } else {
          Attr(out, "r:id", FRels.LinkIds[nextRel++].second);
        }
        if (!link.ScreenTip.empty()) Attr(out, "tooltip", link.ScreenTip);
        Attr(out, "display", link.Address);
        out += "/>";
      }
      out += "</hyperlinks>";
    }
    const TPageSetup& p = FSheet.PageSetup;
    out += "<pageMargins";
    AttrNum(out, "left", p.LeftMargin);
    AttrNum(out, "right", p.RightMargin);
    AttrNum(out, "top", p.TopMargin);
    AttrNum(out, "bottom", p.BottomMargin);
    AttrNum(out, "header", p.HeaderMargin);
    AttrNum(out, "footer", p.FooterMargin);
    out += "/><pageSetup";
    // A size of 0 or less counts as not set, and the attribute is left out. The resolution below
    // is treated likewise, and its one value serves both directions.
    if (p.PaperSize > 0) Attr(out, "paperSize", p.PaperSize);
    Attr(out, "scale", PrintScaleToWrite(FSheet));
    Attr(out, "orientation", p.Landscape ? "landscape" : "portrait");
    if (p.Resolution > 0) {
      Attr(out, "horizontalDpi", p.Resolution);
      Attr(out, "verticalDpi", p.Resolution);
    }
    out += "/>";
    if (!p.Header.empty() || !p.Footer.empty()) {
      out += "<headerFooter>";
      if (!p.Header.empty()) {
        out += "<oddHeader>";
        AppendEscaped(out, p.Header);
        out += "</oddHeader>";
      }
      if (!p.Footer.empty()) {
        out += "<oddFooter>";
        AppendEscaped(out, p.Footer);
        out += "</oddFooter>";
      }
      out += "</headerFooter>";
    }
    std::vector<TPageBreak> breaks = BreaksToWrite(FSheet);
    if (!breaks.empty()) {
      out += "<rowBreaks";
      Attr(out, "count", static_cast<int64_t>(breaks.size()));
      // Equal to the count, since each break below is marked as manual.
      Attr(out, "manualBreakCount", static_cast<int64_t>(breaks.size()));
      out += '>';
      for (const TPageBreak& b : breaks) {
        out += "<brk";
        // The row is moved from the model's count to the file's, so Row 9 gives id 10. The columns
        // of the break are written as they are held.
        Attr(out, "id", static_cast<int64_t>(b.Row) + 1);
        Attr(out, "min", b.Col1);
        Attr(out, "max", b.Col2);
        out += " man=\"1\"/>";
      }
      out += "</rowBreaks>";
    }
    if (!FRels.DrawingId.empty()) {
      out += "<drawing";
      Attr(out, "r:id", FRels.DrawingId);
      out += "/>";
    }
    out += "</worksheet>";
  }

  const TSheet& FSheet;
  bool FSelected;
  // Shared by the producers of all sheets, which add to it while their rows are written. It must
  // outlive each of them.
  TSharedTexts& FTexts;
  TSheetRels FRels;
  // 0 before the head, 1 while rows are written, 2 when only the tail is left.
  int FPhase = 0;
  std::unique_ptr<TSheet::TRowCursor> FRows;
};

// ---- drawings ---------------------------------------------------------------------------------

void AnchorPoint(std::string& out, const char* element, const TSheet& sheet, const TAnchorPoint& p) {
  out += "<xdr:";
  out += element;
  out += "><xdr:col>";
  AppendInt(out, p.Col);
  out += "</xdr:col><xdr:colOff>";
  // The offset is a fraction of the column's width, converted to EMU: 0.5 in a column 609600 wide
  // gives 304800. Rows work the same way. Unlike in the sheet, column and row are written from 0
  // here, as drawings count them.
  AppendInt(out, std::llround(p.ColOffset * static_cast<double>(ColumnEmu(sheet, p.Col))));
  out += "</xdr:colOff><xdr:row>";
  AppendInt(out, p.Row);
  out += "</xdr:row><xdr:rowOff>";
  AppendInt(out, std::llround(p.RowOffset * static_cast<double>(RowEmu(sheet, p.Row))));
  out += "</xdr:rowOff></xdr:";
  out += element;
  out += '>';
}

// The drawing part of a sheet and its relationships (one per distinct picture).
std::pair<std::string, std::string> DrawingParts(const TSheet& sheet, const TWorkbook& book) {
  std::map<uint32_t, std::string> relIds;
  std::string rels;
  for (const TSheetPicture& p : sheet.Pictures) {
    // A picture placed several times on the sheet gets one relationship. Placements of pictures 7,
    // 3 and 7 give rId1 to picture 7 and rId2 to picture 3.
    if (relIds.count(p.PicId)) continue;
    std::string id = "rId" + std::to_string(relIds.size() + 1);
    relIds[p.PicId] = id;
    // Picture ids count from 1, hence the subtraction. WriteXlsx has checked their range before
    // this is called.
    const TStoredPicture& stored = book.Pictures[p.PicId - 1];
    rels += "<Relationship";
    Attr(rels, "Id", id);
    Attr(rels, "Type", std::string(kRelTypeBase) + "image");
    // Named by the picture's id in the store, so sheets that place the same picture share one
    // file. WriteXlsx builds the same name when it adds the file, and the two must stay alike.
    Attr(rels, "Target", "../media/image" + std::to_string(p.PicId) + "." + std::string(PictureExtension(stored.Type)));
    rels += "/>";
  }
  std::string out = kXmlHead;
  out += "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"";
  out += kRelNs;
  out += "\">";
  int shapeId = 2;
  for (const TSheetPicture& p : sheet.Pictures) {
    out += "<xdr:twoCellAnchor";
    // With oneCell the picture moves with its cells but keeps its size. With twoCell it is also
    // stretched when rows or columns change.
    Attr(out, "editAs", p.SizeFixed ? "oneCell" : "twoCell");
    out += '>';
    AnchorPoint(out, "from", sheet, p.From);
    AnchorPoint(out, "to", sheet, p.To);
    out += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr";
    Attr(out, "id", shapeId);
    Attr(out, "name", "Picture " + std::to_string(shapeId - 1));
    ++shapeId;
    out += "/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip";
    Attr(out, "r:embed", relIds[p.PicId]);
    out += "/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"";
    static const char hex[] = "0123456789ABCDEF";
    // Writes the low 24 bits as six hex digits, highest first: 0xFF8000 gives FF8000. Leading
    // zeros are kept, and bits above these are ignored.
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(hex[(p.FillColor >> shift) & 15]);
    out += "\"/></a:solidFill></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
  }
  out += "</xdr:wsDr>";
  return {out, std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">" + rels + "</Relationships>"};
}

std::string PictureFileBytes(const TStoredPicture& p) {
  // A stored DIB has to be turned into a BMP file to stand on its own in the package. The bytes of
  // other types are written as stored.
  return p.Type == TPictureType::Dib ? DibToBmpFile(p.Bytes) : p.Bytes;
}

// ---- workbook ---------------------------------------------------------------------------------

// The document properties: title and creator.
std::string CorePropertiesPart(const TDocumentInfo& info) {
  std::string out = kXmlHead;
  out += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  // An empty title or creator is left out instead of being written as an empty element.
  if (!info.Title.empty()) {
    out += "<dc:title>";
    AppendEscaped(out, info.Title);
    out += "</dc:title>";
  }
  if (!info.Creator.empty()) {
    out += "<dc:creator>";
    AppendEscaped(out, info.Creator);
    out += "</dc:creator>";
  }
  out += "</cp:coreProperties>";
  return out;
}

std::string WorkbookPart(const TWorkbook& book) {
  std::string out = kXmlHead;
  out += "<workbook xmlns=\"";
  out += kMainNs;
  out += "\" xmlns:r=\"";
  out += kRelNs;
  out += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    out += "<sheet";
    Attr(out, "name", book.Sheet(i).Name());
    Attr(out, "sheetId", static_cast<int64_t>(i) + 1);
    // The id of sheet i is rId followed by i + 1, which must match the workbook relationships that
    // WriteXlsx builds.
    Attr(out, "r:id", "rId" + std::to_string(i + 1));
    out += "/>";
  }
  out += "</sheets>";
  if (!book.Names.empty()) {
    out += "<definedNames>";
    for (const TDefinedName& n : book.Names) {
      out += "<definedName";
      Attr(out, "name", n.Name);
      out += '>';
      AppendEscaped(out, n.Definition);
      out += "</definedName>";
    }
    out += "</definedNames>";
  }
  // Asks the spreadsheet to compute all formulas when it opens the file. The values saved with
  // them then serve readers that don't calculate.
  out += "<calcPr calcId=\"0\" fullCalcOnLoad=\"1\"/></workbook>";
  return out;
}

}  // namespace

// The macroEnabled flag changes only the content type declared for the workbook part; no macro
// part is added. Raises ESheetError when a placed picture has an id outside the store, before the
// first part is added.
void WriteXlsx(const TWorkbook& book, const std::string& fileName, bool macroEnabled) {
  TZipPackage zip(fileName, book.WholePartLimit());
  const size_t sheets = book.SheetCount();

  // Which pictures are placed, and which sheets have drawings.
  std::set<uint32_t> placed;
  // Stays 0 for a sheet without pictures, and the others are numbered without gaps: pictures on
  // the first and third of three sheets give 1, 0, 2.
  std::vector<int> drawingNumber(sheets, 0);
  int drawings = 0;
  for (size_t i = 0; i < sheets; ++i) {
    const TSheet& sheet = book.Sheet(i);
    for (const TSheetPicture& p : sheet.Pictures) {
      if (p.PicId < 1 || p.PicId > book.Pictures.size()) throw ESheetError("A placed picture is missing from the store");
      // A set, so a picture used on several sheets is stored once in the package.
      placed.insert(p.PicId);
    }
    if (!sheet.Pictures.empty()) drawingNumber[i] = ++drawings;
  }

  std::string types = kXmlHead;
  types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  std::set<TPictureType> pictureTypes;
  for (uint32_t id : placed) pictureTypes.insert(book.Pictures[id - 1].Type);
  // One entry per type and not per picture, since the content types may name an extension only
  // once.
  for (TPictureType t : pictureTypes) {
    types += "<Default";
    Attr(types, "Extension", PictureExtension(t));
    Attr(types, "ContentType", PictureContentType(t));
    types += "/>";
  }
  types += "<Override PartName=\"/xl/workbook.xml\" ContentType=\"";
  types += macroEnabled ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                        : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  types += "\"/>";
  for (size_t i = 0; i < sheets; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  for (int d = 1; d <= drawings; ++d)
    types += "<Override PartName=\"/xl/drawings/drawing" + std::to_string(d) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
  types += "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "</Types>";
  // The names declared above come from the sheet and drawing counts, before those parts exist.
  // They have to match the names used for them further down.
  zip.AddPart("[Content_Types].xml", std::move(types));

  zip.AddPart("_rels/.rels", std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs +
                                 "\"><Relationship Id=\"rId1\" Type=\"" + kRelTypeBase +
                                 "officeDocument\" Target=\"xl/workbook.xml\"/>"
                                 "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                                 "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
  zip.AddPart("docProps/core.xml", CorePropertiesPart(book.Info));
  zip.AddPart("xl/workbook.xml", WorkbookPart(book));

  std::string wbRels = std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">";
  for (size_t i = 0; i < sheets; ++i)
    wbRels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kRelTypeBase +
              "worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
  // The ids go on after the sheets: with three sheets these are rId1 to rId3, the styles rId4 and
  // the shared texts rId5. Adding a part here must not shift the sheets' ids.
  wbRels += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + kRelTypeBase +
            "styles\" Target=\"styles.xml\"/>";
  wbRels += "<Relationship Id=\"rId" + std::to_string(sheets + 2) + "\" Type=\"" + kRelTypeBase +
            "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  zip.AddPart("xl/_rels/workbook.xml.rels", std::move(wbRels));
  zip.AddPart("xl/styles.xml", StylesPart(book.Styles()));

  // The package writes its parts in the order they are added: the shared texts after the
  // sheets that number them.
  TSharedTexts texts(book);
  for (size_t i = 0; i < sheets; ++i) {
    const TSheet& sheet = book.Sheet(i);
    TSheetRels rels = SheetRelationships(sheet, drawingNumber[i]);
    std::string n = std::to_string(i + 1);
    // Has to be handed over before the next call, which moves the relationships into the sheet's
    // producer.
    if (!rels.Text.empty()) zip.AddPart("xl/worksheets/_rels/sheet" + n + ".xml.rels", rels.Text);
    zip.AddPart("xl/worksheets/sheet" + n + ".xml",
                std::make_unique<TSheetProducer>(sheet, i == 0, texts, std::move(rels)));
    // The same number named the drawing in the content types and in the sheet's relationships, so
    // all three lead to one part.
    if (drawingNumber[i] > 0) {
      auto [drawing, drawingRels] = DrawingParts(sheet, book);
      std::string d = std::to_string(drawingNumber[i]);
      zip.AddPart("xl/drawings/drawing" + d + ".xml", std::move(drawing));
      zip.AddPart("xl/drawings/_rels/drawing" + d + ".xml.rels", std::move(drawingRels));
    }
  }
  zip.AddPart("xl/sharedStrings.xml", std::make_unique<TSharedTextsProducer>(texts));
  for (uint32_t id : placed) {
    const TStoredPicture& p = book.Pictures[id - 1];
    zip.AddPart("xl/media/image" + std::to_string(id) + "." + std::string(PictureExtension(p.Type)),
                PictureFileBytes(p));
  }
  // Reached only when all parts have been added; an exception above leaves without committing the
  // package.
  zip.Commit();
}

}  // namespace sheetserver
