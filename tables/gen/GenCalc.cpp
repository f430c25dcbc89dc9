// Levels, serial numbers and the calculation of the general row table.
//
// The rows are one flat list whose levels make the tree. A calculation pass walks the rows from
// the last to the first and keeps one sum per level: a total row meets its children before
// itself, and at that moment the sum of the next level holds exactly its direct children's
// amounts (deeper rows were folded into their own total rows, which cleared the deeper sums).
// Passes repeat until nothing changes, so formulas that refer to rows computed later in the
// walk settle; they stop after as many passes as there are rows.
#include <algorithm>
#include <cmath>

#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/PageScript.h"
#include "doc/model/Project.h"
#include "macro/lang/Macro.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "tables/gen/AppMacroHost.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/gen/RowNameIndex_p.h"

namespace {

constexpr int32_t kMaxLevel = kMaxRecDeep;  // 15
// Level sums and counters are indexed by level; a total row reads the level below its own,
// so the sums reach level 16.
using TLevelSums = std::array<double, kMaxLevel + 2>;
constexpr double kEpsilon = 1e-6;

constexpr std::string_view kBeforeCalcHook = "BEFOREGENSTRTBLCALC";
constexpr std::string_view kAfterCalcHook = "AFTERGENHSRECALC";
constexpr std::string_view kRowCalcFunction = "CalcRow";

int32_t LevelOf(const TStrRec& rec) { return std::clamp<int32_t>(rec.deep, 1, kMaxLevel); }

void ClearDeeper(TLevelSums& sums, int32_t level) {
  std::fill(sums.begin() + level + 1, sums.end(), 0.0);
}

// The project's read-only attribute: "True" in any case, "T", "是", or a number other than 0.
bool ReadOnlyText(std::string_view text) {
  const std::string t = TrimStr(text);
  return platform::SameTextAscii(t, "TRUE") || platform::SameTextAscii(t, "T") || t == "是" ||
         StrToFloatSafe(t) != 0;
}

// A script result as a number; 0 for a value that is none.
double NumberOrZero(const Variant& value) {
  try {
    return value.AsDouble();
  } catch (const std::exception&) {
    return 0;
  }
}

// Runs `body` and then `restore`, also when the body raises.
template <class Body, class Restore>
void WithRestore(Body&& body, Restore&& restore) {
  struct TRestore {
    Restore& fn;
    ~TRestore() { fn(); }
  } guard{restore};
  body();
}

}  // namespace

// -- Levels and positions -----------------------------------------------------------------------

// Levels run 1..15, the first row is at level 1 and a row goes at most one level deeper than
// the row before it. A row that was deeper than that keeps its place in the tree: it becomes
// the child of its nearest earlier row that was shallower than it, so rows that were siblings
// stay siblings (levels 1, 3, 3 become 1, 2, 2, not 1, 2, 3). Levels that already follow the
// rule do not change.
void TGenStrtbl::NormaliseLevels() {
  struct TAncestor {
    int32_t stored, level;
  };
  std::vector<TAncestor> chain;
  for (int32_t i = 0; i < RecCount(); ++i) {
    TStrRec* rec = RecByIndex(i);
    if (!rec) continue;
    const int32_t stored = std::max(rec->deep, 1);
    while (!chain.empty() && chain.back().stored >= stored) chain.pop_back();
    rec->deep = chain.empty() ? 1 : std::min(chain.back().level + 1, kMaxLevel);
    chain.push_back({stored, rec->deep});
  }
}

