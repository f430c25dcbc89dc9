// The script functions of cell report tables: a report's print macros build and adjust the
// table through them. A name answers only for the argument counts listed with it; any other
// name or count goes on to the page's functions. Names are compared as written (upper case),
// except "AddWatermark", which is found whatever its letter case. A function that names a
// cell or field the table does not have answers "not handled", so the interpreter reports the
// call as it reports an unknown function; nothing is changed then.
#include <string_view>
#include <unordered_map>

#include "base/core/text/TextHelpers.h"
#include "macro/funcs/SupperMacro.h"
#include "print/tables/MergerDefs.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"

namespace {

using T = TPrintTable;

// One script function: it answers calls whose argument count lies between MinArgs and MaxArgs;
// false from the function means not handled after all.
struct TScriptFunc {
  // Views a string literal from the table below, so it stays valid for the whole run and can serve
  // as a map key without a copy.
  std::string_view Name;
  int8_t MinArgs;
  int8_t MaxArgs;
  // A plain function pointer, so the lambdas in the table must capture nothing; the table,
  // arguments and result all come in as parameters.
  bool (*Func)(T& table, TVarList& args, Variant& result);
};

// More arguments than any function takes.
constexpr int8_t kScriptAnyArgs = 127;
// The function found whatever its letter case.
constexpr std::string_view kWatermark = "AddWatermark";
// FORMBTCELLS without a top: the block starts this many lines down.
constexpr int32_t kDefaultBtTop = 20;

// These readers index without a bounds check. They rely on MinArgs having been met before the
// function runs; optional arguments go through StrOr and IntOr instead.
int32_t Int(const TVarList& p, size_t i) { return p[i].AsInteger(); }
bool Bool(const TVarList& p, size_t i) { return p[i].AsBoolean(); }
std::string Str(const TVarList& p, size_t i) { return p[i].AsString(); }
// The default is used only when the argument is absent. An empty string that the script passes
// explicitly is returned as it is.
std::string StrOr(const TVarList& p, size_t i, std::string def) { return i < p.size() ? Str(p, i) : std::move(def); }
int32_t IntOr(const TVarList& p, size_t i, int32_t def) { return i < p.size() ? Int(p, i) : def; }

// The integer 0 is the answer of functions that have nothing of their own to report; the explicit
// int32_t fixes which type the Variant holds.
Variant Zero() { return Variant(int32_t{0}); }

// "R" or "r" right, "M" or "m" centred, anything else left.
TFieldAlign FieldAlignOf(const std::string& text) {
  const std::string a = UpperCaseAscii(text);
  // Only the single letter counts: "r" gives right, but "RIGHT" matches neither test and ends up
  // left.
  return a == "R" ? ftRight : a == "M" ? ftMid : ftLeft;
}

}  // namespace

// The functions, in one table; a friend of the table so they reach its protected state.
struct TPrintTableScript {
  // Checks the entire list before the caller merges anything, so one bad number leaves all cells
  // as they were. An empty list is refused too, which can happen when JOINCELLARRAY is given an
  // array without items. Repeated numbers are not looked for.
  static bool ValidCells(const T& t, const std::vector<int32_t>& cells) {
    if (cells.empty()) return false;
    for (int32_t n : cells)
      if (!t.ValidCell(n)) return false;
    return true;
  }
  // Fields count from 0: with three fields, 0 to 2 pass while -1 and 3 fail, and with no fields
  // every number fails.
  static bool ValidField(const T& t, int32_t n) { return n >= 0 && n < static_cast<int32_t>(t.Fields.size()); }
  // Collects the trailing arguments as cell numbers, starting at index first. If first is at or
  // past the end the list is empty, which ValidCells then refuses.
  static std::vector<int32_t> CellArgs(const TVarList& p, size_t first) {
    std::vector<int32_t> cells;
    for (size_t i = first; i < p.size(); ++i) cells.push_back(Int(p, i));
    return cells;
  }
  // Sets a switch and answers its previous value.
  template <class V>
  static bool Swap(V& field, V now, Variant& v) {
    // The old value has to be copied into the result before the assignment, or the script would
    // get back the value it just set. Both parameters deduce V, so the field and the converted
    // argument must have exactly the same type.
    v = Variant(field);
    field = now;
    return true;
  }
  // Converts pixels to quarters of the text height: with TextHi 20, 100 pixels are five text
  // heights, so the answer is 20. A text height of zero or less answers 0, which also avoids
  // dividing by zero.
  static int32_t QuarterUnits(const T& t, int32_t pixels) {
    return t.TextHi > 0 ? static_cast<int32_t>(print_units::Round(pixels * 4 / t.TextHi)) : 0;
  }
  // Merge and field directives share this one list, in the order the script adds them. The answer
  // is the new line's index, so the first directive after a clear gets 0 and the next 1, whichever
  // kind it is.
  static bool AddDirective(T& t, std::string line, Variant& v) {
    t.FTitleMList.push_back(std::move(line));
    v = Variant(static_cast<int32_t>(t.FTitleMList.size()) - 1);
    return true;
  }

