// The whole view of the report tree: the output order of a batch, built from the checked
// documents and reports, a previous order applied to it, moves with their sub-rows, moves
// repeated in every unit project, and check states copied between unit projects.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "PrintMan/tree/PrintTreeDocRows_p.h"
#include "PrintMan/tree/PrintTreeTbl.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "doc/app/DragState.h"
#include "doc/model/Doc.h"
#include "doc/model/MemLimit.h"
#include "doc/model/Project.h"
#include "platform/text/AsciiCase.h"
#include "tables/grid/GridView.h"

using platform::SameTextAscii;

namespace {

constexpr const char* kTotalBlockCaption = "汇总表格";
constexpr const char* kUndoDrag = "拖动";

std::string DocGuidOf(TDoc* doc) { return doc ? doc->UniqIDStr() : std::string(); }

template <class F>
void ForEachRec(const TDataList* list, F&& body) {
  if (!list) return;
  for (TDataPacket* item : *list)
    if (auto* rec = ObjectAs<TPrintTreeTblRec>(item)) body(*rec);
}

}  // namespace

// -- Building ------------------------------------------------------------------------------------

std::vector<std::unique_ptr<TPrintTreeTblRec>> TPrintTreeTbl::GetPrintSelectList(const TDataList* printRecs,
                                                                                  int32_t prType) {
  std::vector<std::unique_ptr<TPrintTreeTblRec>> out;
  ForEachRec(printRecs, [&](const TPrintTreeTblRec& rec) {
    if (!rec.CheckBox || (rec.PrintTblType & prType) != prType) return;
    auto copy = std::make_unique<TPrintTreeTblRec>();
    copy->AssignFrom(&rec);
    copy->CheckBox = rec.CheckBox;
    copy->ImageIndex = rec.ImageIndex;
    out.push_back(std::move(copy));
  });
  return out;
}

void TPrintTreeTbl::AddTotalRpts(TDoc* refDoc, const TDataList* printRecs, bool addHzNode) {
  const std::string guid = DocGuidOf(refDoc);
  auto head = [&](const std::string& name, int32_t level) {
    auto rec = std::make_unique<TPrintTreeTblRec>();
    rec->TreeContext = FContext;
    rec->ReportName = name;
    rec->deep = level;
    rec->rtype = dtTotal;
    rec->Doc = refDoc;
    rec->DocGUID = guid;
    rec->GroupIndex = -1;
    rec->Enabled = true;
    AddRec(std::move(rec));
  };
  if (addHzNode) head(kTotalBlockCaption, 0);
  head(refDoc ? refDoc->Head.Name : std::string(), 2);
  ForEachRec(printRecs, [&](const TPrintTreeTblRec& source) {
    if (!source.CheckBox || (source.PrintTblType & kPrintTblSummary) == 0) return;
    auto rec = std::make_unique<TPrintTreeTblRec>();
    rec->AssignFrom(&source);
    rec->TreeContext = FContext;
    rec->CheckBox = true;
    rec->ImageIndex = source.ImageIndex;
    rec->deep = 3;
    rec->rtype = dtData;
    rec->Doc = refDoc;
    rec->Enabled = DocHasTable(refDoc, source.RefTable);
    rec->DocGUID = guid;
    rec->GroupIndex = -1;
    rec->HideCnt = 0;
    AddRec(std::move(rec));
  });
}

void TPrintTreeTbl::AddSelPrintTblToGCEx(TDoc* refDoc, int32_t startLevel,
                                         const std::vector<std::unique_ptr<TPrintTreeTblRec>>& souList) {
  const std::string guid = DocGuidOf(refDoc);
  for (const auto& source : souList) {
    if (!DocHasTable(refDoc, source->RefTable)) continue;
    auto rec = std::make_unique<TPrintTreeTblRec>();
    rec->AssignFrom(source.get());
    rec->TreeContext = FContext;
    rec->CheckBox = source->CheckBox;
    rec->ImageIndex = source->ImageIndex;
    rec->deep = startLevel + 1;
    rec->rtype = dtData;
    rec->Doc = refDoc;
    rec->DocGUID = guid;
    rec->Enabled = true;
    rec->HideCnt = 0;
    rec->GroupIndex = -1;
    AddRec(std::move(rec));
  }
}

