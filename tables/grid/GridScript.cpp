// The script functions every grid table answers. A name is taken only with the argument counts
// listed for it; any other count, and any other name, goes on to the base table. Rows are grid
// rows, columns are column IDs unless a function says otherwise. Sizes and counts a script
// passes are clamped to what a grid can hold, so a stray huge value neither overflows the zoom
// arithmetic nor allocates without bound.
#include <algorithm>
#include <string_view>

#include "doc/model/MemoManager.h"
#include "macro/lang/FuncTable.h"
#include "platform/text/AsciiCase.h"
#include "tables/grid/GridTable.h"

namespace {

// The largest row height, default height and column width in pixels a script may set.
constexpr int kMaxScriptPixels = 8192;
// The most rows and columns a script may ask a table or its grid for.
constexpr int kMaxScriptRows = 1048576;
constexpr int kMaxScriptCols = 16384;

int Int(const TVarList& p, size_t i) { return p[i].AsInteger(); }
bool Bool(const TVarList& p, size_t i) { return p[i].AsBoolean(); }
std::string Str(const TVarList& p, size_t i) { return p[i].AsString(); }
int Pixels(const TVarList& p, size_t i) { return std::clamp(Int(p, i), 0, kMaxScriptPixels); }
int Rows(const TVarList& p, size_t i) { return std::clamp(Int(p, i), 0, kMaxScriptRows); }
int Cols(const TVarList& p, size_t i) { return std::clamp(Int(p, i), 0, kMaxScriptCols); }

// The display column of the column ID in argument i.
int Shown(TGridTable& t, const TVarList& p, size_t i) { return t.GetDisplayNum(Int(p, i)); }

template <class T>
Variant Exchange(T old, T now, void (TGridTable::*set)(T), TGridTable& t) {
  (t.*set)(now);
  return Variant(old);
}

THorzAlign HorzOf(int v) { return v == 0 ? halLeft : v == 2 ? halRight : halCenter; }
TVertAlign VertOf(int v) { return v == 0 ? valTop : v == 2 ? valBottom : valCenter; }

// The remark page's text for the cell: its answer, its source text or an expression.
Variant RemarkText(TGridTable& t, const TVarList& p, const std::string& expression) {
  std::string text;
  if (t.GetRemarkText(Int(p, 0), Int(p, 1), text, expression) != kMemoOk) text.clear();
  return Variant(text);
}

// The functions by name, each with the argument counts it takes.
const TMacroFuncTable<TGridTable>& GridFuncs() {
  using E = TMacroFuncEntry<TGridTable>;
  static const E kFuncs[] = {
    // Cells.
    {"FORMULAS", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetOrgData(Int(p, 0), Shown(t, p, 1))); }},
    {"CELLS", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetDisplayData(Int(p, 0), Shown(t, p, 1))); }},
    {"SETCELLS", 3, 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.UpdataCell(Int(p, 0), Shown(t, p, 1), Str(p, 2)));
    }},
    {"DISPLAY", 0, 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.FormView();
      v = Variant(true);
    }},

    // Counts.
    {"ROWCOUNT", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.RowCount())); }},
    {"TITLEROWS", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.TitleRows())); }},
    {"COLCOUNT", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.ColCount())); }},
    {"SETROWCOUNT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.RowCount()));
      t.SetRowCount(Rows(p, 0));
    }},
    {"SETCOLCOUNT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.ColCount()));
      t.SetColCount(Cols(p, 0));
    }},
    {"DISPCOLCOUNT", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.CountFields(false))); }},
    {"SETFIXCOLS", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFixCols(Int(p, 0), Int(p, 0), false)));
    }},
    {"SETFIXCOLS", 3, 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFixCols(Int(p, 0), Int(p, 1), Bool(p, 2))));
    }},
    {"SETGRIDROWCOUNT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      const int n = Rows(p, 0);
      IGridView* g = t.ShowGrid();
      v = Variant(int32_t(g ? g->RowCount() : -1));
      // A grid keeps its fixed rows and one scrolling row.
      if (g) g->SetRowCount(std::max(n, g->FixedRows() + 1));
      t.SetRowCount(n);
    }},

    // Position.
    {"ROW", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.CurRow())); }},
    {"COL", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.TransDisplayCol(t.CurCol()))); }},
    {"SETPOS", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.SetCurPos(Int(p, 0), Shown(t, p, 1))); }},
    {"SETCURPOS", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      IGridView* g = t.ShowGrid();
      const int row = Int(p, 0), col = Shown(t, p, 1);
      // A cell outside the grid is refused rather than raised.
      if (!g || row < 0 || row >= g->RowCount() || col < 0 || col >= g->ColCount()) {
        v = Variant(false);
        return;
      }
      g->SetRow(row);
      g->SetCol(col);
      t.SetLastPos(-1, -1);
      v = Variant(true);
    }},

    // Page commands.
    {"INSERT", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.Insert()); }},
    {"DELETE", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.Delete()); }},
    {"CLEAR", 0, 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.ClearAll();
      v = Variant(int32_t(0));
    }},
    {"SELECTED", 0, 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.IsSelected(t.CurRow(), t.CurCol())); }},
    {"SELECTED", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.IsSelected(Int(p, 0), Int(p, 1))); }},
    {"SETSELECTED", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.IsSelected(Int(p, 0), Int(p, 1)));
      t.SetSelected(Int(p, 0), Int(p, 1));
    }},
    // A file that cannot be written is logged by the export and answered false.
    {"EXPORT", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      const std::string file = Str(p, 0);
      const bool ok = platform::UpperCaseAscii(Str(p, 1)) == "HTML" ? t.ExportToHTML(file) : t.ExportToCSV(file, ',');
      v = ok ? Variant(int32_t(0)) : Variant(false);
    }},

    // Columns.
    {"DISPLAYCOL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(Shown(t, p, 0))); }},
    {"FIELDNUM", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(t.TransDisplayCol(Int(p, 0)))); }},
    {"HIDECOL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.HideOrgField(Int(p, 0))); }},
    {"SHOWCOL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.ShowOrgField(Int(p, 0))); }},
    {"SHOWHIDE", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.ShowHideField(Int(p, 0))); }},
    {"DISHIDECOL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.DisHideOrgField(Int(p, 0))); }},
    {"ENHIDECOL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.EnHideOrgField(Int(p, 0))); }},
    {"FIELDLABEL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetFieldLabel(Int(p, 0))); }},
    {"SETFIELDLABEL", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.SetFieldLabel(Int(p, 0), Str(p, 1)));
    }},
    {"SETFIELDWIDTH", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFieldWidth(Int(p, 0), Pixels(p, 1))));
    }},
    {"SETFIELDALIGN", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFieldAlignText(Int(p, 0), Str(p, 1))));
    }},
    {"SETFIELDDEC", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      // Decimals are kept in 16 bits; a larger count must not wrap round.
      v = Variant(int32_t(t.SetFieldDec(Int(p, 0), std::clamp(Int(p, 1), -32768, 32767))));
    }},
    {"MOVEFIELD", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.MoveLogicField(Int(p, 0), Int(p, 1))); }},

    // Remarks and attributes.
    {"GETMEMOVAL", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, std::string()); }},
    {"GETMEMOTXT", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, "GetSouText()"); }},
    {"GETMEMOEXP", 3, 3, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, Str(p, 2)); }},
    {"GETATTRIBVAL", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      std::string memo;
      int32_t cf = 0, cb = 0;
      if (t.GetAttrib(Int(p, 0), Int(p, 1), memo, cf, cb) != kMemoOk) memo.clear();
      v = Variant(memo);
    }},
    {"SETATTRIBVAL", 3, 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttribMemo(Int(p, 0), Int(p, 1), Str(p, 2))));
    }},
    {"SETATTRIBVAL", 4, 4, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttribColors(Int(p, 0), Int(p, 1), Int(p, 2), Int(p, 3))));
    }},
    {"SETATTRIBVAL", 5, 5, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttrib(Int(p, 0), Int(p, 1), Str(p, 2), Int(p, 3), Int(p, 4))));
    }},
    {"CLEARATTRIB", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(t.ClearAttrib(Int(p, 0), Int(p, 1)))); }},
    {"SETATTRDSPCOLOR", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.AttribForDspColor());
      t.SetAttribForDspColor(Bool(p, 0));
    }},

    // Amendments.
    {"SETAMENDMENT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.InAmendment());
      t.SetInAmendment(Bool(p, 0));
    }},
    {"GETAMENDMENTTEXT", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.AmendmentText(Int(p, 0), Int(p, 1))); }},
    {"CLEARAMENDMENT", 0, 0, [](TGridTable& t, TVarList&, Variant& v) {
      IMemoManager* store = t.GetModifyManager();
      if (store) store->ClearAll();
      v = Variant(store != nullptr);
    }},

    // Sizes and switches.
    {"SETROWHEIGHT", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      IGridView* g = t.ShowGrid();
      const int row = Int(p, 0);
      v = Variant(int32_t(g && row >= 0 && row < g->RowCount() ? t.UnZoomRowHeight(g->RowHeights(row)) : 0));
      t.SetGridRowHeight(row, t.ZoomRowHeight(Pixels(p, 1)));
    }},
    {"SETDEFAULTHI", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      IGridView* g = t.ShowGrid();
      v = Variant(int32_t(g ? g->DefaultRowHeight() : 0));
      if (g) g->SetDefaultRowHeight(Pixels(p, 0));
    }},
    {"SETAUTOSPLITCELL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.AutoSplitCell(), Bool(p, 0), &TGridTable::SetAutoSplitCell, t);
    }},
    {"SETAUTOROWHEIGHT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.AutoRowHeight(), Bool(p, 0), &TGridTable::SetAutoRowHeight, t);
    }},
    {"IDCURFIXEDCELL", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.IdCurFixedCell(), Bool(p, 0), &TGridTable::SetIdCurFixedCell, t);
    }},
    // The second argument is required but not used.
    {"ENABLEDBOTTOMLINE", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.EnabledBottomLine(), Bool(p, 0), &TGridTable::SetEnabledBottomLine, t);
    }},
    {"SETBOTTOMTEXT", 2, 2, [](TGridTable& t, TVarList& p, Variant& v) {
      t.SetBottomText(Int(p, 0), Str(p, 1));
      v = Variant(true);
    }},
    {"GETBOTTOMTEXT", 1, 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetBottomText(Int(p, 0))); }},

    // Merged titles.
    {"MERGEONETITLECELL", 5, 5, [](TGridTable& t, TVarList& p, Variant& v) {
      t.AddMergeTitle(Int(p, 0), Int(p, 1), Cols(p, 2), Rows(p, 3), Str(p, 4));
      v = Variant(false);
    }},
    {"MERGEONETITLECELL", 7, 7, [](TGridTable& t, TVarList& p, Variant& v) {
      t.AddMergeTitle(Int(p, 0), Int(p, 1), Cols(p, 2), Rows(p, 3), Str(p, 4), HorzOf(Int(p, 5)), VertOf(Int(p, 6)));
      v = Variant(false);
    }},
    {"CLEARONETITLECELL", 0, 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.ClearMergeTitles();
      v = Variant(false);
    }},
  };
  static const TMacroFuncTable<TGridTable> table{std::span<const E>(kFuncs)};
  return table;
}

}  // namespace

bool TGridTable::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  return GridFuncs().Call(*this, name, p, value) || TBaseTable::ExpGetFunc(name, p, value);
}
