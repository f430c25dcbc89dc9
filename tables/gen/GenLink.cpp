// Linked audit tables: two general row tables joined as synchronised tables, rows linked by ID,
// matching and reordering of rows, comparison results and the filter marks they share.
#include <algorithm>
#include <array>

#include "base/core/text/ConditionText.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/grid/GridView.h"

int32_t TGenStrRec::Compare(TDataPacket* other) {
  FCmpRslt.clear();
  auto* o = ObjectAs<TGenStrRec>(other);
  if (!o) return -1;
  o->FCmpRslt.clear();
  if (xh != o->xh) FCmpRslt.push_back(0);
  if (xmmc1 != o->xmmc1) FCmpRslt.push_back(1);
  if (xmmc2 != o->xmmc2) FCmpRslt.push_back(2);
  if (zje != o->zje) FCmpRslt.push_back(3);
  if (cs1.Value() != o->cs1.Value()) FCmpRslt.push_back(4);
  if (cs2.Value() != o->cs2.Value()) FCmpRslt.push_back(5);
  o->FCmpRslt = FCmpRslt;
  return static_cast<int32_t>(FCmpRslt.size());
}

bool TGenStrtbl::HasCmpResult(TGenStrRec* rec, int32_t col) {
  if (!rec) return false;
  int32_t kind;
  switch (col) {
    case 2: kind = 0; break;
    case 3: kind = 1; break;
    case 4: kind = 2; break;
    case 5: kind = 4; break;
    case 6: kind = 5; break;
    case 7: kind = 3; break;
    case 8: kind = 6; break;
    default: return false;
  }
  const std::vector<int32_t>& r = rec->CmpRslt();
  return std::find(r.begin(), r.end(), kind) != r.end();
}

bool TGenStrtbl::SameRecKey(TGenStrRec* rec, TGenStrRec* other) {
  if (!rec || !other || rec->deep != other->deep) return false;
  if (FCmptCols.empty()) return rec->xmmc1 == other->xmmc1;
  for (int32_t col : FCmptCols)
    if (rec->GetValue(col) != other->GetValue(col)) return false;
  return true;
}

std::string TGenStrtbl::CmptColsTxt() const {
  std::string text;
  for (size_t i = 0; i < FCmptCols.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(FCmptCols[i]);
  }
  return text;
}

void TGenStrtbl::SetCmptColsTxt(const std::string& text) {
  std::vector<std::string> items;
  SplitStrToList(items, text, ',');
  FCmptCols.clear();
  for (const std::string& item : items) {
    const std::string t = TrimStr(item);
    if (IsNumericStr(t)) FCmptCols.push_back(static_cast<int32_t>(StrToIntRound(t)));
  }
}

// -- Roles and links ------------------------------------------------------------------------------

TGenStrtbl* TGenStrtbl::GetRoleTable(int32_t role) {
  if (!SynTable()) return nullptr;
  TDocMessage m;
  m.msg = GSM_ROLETABLE;
  m.p1 = role;
  m.obj = nullptr;
  SendMsgToTable(SynTable(), m);
  return ObjectAs<TGenStrtbl>(m.obj);
}

bool TGenStrtbl::IsAuditSide() { return SynTable() && GetRoleTable(kRoleAudited) == this; }

bool TGenStrtbl::IsLinkedRec(TGenStrRec* rec) {
  if (!rec || rec->ID() > 0 || !SynTable()) return false;
  TDocMessage m;
  m.msg = GSM_LINKFREEID;
  SendMsgToTable(SynTable(), m);
  return m.p1 > 0 && FindRecBySID(static_cast<int32_t>(m.p1)) == nullptr;
}

bool TGenStrtbl::LinkCurRec() {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur || cur->ID() > 0 || !SynTable()) return false;
  TDocMessage m;
  m.msg = GSM_LINKCURID;
  SendMsgToTable(SynTable(), m);
  if (m.p1 <= 0) return false;
  cur->SetID(static_cast<int32_t>(m.p1));
  RowsChanged();
  return true;
}

void TGenStrtbl::UnlinkCurRec() {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur) return;
  if (TGenStrtbl* submitted = GetRoleTable(kRoleSubmitted))
    if (auto* partner = ObjectAs<TGenStrRec>(submitted->FindRecBySID(cur->ID()))) partner->CmpRslt().clear();
  cur->SetID(0);
  cur->CmpRslt().clear();
  RowsChanged();
  DoAfterReCalc();
  FormView();
}

