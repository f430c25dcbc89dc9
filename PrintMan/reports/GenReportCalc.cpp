// Formulas of the grid report: evaluation, change propagation, cell names in expressions, the
// report's script functions and the rewriting of references after row and column changes.
#include <algorithm>
#include <string_view>

#include "PrintMan/reports/GenReportBase.h"
#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/Parser.h"
#include "platform/ScopeExit.h"
#include "platform/text/NumberText.h"


namespace {

constexpr const char* kCircularFormula = "循环公式调用";
// What a structural change asked for while formulas are being evaluated raises (the engine
// turns it into a failed evaluation): freeing cells then would pull them from under it.
constexpr const char* kStructureLocked = "公式计算中不能改变表格结构";
// The document messages of the report.
constexpr int32_t kMsgDataChanged = 1001;
constexpr int32_t kMsgMarkNotCalculated1 = 1006;
constexpr int32_t kMsgMarkNotCalculated2 = 1016;
// The page types a change of the report is announced to, in this order.
constexpr int32_t kChangeListeners[] = {3, 6, 10};

uint64_t RefKey(int col, int row) noexcept {
  return (static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) | static_cast<uint32_t>(row);
}

// Calls `f`(position) for every word of `formula` that is exactly a cell name.
template <class F>
void ForEachNamedCell(std::string_view formula, F&& f) {
  printman::ForEachFormulaWord(formula, [&](std::string_view word) {
    printman::TCellPos pos;
    if (printman::ParseExactCellName(word, pos)) f(pos);
  });
}

}  // namespace

// -- Evaluation -----------------------------------------------------------------------------------

const std::vector<printman::TCellPos>& TGenReportBase::FormulaRefs(printman::TCell& cell) {
  if (cell.FRefsValid) return cell.FRefs;
  cell.FRefs.clear();
  TParser parser;
  parser.SetBuf(JoinLinesStripBrackets(std::string_view(cell.Express()).substr(1)));
  for (TWordType t = parser.GetWord(); t != wtNone; t = parser.GetWord()) {
    if (t != wtVarName) continue;
    const printman::TCellPos pos = printman::ReadCellName(parser.AsString());
    if (pos.Col >= 1 && pos.Row >= 1) cell.FRefs.push_back(pos);
  }
  cell.FRefsValid = true;
  return cell.FRefs;
}

void TGenReportBase::RunFormula(printman::TCell& cell) {
  Variant result;
  {
    ++FEvaluating;
    auto done = platform::ScopeExit([this] { --FEvaluating; });
    result = GetValue(std::string_view(cell.Express()).substr(1));
  }
  cell.FValue = result.AsString();
  cell.SetStatus(printman::csEvaluated);
}

// The cells a formula names are evaluated before it, through an explicit work list: a chain
// of any length costs no stack. A cell met again while it is being evaluated is a circle: it
// keeps its old value and sets the repeat-calculation flag. Names only a function call reaches
// (not a variable of the formula) are evaluated when the engine reads them.
void TGenReportBase::EvaluateCell(printman::TCell& target) {
  auto finishPlain = [this](printman::TCell& cell) {
    if (cell.IsDataBind()) {
      // the value was set directly
    } else if (!printman::IsFormulaText(cell.Express())) {
      cell.FValue = cell.Express();
    } else {
      SetRepeatCalc();  // a formula entered again while it is evaluated
    }
    cell.SetStatus(printman::csEvaluated);
  };
  auto needsRun = [](const printman::TCell& cell) {
    return !cell.IsDataBind() && printman::IsFormulaText(cell.Express()) && cell.Status() == printman::csNeedEval;
  };
  if (target.Status() == printman::csEvaluated) return;
  if (!needsRun(target)) return finishPlain(target);

  // One list serves nested evaluations too (a formula whose function reads another cell):
  // each works above the part it found and leaves the list as it found it.
  std::vector<TEvalStep>& work = FEvalWork;
  const size_t base = work.size();
  work.push_back({&target, false});
  while (work.size() > base) {
    const TEvalStep step = work.back();
    printman::TCell& cell = *step.Cell;
    if (step.Expanded) {
      work.pop_back();
      RunFormula(cell);
      continue;
    }
    if (cell.Status() == printman::csEvaluated) {
      work.pop_back();
      continue;
    }
    if (!needsRun(cell)) {
      work.pop_back();
      finishPlain(cell);
      continue;
    }
    cell.SetStatus(printman::csEvaluating);
    work.back().Expanded = true;
    const std::vector<printman::TCellPos>& refs = FormulaRefs(cell);
    // In reverse, so the first name is evaluated first.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
      if (it->Row > FRowCount || it->Col > FColCount) continue;
      printman::TCell* ref = GetCell(it->Col, it->Row);
      if (ref && ref->Status() == printman::csNeedEval) work.push_back({ref, false});
    }
  }
}