void TPrintTreeTbl::FormAllPrints(const TDataList* printRecs, const TDataList* docRecs, const TDataList* preDefRecs) {
  TBusyCursor busy;
  BuildAllPrints(printRecs, docRecs);
  if (preDefRecs)
    ApplyPreviousOrder(static_cast<size_t>(preDefRecs->Count()),
                       [preDefRecs](size_t i) -> std::optional<TSavedOrder::TRow> {
                         const auto* saved = ObjectAs<TPrintTreeTblRec>(preDefRecs->GetItem(static_cast<int32_t>(i)));
                         if (!saved) return std::nullopt;
                         return TSavedOrder::RowOf(*saved);
                       });
  FinishAllPrints();
}

void TPrintTreeTbl::FormAllPrints(const TDataList* printRecs, const TDataList* docRecs, const TSavedOrder& previous) {
  TBusyCursor busy;
  BuildAllPrints(printRecs, docRecs);
  ApplyPreviousOrder(previous.Count(),
                     [&previous](size_t i) -> std::optional<TSavedOrder::TRow> { return previous.Row(i); });
  FinishAllPrints();
}

void TPrintTreeTbl::FinishAllPrints() {
  Renumber();
  GetSelectCnt();
}

void TPrintTreeTbl::BuildAllPrints(const TDataList* printRecs, const TDataList* docRecs) {
  ++FFormCount;
  List().ClearItems();
  std::vector<printtree::TDocRow> docs;
  if (docRecs)
    for (TDataPacket* item : *docRecs)
      if (auto doc = printtree::DocRowOf(item)) docs.push_back(*doc);
  if (!docs.empty()) {
    for (const printtree::TDocRow& doc : docs)
      if (doc.CheckBox && doc.deep == 1) AddTotalRpts(doc.Doc, printRecs, true);
    const auto plain = GetPrintSelectList(printRecs, kPrintTblOrdinary);
    const auto subTotal = GetPrintSelectList(printRecs, kPrintTblSubSummary);
    TMemLimitPass memLimit(1);  // the print limit, read once for all documents
    for (size_t i = 0; i < docs.size(); ++i) {
      const printtree::TDocRow& doc = docs[i];
      if (!doc.CheckBox) continue;
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->TreeContext = FContext;
      rec->ReportName = doc.DocName;
      rec->deep = doc.deep;
      rec->rtype = dtTotal;
      rec->Doc = doc.Doc;
      rec->DocGUID = doc.DocGUID;
      rec->GroupIndex = -1;
      rec->Enabled = true;
      AddRec(std::move(rec));
      if (doc.rtype == dtData)
        AddSelPrintTblToGCEx(doc.Doc, doc.deep, plain);
      else if (doc.deep > 1 && i + 1 < docs.size() && docs[i + 1].deep >= doc.deep)
        AddSelPrintTblToGCEx(doc.Doc, doc.deep, subTotal);
      if (doc.Doc && doc.Doc->Parent()) {
        try {
          TProjectMemLimit project(*doc.Doc->Parent());
          CommitDocOnMemLimit(project, doc.Doc, CurrentDoc, memLimit);
        } catch (const std::exception& e) {
          TLogUtils::Warn("", "打印管理树", e.what());
        }
      }
    }
  }
}