void TGenStrtbl::ReSetLineNum() {
  FCurRow = -1;
  std::array<int32_t, kMaxLevel + 2> counters{};
  std::array<const TGenStrRec*, kMaxLevel + 2> lastTotal{};
  const int32_t n = RecCount();
  if (GetStatusSetBit(kGenStatusCountRow)) {
    for (int32_t i = n - 1; i >= 0; --i)
      if (const TGenStrRec* rec = GenRec(i); rec && rec->IsCountRec) {
        SetCountRec(i);
        break;
      }
  }
  NormaliseLevels();
  for (int32_t i = 0; i < n; ++i) {
    TGenStrRec* rec = GenRec(i);
    if (!rec) continue;
    const int32_t level = rec->deep;
    ++counters[static_cast<size_t>(level)];
    std::fill(counters.begin() + level + 1, counters.end(), 0);
    rec->srow = counters[static_cast<size_t>(level)];
    const TStrRec* next = RecByIndex(i + 1);
    const bool total = next && next->deep > level;
    rec->rtype = total ? dtTotal : dtData;
    rec->status = total ? (next->Showable() ? dsExpand : dsClose) : dsNormal;
    int32_t closed = 0;
    for (int32_t k = 1; k < level; ++k)
      if (lastTotal[static_cast<size_t>(k)] && lastTotal[static_cast<size_t>(k)]->status == dsClose) ++closed;
    rec->HideCnt = -closed;
    std::fill(lastTotal.begin() + level, lastTotal.end(), nullptr);
    if (total) lastTotal[static_cast<size_t>(level)] = rec;
  }
  RowsChanged();
  if (GetStatusSetBit(kGenStatusAutoRenumber)) ReSetTableXH();
}

int32_t TGenStrtbl::GetCountRec() const {
  for (int32_t i = RecCount() - 1; i >= 0; --i)
    if (const TGenStrRec* rec = GenRec(i); rec && rec->IsCountRec) return i;
  return -1;
}

void TGenStrtbl::SetCountRec(int32_t index) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TGenStrRec* rec = GenRec(i)) rec->IsCountRec = i == index;
}

// -- Serial numbers -----------------------------------------------------------------------------

void TGenStrtbl::ReSetTableXH(bool) {
  TGenStrRec::NoteEdit();
  std::array<std::string, kMaxLevel + 1> lastXh;
  std::array<int32_t, kMaxLevel + 1> counts{};
  for (int32_t i = 0; i < RecCount(); ++i) {
    TGenStrRec* rec = GenRec(i);
    if (!rec) continue;
    const int32_t level = LevelOf(*rec);
    const int32_t count = ++counts[static_cast<size_t>(level)];
    const std::string& parent = level > 1 ? lastXh[static_cast<size_t>(level - 1)] : lastXh[0];
    rec->xh = FAutoXhPlan->GetCurHandleXh(parent, rec->srow, count, level);
    lastXh[static_cast<size_t>(level)] = rec->xh;
  }
}

std::string TGenStrtbl::GetNewRecXh(const TGenStrRec* rec) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return {};
  const int32_t level = LevelOf(*rec);
  std::string parent;
  for (int32_t i = at - 1; i >= 0; --i)
    if (const TGenStrRec* other = GenRec(i); other && LevelOf(*other) < level) {
      parent = other->xh;
      break;
    }
  int32_t count = 0;
  for (int32_t i = 0; i <= at; ++i)
    if (const TGenStrRec* other = GenRec(i); other && LevelOf(*other) == level) ++count;
  return FAutoXhPlan->GetCurHandleXh(parent, rec->srow, count, level);
}

// -- Evaluation ---------------------------------------------------------------------------------

// The page's expression engine, one per table: formulas are prepared once by their text and
// evaluated as GetExpValueEx would (remarks and blanks removed, lines joined with "+").
bool TGenStrtbl::EvalFormula(const std::string& text, double& value) {
  if (!FEngine) FEngine = std::make_unique<TTblExpCalc>(this);
  auto it = FPrepared.find(text);
  if (it == FPrepared.end()) it = FPrepared.emplace(text, TExprTokens(JoinLinesStripBrackets(text))).first;
  Variant result;
  ++FEvalDepth;
  bool ok = false;
  WithRestore([&] { ok = FEngine->Cal(it->second, result); }, [&] { --FEvalDepth; });
  if (!ok) return false;
  try {
    value = result.AsDouble();
  } catch (const std::exception&) {
    return false;  // a value that is no number
  }
  return true;
}