void TGenReportBase::EvaluateAll() {
  bool found = false;
  for (int pass = 0; pass < 2; ++pass) {
    found = false;
    // Once nothing waits for evaluation the rest of the walk would find nothing.
    for (size_t r = 0; r < CellList.size() && FPendingCells > 0; ++r) {
      printman::TCellRow& row = *CellList[r];
      for (int c = 1; c <= row.ColCount() && FPendingCells > 0; ++c) {
        printman::TCell& cell = *row.GetCell(c);
        if (cell.Status() == printman::csEvaluated) continue;
        found = true;
        cell.Value();
      }
    }
  }
  if (found) SetRepeatCalc();
}

void TGenReportBase::ReCalcTable() {
  ForEachCell([this](printman::TCell& cell) {
    if (cell.Express().find('$') == std::string::npos) return;
    cell.SetStatus(printman::csNeedEval);
    CellChange(cell.Row, cell.Col);
  });
  EvaluateAll();
}

// -- Change propagation ------------------------------------------------------------------------------
// The index maps every cell name a formula mentions (as a word of letters and digits) to the
// formula cells mentioning it. A cell whose entry changes bumps its generation, which makes its
// old entries stale; when stale entries outnumber the live ones, or cells were freed, the index
// is built again at its next use.

void TGenReportBase::IndexFormula(printman::TCell& cell) {
  if (!FDepIndexValid || !printman::IsFormulaText(cell.Express())) return;
  ForEachNamedCell(cell.Express(), [&](printman::TCellPos pos) {
    FDependents[RefKey(pos.Col, pos.Row)].push_back({&cell, cell.FIndexGen});
    ++cell.FIndexed;
    ++FDepLive;
  });
}

void TGenReportBase::UnindexFormula(printman::TCell& cell) noexcept {
  if (!FDepIndexValid) return;
  ++cell.FIndexGen;
  FDepStale += cell.FIndexed;
  FDepLive -= std::min<size_t>(FDepLive, cell.FIndexed);
  cell.FIndexed = 0;
  if (FDepStale > FDepLive + 4096) FDepIndexValid = false;
}

void TGenReportBase::EnsureFormulaIndex() {
  if (FDepIndexValid) return;
  FDependents.clear();
  FDepLive = FDepStale = 0;
  FDepIndexValid = true;
  ForEachCell([this](printman::TCell& cell) {
    ++cell.FIndexGen;
    cell.FIndexed = 0;
    IndexFormula(cell);
  });
}

void TGenReportBase::CellChange(int row, int col) {
  EnsureFormulaIndex();
  std::vector<printman::TCellPos>& changed = FChangeWork;
  const size_t base = changed.size();
  changed.push_back({col, row});
  while (changed.size() > base) {
    const printman::TCellPos pos = changed.back();
    changed.pop_back();
    const auto it = FDependents.find(RefKey(pos.Col, pos.Row));
    if (it == FDependents.end()) continue;
    const printman::TCell* self = GetCell(pos.Col, pos.Row);
    for (const TDepEntry& entry : it->second) {
      printman::TCell& cell = *entry.Cell;
      if (entry.Gen != cell.FIndexGen || &cell == self) continue;
      if (cell.Status() != printman::csEvaluated || !printman::IsFormulaText(cell.Express())) continue;
      cell.SetStatus(printman::csNeedEval);
      changed.push_back({cell.Col, cell.Row});
    }
  }
}