// The rows form a linked list while the previous order is applied, so each move costs O(1)
// instead of a shift of the whole list; labels keep the list's order comparable, and a hash
// index finds each saved row. The moves are those of a list whose rows are moved one by one
// to "position": a saved report row goes to the index after the last row placed (or the
// index after that when the saved rows between are missing); a saved document row becomes
// the new place.
template <class TSavedRowAt>
void TPrintTreeTbl::ApplyPreviousOrder(size_t count, TSavedRowAt savedRow) {
  const int32_t n = RecCount();
  if (n == 0 || count == 0) return;
  std::vector<int32_t> next(n), prev(n);
  std::vector<uint64_t> label(n);
  constexpr uint64_t kGap = uint64_t{1} << 32;
  for (int32_t i = 0; i < n; ++i) {
    next[i] = i + 1 < n ? i + 1 : -1;
    prev[i] = i - 1;
    label[i] = (static_cast<uint64_t>(i) + 1) * kGap;
  }
  int32_t head = 0;
  auto unlink = [&](int32_t x) {
    if (prev[x] >= 0) next[prev[x]] = next[x];
    else head = next[x];
    if (next[x] >= 0) prev[next[x]] = prev[x];
  };
  auto linkBefore = [&](int32_t x, int32_t at) {
    prev[x] = prev[at];
    next[x] = at;
    if (prev[at] >= 0) next[prev[at]] = x;
    else head = x;
    prev[at] = x;
  };
  auto linkAfter = [&](int32_t x, int32_t at) {
    next[x] = next[at];
    prev[x] = at;
    if (next[at] >= 0) prev[next[at]] = x;
    next[at] = x;
  };
  // A label between the neighbours' labels; when they leave no room, the labels of a window
  // around the row are spread evenly, the window doubling until its bounds leave room.
  auto placeLabel = [&](int32_t x) {
    const uint64_t lo = prev[x] >= 0 ? label[prev[x]] : 0;
    const uint64_t hi = next[x] >= 0 ? label[next[x]] : lo + 2 * kGap;
    if (hi - lo >= 2) {
      label[x] = lo + (hi - lo) / 2;
      return;
    }
    for (int32_t half = 4;; half *= 2) {
      int32_t first = x, last = x, count = 1;
      for (int32_t k = 0; k < half && prev[first] >= 0; ++k, ++count) first = prev[first];
      for (int32_t k = 0; k < half && next[last] >= 0; ++k, ++count) last = next[last];
      const uint64_t left = prev[first] >= 0 ? label[prev[first]] : 0;
      const bool open = next[last] < 0;  // the window reaches the end: room above it
      const uint64_t right = open ? left + (static_cast<uint64_t>(count) + 1) * kGap : label[next[last]];
      const uint64_t step = (right - left) / (static_cast<uint64_t>(count) + 1);
      if (step < 2 && !(open && prev[first] < 0)) continue;
      uint64_t l = left;
      for (int32_t i = first;; i = next[i]) {
        l += step;
        label[i] = l;
        if (i == last) break;
      }
      return;
    }
  };

  // Rows by document GUID, report name and function (names without regard to case), through
  // a 64-bit hash in an open-addressing table; a hash that meets another row is checked field
  // by field. Rows of one document follow each other, so its GUID is hashed once.
  auto mix = [](uint64_t h, std::string_view text, bool fold) {
    for (unsigned char c : text) {
      h ^= fold && c >= 'A' && c <= 'Z' ? c + 32 : c;
      h *= 1099511628211ull;
    }
    return (h ^ 0xFF) * 1099511628211ull;
  };
  std::string lastGuid;
  uint64_t lastGuidHash = mix(1469598103934665603ull, lastGuid, false);
  auto keyOf = [&](const TSavedOrder::TRow& rec) {
    if (rec.DocGUID != lastGuid) {
      lastGuid = rec.DocGUID;
      lastGuidHash = mix(1469598103934665603ull, lastGuid, false);
    }
    return mix(mix(lastGuidHash, rec.ReportName, true), rec.PrintDef, true) | 1;  // 0 marks a free slot
  };
  size_t tableSize = 16;
  while (tableSize < static_cast<size_t>(n) * 2) tableSize *= 2;
  std::vector<std::pair<uint64_t, int32_t>> table(tableSize, {0, -1});
  std::vector<TPrintTreeTblRec*> rows(n);
  std::vector<TStrRec*> plain(n);
  for (int32_t i = 0; i < n; ++i) {
    plain[i] = RecByIndex(i);
    rows[i] = ObjectAs<TPrintTreeTblRec>(plain[i]);
    if (!rows[i]) continue;
    const uint64_t key = keyOf(TSavedOrder::RowOf(*rows[i]));
    size_t at = key & (tableSize - 1);
    while (table[at].first != 0 && table[at].first != key) at = (at + 1) & (tableSize - 1);
    if (table[at].first == 0) table[at] = {key, i};  // the first row of a key wins
  }
  auto findRow = [&](const TSavedOrder::TRow& saved) -> int32_t {
    const uint64_t key = keyOf(saved);
    size_t at = key & (tableSize - 1);
    while (table[at].first != 0 && table[at].first != key) at = (at + 1) & (tableSize - 1);
    if (table[at].first == 0) return -1;
    const TPrintTreeTblRec* rec = rows[table[at].second];
    if (rec->DocGUID == saved.DocGUID && SameTextAscii(rec->ReportName, saved.ReportName) &&
        SameTextAscii(rec->PrintDef, saved.PrintDef))
      return table[at].second;
    TPrintTreeTblRec* other = GetRecByGUID(saved.DocGUID, saved.ReportName, saved.PrintDef);
    return other ? RecIndex(other) : -1;
  };

  int32_t anchor = head;  // the row at "position"
  int32_t offset = 0;     // "position" lies this many rows after the anchor
  for (size_t s = 0; s < count; ++s) {
    const std::optional<TSavedOrder::TRow> saved = savedRow(s);
    if (!saved) continue;
    const int32_t f = findRow(*saved);
    if (f >= 0) rows[f]->CheckBox = saved->CheckBox;  // indexed rows are tree rows
    if (NeedReSort) continue;
    if (!saved->Report) {
      if (f >= 0) {
        anchor = f;
        offset = 0;
      }
      continue;
    }
    ++offset;
    if (f < 0 || anchor < 0) continue;
    int32_t target = anchor;
    for (int32_t k = 0; k < offset && target >= 0; ++k) target = next[target];
    if (target < 0) continue;  // the position is past the last row
    if (target != f) {
      const bool after = label[f] > label[target];
      unlink(f);
      if (after) linkBefore(f, target);
      else linkAfter(f, target);
      placeLabel(f);
    }
    anchor = f;
    offset = 0;
  }

  // The rows take their final place as their row number (renumbered afterwards) and the list
  // is sorted by it once.
  int32_t rank = 0;
  for (int32_t i = head; i >= 0; i = next[i]) plain[i]->row = rank++;
  List().Sort([](const TDataPacket* a, const TDataPacket* b) {
    return static_cast<const TStrRec*>(a)->row - static_cast<const TStrRec*>(b)->row;
  });
}