bool TGenStrtbl::CalcParaCell(TGenStrRec* rec, TParaCell& cell) {
  CurCalRec = rec;
  double value = 0;
  const bool ok = cell.Express.empty() || EvalFormula(cell.Express, value);
  cell.SetComputedValue(ok ? value : 0);
  cell.SetTypeFlag(kCellFlagEvalFailed, !ok);
  return ok;
}

int32_t TGenStrtbl::ColumnDecimals(int32_t col) const {
  const TTableField* field = GetFieldByID(col);
  return field ? field->DecNum : TTableField().DecNum;
}

bool TGenStrtbl::IsTotalledColumn(int32_t col, bool flagged) const {
  const TParaCell* cell = FStyleRec->GetParaCell(col);
  return cell && cell->DType() == kCellNumber && (!flagged || cell->TypeFlag(kCellFlagTotal));
}

double TGenStrtbl::CalcRec(TGenStrRec* rec) {
  if (!rec) return 0;
  rec->NoChange = true;
  if (GetStatusSetBit(kGenStatusCountRow) && rec->IsCountRec) return rec->zje;
  CurCalRec = rec;
  CalcParaCell(rec, rec->cs1);
  CalcParaCell(rec, rec->cs2);
  const bool tracked = !rec->HasRowFlag(kRowNotTracked);
  const int32_t savedCol = CurCalCol;
  const int32_t cells = std::min(rec->ColCount(), FStyleRec->ColCount());
  for (int32_t k = 0; k < cells; ++k) {
    const int32_t col = kGenFirstFreeCol + k;
    if (!IsTotalledColumn(col, false)) continue;
    CurCalCol = col;
    TParaCell& cell = *rec->FreeCell(k);
    if (rec->rtype == dtTotal && cell.Express.empty()) continue;
    const double old = cell.Value();
    CalcParaCell(rec, cell);
    if (tracked && std::fabs(cell.Value() - old) > kEpsilon) rec->NoChange = false;
  }
  double amount = 0;
  if (FFyMacroLoaded && !FFyMacro->Runing() && FFyMacro->GetFuncEnter(kRowCalcFunction) > 0) {
    const Variant args[] = {Variant(RecIndex(rec))};
    Variant result;
    amount = FFyMacro->CallFunc(kRowCalcFunction, args, result) ? NumberOrZero(result) : 0;
  } else {
    CurCalCol = kGenColAmount;
    CurCalRec = rec;
    rec->JSSERR = !rec->jss.empty() && !EvalFormula(rec->jss, amount);
    if (rec->JSSERR) amount = 0;
  }
  amount = RoundFloat(ColumnDecimals(kGenColAmount), amount);
  if (tracked) rec->NoChange = rec->NoChange && std::fabs(amount - rec->zje) < kEpsilon;
  rec->zje = amount;
  CurCalCol = savedCol;
  return amount;
}

// -- Recalculation ------------------------------------------------------------------------------

bool TGenStrtbl::OpenedReadOnly() const {
  const TDoc* doc = ParentDoc();
  const TAllDoc* project = doc ? doc->Parent() : nullptr;
  return project && ReadOnlyText(project->GetAttrib("G_OPENREADONLY"));
}

// Before the hook runs, the rows it may read are calculated once from the last to the first.
void TGenStrtbl::RunBeforeCalcHook() {
  TDoc* doc = ParentDoc();
  if (!doc || !doc->Parent()) return;
  ComPtr<IAppMacroHost> host = AppMacroHost();
  if (!host || !host->HasFunction(kBeforeCalcHook)) return;
  const bool ignoreFormula = GetStatusSetBit(kGenStatusIgnoreTotalFormula);
  WithRestore(
      [&] {
        SetNamesActive(true);
        for (int32_t i = RecCount() - 1; i >= 0; --i) {
          TGenStrRec* rec = GenRec(i);
          if (!rec || rec->HasRowFlag(kRowNotTracked)) continue;
          if (rec->rtype != dtTotal || (!rec->jss.empty() && !ignoreFormula)) CalcRec(rec);
        }
        CalcColTotal();
      },
      [&] { SetNamesActive(false); });
  host->SetObject(this);
  const Variant args[] = {Variant(doc->DocNameID()), Variant(TableName), Variant(doc->Head.Name),
                          Variant(doc->Parent()->IndexOfDoc(doc))};
  Variant result;
  host->CallFunction(kBeforeCalcHook, args, result);
}

