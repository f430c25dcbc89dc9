// The script functions of the general row table. Every function matches only its argument
// counts; other names and counts go on to the record table's lookup. While one runs,
// FInMacroFunc is set, so row operations take no undo step and leave renumbering and
// recalculation to the script.
#include <span>

#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/ParserHelpers.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/ScopeExit.h"
#include "platform/text/AsciiCase.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/grid/GridView.h"

struct TGenFuncs {
  using T = TGenStrtbl;
  using E = TMacroFuncEntry<TGenStrtbl>;

  static TGenStrRec* Row(T& t, const Variant& v) { return t.GenRec(v.AsInteger()); }
  static int32_t Int(const Variant& v) { return v.AsInteger(); }
  static std::string Str(const Variant& v) { return v.AsString(); }
  static bool Bool(const Variant& v) { return v.AsBoolean(); }

  // A row added with recalculation suspended; with a level, the row takes it and the table is
  // renumbered.
  template <class F>
  static void AddRow(T& t, TVarList& p, size_t levelArg, Variant& v, F&& add) {
    t.NoReCalced = true;
    int32_t index;
    {
      auto restore = platform::ScopeExit([&t] { t.NoReCalced = false; });
      index = add();
    }
    if (p.size() > levelArg) {
      if (TGenStrRec* rec = t.GenRec(index)) rec->deep = std::clamp(Int(p[levelArg]), 1, kMaxRecDeep);
      t.ReSetLineNum();
    }
    v = Variant(index);
  }

  static TGenStrRec* LastRow(T& t) { return t.GenRec(t.RecCount() - 1); }

  static TDataAlign Align(const std::string& code) {
    const std::string c = platform::UpperCaseAscii(TrimStr(code));
    return c == "M" ? tdaMid : c == "R" ? tdaRight : tdaLeft;
  }

  static void PrevFlag(bool& field, TVarList& p, Variant& v) {
    v = Variant(field);
    field = Bool(p[0]);
  }

  static void RecSet(T& t, TVarList& p, Variant& v) {
    v = Variant(int32_t(0));
    TGenStrRec* r = Row(t, p[0]);
    if (!r) return;
    r->xh = Str(p[1]);
    r->xmmc1 = Str(p[2]);
    r->xmmc2 = Str(p[3]);
    r->jss = Str(p[4]);
    if (p.size() == 8) {
      r->bz = Str(p[5]);
      r->cs1.Express = Str(p[6]);
      r->cs2.Express = Str(p[7]);
    }
    t.SetChanged(true);
    t.SetCalculated(false);
  }

  static void SetRowTypeBits(T& t, TVarList& p, Variant& v) {
    TGenStrRec* r = Row(t, p[0]);
    const int32_t bits = Int(p[1]);
    const bool descendantsOnly = Bool(p[2]);
    const bool set = Bool(p[3]);
    v = Variant(r == nullptr || (r->FRowType & bits) == bits);
    if (!r) return;
    TGenStrRec::NoteEdit();
    auto apply = [&](TGenStrRec* x) { x->FRowType = set ? (x->FRowType | bits) : (x->FRowType & ~bits); };
    if (!descendantsOnly) apply(r);
    const int32_t at = t.RecIndex(r);
    for (int32_t i = at + 1; i < t.RecCount(); ++i) {
      TGenStrRec* x = t.GenRec(i);
      if (x->deep <= r->deep) break;
      apply(x);
    }
  }

  static void SetCellVal(T& t, TVarList& p, Variant& v) {
    v = Variant(0.0);
    TGenStrRec* r = Row(t, p[0]);
    if (!r) return;
    const int32_t col = Int(p[1]);
    const std::string text = Str(p[2]);
    TParaCell* cell = r->GetParaCell(col);
    if (col == kGenColAmount || (cell && cell->DType() == kCellNumber)) r->ColFormulaTransb().UpdateRec(col, text);
    const double number = StrToFloatSafe(TrimStr(text));
    if (cell) {
      v = Variant(cell->Value());
      cell->SetComputedValue(number);
      cell->Express = text;
    } else if (col == kGenColAmount) {
      r->zje = number;
      r->jss = text;
    }
    t.SetChanged(true);
  }

