#include "tables/records/RecordTable.h"

#include <algorithm>
#include <unordered_set>

#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/MemoManager.h"
#include "macro/lang/FuncTable.h"
#include "platform/ScopeExit.h"

namespace {

// Reaches the item vector of a plain list, so that removing many records costs one pass
// instead of one shift of the vector per record.
struct TNorListAccess : TNorDataList {
  static std::vector<std::unique_ptr<TDataPacket>>& Items(TNorDataList& list) {
    return list.*(&TNorListAccess::FList);
  }
};

// Removes and frees every record of the list that `doomed` picks; `freeing` hears of each
// first. Returns how many went.
template <class P, class F>
int32_t RemoveRecords(TDataList& list, P doomed, F freeing) {
  int32_t removed = 0;
  auto* plain = ObjectAs<TNorDataList>(&list);
  if (plain && !ObjectAs<TNorDataListEx>(&list)) {
    auto& items = TNorListAccess::Items(*plain);
    auto kept = items.begin();
    for (auto it = items.begin(); it != items.end(); ++it) {
      auto* rec = static_cast<TStrRec*>(it->get());
      if (doomed(rec)) {
        freeing(rec);
        ++removed;
        it->reset();
      } else {
        if (kept != it) *kept = std::move(*it);
        ++kept;
      }
    }
    items.erase(kept, items.end());
    return removed;
  }
  // Other lists keep indexes of their own: through their Delete.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    auto* rec = list.ItemAs<TStrRec>(i);
    if (rec && doomed(rec)) {
      freeing(rec);
      list.Delete(i);
      ++removed;
    }
  }
  return removed;
}

}  // namespace

template <bool kSecond>
TRecordTableT<kSecond>::TRecordTableT(TDoc* doc) : TGridTable(doc) {
  FCurRow = 0;
  FCurCol = 0;
}

template <bool kSecond>
TRecordTableT<kSecond>::~TRecordTableT() = default;

// -- Records ---------------------------------------------------------------------------------

template <bool kSecond>
std::unique_ptr<TStrRec> TRecordTableT<kSecond>::NewRecord() {
  if constexpr (kSecond) {
    TDataPacketClass cls = List().NewRecordClass();
    if (!cls || !cls->InheritsFrom(TStrRec::StaticClass()))
      throw Exception("记录类型错误: " + (cls ? cls->Name() : std::string("(无)")));
    return cls->CreateAs<TStrRec>();
  } else {
    return std::make_unique<TStrRec>();
  }
}

template <bool kSecond>
void TRecordTableT<kSecond>::AppendNewRec(std::unique_ptr<TStrRec>) {}

template <bool kSecond>
bool TRecordTableT<kSecond>::DblClick(TStrRec*, int) {
  return false;
}

template <bool kSecond>
void TRecordTableT<kSecond>::RowsChanged() noexcept {
  FIndex.Invalidate();
  FIdIndexValid = false;
  ++FRowsVersion;
}

template <bool kSecond>
void TRecordTableT<kSecond>::FreeingRecord(TStrRec* rec) {
  if (rec == CurRec) CurRec = nullptr;
}

template <bool kSecond>
void TRecordTableT<kSecond>::DeleteAt(int32_t i) {
  auto* rec = List().template ItemAs<TStrRec>(i);
  FreeingRecord(rec);
  if (rec == CurRec) CurRec = nullptr;
  List().Delete(i);
  RowsChanged();
}

template <bool kSecond>
void TRecordTableT<kSecond>::DeleteRange(int32_t from, int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, List().Count());
  if (from >= to) return;
  if (to - from == 1) return DeleteAt(from);
  std::unordered_set<const TStrRec*> doomed;
  doomed.reserve(static_cast<size_t>(to - from));
  for (int32_t i = from; i < to; ++i) doomed.insert(RecByIndex(i));
  RemoveRecords(
      List(), [&](TStrRec* rec) { return doomed.count(rec) > 0; },
      [this](TStrRec* rec) {
        FreeingRecord(rec);
        if (rec == CurRec) CurRec = nullptr;
      });
  RowsChanged();
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::AddRec(std::unique_ptr<TStrRec> rec) {
  RowsChanged();
  return List().Add(std::move(rec));
}

