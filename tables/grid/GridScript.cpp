// The script functions every grid table answers. A name is taken only with the argument counts
// listed for it; any other count, and any other name, goes on to the base table. Rows are grid
// rows, columns are column IDs unless a function says otherwise. Sizes and counts a script
// passes are clamped to what a grid can hold, so a stray huge value neither overflows the zoom
// arithmetic nor allocates without bound.
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "doc/MemoManager.h"
#include "platform/AsciiCase.h"
#include "tables/grid/GridTable.h"

namespace {

// The largest row height, default height and column width in pixels a script may set.
constexpr int kMaxScriptPixels = 8192;
// The most rows and columns a script may ask a table or its grid for.
constexpr int kMaxScriptRows = 1048576;
constexpr int kMaxScriptCols = 16384;
// Functions take at most this many arguments.
constexpr size_t kMaxScriptArgs = 7;

using TGridFunc = void (*)(TGridTable& t, TVarList& p, Variant& value);
using TGridFuncs = std::array<TGridFunc, kMaxScriptArgs + 1>;  // by argument count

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

// Name -> handler per argument count, built once.
const std::unordered_map<std::string_view, TGridFuncs>& GridFuncs() {
  static const std::unordered_map<std::string_view, TGridFuncs> table = [] {
    std::unordered_map<std::string_view, TGridFuncs> m;
    auto def = [&m](std::string_view name, size_t args, TGridFunc f) { m[name][args] = f; };

    // Cells.
    def("FORMULAS", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetOrgData(Int(p, 0), Shown(t, p, 1))); });
    def("CELLS", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetDisplayData(Int(p, 0), Shown(t, p, 1))); });
    def("SETCELLS", 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.UpdataCell(Int(p, 0), Shown(t, p, 1), Str(p, 2)));
    });
    def("DISPLAY", 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.FormView();
      v = Variant(true);
    });

    // Counts.
    def("ROWCOUNT", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.RowCount())); });
    def("TITLEROWS", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.TitleRows())); });
    def("COLCOUNT", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.ColCount())); });
    def("SETROWCOUNT", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.RowCount()));
      t.SetRowCount(Rows(p, 0));
    });
    def("SETCOLCOUNT", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.ColCount()));
      t.SetColCount(Cols(p, 0));
    });
    def("DISPCOLCOUNT", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.CountFields(false))); });
    def("SETFIXCOLS", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFixCols(Int(p, 0), Int(p, 0), false)));
    });
    def("SETFIXCOLS", 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFixCols(Int(p, 0), Int(p, 1), Bool(p, 2))));
    });
    def("SETGRIDROWCOUNT", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      const int n = Rows(p, 0);
      IGridView* g = t.ShowGrid();
      v = Variant(int32_t(g ? g->RowCount() : -1));
      // A grid keeps its fixed rows and one scrolling row.
      if (g) g->SetRowCount(std::max(n, g->FixedRows() + 1));
      t.SetRowCount(n);
    });

    // Position.
    def("ROW", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.CurRow())); });
    def("COL", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(int32_t(t.TransDisplayCol(t.CurCol()))); });
    def("SETPOS", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.SetCurPos(Int(p, 0), Shown(t, p, 1))); });
    def("SETCURPOS", 2, [](TGridTable& t, TVarList& p, Variant& v) {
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
    });

    // Page commands.
    def("INSERT", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.Insert()); });
    def("DELETE", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.Delete()); });
    def("CLEAR", 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.ClearAll();
      v = Variant(int32_t(0));
    });
    def("SELECTED", 0, [](TGridTable& t, TVarList&, Variant& v) { v = Variant(t.IsSelected(t.CurRow(), t.CurCol())); });
    def("SELECTED", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.IsSelected(Int(p, 0), Int(p, 1))); });
    def("SETSELECTED", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.IsSelected(Int(p, 0), Int(p, 1)));
      t.SetSelected(Int(p, 0), Int(p, 1));
    });
    // A file that cannot be written is logged by the export and answered false.
    def("EXPORT", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      const std::string file = Str(p, 0);
      const bool ok = platform::UpperCaseAscii(Str(p, 1)) == "HTML" ? t.ExportToHTML(file) : t.ExportToCSV(file, ',');
      v = ok ? Variant(int32_t(0)) : Variant(false);
    });

    // Columns.
    def("DISPLAYCOL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(Shown(t, p, 0))); });
    def("FIELDNUM", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(t.TransDisplayCol(Int(p, 0)))); });
    def("HIDECOL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.HideOrgField(Int(p, 0))); });
    def("SHOWCOL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.ShowOrgField(Int(p, 0))); });
    def("SHOWHIDE", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.ShowHideField(Int(p, 0))); });
    def("DISHIDECOL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.DisHideOrgField(Int(p, 0))); });
    def("ENHIDECOL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.EnHideOrgField(Int(p, 0))); });
    def("FIELDLABEL", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetFieldLabel(Int(p, 0))); });
    def("SETFIELDLABEL", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.SetFieldLabel(Int(p, 0), Str(p, 1)));
    });
    def("SETFIELDWIDTH", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFieldWidth(Int(p, 0), Pixels(p, 1))));
    });
    def("SETFIELDALIGN", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetFieldAlignText(Int(p, 0), Str(p, 1))));
    });
    def("SETFIELDDEC", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      // Decimals are kept in 16 bits; a larger count must not wrap round.
      v = Variant(int32_t(t.SetFieldDec(Int(p, 0), std::clamp(Int(p, 1), -32768, 32767))));
    });
    def("MOVEFIELD", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.MoveLogicField(Int(p, 0), Int(p, 1))); });

    // Remarks and attributes.
    def("GETMEMOVAL", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, std::string()); });
    def("GETMEMOTXT", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, "GetSouText()"); });
    def("GETMEMOEXP", 3, [](TGridTable& t, TVarList& p, Variant& v) { v = RemarkText(t, p, Str(p, 2)); });
    def("GETATTRIBVAL", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      std::string memo;
      int32_t cf = 0, cb = 0;
      if (t.GetAttrib(Int(p, 0), Int(p, 1), memo, cf, cb) != kMemoOk) memo.clear();
      v = Variant(memo);
    });
    def("SETATTRIBVAL", 3, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttribMemo(Int(p, 0), Int(p, 1), Str(p, 2))));
    });
    def("SETATTRIBVAL", 4, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttribColors(Int(p, 0), Int(p, 1), Int(p, 2), Int(p, 3))));
    });
    def("SETATTRIBVAL", 5, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(int32_t(t.SetAttrib(Int(p, 0), Int(p, 1), Str(p, 2), Int(p, 3), Int(p, 4))));
    });
    def("CLEARATTRIB", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(int32_t(t.ClearAttrib(Int(p, 0), Int(p, 1)))); });
    def("SETATTRDSPCOLOR", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.AttribForDspColor());
      t.SetAttribForDspColor(Bool(p, 0));
    });

    // Amendments.
    def("SETAMENDMENT", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Variant(t.InAmendment());
      t.SetInAmendment(Bool(p, 0));
    });
    def("GETAMENDMENTTEXT", 2, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.AmendmentText(Int(p, 0), Int(p, 1))); });
    def("CLEARAMENDMENT", 0, [](TGridTable& t, TVarList&, Variant& v) {
      IMemoManager* store = t.GetModifyManager();
      if (store) store->ClearAll();
      v = Variant(store != nullptr);
    });

    // Sizes and switches.
    def("SETROWHEIGHT", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      IGridView* g = t.ShowGrid();
      const int row = Int(p, 0);
      v = Variant(int32_t(g && row >= 0 && row < g->RowCount() ? t.UnZoomRowHeight(g->RowHeights(row)) : 0));
      t.SetGridRowHeight(row, t.ZoomRowHeight(Pixels(p, 1)));
    });
    def("SETDEFAULTHI", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      IGridView* g = t.ShowGrid();
      v = Variant(int32_t(g ? g->DefaultRowHeight() : 0));
      if (g) g->SetDefaultRowHeight(Pixels(p, 0));
    });
    def("SETAUTOSPLITCELL", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.AutoSplitCell(), Bool(p, 0), &TGridTable::SetAutoSplitCell, t);
    });
    def("SETAUTOROWHEIGHT", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.AutoRowHeight(), Bool(p, 0), &TGridTable::SetAutoRowHeight, t);
    });
    def("IDCURFIXEDCELL", 1, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.IdCurFixedCell(), Bool(p, 0), &TGridTable::SetIdCurFixedCell, t);
    });
    // The second argument is required but not used.
    def("ENABLEDBOTTOMLINE", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      v = Exchange(t.EnabledBottomLine(), Bool(p, 0), &TGridTable::SetEnabledBottomLine, t);
    });
    def("SETBOTTOMTEXT", 2, [](TGridTable& t, TVarList& p, Variant& v) {
      t.SetBottomText(Int(p, 0), Str(p, 1));
      v = Variant(true);
    });
    def("GETBOTTOMTEXT", 1, [](TGridTable& t, TVarList& p, Variant& v) { v = Variant(t.GetBottomText(Int(p, 0))); });

    // Merged titles.
    def("MERGEONETITLECELL", 5, [](TGridTable& t, TVarList& p, Variant& v) {
      t.AddMergeTitle(Int(p, 0), Int(p, 1), Cols(p, 2), Rows(p, 3), Str(p, 4));
      v = Variant(false);
    });
    def("MERGEONETITLECELL", 7, [](TGridTable& t, TVarList& p, Variant& v) {
      t.AddMergeTitle(Int(p, 0), Int(p, 1), Cols(p, 2), Rows(p, 3), Str(p, 4), HorzOf(Int(p, 5)), VertOf(Int(p, 6)));
      v = Variant(false);
    });
    def("CLEARONETITLECELL", 0, [](TGridTable& t, TVarList&, Variant& v) {
      t.ClearMergeTitles();
      v = Variant(false);
    });
    return m;
  }();
  return table;
}

}  // namespace

bool TGridTable::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  if (p.size() <= kMaxScriptArgs) {
    const auto& funcs = GridFuncs();
    const auto it = funcs.find(name);
    if (it != funcs.end()) {
      if (TGridFunc f = it->second[p.size()]) {
        f(*this, p, value);
        return true;
      }
    }
  }
  return TBaseTable::ExpGetFunc(name, p, value);
}