// -- Values ---------------------------------------------------------------------------------------

std::string TGenReportBase::GetCellValue(int Col, int Row) {
  printman::TCell* cell = GetCell(Col, Row);
  return cell ? cell->Value() : std::string();
}

std::string TGenReportBase::GetCellExpress(int Col, int Row) const {
  const printman::TCell* cell = GetCell(Col, Row);
  return cell ? cell->Express() : std::string();
}

void TGenReportBase::SetCellValue(int Col, int Row, const std::string& text) {
  printman::TCell* cell = GetCell(Col, Row);
  if (!cell) return;
  cell->SetValue(text);
  AfterSetCellValue(cell, text);
}

void TGenReportBase::AfterSetCellValue(printman::TCell*, const std::string&) {}

std::string TGenReportBase::GetOrgData(int row, int col) { return GetCellExpress(col, row); }

bool TGenReportBase::UpdataCell(int row, int col, const std::string& v) {
  if (v == GetCellValue(col, row)) return false;
  SetCellValue(col, row, v);
  EvaluateAll();
  if (!FInMacro) FormView();
  if (repeatcalc) {
    WarningBoxService()->ShowWarningMsg(kCircularFormula, 0);
    repeatcalc = false;
  }
  DataChanged(0, 0);
  return true;
}

void TGenReportBase::DataChanged(int row, int col) {
  SetChanged(true);
  for (int32_t type : kChangeListeners) {
    TDocMessage message;
    message.msg = kMsgDataChanged;
    SendMsgTo(type, message);
  }
  TGridTable::DataChanged(row, col);
}

int32_t TGenReportBase::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_RECALC:
      ReCalc();
      return 0;
    case kMsgDataChanged:
    case kMsgMarkNotCalculated1:
    case kMsgMarkNotCalculated2:
      SetCalculated(false);
      return 0;
    default:
      return TGridTable::DispatchMsg(sender, message);
  }
}

bool TGenReportBase::GetAnsText(std::string& text) {
  text = GetCellValue(FCurCol, FCurRow);
  return true;
}

bool TGenReportBase::GetSouText(std::string&) { return false; }

bool TGenReportBase::ExpGetValue(const std::string& VarName, Variant& Value) {
  const printman::TCellPos pos = printman::ReadCellName(VarName);
  if (pos.Row >= 1 && pos.Row <= FRowCount && pos.Col >= 1 && pos.Col <= FColCount) {
    printman::TCell* cell = GetCell(pos.Col, pos.Row);
    Value = printman::CellTextValue(cell ? cell->Value() : std::string());
    return true;
  }
  return TGridTable::ExpGetValue(VarName, Value);
}

void TGenReportBase::CheckStructureUnlocked() const {
  if (FEvaluating > 0) throw Exception(kStructureLocked);
}

// -- Script functions -------------------------------------------------------------------------------

namespace {

using TReportFuncEntry = TMacroFuncEntry<TGenReportBase>;

int Int(const TVarList& p, size_t i) { return p[i].AsInteger(); }

// The cells of rows r1..r2 and columns c1..c2 that exist (none when a bound is reversed).
template <class F>
void ForEachCellIn(TGenReportBase& t, int r1, int c1, int r2, int c2, F&& body) {
  r1 = std::max(r1, 1);
  c1 = std::max(c1, 1);
  r2 = std::min(r2, t.RowCount());
  c2 = std::min(c2, t.ColCount());
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c)
      if (printman::TCell* cell = t.GetCell(c, r)) body(*cell);
}

// CELLALIGN's rectangle: (row, col, align [, format]) or (row1, col1, row2, col2, align [, format]).
void CellAlign(TGenReportBase& t, TVarList& p, Variant& v) {
  const bool rect = p.size() >= 5;
  const size_t a = rect ? 4 : 2;
  const int align = Int(p, a);
  const THorzAlign horz = align == 1 ? halRight : align == 2 ? halCenter : halLeft;
  const std::string format = p.size() > a + 1 ? p[a + 1].AsString() : std::string();
  const int r1 = Int(p, 0), c1 = Int(p, 1);
  const int r2 = rect ? Int(p, 2) : r1, c2 = rect ? Int(p, 3) : c1;
  ForEachCellIn(t, r1, c1, r2, c2, [&](printman::TCell& cell) {
    cell.SetAlignH(horz);
    if (!format.empty()) cell.SetFormat(format);
  });
  v = Variant(true);
}