void TGenStrtbl::ReCalcTable() {
  WithRestore(
      [&] {
        if (OpenedReadOnly()) return;
        // Prepared formulas are kept between calculations; texts that went out of use are
        // dropped once they outnumber the cells by far.
        const size_t cells = static_cast<size_t>(RecCount()) * static_cast<size_t>(3 + MxColCount());
        if (FEvalDepth == 0 && FPrepared.size() > 2 * cells + 1024) FPrepared.clear();
        ReSetLineNum();
        RunBeforeCalcHook();
        const bool ignoreFormula = GetStatusSetBit(kGenStatusIgnoreTotalFormula);
        // Names are looked up once per pass; the index of the item texts serves every pass
        // unless the row macro runs, which may change the texts.
        const bool textsMayChange = RowMacroActive();
        SetNamesActive(true);
        const int32_t rows = RecCount();
        for (int32_t pass = 0; pass < rows; ++pass) {
          bool stable = true;
          TLevelSums sums{};
          if (textsMayChange) FNames->Clear();
          FNames->ClearAnswers();
          for (int32_t i = RecCount() - 1; i >= 0; --i) {
            TGenStrRec* rec = GenRec(i);
            if (!rec) continue;
            CurCalCol = kGenColAmount;
            const int32_t level = LevelOf(*rec);
            const double children = sums[static_cast<size_t>(level + 1)];
            if (rec->rtype == dtTotal && (rec->jss.empty() || ignoreFormula)) {
              stable = stable && std::fabs(rec->zje - children) < kEpsilon;
              rec->zje = children;
            } else {
              CalcRec(rec);
              stable = stable && rec->NoChange;
            }
            if (rec->rtype == dtTotal) ClearDeeper(sums, level);
            sums[static_cast<size_t>(level)] += rec->zje;
          }
          if (!CalcColTotal()) stable = false;
          if (stable || GetStatusSetBit(kGenStatusOnePass)) break;
        }
        if (GetStatusSetBit(kGenStatusCountRow)) CountTableRec();
        SetCalculated(true);
      },
      [&] { SetNamesActive(false); });
  ApplyFilters();
  CurCalRec = nullptr;
}

bool TGenStrtbl::CalcColTotal() {
  const bool all = GetStatusSetBit(kGenStatusTotalColumns);
  if (!all && !GetStatusSetBit(kGenStatusTotalFlagged)) return true;
  bool result = true;
  for (int32_t k = 0; k < FStyleRec->ColCount(); ++k) {
    const int32_t col = kGenFirstFreeCol + k;
    if (IsTotalledColumn(col, !all) && !CalcColumnTotal(col)) result = false;
  }
  return result;
}

bool TGenStrtbl::CalcColumnTotal(int32_t col) {
  bool result = true;
  TLevelSums sums{};
  for (int32_t i = RecCount() - 1; i >= 0; --i) {
    TGenStrRec* rec = GenRec(i);
    if (!rec) continue;
    const int32_t level = LevelOf(*rec);
    const bool total = rec->rtype == dtTotal;
    TParaCell* cell = rec->GetParaCell(col);
    if (cell && total && cell->Express.empty()) {
      const double children = sums[static_cast<size_t>(level + 1)];
      if (std::fabs(cell->Value() - children) > kEpsilon) result = false;
      cell->SetComputedValue(children);
    }
    if (total) ClearDeeper(sums, level);
    if (cell) sums[static_cast<size_t>(level)] += cell->Value();
  }
  return result;
}

