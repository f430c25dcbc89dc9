// The script functions of script-built reports: a report script builds a TPrnTable through
// them. A name answers only for the argument counts listed with it; any other name or count
// goes on to the page's functions. Row and col are 1-based positions in the block being
// filled, a cell index is 0-based into the head cells, a field 0-based into the fields. A
// function given a head cell, row or column that does not exist answers "not handled" (or the
// value its row says), and changes nothing.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "base/core/text/TextHelpers.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/Macro.h"
#include "print/tables/MergerDefs.h"
#include "print/devices/PrintUnits.h"
#include "print/tables/PrnTable.h"
#include "platform/text/NumberText.h"

namespace {

using TPrn = TPrnTable;
using E = TMacroFuncEntry<TPrn, bool>;
// The right spacing of SETADDBOTTOM, in characters.
constexpr int32_t kAddBottomSpace = 12;

// These readers do no bounds check of their own. The table runs a function only for the argument
// counts listed in its row, so the required arguments are there; an optional one must be guarded
// by p.size() before it is read.
int32_t PrnInt(const TVarList& p, size_t i) { return p[i].AsInteger(); }
bool PrnBool(const TVarList& p, size_t i) { return p[i].AsBoolean(); }
std::string PrnStr(const TVarList& p, size_t i) { return p[i].AsString(); }
Variant PrnZero() { return Variant(int32_t{0}); }

// Empty parts are kept: "a||b" gives "a", "", "b", and a trailing separator gives an empty last
// part. Even an empty text gives one empty part, so callers may read parts[0] without a check.
std::vector<std::string> SplitString(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(sep); at != std::string_view::npos; at = text.find(sep, from)) {
    parts.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.emplace_back(text.substr(from));
  return parts;
}

// HorzAlignOfLetter answers 0 left, 1 centre, 2 right, and that number indexes kAligns directly.
// The array must stay in this order and cover every answer.
TFieldAlign FieldAlignOfLetter(std::string_view letter) {
  static constexpr TFieldAlign kAligns[] = {ftLeft, ftMid, ftRight};
  return kAligns[HorzAlignOfLetter(letter)];
}
// The cast works as long as THorzAlign numbers left, centre and right the way HorzAlignOfLetter
// answers them.
THorzAlign HorzOf(std::string_view letter) { return static_cast<THorzAlign>(HorzAlignOfLetter(letter)); }

// Four border letters, padded with blanks (no change).
std::array<print::TBoundType, 5> Borders(std::string_view text) {
  // Five entries serve both forms of SETBOUND: the range form takes the fifth as the inner border,
  // while SetBound3 reads the first four. Letters after the fifth are ignored.
  std::array<print::TBoundType, 5> b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = BoundOfLetter(i < text.size() ? text[i] : ' ');
  return b;
}

}  // namespace