void CellType(TGenReportBase& t, TVarList& p, Variant& v) {
  const bool rect = p.size() == 5;
  const int r1 = Int(p, 0), c1 = Int(p, 1);
  const int r2 = rect ? Int(p, 2) : r1, c2 = rect ? Int(p, 3) : c1;
  const int32_t flags = Int(p, rect ? 4 : 2);
  ForEachCellIn(t, r1, c1, r2, c2, [&](printman::TCell& cell) { cell.SetCellType(flags); });
  v = Variant(true);
}

// Tested in this order; another argument count of a name goes on to the grid table.
const TReportFuncEntry kReportFuncs[] = {
    {"SENDTOEXCEL", 1, 1, [](TGenReportBase& t, TVarList& p, Variant& v) {
       v = Variant(int32_t(t.LoadFromAloneFile(p[0].AsString()) ? 0 : -1));
     }},
    {"SETROWCOUNT", 1, 1, [](TGenReportBase& t, TVarList& p, Variant& v) {
       v = Variant(int32_t(t.RowCount()));
       const int n = Int(p, 0);
       if (n <= 0 || n >= TGenReportBase::kRowCountLimit) return;
       t.SetRowCount(n);
       t.SetViewTitle();
     }},
    {"SETCOLCOUNT", 1, 1, [](TGenReportBase& t, TVarList& p, Variant& v) {
       v = Variant(int32_t(t.ColCount()));
       const int n = Int(p, 0);
       if (n <= 0 || n >= TGenReportBase::kColCountLimit) return;
       t.SetColCount(n);
       t.SetViewTitle();
     }},
    {"SETCOLOR", 3, 4, [](TGenReportBase& t, TVarList& p, Variant& v) {
       printman::TCell* cell = t.GetCell(Int(p, 1), Int(p, 0));
       v = Variant(int32_t(cell ? static_cast<int32_t>(cell->Color()) : 0));
       if (!cell) return;
       cell->SetColor(static_cast<TColor>(Int(p, 2)));
       if (p.size() == 4) cell->Font().Color = static_cast<TColor>(Int(p, 3));
     }},
    {"CELLTYPE", 3, 3, CellType},
    {"CELLTYPE", 5, 5, CellType},
    {"CELLALIGN", 3, 6, CellAlign},
    {"DELETEROW", 1, 1, [](TGenReportBase& t, TVarList& p, Variant& v) {
       const int n = Int(p, 0);
       const bool ok = n >= 1 && n <= t.RowCount();
       if (ok) t.DeleteRowAt(n - 1);
       v = Variant(ok);
     }},
    {"INSERTROW", 1, 1, [](TGenReportBase& t, TVarList& p, Variant& v) {
       const int n = Int(p, 0);
       const bool ok = n >= 1 && n <= t.RowCount();
       if (ok) t.InsertRowAt(n - 1);
       v = Variant(ok);
     }},
    {"APPENDROW", 0, 0, [](TGenReportBase& t, TVarList&, Variant& v) {
       t.AppendRow();
       v = Variant(true);
     }},
    {"COMBINECELL", 0, 0, [](TGenReportBase& t, TVarList&, Variant& v) {
       t.Combine(t.GetCellRange(), false);
       v = Variant(true);
     }},
    {"UNCOMBINECELL", 0, 0, [](TGenReportBase& t, TVarList&, Variant& v) {
       t.UnCombineClick();
       v = Variant(true);
     }},
    {"GETCELLREGION", 2, 2, [](TGenReportBase& t, TVarList& p, Variant& v) {
       const printman::TCell* cell = t.GetCell(Int(p, 1), Int(p, 0));
       if (!cell) {
         v = Variant(std::string());
         return;
       }
       const TCellStyle& s = cell->Style();
       v = Variant(std::to_string(cell->Row) + "," + std::to_string(cell->Col) + ";" +
                   std::to_string(cell->Row + s.ExtRows) + "," + std::to_string(cell->Col + s.ExtCols));
     }},
    {"GETCELLREADONLY", 2, 2, [](TGenReportBase& t, TVarList& p, Variant& v) {
       const printman::TCell* cell = t.GetCell(Int(p, 1), Int(p, 0));
       v = Variant(cell != nullptr && cell->CellType() == 1);
     }},
};