// -- Look-ups -------------------------------------------------------------------------------------

TPrintTreeTblRec* TPrintTreeTbl::GetRecByGUID(std::string_view docGuid, std::string_view rptName,
                                              std::string_view funName) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i); rec && rec->DocGUID == docGuid && SameTextAscii(rec->ReportName, rptName) &&
                                            SameTextAscii(rec->PrintDef, funName))
      return rec;
  return nullptr;
}

void TPrintTreeTbl::InitZtViewDocOfRecs(TAllDoc* allDoc) {
  if (!allDoc) return;
  std::unordered_map<std::string, TDoc*> byGuid;
  for (int32_t i = 0; i < allDoc->Count(); ++i)
    if (TDoc* doc = ObjectAs<TDoc>(allDoc->DocByIndex(i))) byGuid.try_emplace(doc->UniqIDStr(), doc);
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TPrintTreeTblRec* rec = TreeRec(i))
      if (auto it = byGuid.find(rec->DocGUID); it != byGuid.end()) rec->Doc = it->second;
}

void TPrintTreeTbl::SynDwgcSelPrints(std::string_view refDocGuid, const TDataList& destDocs) {
  std::unordered_set<std::string> dest;
  for (TDataPacket* item : destDocs)
    if (auto doc = printtree::DocRowOf(item); doc && doc->CheckBox) dest.insert(doc->DocGUID);
  // The rows of the destination documents by report name.
  std::unordered_multimap<std::string, TPrintTreeTblRec*> byName;
  int32_t first = -1;
  for (int32_t i = 0; i < RecCount(); ++i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec) continue;
    if (first < 0 && rec->DocGUID == refDocGuid) first = i;
    if (dest.count(rec->DocGUID)) byName.emplace(rec->ReportName, rec);
  }
  if (first < 0) return;
  for (int32_t i = first + 1; i < RecCount(); ++i) {
    TPrintTreeTblRec* rec = TreeRec(i);
    if (!rec || rec->DocGUID != refDocGuid || rec->rtype != dtData) continue;
    auto [from, to] = byName.equal_range(rec->ReportName);
    for (auto it = from; it != to; ++it)
      if (it->second != rec) it->second->CheckBox = rec->CheckBox;
  }
  Redraw();
}