  // The whole text assigned to the name in a list such as "A=1+2,B=2" (items cut at line
  // breaks and at commas outside brackets, names compared upper-cased); false when absent.
  static bool AssignedText(const std::string& name, std::string_view text, std::string& value) {
    const std::string key = platform::UpperCaseAscii(TrimStr(name));
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : '\n';
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (!(c == '\n' || c == '\r' || (c == ',' && depth == 0))) continue;
      const std::string_view item = text.substr(start, i - start);
      start = i + 1;
      depth = 0;
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos) continue;
      if (platform::UpperCaseAscii(TrimStr(item.substr(0, eq))) != key) continue;
      value = TrimStr(item.substr(eq + 1));
      return true;
    }
    return false;
  }

  // The text assigned to the name in the document's "HJ_DATA", evaluated; 0 when absent or
  // when it is no number.
  static double DocVal(T& t, const std::string& name) {
    TDoc* doc = t.ParentDoc();
    if (!doc) return 0;
    const std::string data = doc->GetAttrib("HJ_DATA");
    std::string assigned;
    if (!AssignedText(name, data, assigned) && !FindAssignedValue(name, data, assigned)) return 0;
    return CalFormulaOrZero(assigned);
  }

  static void SetColStyle(T& t, TVarList& p, Variant& v) {
    const int32_t col = Int(p[0]);
    t.SetColumnDef(col, Str(p[1]), static_cast<uint8_t>(Int(p[4])), Align(Str(p[2])));
    if (TTableField* f = t.GetFieldByID(col)) {
      f->DecNum = static_cast<int16_t>(Int(p[3]));
      if (p.size() > 5) f->Width = Int(p[5]) * 8;
    }
    v = Variant(int32_t(0));
  }

  static inline const E kRows[] = {
      {"RECSET", 5, 5, [](T& t, TVarList& p, Variant& v) { RecSet(t, p, v); }},
      {"RECSET", 8, 8, [](T& t, TVarList& p, Variant& v) { RecSet(t, p, v); }},
      {"RECAPPEND", 0, 1, [](T& t, TVarList& p, Variant& v) { AddRow(t, p, 0, v, [&] { return t.AddRowAfter(LastRow(t)); }); }},
      {"RECINSERTAFTER", 1, 2,
       [](T& t, TVarList& p, Variant& v) { AddRow(t, p, 1, v, [&] { return t.AddRowAfter(Row(t, p[0])); }); }},
      {"RECAPPENDAFTERSUB", 1, 1,
       [](T& t, TVarList& p, Variant& v) { AddRow(t, p, 1, v, [&] { return t.AppendChildRow(Row(t, p[0])); }); }},
      {"RECINSERTAFTERSUB", 1, 1,
       [](T& t, TVarList& p, Variant& v) { AddRow(t, p, 1, v, [&] { return t.InsertChildRow(Row(t, p[0])); }); }},
      {"RECDELETENOCALC", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.DeleteRecNoCalc(Row(t, p[0]))); }},
      {"RECGETXH", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? t.GetNewRecXh(r) : std::string());
       }},
      {"RECSETCOLOR", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         if (TGenStrRec* r = Row(t, p[0])) r->FBkColor = static_cast<TColor>(Int(p[1]));
         v = Variant(int32_t(0));
       }},
      {"RECGETRID", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? r->ID() : -1);
       }},
      {"RECSETRID", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? r->ID() : -1);
         if (r) r->SetID(Int(p[1]));
       }},
      {"RECGETROWTYPE", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? r->FRowType : 0);
       }},
      {"RECSETROWTYPE", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? r->FRowType : 0);
         if (r) r->FRowType = Int(p[1]);
         TGenStrRec::NoteEdit();
       }},
      {"RECSETROWTYPE", 4, 4, [](T& t, TVarList& p, Variant& v) { SetRowTypeBits(t, p, v); }},
      {"CHECKRECISFLTRDIS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r != nullptr && !r->HasRowFlag(kRowFiltered));
       }},
      {"GETCOUNTREC", 1, 1, [](T& t, TVarList&, Variant& v) { v = Variant(t.GetCountRec()); }},
      {"SETCOUNTREC", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.GetCountRec());
         t.SetCountRec(Int(p[0]));
       }},
      {"SHOWLEVEL", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         t.ShowLevel(Int(p[0]));
         v = Variant(int32_t(0));
       }},
  };

  static inline const E kCells[] = {
      {"RECSETCELLS", 3, 3,
       [](T& t, TVarList& p, Variant& v) {
         v = Variant(int32_t(0));
         TGenStrRec* r = Row(t, p[0]);
         if (!r) return;
         const int32_t col = Int(p[1]);
         r->SetValue(col, t.TransCellFormula(r, col, Str(p[2])));
         t.SetChanged(true);
       }},
      {"RECSETCELLVAL", 3, 3, [](T& t, TVarList& p, Variant& v) { SetCellVal(t, p, v); }},
      {"RECFORMULASVAR", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrRec* r = Row(t, p[0]);
         v = Variant(r ? r->ColFormulaTransb().GetColFormulaDis(Int(p[1])) : std::string());
       }},
      {"TESTFORMULAS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         const std::string text = TrimStr(Str(p[0]));
         double value = 0;
         v = Variant(text.empty() || t.EvalFormula(text, value));
       }},
      {"CALRECVAL", 1, 1,
       [](T& t, TVarList& p, Variant& v) { v = Variant(t.CurCalRec ? t.CurCalRec->GetCellValue(Int(p[0])) : 0.0); }},
      {"CALRECSTR", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         v = t.CurCalRec ? Variant(t.CurCalRec->GetValue(Int(p[0]))) : Variant(int32_t(0));
       }},
      {"SETCALRECVAL", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         if (t.CurCalRec) t.CurCalRec->SetValue(Int(p[0]), Str(p[1]));
         v = Variant(int32_t(0));
       }},
      {"CALRECROWTYPE", 0, 0,
       [](T& t, TVarList&, Variant& v) { v = Variant(t.CurCalRec ? t.CurCalRec->FRowType : 0); }},
      {"VALUE", 1, 2,
       [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetValueByXh(Str(p[0]), p.size() > 1 ? Int(p[1]) : -1)); }},
      {"AFN", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetValueByXh(Str(p[0]), Int(p[1]))); }},
      {"VALUEXM", 1, 2,
       [](T& t, TVarList& p, Variant& v) {
         double value = 0;
         if (!t.GetValueByXm(Str(p[0]), p.size() > 1 ? Int(p[1]) : -1, value)) value = 0;
         v = Variant(value);
       }},
      {"GETHANDLEBYXH", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.FindFyByName(Str(p[0]))); }},
      {"GETHANDLEBYXM", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.FindFyByXM(Str(p[0]))); }},
      {"DOCVAL", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(DocVal(t, Str(p[0]))); }},
  };

  static inline const E kColumns[] = {
      {"MXSTARTCOL", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.GetMxStartCol()); }},
      {"MXCOLS", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.MxColCount()); }},
      {"SETMXCOLS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         const int32_t n = Int(p[0]);
         v = Variant(n >= 0);
         if (n < 0) return;
         t.SetMxColCount(n);
         if (t.ShowGrid()) t.SetViewTitle();
       }},
      {"SETCOLSTYLE", 5, 6, [](T& t, TVarList& p, Variant& v) { SetColStyle(t, p, v); }},
      {"SETDATACOLSTYLE", 5, 6,
       [](T& t, TVarList& p, Variant& v) {
         t.SetFreeColumnDef(Int(p[0]) - 1, Str(p[1]), Int(p[3]), static_cast<uint8_t>(Int(p[4])), Align(Str(p[2])),
                            p.size() > 5 ? Int(p[5]) : 0);
         v = Variant(int32_t(0));
       }},
      {"SETFIELDNAME", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         const int32_t col = Int(p[0]);
         TTableField* f = t.GetFieldByID(col);
         v = Variant(f ? f->name : std::string());
         if (f && col >= kGenFirstFreeCol) f->name = Str(p[1]);
       }},
      {"GETFIELDNAME", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TTableField* f = t.GetFieldByID(Int(p[0]));
         v = Variant(f ? f->name : std::string());
       }},
      {"SETCOLCHECK", 2, 2,
       [](T& t, TVarList& p, Variant&) {
         const int32_t col = Int(p[0]);
         TTableField* f = col > 0 ? t.GetFieldByID(col) : nullptr;
         if (!f) return;
         f->DisplayType = Bool(p[1]) ? dstCheck : dstNormal;
         t.FormView();
       }},
      {"SETMODIFYCOL", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         t.SetColModify(t.TransDisplayCol(Int(p[0])), Bool(p[1]));
         v = Variant(true);
       }},
      {"SETMODIFYCOLS", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         t.SetColsModify(Str(p[0]), Bool(p[1]));
         v = Variant(true);
       }},
      {"GETMODIFYCOLS", 1, 1,
       [](T& t, TVarList& p, Variant& v) { v = Variant(t.IsColModify(t.TransDisplayCol(Int(p[0])))); }},
      {"SETTOTALCOL", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         t.SetColTotal(Int(p[0]), Bool(p[1]));
         v = Variant(true);
       }},
      {"SETTOTALCOLS", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         t.SetColsTotal(Str(p[0]), Bool(p[1]));
         v = Variant(true);
       }},
      {"SETBREAKTEXTCOLS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         t.FBreakCols = Str(p[0]);
         v = Variant(true);
       }},
      {"SETCOLMOVING", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         IGridView* g = t.ShowGrid();
         v = Variant(g != nullptr && (g->Options() & goColMoving) != 0);
         if (!g) return;
         TGridOptions o = g->Options();
         g->SetOptions(Bool(p[0]) ? (o | goColMoving) : (o & ~goColMoving));
       }},
  };

  static inline const E kBehaviour[] = {
      {"USEDOCMODISTAT", 1, 1, [](T& t, TVarList& p, Variant& v) { PrevFlag(t.FUseDocModiStatus, p, v); }},
      {"SETMOVECONFIRM", 1, 1, [](T& t, TVarList& p, Variant& v) { PrevFlag(t.FMoveConfirm, p, v); }},
      {"SETNEEDMOVETS", 1, 1, [](T& t, TVarList& p, Variant& v) { PrevFlag(t.FNeedMoveTs, p, v); }},
      {"SETCANDRAG", 1, 1, [](T& t, TVarList& p, Variant& v) { PrevFlag(t.FCanDrag, p, v); }},
      {"ADDFILTERCOL", 3, 3,
       [](T& t, TVarList& p, Variant& v) {
         t.AddFilterCol(Int(p[0]), Int(p[1]), Int(p[2]));
         v = Variant(true);
       }},
      {"SETENFILTERROW", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.EnFilterRow());
         t.SetEnFilterRow(Bool(p[0]));
       }},
      {"GETENFILTERROW", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.EnFilterRow()); }},
  };

  static inline const E kLinks[] = {
      {"FINDRECDHANDLEBYMID", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         TGenStrtbl* other = t.GetRoleTable(kRoleOther);
         TStrRec* r = other ? other->FindRecBySID(Int(p[0])) : nullptr;
         v = Variant(r ? other->RecIndex(r) : -1);
       }},
      {"REFRESHDSPRECS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         t.SetDisplayType(Int(p[0]));
         v = Variant(true);
       }},
      {"REFORMCTARELS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         v = Variant(true);
         if (!t.SynTable()) return;
         TGenStrtbl* other = t.GetRoleTable(kRoleOther);
         if (Bool(p[0])) t.ReorderBySyn(other);
         t.LinkSynRecs(other);
         t.ReSetLineNum();
         t.FormView();
       }},
      {"SETCMPCOLS", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.CmptColsTxt());
         t.SetCmptColsTxt(Str(p[0]));
       }},
      {"GETCMPCOLS", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.CmptColsTxt()); }},
      {"CHECKISADUIT", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.IsAuditSide()); }},
  };

  static const TMacroFuncTable<TGenStrtbl>& Table() {
    static const TMacroFuncTable<TGenStrtbl> table{std::span<const E>(kRows), std::span<const E>(kCells),
                                                   std::span<const E>(kColumns), std::span<const E>(kBehaviour),
                                                   std::span<const E>(kLinks)};
    return table;
  }
};

bool TGenStrtbl::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if (name.size() > 2 && name[0] == '@' && name[1] == '@') {
    value = Variant(false);
    if (!SynTable() || params.empty()) return false;
    TGenStrtbl* other = GetRoleTable(kRoleOther);
    return other && other->ExpGetFunc(name.substr(2), params, value);
  }
  bool handled;
  {
    const bool was = FInMacroFunc;
    FInMacroFunc = true;
    auto restore = platform::ScopeExit([this, was] { FInMacroFunc = was; });
    handled = TGenFuncs::Table().Call(*this, name, params, value);
  }
  return handled || TStyleStrTable::ExpGetFunc(name, params, value);
}