const TMacroFuncTable<TGenReportBase> kReportFuncTable{std::span<const TReportFuncEntry>(kReportFuncs)};

}  // namespace

bool TGenReportBase::ExpGetFunc(const std::string& FunName, TVarList& Para, Variant& Value) {
  const bool was = FInMacro;
  FInMacro = true;
  auto restore = platform::ScopeExit([&] { FInMacro = was; });
  if (kReportFuncTable.Call(*this, FunName, Para, Value)) return true;
  return TGridTable::ExpGetFunc(FunName, Para, Value);
}

// -- Reference rewriting ----------------------------------------------------------------------------

void TGenReportBase::NoteInsertion(int n) noexcept {
  insNum = n;
  delNum = 0;
}

void TGenReportBase::NoteDeletion(int n) noexcept {
  insNum = 0;
  delNum = n;
}

void TGenReportBase::RewriteAfter(bool inserted, int n) {
  if (inserted)
    NoteInsertion(n);
  else
    NoteDeletion(n);
  RewriteAllFormulas();
  DataChanged(0, 0);
}

void TGenReportBase::RewriteAllFormulas() {
  for (int r = 1; r <= FRowCount; ++r) {
    for (int c = 1; c <= FColCount; ++c) {
      printman::TCell* cell = GetCell(c, r);
      if (cell && printman::IsFormulaText(cell->Express())) cell->SetValue(RewriteFormula(cell->Express()));
    }
  }
}

std::string TGenReportBase::RewriteFormula(const std::string& text) const {
  TParser parser;
  parser.SetBuf(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (;;) {
    const size_t start = parser.Position();
    switch (parser.GetWord()) {
      case wtNone:
        return out;
      case wtUnKnown:
      case wtKeyWord:
      case wtRem: {
        // What the rewrite cannot read is kept as it stands, one blank apart from what was
        // rewritten (a number already ends with one).
        std::string_view rest = std::string_view(text).substr(std::min(start, text.size()));
        const size_t kept = rest.find_first_not_of(' ');
        if (kept == std::string_view::npos) return out;
        if (kept > 0 && !out.empty() && out.back() != ' ') out += ' ';
        out.append(rest.substr(kept));
        return out;
      }
      case wtVarName:
        out += RewriteReference(parser.AsString());
        break;
      case wtFloat:
        out += parser.AsString();
        out += ' ';
        break;
      case wtString:
        out += parser.AsStringEx();
        break;
      default:
        out += parser.AsString();
        break;
    }
  }
}

// References to every column up to IU are moved, so a formula naming AB5 follows its cell too.
std::string TGenReportBase::RewriteReference(const std::string& name) const {
  size_t letters = 0;
  while (letters < name.size() && name[letters] >= 'A' && name[letters] <= 'Z') ++letters;
  if (letters == 0 || letters == name.size()) return name;
  for (size_t i = letters; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  const printman::TCellPos pos = printman::ReadCellName(name);
  if (pos.Col < 1 || pos.Col >= kColCountLimit || letters > 2) return name;
  const int l = pos.Col, n = pos.Row;
  const std::string columnText = name.substr(0, letters);
  if (FChgRlType == 1) {
    if (insNum > 0 && n >= insNum) return columnText + std::to_string(n + 1);
    if (delNum > 0 && n == delNum) return "0";
    if (delNum > 0 && n > delNum) return columnText + std::to_string(n - 1);
  } else if (FChgRlType == 2) {
    if (insNum > 0 && l >= insNum) return printman::ColumnLetters(l + 1) + std::to_string(n);
    if (delNum > 0 && l == delNum) return "0";
    if (delNum > 0 && l > delNum) return printman::ColumnLetters(l - 1) + std::to_string(n);
  }
  return name;
}