void TGenStrtbl::CountTableRec() {
  const int32_t at = GetCountRec();
  TGenStrRec* counted = GenRec(at);
  if (!counted) return;
  const bool flagged = GetStatusSetBit(kGenStatusTotalFlagged);
  const int32_t cells = std::min(counted->ColCount(), FStyleRec->ColCount());
  counted->zje = 0;
  for (int32_t k = 0; k < cells; ++k)
    if (IsTotalledColumn(kGenFirstFreeCol + k, false)) counted->FreeCell(k)->SetComputedValue(0);
  for (int32_t i = 0; i < at; ++i) {
    const TGenStrRec* rec = GenRec(i);
    if (!rec || rec->deep != 1) continue;
    counted->zje += rec->zje;
    for (int32_t k = 0; k < std::min(cells, rec->ColCount()); ++k) {
      if (!IsTotalledColumn(kGenFirstFreeCol + k, flagged)) continue;
      TParaCell* sum = counted->FreeCell(k);
      sum->SetComputedValue(sum->Value() + rec->FreeCell(k)->Value());
    }
  }
}

void TGenStrtbl::DoAfterReCalc() {
  TStyleStrTable::DoAfterReCalc();
  if (OpenedReadOnly()) return;
  ComPtr<IAppMacroHost> host = AppMacroHost();
  if (!host) return;
  host->SetObject(this);
  if (!host->HasFunction(kAfterCalcHook)) return;
  TDoc* doc = ParentDoc();
  const Variant args[] = {Variant(doc ? doc->DocNameID() : std::string()), Variant(TableName)};
  Variant result;
  host->CallFunction(kAfterCalcHook, args, result);
}

void TGenStrtbl::SetChanged(bool changed) {
  if (changed) TGenStrRec::NoteEdit();
  TStyleStrTable::SetChanged(changed);
}

void TGenStrtbl::DataChanged(int row, int col) {
  SetChanged(true);
  SetCalculated(false);
  if (!NoReCalced) ReCalc();
  ApplyFilters();
  TStyleStrTable::DataChanged(row, col);
}

// -- Names in formulas --------------------------------------------------------------------------

void TGenStrtbl::SetNamesActive(bool active) {
  FNamesActive = active;
  FNames->Clear();
}

bool TGenStrtbl::RowMacroActive() const {
  return FFyMacroLoaded && FFyMacro->GetFuncEnter(kRowCalcFunction) > 0;
}

int32_t TGenStrtbl::NameIndexLookup(const std::string& name) {
  if (!FNames->Built()) {
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<size_t>(RecCount()));
    for (int32_t i = 0; i < RecCount(); ++i) {
      const TGenStrRec* rec = GenRec(i);
      texts.push_back(rec ? std::string_view(rec->xmmc1) : std::string_view());
    }
    FNames->Build(texts);
  }
  return FNames->Find(name);
}

bool TGenStrtbl::ExpGetValue(const std::string& name, Variant& value) {
  if (CurCalRec && (name == "V1" || name == "V2")) {
    value = Variant((name == "V1" ? CurCalRec->cs1 : CurCalRec->cs2).Value());
    return true;
  }
  if (platform::Utf8Length(name) >= 2) {
    int32_t at = -1;
    if (name[0] == 'F' && name[1] >= '0' && name[1] <= '9')
      at = static_cast<int32_t>(std::clamp<int64_t>(StrToIntRound(name.substr(1, 10)), 0, INT32_MAX)) - 1;
    else
      at = FNamesActive ? NameIndexLookup(name) : FindFyByXM(name);
    if (const TGenStrRec* rec = GenRec(at)) {
      value = Variant(rec->zje);
      return true;
    }
  }
  return TStyleStrTable::ExpGetValue(name, value);
}

double TGenStrtbl::GetValueByXh(std::string_view xh, int32_t col) {
  const TGenStrRec* rec = GenRec(FindFyByName(xh));
  if (!rec) return 0;
  return col < 0 ? rec->zje : rec->GetCellValue(col);
}

bool TGenStrtbl::GetValueByXm(std::string_view name, int32_t col, double& value) {
  const TGenStrRec* rec = GenRec(FindFyByXM(name));
  if (!rec) return false;
  if (col < 0) {
    value = rec->zje;
    return true;
  }
  const TParaCell* cell = rec->GetParaCell(col);
  if (!cell) return false;
  value = cell->Value();
  return true;
}