TPrintTreeTblRec* TPrintTreeTbl::FindParentRec(TStrRec* rec, int32_t deep) {
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return nullptr;
  for (int32_t i = at - 1; i >= 0; --i) {
    TStrRec* row = RecByIndex(i);
    if (row && row->deep < rec->deep && row->deep == deep) return ObjectAs<TPrintTreeTblRec>(row);
  }
  return nullptr;
}

// -- Moves ----------------------------------------------------------------------------------------

bool TPrintTreeTbl::MoveRecTo(TStrRec* rec, TStrRec* target) {
  const int32_t from = rec ? RecIndex(rec) : -1;
  const int32_t to = target ? RecIndex(target) : -1;
  if (from < 0 || to < 0 || rec == target) return false;
  int32_t count = 0;  // the sub-rows that move with the row
  while (from + 1 + count < RecCount() && RecByIndex(from + 1 + count)->deep > rec->deep) ++count;
  if (to > from && to <= from + count) return false;  // onto its own sub-row
  const int32_t newIndex = to + (rec->deep > target->deep ? 1 : 0);
  const int32_t last = RecCount() - 1;
  const int32_t place = std::min(newIndex, last);
  List().Move(from, place);
  if (place < from) {
    for (int32_t k = 1; k <= count; ++k) List().Move(from + k, place + k);
  } else {
    for (int32_t k = 1; k <= count; ++k) List().Move(from, place);
  }
  Renumber();
  return true;
}

// With synchronisation the same report is moved onto the same neighbour in every unit project
// below the row's top-level document, whichever of the two comes first there.
bool TPrintTreeTbl::DragDropSynGroup(TStrRec* souRec, TStrRec* destRec) {
  auto* sou = ObjectAs<TPrintTreeTblRec>(souRec);
  auto* dest = ObjectAs<TPrintTreeTblRec>(destRec);
  bool result = false;
  if (!SynGroupDragDrop || !sou || !dest) {
    result = MoveRecTo(souRec, destRec);
  } else {
    TPrintTreeTblRec* top = FindParentRec(sou, 1);
    int32_t i = top ? RecIndex(top) + 1 : 0;
    auto same = [](const TPrintTreeTblRec& a, const TPrintTreeTblRec& b) {
      return SameTextAscii(a.ReportName, b.ReportName) && SameTextAscii(a.PrintDef, b.PrintDef);
    };
    std::vector<std::pair<TPrintTreeTblRec*, TPrintTreeTblRec*>> moves;
    TPrintTreeTblRec* pendingSou = nullptr;
    TPrintTreeTblRec* pendingDest = nullptr;
    for (; i < RecCount(); ++i) {
      TPrintTreeTblRec* rec = TreeRec(i);
      if (!rec) continue;
      if (rec->deep == 1) break;
      if (same(*rec, *sou)) pendingSou = rec;
      else if (same(*rec, *dest)) pendingDest = rec;
      if (pendingSou && pendingDest) {
        moves.emplace_back(pendingSou, pendingDest);
        pendingSou = pendingDest = nullptr;
      }
    }
    for (auto [s, d] : moves) result = MoveRecTo(s, d);
  }
  if (result) DragSort = true;
  return result;
}