// Each row of this table is matched against the other table's rows from just behind the last
// match on: a row matches when its key and the keys of its ancestors, level by level, equal the
// candidate's and the other table's latest total rows of those levels.
void TGenStrtbl::LinkSynRecs(TGenStrtbl* other) {
  if (!other) return;
  other->ReFormSID();
  std::array<TGenStrRec*, kMaxRecDeep + 1> mine{};
  std::array<TGenStrRec*, kMaxRecDeep + 1> theirs{};
  int32_t pos = 0;
  const int32_t count = other->RecCount();
  for (int32_t i = 0; i < RecCount(); ++i) {
    TGenStrRec* rec = GenRec(i);
    const int32_t level = std::clamp(rec->deep, 1, kMaxRecDeep);
    mine[static_cast<size_t>(level)] = rec;
    rec->SetID(0);
    const auto saved = theirs;
    bool found = false;
    for (int32_t j = pos; j < count; ++j) {
      TGenStrRec* o = other->GenRec(j);
      if (o->rtype == dtSubTotal || o->rtype == dtTotal)
        theirs[static_cast<size_t>(std::clamp(o->deep, 1, kMaxRecDeep))] = o;
      if (!SameRecKey(o, rec)) continue;
      bool ancestors = true;
      for (int32_t k = level - 1; k >= 1 && ancestors; --k)
        ancestors = SameRecKey(theirs[static_cast<size_t>(k)], mine[static_cast<size_t>(k)]);
      if (!ancestors) continue;
      rec->SetID(o->ID());
      pos = j + 1;
      found = true;
      break;
    }
    if (!found) theirs = saved;
  }
  RowsChanged();
}

void TGenStrtbl::ReorderBySyn(TGenStrtbl* other) {
  if (!other) return;
  const int32_t n = RecCount();
  std::vector<TGenStrRec*> order;
  order.reserve(static_cast<size_t>(n));
  struct TWindow {
    int32_t from = 0, to = 0;
  };
  std::array<TWindow, kMaxRecDeep + 2> windows{};
  windows[1] = {0, n};
  for (int32_t j = 0; j < other->RecCount(); ++j) {
    TGenStrRec* p = other->GenRec(j);
    const int32_t level = std::clamp(p->deep, 1, kMaxRecDeep);
    TWindow& w = windows[static_cast<size_t>(level)];
    for (int32_t i = w.from; i < w.to && i < n; ++i) {
      TGenStrRec* r = GenRec(i);
      if (r->FOrgZbFlType || !SameRecKey(p, r)) continue;
      order.push_back(r);
      r->FOrgZbFlType = 1;
      w.from = i + 1;
      if ((p->rtype == dtSubTotal || p->rtype == dtTotal) && level < kMaxRecDeep) {
        windows[static_cast<size_t>(level) + 1] = {i, FindRecEndPos(r) + 1};
        for (size_t k = static_cast<size_t>(level) + 2; k < windows.size(); ++k) windows[k] = {};
      }
      break;
    }
  }
  // Rows without a partner follow their previous sibling's subtree, or their parent's.
  for (int32_t i = 0; i < n; ++i) {
    TGenStrRec* r = GenRec(i);
    if (r->FOrgZbFlType) continue;
    TGenStrRec* anchor = FindPreRecLevel(r);
    if (!anchor && r->deep > 1) anchor = GetParentRec(r, r->deep - 1);
    auto at = anchor ? std::find(order.begin(), order.end(), anchor) : order.end();
    if (at == order.end()) {
      order.push_back(r);
    } else {
      const int32_t level = anchor->deep;
      ++at;
      while (at != order.end() && (*at)->deep > level) ++at;
      order.insert(at, r);
    }
    r->FOrgZbFlType = 1;
  }
  for (int32_t k = 0; k < n; ++k) {
    TGenStrRec* r = order[static_cast<size_t>(k)];
    r->FOrgZbFlType = 0;
    const int32_t from = RecIndex(r);
    if (from != k) MoveRec(from, k);
  }
  RowsChanged();
}

void TGenStrtbl::SetDisplayType(int32_t type, bool noReport) {
  FDisplayType = type;
  if (FShowGrid) FShowGrid->Invalidate();
  if (noReport || !SynTable()) return;
  TDocMessage m;
  m.msg = GSM_SYNFILTER;
  m.p1 = type;
  m.p2 = 0;
  SendToSynTable(m);
}

void TGenStrtbl::SynFilterMarks(bool flag) {
  TGenStrtbl* other = GetRoleTable(kRoleOther);
  if (!other) return;
  for (int32_t i = 0; i < RecCount(); ++i) {
    TGenStrRec* rec = GenRec(i);
    rec->FRowType &= ~kRowFiltered;
    const TStrRec* partner = rec->ID() > 0 ? other->FindRecBySID(rec->ID()) : nullptr;
    const bool hide = partner ? static_cast<const TGenStrRec*>(partner)->HasRowFlag(kRowFiltered) : flag;
    if (hide) rec->FRowType |= kRowFiltered;
  }
  RowsChanged();
  if (FShowGrid) FShowGrid->Invalidate();
}

void TGenStrtbl::SynColumnShow(TGridTable* other) {
  if (!other) return;
  const TTableFieldList& theirs = other->Fields();
  for (int i = 0; i < theirs.Count(); ++i) {
    const TTableField* f = theirs.Items(i);
    for (int k = 0; k < Fields().Count(); ++k) {
      TTableField* mine = Fields().Items(k);
      if (mine->ID == f->ID && mine->name == f->name) mine->SetShow(f->Show());
    }
  }
  SetViewTitle();
  Initial();
}