template <bool kSecond>
void TRecordTableT<kSecond>::InsertRec(int32_t index, std::unique_ptr<TStrRec> rec) {
  RowsChanged();
  List().Insert(index, std::move(rec));
}

template <bool kSecond>
TStrRec* TRecordTableT<kSecond>::RecByIndex(int32_t i) const {
  if (i < 0 || i >= List().Count()) return nullptr;
  return List().template ItemAs<TStrRec>(i);
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::RecIndex(const TStrRec* rec) {
  return FIndex.IndexOf(List(), rec);
}

// IDs are looked up through a map built on demand; an entry whose record changed its ID or
// left the list since makes the map be built again once.
template <bool kSecond>
TStrRec* TRecordTableT<kSecond>::FindRecBySID(int32_t id) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!FIdIndexValid || attempt == 1) {
      FIdIndex.clear();
      FIdIndex.reserve(static_cast<size_t>(List().Count()));
      for (int32_t i = 0; i < List().Count(); ++i)
        if (auto* rec = RecByIndex(i)) FIdIndex.emplace(rec->ID(), rec);
      FIdIndexValid = true;
    }
    auto it = FIdIndex.find(id);
    if (it == FIdIndex.end()) return nullptr;
    if (it->second->ID() == id && RecIndex(it->second) >= 0) return it->second;
  }
  return nullptr;
}

template <bool kSecond>
void TRecordTableT<kSecond>::ReFormSID() {
  for (int32_t i = 0; i < List().Count(); ++i)
    if (auto* rec = RecByIndex(i)) rec->SetID(i + 1);
  FIdIndexValid = false;
}

template <bool kSecond>
void TRecordTableT<kSecond>::ReSetLineNum() {
  if (kSecond && FDisAutoLineNum) return;
  for (int32_t i = 0; i < List().Count(); ++i)
    if (auto* rec = RecByIndex(i)) rec->row = i + 1;
}

template <bool kSecond>
std::string TRecordTableT<kSecond>::GetRecTypeStr(const TStrRec* rec) {
  return std::string(rec ? DataTypeCode(rec->rtype) : DataTypeCode(dtNone));
}

template <bool kSecond>
void TRecordTableT<kSecond>::HideOrShowFrom(int32_t at, bool hide) {
  TStrRec* rec = RecByIndex(at);
  for (int32_t i = at + 1; i < List().Count(); ++i) {
    TStrRec* next = RecByIndex(i);
    if (!next || next->deep <= rec->deep) break;
    hide ? next->Hide() : next->Show();
  }
  RowsChanged();
}

template <bool kSecond>
bool TRecordTableT<kSecond>::HideRec(TStrRec* rec) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return false;
  rec->Hide();
  HideOrShowFrom(at, true);
  return true;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::ShowRec(TStrRec* rec) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return false;
  rec->Show();
  HideOrShowFrom(at, false);
  return true;
}

template <bool kSecond>
const std::vector<TStrRec*>& TRecordTableT<kSecond>::OptionList() {
  GetSelect(FOptionList);
  if (FOptionList.empty() && CurRec) FOptionList.push_back(CurRec);
  return FOptionList;
}

// -- Rows and records --------------------------------------------------------------------------