  static const TScriptFunc* Find(std::string_view name, size_t count);
};

// The tables inside are built once, on the first call, and then reused. A null result means no
// entry fits both the name and the count, and the caller turns to the base class.
const TScriptFunc* TPrintTableScript::Find(std::string_view name, size_t count) {
  using S = TPrintTableScript;
  static const TScriptFunc kFuncs[] = {
      // Columns, head and texts.
      {"ADDFIELD", 5, 5, [](T& t, TVarList& p, Variant& v) {
         // The script's order differs from AddNum's: its first argument is passed fourth, and its
         // second comes first.
         t.AddNum(Int(p, 1), FieldAlignOf(Str(p, 2)), Int(p, 3), Int(p, 0), Str(p, 4));
         // The comma operator runs the assignment first and then yields true as the return value;
         // the one-line entries chain their steps in the same way.
         return v = Zero(), true;
       }},
      {"CLEAR", 0, 0, [](T& t, TVarList&, Variant& v) { return t.ClearBT(false), v = Zero(), true; }},
      {"CLEARBT", 0, 0, [](T& t, TVarList&, Variant& v) { return t.ClearBT(true), v = Zero(), true; }},
      {"CLEARADDS", 0, 0, [](T& t, TVarList&, Variant& v) { return t.ClearAddCells(), v = Zero(), true; }},
      {"SETTYPENUM", 1, 1, [](T& t, TVarList& p, Variant& v) { return t.PageTypeNum = Int(p, 0), v = Zero(), true; }},
      {"SETID", 1, 1, [](T& t, TVarList& p, Variant& v) { return t.PageTypeNum = Int(p, 0), v = Zero(), true; }},
      {"SETTOP", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.topb1 = Str(p, 0), t.topb2 = Str(p, 1);
         return v = Zero(), true;
       }},
      {"SETBOTTOM", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.botb1 = Str(p, 0), t.botb2 = Str(p, 1);
         return v = Zero(), true;
       }},
      {"SETTOPDEF", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetTopDef1(Str(p, 0)), t.SetTopDef2(Str(p, 1));
         return v = Zero(), true;
       }},
      {"SETBOTTOMDEF", 3, 3, [](T& t, TVarList& p, Variant& v) {
         t.SetBotDef1(Str(p, 0)), t.SetBotDef2(Str(p, 1));
         return v = Zero(), true;
       }},
      {"SETHEADERDEF", 3, 3, [](T& t, TVarList& p, Variant& v) {
         t.SetHeaderDefs(Str(p, 0), Str(p, 1), Str(p, 2));
         return v = Zero(), true;
       }},
      {"SETFOOTERDEF", 3, 3, [](T& t, TVarList& p, Variant& v) {
         t.SetFooterDefs(Str(p, 0), Str(p, 1), Str(p, 2));
         return v = Zero(), true;
       }},
      {"SETTITLE", 1, 2, [](T& t, TVarList& p, Variant& v) {
         t.title = Str(p, 0);
         // With a single argument title2 keeps whatever it held before.
         if (p.size() == 2) t.title2 = Str(p, 1);
         return v = Zero(), true;
       }},
      {"SETPAGETYPE", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.FPageType, Bool(p, 0), v); }},

      // Head cells.
      {"JOINCELL", 4, kScriptAnyArgs, [](T& t, TVarList& p, Variant& v) {
         // Arguments 0 and 1 belong to the join itself, so cell numbers start at index 2. The
         // minimum of four arguments therefore means at least two cells.
         const std::vector<int32_t> cells = S::CellArgs(p, 2);
         if (!S::ValidCells(t, cells)) return false;
         return v = Variant(t.joincellN(cells, Int(p, 0), Str(p, 1))), true;
       }},
      {"JOINCELLARRAY", 3, 3, [](T& t, TVarList& p, Variant& v) {
         // The array name is upper-cased before the lookup, so the script may write it in any
         // letter case.
         TVarList* array = t.PrintMacro().FindArray(UpperCaseAscii(Str(p, 2)));
         // An unknown array counts as handled and answers an empty Variant, unlike a bad cell
         // number, which answers false and sends the call on to the base class.
         if (!array) return v = Variant(), true;
         std::vector<int32_t> cells;
         for (const Variant& item : *array) cells.push_back(item.AsInteger());
         if (!S::ValidCells(t, cells)) return false;
         return v = Variant(t.joincellN(cells, Int(p, 0), Str(p, 1))), true;
       }},
      {"COMBINECELL", 2, kScriptAnyArgs, [](T& t, TVarList& p, Variant& v) {
         // All arguments are cell numbers here, so collection starts at 0.
         const std::vector<int32_t> cells = S::CellArgs(p, 0);
         if (!S::ValidCells(t, cells)) return false;
         return v = Variant(t.CombineCellN(cells)), true;
       }},
      {"SPLITCELL", 3, 3, [](T& t, TVarList& p, Variant& v) {
         if (!t.ValidCell(Int(p, 0))) return false;
         return v = Variant(t.splitcell(Int(p, 0), Int(p, 1), Str(p, 2))), true;
       }},
      {"VSPLITCELL", 3, 3, [](T& t, TVarList& p, Variant& v) {
         if (!t.ValidCell(Int(p, 0))) return false;
         return v = Variant(t.VSplitcell(Int(p, 0), Int(p, 1), Str(p, 2))), true;
       }},
      {"SETCELL", 2, 2, [](T& t, TVarList& p, Variant& v) {
         // The lookup doubles as the validity check: a null cell ends the call as not handled
         // before anything is written.
         TTableCell* cell = t.GetCellByNo(Int(p, 0));
         if (!cell) return false;
         cell->SetCaption(Str(p, 1));
         return v = Zero(), true;
       }},
      {"SETCELLBOUND", 2, 2, [](T& t, TVarList& p, Variant& v) {
         TTableCell* cell = t.GetCellByNo(Int(p, 0));
         if (!cell) return false;
         cell->SetBoundS(Str(p, 1));
         return v = Zero(), true;
       }},
      {"SETCELLSTYLE", 2, 4, [](T& t, TVarList& p, Variant& v) {
         TTableCell* cell = t.GetCellByNo(Int(p, 0));
         if (!cell) return false;
         const std::string align = UpperCaseAscii(Str(p, 1));
         // The fallback here is centred, whereas FieldAlignOf falls back to left; the two cannot
         // be swapped for one another.
         cell->Align = align == "L" ? ftLeft : align == "R" ? ftRight : ftMid;
         // An empty font name keeps the current font, so a script can pass "" as the third
         // argument to change only the alignment and size.
         if (const std::string font = StrOr(p, 2, {}); !font.empty()) cell->FontName = font;
         if (p.size() == 4) cell->FontSize = Int(p, 3);
         return v = Zero(), true;
       }},
      {"APPENDCELL", 5, 5, [](T& t, TVarList& p, Variant& v) {
         t.AppendCell(Int(p, 0), Int(p, 1), Int(p, 2), Int(p, 3), Str(p, 4));
         // The index of the last entry in Cells after the append: if the list has grown to six
         // cells, the answer is 5.
         return v = Variant(static_cast<int32_t>(t.Cells.size()) - 1), true;
       }},
      {"ADDCELL", 5, 5, [](T& t, TVarList& p, Variant& v) {
         return v = Variant(t.AppendAddCell(Int(p, 0), Int(p, 1), Int(p, 2), Int(p, 3), Str(p, 4))), true;
       }},
      {"SETHEIGHT", 1, 1, [](T& t, TVarList& p, Variant& v) {
         // Reaches only the cells that are in the list at this moment; with an empty list the call
         // does nothing.
         for (auto& cell : t.Cells) cell->fheight = Int(p, 0);
         return v = Zero(), true;
       }},

      // Lines and pages.
      {"NEWPAGE", 0, 0, [](T& t, TVarList&, Variant& v) { return t.DoNewPage(), v = Zero(), true; }},
      {"ADDLINE", 1, 3, [](T& t, TVarList& p, Variant& v) {
         // The second and third script arguments trade places, and AddLine's second parameter is
         // fixed at 0: ADDLINE("a", "b", 3) calls AddLine("a", 0, 3, "b"). ADDLINE_O is the form
         // that lets the script set that parameter.
         t.AddLine(Str(p, 0), 0, IntOr(p, 2, 0), StrOr(p, 1, {}));
         return v = Zero(), true;
       }},
      {"ADDLINEEX", 1, 3, [](T& t, TVarList& p, Variant& v) {
         t.AddLineEx(Str(p, 0), 0, IntOr(p, 2, 0), StrOr(p, 1, {}));
         return v = Zero(), true;
       }},
      {"ADDLINE_O", 1, 4, [](T& t, TVarList& p, Variant& v) {
         t.AddLine(Str(p, 0), IntOr(p, 1, 0), IntOr(p, 2, 0), StrOr(p, 3, {}));
         return v = Zero(), true;
       }},
      {"ADDNEWPAGE", 1, 1, [](T& t, TVarList& p, Variant& v) {
         // The short form takes the macro name and parameter last stored by SETPAGEMACRO, so that
         // call must come first for its values to be used here.
         t.AddNewPageLine(Str(p, 0), t.DefTempMacName, t.DefTempMacPar, {});
         return v = Zero(), true;
       }},
      {"ADDNEWPAGE", 3, 4, [](T& t, TVarList& p, Variant& v) {
         t.AddNewPageLine(Str(p, 0), Str(p, 1), Str(p, 2), StrOr(p, 3, {}));
         return v = Zero(), true;
       }},
      {"SETLINECNT", 1, 1, [](T& t, TVarList& p, Variant& v) { return t.FSetRecCount = Int(p, 0), v = Zero(), true; }},
      {"SETAUTOSAVETITLE", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.FAutoSaveTitle, Bool(p, 0), v); }},
      {"SETPAGEMACRO", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.DefTempMacName = Str(p, 0), t.DefTempMacPar = Str(p, 1);
         return v = Variant(std::string()), true;
       }},
      {"SETTITLETOP", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.FHeaderAddHeight, Int(p, 0), v); }},

      // Totals.
      {"ADDTOTALCOL", 2, 2, [](T& t, TVarList& p, Variant& v) {
         // The field number is checked before the total is touched, so a bad one adds nothing.
         if (!S::ValidField(t, Int(p, 0))) return false;
         t.FTotal.AddTotal(Int(p, 0), Int(p, 1));
         return v = Zero(), true;
       }},
      {"ADDTOTALTEXT", 2, 4, [](T& t, TVarList& p, Variant& v) {
         if (!S::ValidField(t, Int(p, 0))) return false;
         const std::string text = Str(p, 1);
         // Each missing text repeats the one before it: "A" alone gives A, A, A, while "A" and "B"
         // give A, B, B.
         const std::string text2 = StrOr(p, 2, text);
         const std::string text3 = StrOr(p, 3, text2);
         t.FTotal.AddTotalText(Int(p, 0), text, text2, text3);
         return v = Zero(), true;
       }},
      {"CLEARTOTAL", 0, 0, [](T& t, TVarList&, Variant& v) { return t.FTotal.Clear(), v = Variant(true), true; }},
      {"CLEARTOTALDEF", 0, 0, [](T& t, TVarList&, Variant& v) { return t.FTotal.Clear(), v = Variant(true), true; }},
      {"SETPAGETOTAL", 1, 1, [](T& t, TVarList& p, Variant& v) {
         return t.FTotal.HaveSubTotal = Bool(p, 0), v = Variant(true), true;
       }},
      {"SETSUBTOTAL", 1, 1, [](T& t, TVarList& p, Variant& v) {
         return t.FTotal.HaveSubTotal2 = Bool(p, 0), v = Variant(true), true;
       }},
      {"CLEARSUBTOTAL", 0, 0, [](T& t, TVarList&, Variant& v) { return t.FTotal.ClearSecTotal(), v = Variant(true), true; }},

      // Texts, switches and title merges.
      {"TRANSQDTZ", 2, 2, [](T&, TVarList& p, Variant& v) { return v = Variant(FilterColonLines(Str(p, 0), Int(p, 1))), true; }},
      {"PRINTTABLENAME", 0, 0, [](T& t, TVarList&, Variant& v) { return v = Variant(t.FDataTableName), true; }},
      {"SETAUTOSPLITSTR", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.AutoSplitStr, Bool(p, 0), v); }},
      {"SETTITLELINECNT", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.FTitleLineCnt, p[0].AsDouble(), v); }},
      {"CLEARMERGERDEF", 0, 0, [](T& t, TVarList&, Variant& v) { return t.FTitleMList.clear(), v = Variant(true), true; }},
      {"ADDMERGERDEF", 2, 3, [](T& t, TVarList& p, Variant& v) {
         // Parts are joined with bars, so arguments "a", "b" and "c" become "MT|a|b|c"; with two
         // arguments there is no trailing bar.
         std::string line = "MT|" + Str(p, 0) + "|" + Str(p, 1);
         if (p.size() == 3) line += "|" + Str(p, 2);
         return S::AddDirective(t, std::move(line), v);
       }},
      {"ADDFIELDDEF", 2, 3, [](T& t, TVarList& p, Variant& v) {
         // Only the prefix ends in a bar; the values are separated by commas, as in "FD|a,b,c".
         std::string line = "FD|" + Str(p, 0) + "," + Str(p, 1);
         if (p.size() == 3) line += "," + Str(p, 2);
         return S::AddDirective(t, std::move(line), v);
       }},
      {"GENUSERMERGER", 0, 0, [](T& t, TVarList&, Variant& v) { return ApplyMergerDefs(t), v = Variant(true), true; }},
      {"SETFIELDALIGN", 2, 2, [](T& t, TVarList& p, Variant& v) {
         // No field check is made here. The call counts as handled whatever ChangeFieldAlign
         // returns, and the script sees that result.
         return v = Variant(ChangeFieldAlign(t, Int(p, 0), Str(p, 1))), true;
       }},
      {"SETFIELDWIDTH", 2, 2, [](T& t, TVarList& p, Variant& v) {
         return v = Variant(ChangeFieldWidth(t, Int(p, 0), Int(p, 1))), true;
       }},
      {"SIZETITLE", 0, 0, [](T& t, TVarList&, Variant& v) { return t.SizeTitle(), v = Variant(true), true; }},
      {kWatermark, 3, 3, [](T& t, TVarList& p, Variant& v) {
         return t.SetWaterMark(Int(p, 0), Int(p, 1), Str(p, 2)), v = Variant(true), true;
       }},

      // Title-cell definitions and sizes.
      {"CLEARBTDEF", 0, 0, [](T& t, TVarList&, Variant& v) { return t.FBtDef.Clear(), v = Variant(true), true; }},
      {"ADDBTDEF", 2, 2, [](T& t, TVarList& p, Variant& v) {
         // The short form fills AddBtDef's first two parameters with 0 and -1; the four-argument
         // form below takes them from the script. Three arguments match neither entry.
         return v = Variant(t.AddBtDef(0, -1, Int(p, 0), Str(p, 1), 0)), true;
       }},
      {"ADDBTDEF", 4, 4, [](T& t, TVarList& p, Variant& v) {
         return v = Variant(t.AddBtDef(Int(p, 0), Int(p, 1), Int(p, 2), Str(p, 3), 0)), true;
       }},
      {"FORMBTCELLS", 0, 1, [](T& t, TVarList& p, Variant& v) {
         // Without definitions the cells are left alone and the script gets false as a value. The
         // function itself still returns true, so the call is not passed on to the base class.
         if (t.FBtDef.Count() == 0) return v = Variant(false), true;
         t.FormBtCells(IntOr(p, 0, kDefaultBtTop), t.Cells);
         return v = Variant(true), true;
       }},
      {"STRHEIGHT", 2, 2, [](T&, TVarList& p, Variant& v) {
         return v = Variant(TPageDef::LogStrHeight(Str(p, 0), Int(p, 1))), true;
       }},
      {"BTDEFHEIGHT", 0, 0, [](T& t, TVarList&, Variant& v) { return v = Variant(t.FBtDef.Height()), true; }},
      {"BTDEFWIDTH", 0, 0, [](T& t, TVarList&, Variant& v) { return v = Variant(t.FBtDef.Width()), true; }},
      {"PAGEWIDTH", 0, 0, [](T& t, TVarList&, Variant& v) { return v = Variant(S::QuarterUnits(t, t.FPageWidth)), true; }},
      {"PAGEHEIGHT", 0, 0, [](T& t, TVarList&, Variant& v) { return v = Variant(S::QuarterUnits(t, t.FPageHeight)), true; }},
      {"SETBGMYBOTTOM", 1, 1, [](T& t, TVarList& p, Variant& v) { return S::Swap(t.DrawBgMyBottom, Bool(p, 0), v); }},
  };
  // 62 names; ADDNEWPAGE and ADDBTDEF each stand in two entries of other argument counts.
  static_assert(std::size(kFuncs) == 62 + 2);

  // Holds pointers into kFuncs, so it must be built after that table. A multimap is needed because
  // a name may have several entries; their argument ranges must not overlap, since the lookup
  // takes the first entry that fits.
  static const std::unordered_multimap<std::string_view, const TScriptFunc*> kByName = [] {
    std::unordered_multimap<std::string_view, const TScriptFunc*> m;
    for (const TScriptFunc& f : kFuncs) m.emplace(f.Name, &f);
    return m;
  }();
  auto lookup = [&](std::string_view key) -> const TScriptFunc* {
    // Goes through the entries of this name until one accepts the count: ADDNEWPAGE with four
    // arguments skips the 1-to-1 entry and takes the 3-to-4 one, while with two arguments it finds
    // nothing.
    for (auto [it, end] = kByName.equal_range(key); it != end; ++it)
      if (static_cast<int>(count) >= it->second->MinArgs && static_cast<int>(count) <= it->second->MaxArgs)
        return it->second;
    return nullptr;
  };
  // The exact spelling is tried first, so the case-insensitive comparison runs only for names that
  // found no match.
  if (const TScriptFunc* f = lookup(name)) return f;
  // The fallback searches under the stored spelling and still checks the count: "ADDWATERMARK"
  // with three arguments is found, with two it is not.
  return platform::SameTextAscii(name, kWatermark) ? lookup(kWatermark) : nullptr;
}

// The base class is reached in two ways: no entry fits, or the function found refuses by returning
// false. The functions above refuse before writing to the table or to value, so the base class
// gets both unchanged. A new function should keep to that order.
bool TPrintTable::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if (const TScriptFunc* f = TPrintTableScript::Find(name, params.size()))
    if (f->Func(*this, params, value)) return true;
  return TPrintTableBase::ExpGetFunc(name, params, value);
}