void TPrintTreeTbl::MoveCurUp() {
  const int32_t at = CurRec ? RecIndex(CurRec) : -1;
  if (at <= 0) return;
  TStrRec* cur = CurRec;
  DragDropSynGroup(cur, RecByIndex(at - 1));
  GotoRec(cur, 0, CurCol());
  Redraw();
}

void TPrintTreeTbl::MoveCurDown() {
  const int32_t at = CurRec ? RecIndex(CurRec) : -1;
  if (at < 0 || at + 1 >= RecCount()) return;
  TStrRec* cur = CurRec;
  DragDropSynGroup(cur, RecByIndex(at + 1));
  GotoRec(cur, 0, CurCol());
  Redraw();
}

void TPrintTreeTbl::MoveCurUp1() {
  TStrRec* cur = CurRec;
  const int32_t at = cur ? RecIndex(cur) : -1;
  if (at < 0) return;
  for (int32_t i = at - 1; i >= 0; --i) {
    TStrRec* row = RecByIndex(i);
    if (row->deep < cur->deep) break;  // past the parent
    if (row->deep == cur->deep) {
      MoveRecTo(cur, row);
      break;
    }
  }
  GotoRec(cur, 0, CurCol());
  Redraw();
}

void TPrintTreeTbl::MoveCurDown1() {
  TStrRec* cur = CurRec;
  const int32_t at = cur ? RecIndex(cur) : -1;
  if (at < 0) return;
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TStrRec* row = RecByIndex(i);
    if (row->deep < cur->deep) break;
    if (row->deep == cur->deep && row->rtype == dtData) {
      MoveRecTo(cur, row);
      break;
    }
  }
  GotoRec(cur, 0, CurCol());
  Redraw();
}

// -- Drag and drop --------------------------------------------------------------------------------

bool TPrintTreeTbl::EnableDrag() {
  if (auto doc = printtree::DocRowOf(CurRec)) return doc->DocID == -2;
  auto* rec = ObjectAs<TPrintTreeTblRec>(CurRec);
  if (!rec) return false;
  return IsSelectionTree() ? rec->GroupType == kOwnerPrivate : true;
}

bool TPrintTreeTbl::AcceptDrag(TObject* sou, int32_t x, int32_t y) {
  IGridView* grid = ShowGrid();
  if (!grid || !sou || sou != grid->Control()) return false;
  int col = -1, row = -1;
  grid->MouseToCell(x, y, col, row);
  if (row < TitleRows()) return false;
  TStrRec* target = GetRowRec(row);
  if (!target || !CurRec || target == CurRec) return false;
  const int32_t parentLevel = CurRec->deep - 1;
  return FindParentRec(CurRec, parentLevel) == FindParentRec(target, parentLevel);
}

bool TPrintTreeTbl::DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t) {
  if (!AcceptDrag(sou, x, y)) return false;
  IGridView* grid = ShowGrid();
  int col = -1, row = -1;
  grid->MouseToCell(x, y, col, row);
  TStrRec* target = GetRowRec(row);
  if (ParentDoc()) AddUndo(kUndoDrag);
  bool moved = false;
  if (DragTable == this && DragRows.size() > 1) {
    std::vector<TStrRec*> dragged;
    for (int32_t r : DragRows)
      if (TStrRec* rec = GetRowRec(r)) dragged.push_back(rec);
    for (TStrRec* rec : dragged) moved = MoveRecTo(rec, target) || moved;
  } else {
    moved = DragDropSynGroup(CurRec, target);
  }
  if (!moved) return false;
  if (printtree::MarkDragSorted(Data())) PostToDialog(PTM_DRAGSORTED, 1, 0);
  Renumber();
  GotoRec(CurRec, 0, CurCol());
  DataChanged(CurRow(), CurCol());
  Redraw();
  return true;
}