template <bool kSecond>
TStrRec* TRecordTableT<kSecond>::GetRowRec(int row) {
  TStrRec* rec = nullptr;
  if (SynRowRec(row, rec)) return rec;
  return FIndex.RowRec(List(), TitleRows(), row);
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::GetRecRow(const TStrRec* rec) {
  const int32_t r = SynRecRow(rec);
  if (r >= 1) return r;
  return FIndex.RecRow(List(), TitleRows(), rec);
}

template <bool kSecond>
int TRecordTableT<kSecond>::GetRowCount() {
  return FIndex.RowCount(List(), TitleRows());
}

template <bool kSecond>
bool TRecordTableT<kSecond>::SynRowRec(int row, TStrRec*& rec) {
  if (!SynTable() || FInSynRecRow) return false;
  TDocMessage m;
  m.msg = RTM_SYNROWREC;
  m.p1 = row;
  m.p2 = -1;
  SendMsgToTable(SynTable(), m);
  if (m.p2 < 0) return false;
  auto* other = ObjectAs<TStrRec>(m.obj);
  if (!other) {
    rec = nullptr;
  } else if (m.p3 != 0) {
    rec = other->InRowRec(static_cast<int32_t>(row - m.p2 - 1));
  } else {
    rec = FindRecBySID(other->ID());
  }
  return true;
}

template <bool kSecond>
void TRecordTableT<kSecond>::DoSynRowRec(TDocMessage& m) {
  FInSynRecRow = true;
  auto lower = platform::ScopeExit([this] { FInSynRecRow = false; });
  TStrRec* rec = GetRowRec(static_cast<int>(m.p1));
  m.p2 = 1;
  m.p3 = 0;
  m.obj = rec;
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::SynRecRow(const TStrRec* rec) {
  if (!SynTable() || FInSynRecRow) return -1;
  TDocMessage m;
  m.msg = RTM_SYNRECROW;
  m.p1 = -1;
  m.obj = const_cast<TStrRec*>(rec);
  SendMsgToTable(SynTable(), m);
  return static_cast<int32_t>(m.p1);
}

template <bool kSecond>
void TRecordTableT<kSecond>::DoSynRecRow(TDocMessage& m) {
  FInSynRecRow = true;
  auto lower = platform::ScopeExit([this] { FInSynRecRow = false; });
  if (auto* other = ObjectAs<TStrRec>(m.obj))
    if (TStrRec* found = FindRecBySID(other->ID())) m.p1 = GetRecRow(found);
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::DispatchMsg(TDataPageBase* sender, TDocMessage& m) {
  switch (m.msg) {
    case RTM_SYNROWREC:
      DoSynRowRec(m);
      return 0;
    case RTM_SYNRECROW:
      DoSynRecRow(m);
      return 0;
    case RTM_REFORMSID:
      ReFormSID();
      return 0;
    default:
      return TGridTable::DispatchMsg(sender, m);
  }
}

template <bool kSecond>
void TRecordTableT<kSecond>::GotoRec(const TStrRec* rec, int rowOffset, int col) {
  if (!FShowGrid) return;
  int r = GetRecRow(rec);
  if (r <= 0) return;
  r += rowOffset;
  IGridView& grid = *FShowGrid;
  if (!kSecond && r >= grid.RowCount()) grid.SetRowCount(r + 5);
  if (r >= grid.RowCount()) return;
  // Moving away first makes the move to r a change the grid reports.
  if (r == grid.Row() && r + 1 < grid.RowCount()) grid.SetRow(r + 1);
  grid.SetRow(r);
  const int dc = GetDisplayNum(col);
  if (dc >= 0 && dc < grid.ColCount()) grid.SetCol(dc);
  SetLastPos(-1, -1);
}

// -- Cells -----------------------------------------------------------------------------------

template <bool kSecond>
bool TRecordTableT<kSecond>::SetCurPos(int row, int col) {
  bool changed = false;
  if (row != FCurRow) {
    const int old = FCurRow;
    CurRec = GetRowRec(row);
    FCurRow = row;
    // Only rows the grid has: the old row may be -1 or lie past a shrunken grid.
    const int gridRows = FShowGrid ? FShowGrid->RowCount() : 0;
    if (row >= 0 && row < gridRows) RefreshRow(row);
    if (old >= 0 && old < gridRows && old != row) RefreshRow(old);
    changed = true;
  }
  if (col != FCurCol) {
    FCurCol = col;
    changed = true;
  }
  return changed;
}

template <bool kSecond>
void TRecordTableT<kSecond>::FormView() {
  FCurRow = 0;
  RowsChanged();
  if (FShowGrid) {
    DelayRepaint();
    ReSetCurPos();
  }
}

template <bool kSecond>
bool TRecordTableT<kSecond>::EnableEdit(int row, int col) {
  TStrRec* rec = GetRowRec(row);
  return rec && rec->EnableEdit(TransDisplayCol(col));
}

template <bool kSecond>
bool TRecordTableT<kSecond>::UpdataCell(int row, int col, const std::string& text) {
  SetChanged(true);
  TStrRec* rec = GetRowRec(row);
  if (!rec) return false;
  const int id = TransDisplayCol(col);
  rec->SetValue(id, text);
  DataChanged(row, id);
  if (!FInMacro) FormView();
  return true;
}

template <bool kSecond>
std::string TRecordTableT<kSecond>::GetOrgData(int row, int col) {
  TStrRec* rec = GetRowRec(row);
  return rec ? rec->GetValue(TransDisplayCol(col)) : std::string();
}

template <bool kSecond>
std::string TRecordTableT<kSecond>::GetDisplayData(int row, int col) {
  if (row < TitleRows()) return TGridTable::GetDisplayData(row, col);
  TStrRec* rec = GetRowRec(row);
  return rec ? rec->GetDspValue(TransDisplayCol(col)) : std::string();
}

template <bool kSecond>
bool TRecordTableT<kSecond>::GetDisplayColorEx(int row, int col, TColor&, TColor& back) {
  TStrRec* rec = GetRowRec(row);
  if (!rec || rec->BackColor() == 0) return false;
  if (FShowGrid && col < FShowGrid->ShowGrayCols()) return false;
  back = rec->BackColor();
  return true;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::DoubleClick(int row, int col) {
  SetCurPos(row, col);
  return DblClick(CurRec, col);
}

template <bool kSecond>
TDataPacket* TRecordTableT<kSecond>::GetDataPacket(int row, int) {
  return GetRowRec(row);
}

template <bool kSecond>
TDataPacket* TRecordTableT<kSecond>::GetAmendRec(int row, int col, int& MemoCol) {
  MemoCol = col;
  return GetRowRec(row);
}

// -- Selection ---------------------------------------------------------------------------------

template <bool kSecond>
bool TRecordTableT<kSecond>::EnableSelected(int row, int col) {
  if (kSecond ? (col != 0 && col != 1) : col < 0) return false;
  return GetRowRec(row) != nullptr;
}

template <bool kSecond>
void TRecordTableT<kSecond>::SetSelected(int row, int) {
  if (TStrRec* rec = GetRowRec(row)) rec->Selected = !rec->Selected;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::IsSelected(int row, int) {
  TStrRec* rec = GetRowRec(row);
  return rec && rec->Selected;
}

template <bool kSecond>
void TRecordTableT<kSecond>::GetSelect(std::vector<TStrRec*>& list) {
  list.clear();
  for (int32_t i = 0; i < List().Count(); ++i)
    if (TStrRec* rec = RecByIndex(i); rec && rec->Selected) list.push_back(rec);
}

template <bool kSecond>
int32_t TRecordTableT<kSecond>::UnSelectAll() {
  int32_t n = 0;
  for (int32_t i = 0; i < List().Count(); ++i) {
    if (TStrRec* rec = RecByIndex(i); rec && rec->Selected) {
      rec->Selected = false;
      ++n;
    }
  }
  return n;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::HaveSelected() {
  for (int32_t i = 0; i < List().Count(); ++i)
    if (TStrRec* rec = RecByIndex(i); rec && rec->Selected) return true;
  return false;
}

// -- Insert and delete ------------------------------------------------------------------------

template <bool kSecond>
void TRecordTableT<kSecond>::FocusGridIfAny() {
  if (FShowGrid && FShowGrid->Visible()) FocusGrid();
}

template <bool kSecond>
bool TRecordTableT<kSecond>::Insert() {
  DownFromView();
  const int32_t at = CurRec ? RecIndex(CurRec) : -1;
  if (at >= 0) {
    InsertRec(at, NewRecord());
  } else if (List().Count() == 0) {
    AddRec(NewRecord());
  }
  FCurRow = 0;
  ReSetCurPos();
  return true;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::AppendNewLine() {
  DownFromView();
  AddUndo(kUndoAddData);
  auto rec = NewRecord();
  rec->rtype = dtData;
  rec->deep = 1;
  AddRec(std::move(rec));
  FCurRow = 0;
  ReSetCurPos();
  return true;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::DeleteSelected() {
  const int32_t removed = RemoveRecords(
      List(), [](TStrRec* rec) { return rec->Selected; }, [this](TStrRec* rec) { FreeingRecord(rec); });
  if (removed == 0) return false;
  RowsChanged();
  FCurRow = 0;
  ReSetCurPos();
  ReSetLineNum();
  DataChanged(0, 0);
  FocusGridIfAny();
  return true;
}

template <bool kSecond>
bool TRecordTableT<kSecond>::Delete() {
  DownFromView();
  bool deleted = false;
  if (HaveSelected()) {
    AddUndo(kUndoDeleteData);
    deleted = DeleteSelected();
  }
  if (!deleted && CurRec) {
    const int32_t at = RecIndex(CurRec);
    if (at >= 0) {
      AddUndo(kUndoDeleteData);
      DeleteAt(at);
      FCurRow = 0;
      ReSetCurPos();
      deleted = true;
    }
  }
  if (deleted) FocusGridIfAny();
  return deleted;
}

template <bool kSecond>
void TRecordTableT<kSecond>::DelSelectClick() {
  if (HaveSelected()) AddUndo(kUndoDeleteData);
  if (DeleteSelected()) FormView();
}

template <bool kSecond>
void TRecordTableT<kSecond>::ClearAll() {
  List().ClearItems();
  SetChanged(true);
  SetCalculated(false);
  FCurRow = kSecond ? -1 : 0;
  CurRec = nullptr;
  RowsChanged();
}

template <bool kSecond>
void TRecordTableT<kSecond>::SetData(TDataPacket* value) {
  TGridTable::SetData(value);
  RowsChanged();
}

template <bool kSecond>
void TRecordTableT<kSecond>::CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newIds) {
  TGridTable::CopyMemoBuffer(dest, source, newIds);
  for (int32_t i = 0; i < List().Count(); ++i)
    if (TStrRec* rec = RecByIndex(i)) rec->CopyMemoBuffer(dest, source, newIds);
}

// -- Clipboard -------------------------------------------------------------------------------

template <bool kSecond>
void TRecordTableT<kSecond>::CopyClick() {
  TClipperBoard& clip = ClipperBoard();
  clip.Clear();
  for (int32_t i = 0; i < List().Count(); ++i)
    if (TStrRec* rec = RecByIndex(i); rec && rec->Selected) clip.Add(rec);
  IMemoManagerBuffer* memo = nullptr;
  if (IMemoManager* manager = GetMemoManager()) {
    void* buffer = nullptr;
    if (manager->QueryInterface(IMemoManagerBuffer::StaticInterface().IID(), &buffer) == S_OK)
      memo = static_cast<IMemoManagerBuffer*>(buffer);
  }
  clip.CopyToSysCliperBoard(uint16_t{0}, memo);
}

template <bool kSecond>
void TRecordTableT<kSecond>::PasteClick() {
  const TClassInfo& cls = NewRecord()->ClassType();
  const auto& objs = ClipperBoard().GetObjs(cls, uint16_t{0});
  TRecList list;
  for (const auto& obj : objs) {
    std::unique_ptr<TDataPacket> copy = obj->Clone();
    if (auto* rec = ObjectAs<TStrRec>(copy.get())) {
      copy.release();
      list.emplace_back(rec);
    }
  }
  if (list.empty()) return;
  AddUndo(kUndoPaste);
  UnSelectAll();
  AppendRecList(CurRec, list);
  RowsChanged();
  ReSetLineNum();
  FCurRow = 0;
  ReSetCurPos();
  DataChanged(0, 0);
  FormView();
}

template <bool kSecond>
void TRecordTableT<kSecond>::AppendRecList(TStrRec*, TRecList& list) {
  for (auto& rec : list) {
    rec->Selected = true;
    AppendNewRec(std::move(rec));
  }
  list.clear();
}

template <bool kSecond>
void TRecordTableT<kSecond>::CutClick() {
  CopyClick();
  DelSelectClick();
  FormView();
}

template <bool kSecond>
void TRecordTableT<kSecond>::CopyToClipboard() {
  if (!FShowGrid) return;
  std::string text;
  bool first = true;
  auto line = [&](auto&& cells) {
    if (!first) text += '\r';
    first = false;
    cells();
  };
  const int cols = FShowGrid->ColCount();
  if (HaveSelected()) {
    for (int32_t i = 0; i < List().Count(); ++i) {
      TStrRec* rec = RecByIndex(i);
      if (!rec || !rec->Selected) continue;
      line([&] {
        for (int c = 0; c < cols; ++c) {
          if (c > 0) text += '\t';
          text += rec->GetDspValue(TransDisplayCol(c));
        }
      });
    }
  } else {
    const TGridRect range = MouseRange1();
    int top = range.Top, bottom = range.Bottom, left = range.Left, right = range.Right;
    if (top < 0) top = bottom = FShowGrid->Row(), left = right = FShowGrid->Col();
    for (int r = std::min(top, bottom); r <= std::max(top, bottom); ++r) {
      line([&] {
        for (int c = std::min(left, right); c <= std::max(left, right); ++c) {
          if (c > std::min(left, right)) text += '\t';
          text += GetDisplayData(r, c);
        }
      });
    }
  }
  ClipboardService()->SetText(text);
}

// -- Stream and XML forms ----------------------------------------------------------------------

template <bool kSecond>
void TRecordTableT<kSecond>::SaveToStream(TStream& stream) const {
  TGridTable::SaveToStream(stream);
  if constexpr (kSecond) {
    List().SaveToStream(stream);
  } else {
    StreamWriteInt(stream, List().Count());
    for (int32_t i = 0; i < List().Count(); ++i) List().GetItem(i)->SaveToStream(stream);
  }
}

template <bool kSecond>
void TRecordTableT<kSecond>::ReadRecords(TStream& stream, TRecList& into, int32_t&) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0) throw EReadError("记录数错误: " + std::to_string(count));
  // A forged count ends at the stream's end: every record consumes bytes.
  into.reserve(static_cast<size_t>(std::min(count, 4096)));
  for (int32_t i = 0; i < count; ++i) {
    auto rec = NewRecord();
    rec->LoadFromStream(stream);
    into.push_back(std::move(rec));
  }
}

template <bool kSecond>
void TRecordTableT<kSecond>::LoadAfterRecords(TStream&) {}

template <bool kSecond>
void TRecordTableT<kSecond>::ReplaceRecords(TRecList& fresh, int32_t) {
  CurRec = nullptr;
  List().ClearItems();
  for (auto& rec : fresh) List().AddItem(std::move(rec));
  fresh.clear();
  RowsChanged();
}

// The grid part is kept aside first, so that a failure further on can put it back: the table
// is then as it was.
template <bool kSecond>
void TRecordTableT<kSecond>::LoadFromStream(TStream& stream) {
  TMemoryStream kept;
  TGridTable::SaveToStream(kept);
  TRecList fresh;
  int32_t maxId = 0;
  try {
    TGridTable::LoadFromStream(stream);
    if constexpr (kSecond) {
      List().LoadFromStream(stream);
      for (int32_t i = 0; i < List().Count(); ++i)
        if (!List().template ItemAs<TStrRec>(i)) throw EReadError("记录类型错误: " + List().GetItem(i)->ClassName());
    } else {
      ReadRecords(stream, fresh, maxId);
    }
    LoadAfterRecords(stream);
  } catch (...) {
    kept.SetPosition(0);
    TGridTable::LoadFromStream(kept);
    throw;
  }
  if constexpr (kSecond) {
    CurRec = nullptr;
    RowsChanged();
  } else {
    ReplaceRecords(fresh, maxId);
  }
  FCurRow = kSecond ? -1 : 0;
  FCurCol = 0;
  CurRec = nullptr;
}

template <bool kSecond>
void TRecordTableT<kSecond>::XMLEnCode(platform::XmlNode node) const {
  TGridTable::XMLEnCode(node);
  platform::XmlNode list = XmlAddChild(node, "recs");
  for (int32_t i = 0; i < List().Count(); ++i) {
    const TDataPacket* rec = List().GetItem(i);
    rec->XMLEnCode(XmlAddChild(list, rec->ClassName() + std::to_string(i)));
  }
}

template <bool kSecond>
void TRecordTableT<kSecond>::XMLDecode(platform::XmlNode node) {
  TRecList fresh;
  if (platform::XmlNode list = XmlFindChild(node, "recs")) {
    for (platform::XmlNode child = list.FirstChild(); child; child = child.NextSibling()) {
      if (!child.IsElement()) continue;
      auto rec = NewRecord();
      rec->XMLDecode(child);
      fresh.push_back(std::move(rec));
    }
  }
  TGridTable::XMLDecode(node);
  if constexpr (kSecond) {
    CurRec = nullptr;
    List().ClearItems();
    // Through Add, so a list with automatic IDs numbers the records.
    for (auto& rec : fresh) List().Add(std::move(rec));
    RowsChanged();
  } else {
    ReplaceRecords(fresh, 0);
  }
  CurRec = nullptr;
}

template <bool kSecond>
void TRecordTableT<kSecond>::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = dynamic_cast<const TRecordTableT*>(source); from && from != this) {
    if constexpr (kSecond) {
      CurRec = nullptr;
      List().AssignFrom(&from->List());
      RowsChanged();
    } else {
      TRecList copies;
      copies.reserve(static_cast<size_t>(from->List().Count()));
      for (int32_t i = 0; i < from->List().Count(); ++i) {
        auto rec = NewRecord();
        rec->AssignFrom(from->List().GetItem(i));
        copies.push_back(std::move(rec));
      }
      ReplaceRecords(copies, 0);
    }
    FCurRow = kSecond ? -1 : 0;
    FCurCol = 0;
    CurRec = nullptr;
  }
  TGridTable::AssignFrom(source);
}

// -- Script functions ----------------------------------------------------------------------------

template <bool kSecond>
bool TRecordTableT<kSecond>::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TRecordTableT;
  using E = TMacroFuncEntry<T>;
  static constexpr auto recAt = [](T& t, TVarList& p, size_t k) { return t.RecByIndex(p[k].AsInteger()); };
  static const E kFuncs[] = {
      {"DEEP", 0, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = p.empty() ? t.CurRec : t.GetRowRec(p[0].AsInteger());
         v = Variant(int32_t(rec ? rec->deep : 0));
       }},
      {"RECDEEP", 0, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = p.empty() ? t.CurRec : recAt(t, p, 0);
         v = Variant(int32_t(rec ? rec->deep : 0));
       }},
      {"RECTYPE", 0, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = p.empty() ? t.CurRec : recAt(t, p, 0);
         v = Variant(rec ? t.GetRecTypeStr(rec) : std::string());
       }},
      {"RECHANDLE", 0, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = p.empty() ? t.CurRec : t.GetRowRec(p[0].AsInteger());
         v = Variant(int32_t(rec ? t.RecIndex(rec) : -1));
       }},
      {"RECCELLS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         v = Variant(rec ? rec->GetDspValue(p[1].AsInteger()) : std::string());
       }},
      {"RECSETCELLS", 3, 3, [](T& t, TVarList& p, Variant& v) {
         if (TStrRec* rec = recAt(t, p, 0)) rec->SetValue(p[1].AsInteger(), p[2].AsString());
         t.SetChanged(true);
         v = Variant(int32_t(0));
       }},
      {"RECFORMULAS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         v = Variant(rec ? rec->GetValue(p[1].AsInteger()) : std::string());
       }},
      {"RECCOUNT", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(int32_t(t.List().Count())); }},
      {"RECHIDE", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         v = Variant(rec ? t.HideRec(rec) : false);
       }},
      {"RECSHOW", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         v = Variant(rec ? t.ShowRec(rec) : false);
       }},
      {"RECBACKKCOLOR", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         v = Variant(int32_t(rec ? rec->BackColor() : 0));
       }},
  };
  // The first generation only.
  static const E kFirstFuncs[] = {
      {"RECAPDAMENDMENT", 4, 5, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         if (rec)
           t.RecordAmendmentRec(*rec, p[1].AsInteger(), p[2].AsString(), p[3].AsString(),
                                p.size() == 5 ? p[4].AsBoolean() : true);
         v = Variant(rec != nullptr);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs),
                                         kSecond ? std::span<const E>() : std::span<const E>(kFirstFuncs)};
  return InMacroCall([&] { return kTable.Call(*this, name, p, value); }) || TGridTable::ExpGetFunc(name, p, value);
}

template class TRecordTableT<false>;
template class TRecordTableT<true>;