// The functions, in one table; a friend of the table.
struct TPrnTableScript {
  // A cell hidden by Combine still counts as valid, because it stays in Cells and keeps its index.
  static bool ValidCell(const TPrn& t, int32_t n) { return n >= 0 && n < static_cast<int32_t>(t.Cells.size()); }
  // An empty list is refused as well, which lets JoinCells and Combine take front() and back()
  // without a check.
  static bool ValidCells(const TPrn& t, std::span<const int32_t> cells) {
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), [&](int32_t n) { return ValidCell(t, n); });
  }
  static bool ValidField(const TPrn& t, int32_t n) { return n >= 0 && n < static_cast<int32_t>(t.Fields.size()); }
  // No range check here: call ValidCell or ValidCells first. The reference stays good when AddCell
  // grows the vector, since Cells holds pointers and the cell itself does not move.
  static TTableCell& Cell(TPrn& t, int32_t n) { return *t.Cells[static_cast<size_t>(n)]; }
  // Scripts pass the row first and the column second, while GetCell takes the column first, hence
  // the swapped reads. Without a current block the answer is null, the same as for a position with
  // no cell.
  static TCell* PageCell(TPrn& t, const TVarList& p, size_t at) {
    return t.CurPage ? t.CurPage->GetCell(PrnInt(p, at + 1), PrnInt(p, at)) : nullptr;
  }
  static std::vector<int32_t> IntArgs(const TVarList& p, size_t first) {
    std::vector<int32_t> v;
    for (size_t i = first; i < p.size(); ++i) v.push_back(PrnInt(p, i));
    return v;
  }
  // The answered index is what scripts use to name the cell later. Cells are appended and never
  // reordered here, so indexes handed out earlier stay good.
  static int32_t AddCell(TPrn& t, std::unique_ptr<TTableCell> cell) {
    t.Cells.push_back(std::move(cell));
    return static_cast<int32_t>(t.Cells.size()) - 1;
  }
  // A head cell over the listed cells, `hi` high; the listed cells move down below it.
  static int32_t JoinCells(TPrn& t, std::span<const int32_t> cells, int32_t hi, std::string_view caption) {
    auto joined = std::make_unique<TTableCell>();
    // The copy has to be made before the loop below lowers the first cell, so that the joined cell
    // starts at the old top and keeps the old left and top borders.
    joined->AssignFrom(Cell(t, cells.front()));
    // The last listed cell supplies the right border and the first one the left edge, so the cells
    // should be listed from left to right.
    joined->bdtRight = Cell(t, cells.back()).bdtRight;
    int32_t width = 0;
    for (int32_t n : cells) {
      TTableCell& c = Cell(t, n);
      // The lower edge of each cell stays where it was: with hi 8, a cell at top 0 and 20 high
      // becomes top 8 and 12 high, and the joined cell fills 0 to 8.
      c.ftop += hi;
      c.fheight -= hi;
      c.bdtTop = btSingle;
      c.bdtBottom = btNone;
      width += c.fwidth;
    }
    joined->fheight = hi;
    joined->fwidth = width;
    joined->SetCaption(caption);
    return AddCell(t, std::move(joined));
  }
  // Merges the listed cells into the first without adding a cell. The others are hidden with width
  // 0 rather than erased, because erasing would shift the indexes scripts already hold. Widths 10,
  // 15 and 5 give a first cell of 30; the answer is the first cell's own index.
  static int32_t Combine(TPrn& t, std::span<const int32_t> cells) {
    TTableCell& first = Cell(t, cells.front());
    for (size_t i = 1; i < cells.size(); ++i) {
      TTableCell& c = Cell(t, cells[i]);
      // The first cell listed again must not be added to itself and then hidden. Another cell
      // listed twice does no harm, as its width is already 0 the second time.
      if (&c == &first) continue;
      first.fwidth += c.fwidth;
      c.Visible = false;
      c.fwidth = 0;
    }
    first.bdtRight = Cell(t, cells.back()).bdtRight;
    return cells.front();
  }
  // Index n stays with the lower part, which keeps its caption; the new index answered belongs to
  // the upper part, which takes `caption`. A cell 20 high at top 0 split with hi 8 gives an upper
  // part from 0 to 8 and a lower one from 8 to 20.
  static int32_t Split(TPrn& t, int32_t n, int32_t hi, std::string_view caption) {
    TTableCell& c = Cell(t, n);
    auto top = std::make_unique<TTableCell>();
    // Copied before c is lowered, so the upper part keeps the old top position and borders.
    top->AssignFrom(c);
    top->fheight = hi;
    top->SetCaption(caption);
    c.ftop += hi;
    c.fheight -= hi;
    c.bdtTop = btSingle;
    c.bdtBottom = btNone;
    return AddCell(t, std::move(top));
  }
  // Queues the directive and answers its 0-based place in TitleMList. Nothing is checked or
  // applied until GENUSERMERGER runs, so a malformed line goes unnoticed here.
  static bool AddDirective(TPrn& t, std::string line, Variant& v) {
    t.TitleMList.push_back(std::move(line));
    v = Variant(static_cast<int32_t>(t.TitleMList.size()) - 1);
    return true;
  }
  // "MT|caption|cells[|factor]" joins head cells; "FD|field,align[,width]" changes a field.
  static void ApplyDirective(TPrn& t, const std::string& line) {
    // Parts are cut at every "|", so a caption containing one would push the cell list and the
    // factor out of place.
    std::vector<std::string> parts = SplitString(line, '|');
    if (parts.size() < 2) return;
    const std::string kind = UpperCaseAscii(parts[0]);
    if (kind == "MT" && parts.size() >= 3) {
      std::vector<int32_t> cells;
      for (const std::string& n : SplitString(parts[2], ',')) {
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        // An entry without a leading number drops the whole directive. All entries are read and
        // checked before JoinCells changes a cell, so a bad list leaves the head as it was.
        if (end == n.c_str()) return;
        cells.push_back(static_cast<int32_t>(v));
      }
      if (cells.size() < 2 || !ValidCells(t, cells)) return;
      double factor = 1;
      // A missing factor means 1, but one that is given and cannot be read counts as 0 and is
      // raised to 0.5.
      if (parts.size() >= 4) factor = std::clamp(platform::TryStrToFloat(parts[3]).value_or(0.0), 0.5, 5.0);
      // The joined cell's height is two base font sizes times the factor: at size 4, factor 1
      // gives 8 and the upper limit 5 gives 40.
      JoinCells(t, cells, static_cast<int32_t>(print_units::Round(t.BaseFontSize() * factor * 2 + 0.01)), parts[1]);
    } else if (kind == "FD") {
      std::vector<std::string> f = SplitString(parts[1], ',');
      char* end = nullptr;
      const long field = std::strtol(f[0].c_str(), &end, 10);
      // The field number is checked before either change, so an unknown field changes nothing.
      if (f[0].empty() || end == f[0].c_str() || !ValidField(t, static_cast<int32_t>(field))) return;
      if (f.size() >= 2) t.SetFieldAlign(static_cast<int32_t>(field), f[1]);
      // A width that is not a positive number, including text that atoi reads as 0, leaves the
      // field's width alone.
      if (f.size() >= 3 && std::atoi(f[2].c_str()) > 0) t.Fields[static_cast<size_t>(field)]->FWidth = std::atoi(f[2].c_str());
    }
  }
  // Answers false, with nothing changed, when there is no current block or no such cell.
  static bool SetBound3(TPrn& t, int32_t row, int32_t col, std::string_view text) {
    TCell* c = t.CurPage ? t.CurPage->GetCell(col, row) : nullptr;
    if (!c) return false;
    // The letters come as top, bottom, left, right, but SetCellBorder takes top, left, bottom,
    // right; this is why b[2] and b[1] trade places in the calls. The range form of SETBOUND reads
    // its letters in the other order.
    const auto b = Borders(text);  // top, bottom, left, right
    t.CurPage->SetCellBorder(row, col, b[0], b[2], b[1], b[3]);
    // A cell that extends over others gets the same borders at its far corner too: at row 2,
    // column 3 with ExtRows 1 and ExtCols 2, that is row 3, column 5.
    if (c->IsExtCell() && !c->IsCombine())
      t.CurPage->SetCellBorder(row + c->Style.ExtRows, col + c->Style.ExtCols, b[0], b[2], b[1], b[3]);
    return true;
  }
  static bool StartBlock(TPrn& t, TPageRangeType type, Variant& v) {
    t.SetCurrentPage(type);
    // The comma operator stores the script's value first and then returns true, "handled". Most
    // rows of the table below use the same form.
    return v = PrnZero(), true;
  }

  // Each row gives a name, its least and greatest argument count, and the function. SETBOUND has
  // two rows, told apart by 3 or 5 arguments. A function that returns false counts as not handled,
  // and the name is then offered to the page; a failure the script should see is therefore
  // returned as true with a value such as false or -1.
  static const TMacroFuncTable<TPrn, bool>& Table() {
    using S = TPrnTableScript;
    static const E kFuncs[] = {
        // -- Definition --
        {"SETTITLE", 1, 2, [](TPrn& t, TVarList& p, Variant& v) {
           t.Title1 = PrnStr(p, 0);
           if (p.size() > 1) t.Title2 = PrnStr(p, 1);
           return v = PrnZero(), true;
         }},
        {"ADDFIELD", 5, 5, [](TPrn& t, TVarList& p, Variant& v) {
           // The left edge must be read before AddNewField, which grows Width by the new field's
           // width; read after it, the head cell would start at the field's right edge.
           const int32_t left = t.Width, width = PrnInt(p, 1);
           TDataField& f = t.AddNewField(width, FieldAlignOfLetter(PrnStr(p, 2)), "");
           f.FNum = PrnInt(p, 0);
           auto cell = std::make_unique<TTableCell>(
               TTableCell::CreateCell(left, 0, width, t.BaseFontSize() * 7 / 4, PrnStr(p, 4)));
           // Frames 1 and 2 change the borders; with any other number the cell keeps those
           // CreateCell gave it.
           const int32_t frame = PrnInt(p, 3);
           if (frame == 1) cell->SetBound(btDouble, btNoChange, btDouble, btNoChange);
           if (frame == 2) cell->SetBound(btDouble, btNoChange, btSingle, btDouble);
           S::AddCell(t, std::move(cell));
           return v = PrnZero(), true;
         }},
        {"SETFIELDALIGN", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           return v = Variant(t.SetFieldAlign(PrnInt(p, 0), PrnStr(p, 1))), true;
         }},
        {"SETFIELDWIDTH", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           const int32_t n = PrnInt(p, 0), width = PrnInt(p, 1);
           // A bad field or width answers 0 and still counts as handled; otherwise the previous
           // width is answered. Just the field changes: the table's Width and the field's head
           // cell keep their sizes.
           if (!S::ValidField(t, n) || width <= 0) return v = PrnZero(), true;
           TDataField& f = *t.Fields[static_cast<size_t>(n)];
           v = Variant(f.FWidth);
           f.FWidth = width;
           return true;
         }},
        {"CLEAR", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return t.ClearAll(), v = PrnZero(), true; }},
        {"SETTOP", 2, 2, [](TPrn& t, TVarList& p, Variant& v) { return t.SetTop(PrnStr(p, 0), PrnStr(p, 1)), v = PrnZero(), true; }},
        {"SETBOTTOM", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           return t.SetBottom(PrnStr(p, 0), PrnStr(p, 1)), v = PrnZero(), true;
         }},
        {"GETTOP1", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return v = Variant(t.Top1()), true; }},
        {"GETTOP2", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return v = Variant(t.Top2()), true; }},
        {"GETBOTTOM1", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return v = Variant(t.Bottom1()), true; }},
        {"GETBOTTOM2", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return v = Variant(t.Bottom2()), true; }},
        {"SHOWCOL", 2, 2, [](TPrn&, TVarList&, Variant& v) { return v = Variant(false), true; }},
        // -- Head cells --
        {"APPENDCELL", 5, 5, [](TPrn& t, TVarList& p, Variant& v) {
           auto cell = std::make_unique<TTableCell>(TTableCell::CreateCell(PrnInt(p, 0), PrnInt(p, 1), PrnInt(p, 2), PrnInt(p, 3), PrnStr(p, 4)));
           cell->Align = ftLeft;
           return v = Variant(S::AddCell(t, std::move(cell))), true;
         }},
        {"SETCELL", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           if (!S::ValidCell(t, PrnInt(p, 0))) return false;
           S::Cell(t, PrnInt(p, 0)).SetCaption(PrnStr(p, 1));
           return v = PrnZero(), true;
         }},
        {"SETCELLBOUND", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           if (!S::ValidCell(t, PrnInt(p, 0))) return false;
           S::Cell(t, PrnInt(p, 0)).SetBoundS(PrnStr(p, 1));
           return v = PrnZero(), true;
         }},
        {"SETCELLSTYLE", 2, 4, [](TPrn& t, TVarList& p, Variant& v) {
           if (!S::ValidCell(t, PrnInt(p, 0))) return false;
           TTableCell& c = S::Cell(t, PrnInt(p, 0));
           c.Align = FieldAlignOfLetter(PrnStr(p, 1));
           // An empty font name keeps the current one, so a script can set the size alone.
           if (p.size() > 2 && !PrnStr(p, 2).empty()) c.FontName = PrnStr(p, 2);
           if (p.size() > 3) c.FontSize = PrnInt(p, 3);
           return v = PrnZero(), true;
         }},
        {"SETHEIGHT", 1, 1, [](TPrn& t, TVarList& p, Variant& v) {
           // This covers joined and split cells too and leaves their tops alone, so it belongs
           // before JOINCELL, SPLITCELL and GENUSERMERGER, which divide the height between upper
           // and lower cells.
           for (auto& c : t.Cells) c->fheight = PrnInt(p, 0);
           return v = PrnZero(), true;
         }},
        {"JOINCELL", 4, kAnyArgs, [](TPrn& t, TVarList& p, Variant& v) {
           // The cell indexes start at the third argument; the minimum of four arguments means at
           // least two cells.
           const std::vector<int32_t> cells = S::IntArgs(p, 2);
           if (!S::ValidCells(t, cells)) return false;
           return v = Variant(S::JoinCells(t, cells, PrnInt(p, 0), PrnStr(p, 1))), true;
         }},
        {"JOINCELLARRAY", 3, 3, [](TPrn& t, TVarList& p, Variant& v) {
           // Arrays belong to the calling interpreter, so without FSender none can be found. The
           // name is put in upper case before the lookup.
           TVarList* array = t.FSender ? t.FSender->FindArray(UpperCaseAscii(PrnStr(p, 2))) : nullptr;
           // An unknown array counts as handled and leaves `v` untouched, whereas a bad index in a
           // found array answers "not handled".
           if (!array) return true;
           std::vector<int32_t> cells;
           for (const Variant& item : *array) cells.push_back(item.AsInteger());
           if (!S::ValidCells(t, cells)) return false;
           return v = Variant(S::JoinCells(t, cells, PrnInt(p, 0), PrnStr(p, 1))), true;
         }},
        {"COMBINECELL", 2, kAnyArgs, [](TPrn& t, TVarList& p, Variant& v) {
           const std::vector<int32_t> cells = S::IntArgs(p, 0);
           if (!S::ValidCells(t, cells)) return false;
           return v = Variant(S::Combine(t, cells)), true;
         }},
        {"SPLITCELL", 3, 3, [](TPrn& t, TVarList& p, Variant& v) {
           if (!S::ValidCell(t, PrnInt(p, 0))) return false;
           return v = Variant(S::Split(t, PrnInt(p, 0), PrnInt(p, 1), PrnStr(p, 2))), true;
         }},
        {"CLEARMERGERDEF", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return t.TitleMList.clear(), v = Variant(true), true; }},
        {"ADDMERGERDEF", 2, 3, [](TPrn& t, TVarList& p, Variant& v) {
           std::string line = "MT|" + PrnStr(p, 0) + "|" + PrnStr(p, 1);
           if (p.size() > 2) line += "|" + PrnStr(p, 2);
           return S::AddDirective(t, std::move(line), v);
         }},
        {"ADDFIELDDEF", 2, 3, [](TPrn& t, TVarList& p, Variant& v) {
           std::string line = "FD|" + PrnStr(p, 0) + "," + PrnStr(p, 1);
           if (p.size() > 2) line += "," + PrnStr(p, 2);
           return S::AddDirective(t, std::move(line), v);
         }},
        {"GENUSERMERGER", 0, 0, [](TPrn& t, TVarList&, Variant& v) {
           // Directives run in the order they were added, so a later one can name a cell an
           // earlier one made: with five head cells, the first join makes index 5. The list is not
           // emptied, and a second call would apply it all again to the changed head.
           for (const std::string& line : t.TitleMList) S::ApplyDirective(t, line);
           return v = Variant(true), true;
         }},
        // -- Filling blocks --
        {"STARTPRINT", 1, 1, [](TPrn& t, TVarList& p, Variant& v) { return t.StartPrint(PrnBool(p, 0)), v = Variant(true), true; }},
        {"STARTTITLE", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtTitle, v); }},
        {"STARTTOP", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtTop, v); }},
        {"STARTHEAD", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtHead, v); }},
        {"STARTBODY", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtBody, v); }},
        {"STARTPAGEBOTTOM", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtPageBottom, v); }},
        {"STARTBOTTOM", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtBottom, v); }},
        {"STARTMY", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return S::StartBlock(t, prtMy, v); }},
        {"NEWPAGE", 0, 0, [](TPrn& t, TVarList&, Variant& v) {
           // The break is a block of its own between two body blocks, and the body must be opened
           // after it so that the next lines land behind the break.
           t.SetCurrentPage(prtNewPage);
           return S::StartBlock(t, prtBody, v);
         }},
        {"ADDLINE", 1, 2, [](TPrn& t, TVarList& p, Variant& v) {
           // Without a current block AddLine would add nothing and answer 0, so a body block is
           // opened first.
           if (!t.CurPage) t.SetCurrentPage(prtBody);
           return v = Variant(t.AddLine(PrnStr(p, 0), p.size() > 1 ? PrnInt(p, 1) : 0)), true;
         }},
        {"LINECOUNT", 0, 0, [](TPrn& t, TVarList&, Variant& v) {
           return v = Variant(t.CurPage ? t.CurPage->RowCount() : 0), true;
         }},
        {"SETLINEHEIGHT", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           TCellRow* row = t.CurPage ? t.CurPage->GetRow(PrnInt(p, 0)) : nullptr;
           // -1 marks a missing row; otherwise the answer is the previous height, which the script
           // can put back later.
           if (!row) return v = Variant(int32_t{-1}), true;
           v = Variant(row->Height);
           row->Height = PrnInt(p, 1);
           return true;
         }},
        {"SETFONT", 4, 6, [](TPrn& t, TVarList& p, Variant& v) {
           TCell* c = S::PageCell(t, p, 0);
           if (c) {
             c->FontName = PrnStr(p, 2);
             c->FontSize = PrnInt(p, 3);
             // The style is reset even though the script passes none, so earlier font styles of
             // the cell do not survive.
             c->FontStyle = 0;
             // Both alignments are needed: with five arguments the fifth is ignored.
             if (p.size() == 6) {
               c->Style.Horz = HorzOf(PrnStr(p, 4));
               c->Style.Vert = VertAlignOfLetter(PrnStr(p, 5));
             }
           }
           return v = Variant(c != nullptr), true;
         }},
        {"SETALIGN", 4, 4, [](TPrn& t, TVarList& p, Variant& v) {
           TCell* c = S::PageCell(t, p, 0);
           if (c) c->Style.Horz = HorzOf(PrnStr(p, 2)), c->Style.Vert = VertAlignOfLetter(PrnStr(p, 3));
           return v = Variant(c != nullptr), true;
         }},
        {"SETBOUND", 3, 3, [](TPrn& t, TVarList& p, Variant& v) {
           return v = Variant(S::SetBound3(t, PrnInt(p, 0), PrnInt(p, 1), PrnStr(p, 2))), true;
         }},
        {"SETBOUND", 5, 5, [](TPrn& t, TVarList& p, Variant& v) {
           const int32_t r1 = PrnInt(p, 0), c1 = PrnInt(p, 1), r2 = PrnInt(p, 2), c2 = PrnInt(p, 3);
           // Both corners are checked before any border is set, so a range that reaches outside
           // the block changes nothing.
           if (!t.CurPage || !t.CurPage->GetCell(c1, r1) || !t.CurPage->GetCell(c2, r2)) return v = Variant(false), true;
           const auto b = Borders(PrnStr(p, 4));  // top, left, bottom, right, inner
           t.CurPage->SetRangeBorder(r1, c1, r2, c2, b[0], b[1], b[2], b[3], b[4], b[4]);
           return v = Variant(true), true;
         }},
        {"SETSTYLE", 5, 5, [](TPrn& t, TVarList& p, Variant& v) {
           TCell* c = S::PageCell(t, p, 0);
           if (!c) return v = Variant(false), true;
           c->Style.Horz = HorzOf(PrnStr(p, 2));
           c->Style.Vert = VertAlignOfLetter(PrnStr(p, 3));
           return v = Variant(S::SetBound3(t, PrnInt(p, 0), PrnInt(p, 1), PrnStr(p, 4))), true;
         }},
        {"MERGERCELLS", 5, 6, [](TPrn& t, TVarList& p, Variant& v) {
           if (!t.CurPage) return v = Variant(false), true;
           const TFieldAlign h = FieldAlignOfLetter(PrnStr(p, 4));
           // The vertical alignment is centred when left out. MergerCells takes both alignments as
           // TFieldAlign, hence the conversion.
           const TFieldAlign vert = VertToFieldAlign(p.size() > 5 ? VertAlignOfLetter(PrnStr(p, 5)) : valCenter);
           return v = Variant(t.CurPage->MergerCells(PrnInt(p, 0), PrnInt(p, 1), PrnInt(p, 2), PrnInt(p, 3), h, vert, false)), true;
         }},
        {"SETADDBOTTOM", 2, 2, [](TPrn& t, TVarList& p, Variant& v) {
           t.SetAddBottom(PrnStr(p, 0), HorzAlignOfLetter(PrnStr(p, 1)), kAddBottomSpace);
           return v = Variant(true), true;
         }},
        {"AUTOSPLITLINE", 1, 1, [](TPrn& t, TVarList& p, Variant& v) {
           v = Variant(t.AutoSplitLine);
           t.AutoSplitLine = PrnBool(p, 0);
           return true;
         }},
        // -- Totals --
        {"ADDTOTALCOL", 2, 2, [](TPrn& t, TVarList& p, Variant& v) { return t.Total.AddTotal(PrnInt(p, 0), PrnInt(p, 1)), v = PrnZero(), true; }},
        {"ADDTOTALTEXT", 2, 4, [](TPrn& t, TVarList& p, Variant& v) {
           const std::string text = PrnStr(p, 1);
           // Each missing text falls back to the one before it: "Sum" alone serves all three,
           // while "Sum" and "Page" give "Sum", "Page", "Page".
           const std::string page = p.size() > 2 ? PrnStr(p, 2) : text;
           const std::string sub = p.size() > 3 ? PrnStr(p, 3) : page;
           t.Total.AddTotalText(PrnInt(p, 0), text, page, sub);
           return v = PrnZero(), true;
         }},
        {"CLEARTOTALDEF", 0, 0, [](TPrn& t, TVarList&, Variant& v) {
           // The switches set by SETPAGETOTAL (HaveSubTotal) and SETSUBTOTAL (HaveSubTotal2) are
           // saved and put back around Clear, so a script may clear its definitions after
           // switching totals on.
           const bool page = t.Total.HaveSubTotal, sub = t.Total.HaveSubTotal2;
           t.Total.Clear();
           t.Total.HaveSubTotal = page;
           t.Total.HaveSubTotal2 = sub;
           return v = Variant(true), true;
         }},
        {"SETPAGETOTAL", 1, 1, [](TPrn& t, TVarList& p, Variant& v) { return t.Total.HaveSubTotal = PrnBool(p, 0), v = Variant(true), true; }},
        {"SETSUBTOTAL", 1, 1, [](TPrn& t, TVarList& p, Variant& v) { return t.Total.HaveSubTotal2 = PrnBool(p, 0), v = Variant(true), true; }},
        {"CLEARSUBTOTAL", 0, 0, [](TPrn& t, TVarList&, Variant& v) { return t.Total.ClearSecTotal(), v = Variant(true), true; }},
        {"TRANSQDTZ", 2, 2, [](TPrn&, TVarList& p, Variant& v) { return v = Variant(FilterColonLines(PrnStr(p, 0), PrnInt(p, 1))), true; }},
    };
    // kFuncs is static as well, so the rows behind this span last as long as the table. Both are
    // built once, on the first call.
    static const TMacroFuncTable<TPrn, bool> kTable{std::span<const E>(kFuncs)};
    return kTable;
  }
};

// FSender holds the caller just for the length of the call, for JOINCELLARRAY. The previous one is
// put back rather than null, so a call nested inside another leaves the outer caller in place.
bool TPrnTable::CallScriptFunc(const std::string& name, TVarList& params, Variant& value, TMacro* sender) {
  TMacro* previous = std::exchange(FSender, sender);
  const bool handled = TPrnTableScript::Table().Call(*this, name, params, value);
  FSender = previous;
  return handled;
}

bool TPrnTable::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  // Passing FSender on keeps the interpreter of a call already running. The page is asked only
  // when the table's own functions did not handle the name.
  return CallScriptFunc(name, params, value, FSender) || TDataPageBase::ExpGetFunc(name, params, value);
}
