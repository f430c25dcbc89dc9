#include "PrintMan/tree/PrintRptsTbl.h"

#include <algorithm>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "tables/grid/GridView.h"

namespace {

using platform::SameTextAscii;

constexpr int32_t kRecVersion = 301;
constexpr int32_t kHeadVersion = 101;
constexpr TColor kCurRowFont = 0xFFFFFF;
constexpr TColor kCurRowBack = 0xFFA000;

// The rows directly after `at` that are deeper than the row at `at` (its sub-tree): the end of
// that range.
template <class TList, class TDeep>
size_t SubTreeEnd(const TList& list, size_t at, TDeep deepOf) {
  const int32_t level = deepOf(list[at]);
  size_t end = at + 1;
  while (end < list.size() && deepOf(list[end]) > level) ++end;
  return end;
}

std::unique_ptr<TPrintTreeTblRec> CopyOf(const TPrintTreeTblRec& source) {
  auto copy = std::make_unique<TPrintTreeTblRec>();
  copy->AssignFrom(&source);
  return copy;
}

// The innermost TPrintRptsRowsOnDemand of the thread.
thread_local TPrintRptsRowsOnDemand* tRowsOnDemand = nullptr;

// Every stored report row holds at least its packet and row header.
constexpr int64_t kMinRowBytes = 20;

}  // namespace

TPrintRptsRowsOnDemand::TPrintRptsRowsOnDemand(std::shared_ptr<const TCustomMemoryStream> source) noexcept
    : FOuter(tRowsOnDemand), FSource(std::move(source)) {
  tRowsOnDemand = this;
}

TPrintRptsRowsOnDemand::~TPrintRptsRowsOnDemand() { tRowsOnDemand = FOuter; }

struct TPrintRptsTblRec::TPendingRows {
  std::shared_ptr<const void> Owner;  // keeps Bytes: the source stream or a copy
  std::string_view Bytes;             // the rows' stream form, one after another
  TSavedOrder Order;                  // one entry per row
};

// -- TPrintRptsTblRec ---------------------------------------------------------------------------

TPrintRptsTblRec::TPrintRptsTblRec() { SetMinVersion(kRecVersion); }

TPrintRptsTblRec::~TPrintRptsTblRec() = default;

void TPrintRptsTblRec::SaveToStream(TStream& stream) const {
  LoadPendingRowsOf();
  TAdvStrRec::SaveToStream(stream);
  StreamWriteStr(stream, DocName);
  StreamWriteInt(stream, DocID);
  StreamWriteInt(stream, static_cast<int32_t>(RptRecs.size()));
  for (const auto& rec : RptRecs) rec->SaveToStream(stream);
  StreamWriteStr(stream, DocGUID);
  StreamWriteBool(stream, DragSort);
  StreamWriteStrings(stream, Attribs);
}

void TPrintRptsTblRec::LoadFromStream(TStream& stream) {
  // A saved selection holds a row per report and document (tens of thousands in a large
  // project), read and dropped together.
  TPrintTreeRowBlocks blocks;
  // Read in place with the previous content set aside, and that put back when the read fails:
  // the rows read have this row as their owner at once, not after a pass over them all.
  TPrintRptsTblRec previous;
  SwapContent(previous);
  try {
    TAdvStrRec::LoadFromStream(stream);
    StreamReadStr(stream, DocName);
    StreamReadInt(stream, DocID);
    int32_t count = 0;
    StreamReadInt(stream, count);
    if (count < 0) throw EReadError("报表数错误: " + std::to_string(count));
    // A forged count ends at the stream's end: every row consumes bytes.
    RptRecs.reserve(static_cast<size_t>(std::min(count, 4096)));
    for (int32_t i = 0; i < count; ++i) {
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->LoadFromStream(stream);
      RptRecs.push_back(std::move(rec));
    }
    StreamReadStr(stream, DocGUID);
    StreamReadBool(stream, DragSort);
    if (LoadVersion() > 300) StreamReadStrings(stream, Attribs);
  } catch (...) {
    SwapContent(previous);
    throw;
  }
}

void TPrintRptsTblRec::LoadChildren(TStream& stream, int32_t count, TChildList& children) {
  auto* memory = tRowsOnDemand && count > 0 ? dynamic_cast<TCustomMemoryStream*>(&stream) : nullptr;
  if (!memory) {
    TAdvStrRec::LoadChildren(stream, count, children);
    return;
  }
  // One row read over and over for the order: no row made or freed per saved row.
  auto pending = std::make_unique<TPendingRows>();
  pending->Order.Reserve(static_cast<size_t>(std::min<int64_t>(count, memory->Remaining() / kMinRowBytes)));
  const int64_t start = memory->Position();
  auto row = std::make_unique<TPrintTreeTblRec>();
  for (int32_t i = 0; i < count; ++i) {
    // Every field the order takes is read from every stored version but FileName (above 301).
    row->FileName.clear();
    row->LoadFromStream(stream);
    pending->Order.Add(*row);
  }
  const int64_t end = memory->Position();
  const std::string_view bytes = memory->View().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  if (tRowsOnDemand->FSource.get() == memory) {
    pending->Owner = tRowsOnDemand->FSource;
    pending->Bytes = bytes;
  } else {
    auto copy = std::make_shared<const std::string>(bytes);
    pending->Bytes = *copy;
    pending->Owner = std::move(copy);
  }
  FPending = std::move(pending);
}

void TPrintRptsTblRec::LoadPendingRows() {
  if (!FPending) return;
  TPrintTreeRowBlocks blocks;
  TReadOnlyMemoryStream stream(FPending->Bytes);
  TChildList rows;
  rows.reserve(FPending->Order.Count());
  for (size_t i = 0; i < FPending->Order.Count(); ++i) {
    auto row = NewChild();
    row->LoadFromStream(stream);
    rows.push_back(std::move(row));
  }
  for (auto& row : childs) rows.push_back(std::move(row));  // rows added since the read follow
  childs.swap(rows);
  FPending.reset();
}

void TPrintRptsTblRec::ReplaceRows(TChildList rows) {
  FPending.reset();
  for (auto& row : rows) row->SetOwner(this);
  childs.swap(rows);
}

const TSavedOrder* TPrintRptsTblRec::PendingOrder() const noexcept { return FPending ? &FPending->Order : nullptr; }

int32_t TPrintRptsTblRec::ShowRows() const {
  LoadPendingRowsOf();
  return TAdvStrRec::ShowRows();
}

void TPrintRptsTblRec::SwapContent(TDataPacket& fresh) noexcept {
  TAdvStrRec::SwapContent(fresh);
  auto& other = static_cast<TPrintRptsTblRec&>(fresh);
  FPending.swap(other.FPending);
  std::swap(DocName, other.DocName);
  std::swap(DocID, other.DocID);
  RptRecs.swap(other.RptRecs);
  std::swap(DocGUID, other.DocGUID);
  std::swap(DragSort, other.DragSort);
  std::swap(Attribs, other.Attribs);
}

void TPrintRptsTblRec::AssignFrom(const TDataPacket* source) {
  if (ObjectAs<TStrRec>(source) && source != this) FPending.reset();  // the rows are replaced
  if (const auto* from = ObjectAs<TPrintRptsTblRec>(source); from && from != this) {
    from->LoadPendingRowsOf();
    Doc = from->Doc;
    DocName = from->DocName;
    DocID = from->DocID;
    DocGUID = from->DocGUID;
    DragSort = from->DragSort;
    std::vector<std::unique_ptr<TPrintTreeTblRec>> copies;
    copies.reserve(from->RptRecs.size());
    for (const auto& rec : from->RptRecs) copies.push_back(CopyOf(*rec));
    RptRecs.swap(copies);
    Attribs = from->Attribs;
  }
  TAdvStrRec::AssignFrom(source);
}

void TPrintRptsTblRec::Clear() {
  TAdvStrRec::Clear();
  FPending.reset();
  DocName.clear();
  DocID = 0;
  RptRecs.clear();
  DocGUID.clear();
  DragSort = false;
  Doc = nullptr;
  Attribs.clear();
}

void TPrintRptsTblRec::XMLEnCode(platform::XmlNode element) const {
  LoadPendingRowsOf();
  TAdvStrRec::XMLEnCode(element);
  XmlWriteStr(element, "DocName", DocName);
  XmlWriteInt(element, "DocID", DocID);
  if (!RptRecs.empty()) {
    platform::XmlNode list = element.AppendElement("RptRecs");
    for (const auto& rec : RptRecs) rec->XMLEnCode(list.AppendElement(rec->ClassName()));
  }
  XmlWriteStr(element, "DocGUID", DocGUID);
  XmlWriteBool(element, "DragSort", DragSort);
  if (!Attribs.empty()) XmlWriteStr(element, "Attribs", AnsiToBase64(platform::Utf8ToCp936(Attribs_S())));
}

void TPrintRptsTblRec::XMLDecode(platform::XmlNode element) {
  TAdvStrRec::XMLDecode(element);
  FPending.reset();  // the rows were replaced
  XmlReadStr(element, "DocName", DocName);
  XmlReadInt(element, "DocID", DocID);
  std::vector<std::unique_ptr<TPrintTreeTblRec>> rows;
  for (platform::XmlNode list = element.FirstChild(); list; list = list.NextSibling()) {
    if (!list.IsElement() || list.Name() != "RptRecs") continue;
    for (platform::XmlNode item = list.FirstChild(); item; item = item.NextSibling()) {
      if (!item.IsElement()) continue;
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->XMLDecode(item);
      rows.push_back(std::move(rec));
    }
    break;
  }
  RptRecs.swap(rows);
  XmlReadStr(element, "DocGUID", DocGUID);
  XmlReadBool(element, "DragSort", DragSort);
  std::string encoded;
  XmlReadStr(element, "Attribs", encoded);
  SetAttribs_S(platform::Cp936ToUtf8(Base64ToAnsi(encoded)));
}

std::string TPrintRptsTblRec::GetValue(int32_t col) const { return col == 0 ? DocName : std::string(); }

std::string TPrintRptsTblRec::GetDspValue(int32_t col) const { return GetValue(col); }

void TPrintRptsTblRec::SetValue(int32_t col, const std::string& text) {
  if (col == 0) DocName = text;
}

bool TPrintRptsTblRec::EnableEdit(int32_t) { return false; }

std::unique_ptr<TStrRec> TPrintRptsTblRec::NewChild() const {
  auto child = std::make_unique<TPrintTreeTblRec>();
  child->SetOwner(const_cast<TPrintRptsTblRec*>(this));
  return child;
}

std::string TPrintRptsTblRec::ReadAttrib(const std::string& name) const {
  for (const std::string& line : Attribs) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameTextAscii(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
  }
  return {};
}

void TPrintRptsTblRec::WriteAttrib(const std::string& name, const std::string& value) {
  for (std::string& line : Attribs) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameTextAscii(std::string_view(line).substr(0, eq), name)) {
      line = name + "=" + value;
      return;
    }
  }
  Attribs.push_back(name + "=" + value);
}

std::string TPrintRptsTblRec::Attribs_S() const {
  std::string text;
  for (const std::string& line : Attribs) text += line + "\r\n";
  return text;
}

void TPrintRptsTblRec::SetAttribs_S(const std::string& text) { Attribs = SplitLines(text); }

void TPrintRptsTblRec::SetDoc(TDoc* doc) {
  Doc = doc;
  for (auto& rec : RptRecs) rec->Doc = doc;
}

TPrintTreeTblRec* TPrintRptsTblRec::FindRecByMcFun(const std::string& RptName, const std::string& FunName,
                                                   const std::string& guid) const {
  for (auto it = RptRecs.rbegin(); it != RptRecs.rend(); ++it) {
    const TPrintTreeTblRec& rec = **it;
    if (SameTextAscii(rec.ReportName, RptName) && SameTextAscii(rec.PrintDef, FunName) &&
        (guid.empty() || rec.DocGUID == guid))
      return it->get();
  }
  return nullptr;
}

TPrintTreeTblRec* TPrintRptsTblRec::FindGcRecByDocGUID(const std::string& guid, int32_t level) const {
  for (auto it = RptRecs.rbegin(); it != RptRecs.rend(); ++it)
    if ((*it)->DocGUID == guid && (*it)->deep == level) return it->get();
  return nullptr;
}

int32_t TPrintRptsTblRec::FindRecEndPos(const TPrintTreeTblRec* PrntRec) const {
  for (size_t i = 0; i < RptRecs.size(); ++i) {
    if (RptRecs[i].get() != PrntRec) continue;
    return static_cast<int32_t>(SubTreeEnd(RptRecs, i, [](const auto& r) { return r->deep; })) - 1;
  }
  return static_cast<int32_t>(RptRecs.size()) - 1;
}

void TPrintRptsTblRec::SetRecsUsedTag(bool UsedTag) {
  for (auto& rec : RptRecs) rec->UsedTag = UsedTag;
}

void TPrintRptsTblRec::DeleteRecsByUsedTag(bool UsedTag) {
  std::erase_if(RptRecs, [&](const auto& rec) { return rec->UsedTag == UsedTag; });
}

// -- TPrintRptsTbl ------------------------------------------------------------------------------

TPrintRptsTbl::TPrintRptsTbl(TDoc* doc) : TAdvStrtbl(doc) {
  Filter = "打印报表管理数据文件[*.PrintRptsTbl]|*.PrintRptsTbl";
  DefaultExt = ".PrintRptsTbl";
  Head.FileID = ".PrintRptsTbl";
  Head.Version = kHeadVersion;
  Head.Name = "打印报表管理";
  TableName = "PrintRptsTbl";
  SetTableType(kTblPrintRptsTbl);
  FRecs->SetNewRecordClass<TPrintRptsTblRec>();
  AddField(20, "工程名称", "", tdaLeft);
  LoadColorDef();
  SetExpandCol(0);
  SetHasCheckBox(true);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
}

TPrintRptsTbl::~TPrintRptsTbl() = default;

TObject* TPrintRptsTbl::CreateInstance(TObject* owner) { return new TPrintRptsTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TPrintRptsTbl::NewRecord() {
  auto rec = std::make_unique<TPrintRptsTblRec>();
  rec->ShowFields = &Fields();
  return rec;
}

void TPrintRptsTbl::SetViewTitle() {
  TAdvStrtbl::SetViewTitle();
  SetFixCols(0, 0, true);
  if (IGridView* grid = ShowGrid()) grid->SetDefaultRowHeight(17);
  SynFieldWidth();
}

bool TPrintRptsTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (row == CurRow() && GetRowRec(row)) {
    font = kCurRowFont;
    back = kCurRowBack;
    return true;
  }
  return TAdvStrtbl::GetDisplayColor(row, col, font, back);
}

void TPrintRptsTbl::AnnounceCurrent() {
  auto* cur = ObjectAs<TPrintRptsTblRec>(CurRec);
  if (!cur || cur == FHistPosRec) return;
  TDocMessage m;
  m.msg = kMsgShowReports;
  m.sp1 = "PrintTreeTbl";
  m.obj = cur->Doc;
  SendMsgTo(kTblPrintTreeTbl, m);
  FHistPosRec = cur;
}

bool TPrintRptsTbl::SetCurPos(int row, int col) {
  const bool moved = TAdvStrtbl::SetCurPos(row, col);
  if (auto* cur = ObjectAs<TPrintRptsTblRec>(CurRec); cur && cur->DocID == kCombinedDocID) {
    if (!cur->DragSort) cur->RptRecs.clear();
    RebuildCombinedRow(*cur);
  }
  AnnounceCurrent();
  return moved;
}

void TPrintRptsTbl::NotifyWholeSet() {
  TDocMessage m;
  m.msg = kMsgShowReports;
  m.sp1 = "PrintTreeTbl_Zt";
  m.obj = recs();
  SendMsgTo(kTblPrintTreeTblZt, m);
}

void TPrintRptsTbl::AfterTogCheckBoxStatus(TStrRec* rec) {
  TAdvStrtbl::AfterTogCheckBoxStatus(rec);
  const int32_t at = recs()->IndexOf(rec);
  const auto* ticked = ObjectAs<TAdvStrRec>(rec);
  if (at >= 0 && ticked) {
    for (int32_t i = at + 1; i < RecCount() && RecByIndex(i)->deep > rec->deep; ++i)
      if (auto* sub = ObjectAs<TAdvStrRec>(RecByIndex(i))) sub->CheckBox = ticked->CheckBox;
  }
  NotifyWholeSet();
  FMouseInCheckBox = true;
  FormView();
}

void TPrintRptsTbl::MouseClick(int row, int col, TShiftState shift) {
  FMouseInCheckBox = false;
  const int current = CurRow();
  TAdvStrtbl::MouseClick(row, col, shift);
  if (IGridView* grid = ShowGrid(); FMouseInCheckBox && grid && current >= grid->TopRow() && current <= FEndRow)
    grid->SetRow(current);
  FMouseInCheckBox = false;
}

void TPrintRptsTbl::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  TAdvStrtbl::OnDrawCell(Canvas, Col, Row, Rect, State);
  FEndRow = Row;
}

void TPrintRptsTbl::ScrollBy(int lines, bool& Handled) {
  IGridView* grid = ShowGrid();
  if (!grid || !grid->Focused()) return;
  const int top = std::clamp(grid->TopRow() + lines, grid->FixedRows(), std::max(grid->RowCount() - 1, grid->FixedRows()));
  grid->SetTopRow(top);
  Handled = true;
}

void TPrintRptsTbl::OnMouseWheelDown(TShiftState, TPoint, bool& Handled) { ScrollBy(1, Handled); }

void TPrintRptsTbl::OnMouseWheelUp(TShiftState, TPoint, bool& Handled) { ScrollBy(-1, Handled); }

void TPrintRptsTbl::OnMouseMove(TShiftState Shift, int X, int Y) {
  TAdvStrtbl::OnMouseMove(Shift, X, Y);
  if (IGridView* grid = ShowGrid(); grid && !grid->Focused()) grid->SetFocus();
}

TStrRec* TPrintRptsTbl::DropTarget(TObject* sou, int32_t x, int32_t y) {
  IGridView* grid = ShowGrid();
  if (!grid || !sou || sou != grid->Control()) return nullptr;
  int col = -1, row = -1;
  grid->MouseToCell(x, y, col, row);
  if (row < TitleRows()) return nullptr;
  TStrRec* target = GetRowRec(row);
  return target == CurRec ? nullptr : target;
}

bool TPrintRptsTbl::AcceptDrag(TObject* sou, int32_t x, int32_t y) { return DropTarget(sou, x, y) != nullptr; }

bool TPrintRptsTbl::DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t) {
  TStrRec* target = DropTarget(sou, x, y);
  return target && DropOn(target);
}

void TPrintRptsTbl::MenuPopup(TTablePopupMenu* sender) {
  TAdvStrtbl::MenuPopup(sender);
  if (sender) sender->Items.ForEach([](TTableMenuItem& item) { item.Visible = false; });
}

int32_t TPrintRptsTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  if (message.msg == kMsgReportTicked) {
    auto* cur = ObjectAs<TPrintRptsTblRec>(CurRec);
    if (cur) {
      cur->CheckBox = true;
      const auto* report = ObjectAs<TPrintTreeTblRec>(message.obj);
      if (report && report->CheckBox &&
          (report->PrintTblType == kPrintTblSummary || report->PrintTblType == kPrintTblSubSummary)) {
        const int32_t at = recs()->IndexOf(cur);
        for (int32_t i = 0; i < at; ++i)
          if (auto* above = Row(i)) above->CheckBox = true;
      }
    }
    FormView();
    return 0;
  }
  return TAdvStrtbl::DispatchMsg(sender, message);
}

void TPrintRptsTbl::FormDataListEx() {
  recs()->ClearItems();
  CurRec = nullptr;
  FHistPosRec = nullptr;
  if (FRefAllDoc) {
    for (int32_t i = 0; i < FRefAllDoc->Count(); ++i) {
      TDoc* doc = FRefAllDoc->DocByIndex(i);
      auto rec = std::make_unique<TPrintRptsTblRec>();
      rec->SetID(1);
      rec->deep = doc->Level + 1;
      rec->rtype = dtData;
      rec->DocName = doc->TableName();
      rec->DocID = doc->ID();
      rec->DocGUID = doc->UniqIDStr();
      rec->SetDoc(doc);
      rec->ShowFields = &Fields();
      recs()->AddItem(std::move(rec));
    }
  }
  ReSetLineNum();
}

void TPrintRptsTbl::FormDataListEx1(const std::string& SouDocGUID, const TPrintRptsTbl& ARefDocs,
                                    const TPrintRptsTbl& ARefSels) {
  recs()->ClearItems();
  CurRec = nullptr;
  FHistPosRec = nullptr;
  for (int32_t i = 0; i < ARefDocs.RecCount(); ++i) {
    const TPrintRptsTblRec* source = ARefDocs.Row(i);
    if (!source || source->DocGUID == SouDocGUID) continue;
    auto rec = std::make_unique<TPrintRptsTblRec>();
    rec->AssignFrom(source);
    rec->CheckBox = false;
    rec->ShowFields = &Fields();
    recs()->AddItem(std::move(rec));
  }
  for (int32_t i = 0; i < RecCount(); ++i)
    if (const TPrintRptsTblRec* sel = ARefSels.FindRecByDocGUID(Row(i)->DocGUID)) Row(i)->CheckBox = sel->CheckBox;
  ReSetLineNum();
}

void TPrintRptsTbl::UpdateRefList(TPrintRptsTbl& ARefSels) const {
  ARefSels.recs()->ClearItems();
  ARefSels.CurRec = nullptr;
  ARefSels.FHistPosRec = nullptr;
  for (int32_t i = 0; i < RecCount(); ++i) {
    auto copy = std::make_unique<TPrintRptsTblRec>();
    copy->AssignFrom(RecByIndex(i));
    copy->ShowFields = &ARefSels.Fields();
    ARefSels.recs()->AddItem(std::move(copy));
  }
}

void TPrintRptsTbl::ClickAllSelect(bool Sel) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (auto* rec = Row(i)) rec->CheckBox = Sel;
  FormView();
}

void TPrintRptsTbl::ClickReflectSel() {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (auto* rec = Row(i)) rec->CheckBox = !rec->CheckBox;
  FormView();
}

void TPrintRptsTbl::SetFastSelectRecs(const std::string& DocGuids) {
  if (DocGuids.empty()) return;
  for (int32_t i = 0; i < RecCount(); ++i)
    if (auto* rec = Row(i)) rec->CheckBox = !rec->DocGUID.empty() && DocGuids.find(rec->DocGUID) != std::string::npos;
  NotifyWholeSet();
  FormView();
}

TPrintRptsTblRec* TPrintRptsTbl::FindByName(const std::string& DocName) const {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (auto* rec = Row(i); rec && rec->DocName == DocName) return rec;
  return nullptr;
}

TPrintRptsTblRec* TPrintRptsTbl::FindRecByDocGUID(const std::string& DocGUID) const {
  for (int32_t i = RecCount() - 1; i >= 0; --i)
    if (auto* rec = Row(i); rec && rec->DocGUID == DocGUID) return rec;
  return nullptr;
}

void TPrintRptsTbl::InitPrintDefsByEx(const TPrintRptsTbl& RefRptsTbl) {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (auto* rec = Row(i))
      if (const TPrintRptsTblRec* ref = RefRptsTbl.FindRecByDocGUID(rec->DocGUID)) rec->CheckBox = ref->CheckBox;
}

bool TPrintRptsTbl::GetHaveChanged(const TPrintRptsTbl& RefRptsTbl) const {
  for (int32_t i = RecCount() - 1; i >= 0; --i) {
    const TPrintRptsTblRec* rec = Row(i);
    if (!rec) continue;
    const TPrintRptsTblRec* ref = RefRptsTbl.FindRecByDocGUID(rec->DocGUID);
    if (!ref || ref->CheckBox != rec->CheckBox) return true;
  }
  return false;
}

void TPrintRptsTbl::UpdateDefItemByNameEx(const std::string& UserDefName,
                                          const std::vector<TPrintTreeTblRec*>& DefPrntRecs) {
  TPrintRptsTblRec* rec = FindByName(UserDefName);
  if (!rec) {
    auto fresh = std::make_unique<TPrintRptsTblRec>();
    fresh->DocName = UserDefName;
    fresh->rtype = dtData;
    fresh->ShowFields = &Fields();
    rec = fresh.get();
    recs()->AddItem(std::move(fresh));
    ReSetLineNum();
  }
  TStrRec::TChildList children;
  children.reserve(DefPrntRecs.size());
  for (const TPrintTreeTblRec* source : DefPrntRecs) children.push_back(CopyOf(*source));
  rec->ReplaceRows(std::move(children));
  SetChanged(true);
}

bool TPrintRptsTbl::DelPrintDefByName(const std::string& DocName) {
  TPrintRptsTblRec* rec = FindByName(DocName);
  if (!rec) return false;
  if (CurRec == rec) CurRec = nullptr;
  if (FHistPosRec == rec) FHistPosRec = nullptr;
  if (FDefaultRptsRec == rec) FDefaultRptsRec = nullptr;
  recs()->Delete(recs()->IndexOf(rec));
  ReSetLineNum();
  SetChanged(true);
  return true;
}

void TPrintRptsTbl::SynFieldWidth() {
  IGridView* grid = ShowGrid();
  if (!grid) return;
  // The client width leaves out a shown vertical scroll bar.
  grid->SetColWidths(0, std::max(grid->ClientWidth() - 2, 0));
}

void TPrintRptsTbl::SetReportDefs(TPrintRptsTblRec*, std::vector<std::string>&, int32_t, std::vector<std::string>&) {}

// The combined row keeps one level-1 report row per ticked document and below it copies of that
// document's ticked reports; rows of documents no longer ticked go.
void TPrintRptsTbl::RebuildCombinedRow(TPrintRptsTblRec& combined) {
  combined.SetRecsUsedTag(false);
  for (int32_t i = 1; i < RecCount(); ++i) {
    TPrintRptsTblRec* docRow = Row(i);
    if (!docRow || !docRow->CheckBox || docRow == &combined) continue;
    TPrintTreeTblRec* head = combined.FindGcRecByDocGUID(docRow->DocGUID, 1);
    if (head) {
      head->Enabled = true;
    } else {
      auto fresh = std::make_unique<TPrintTreeTblRec>();
      fresh->deep = 1;
      fresh->DocGUID = docRow->DocGUID;
      fresh->ReportName = docRow->DocName;
      fresh->Enabled = true;
      head = fresh.get();
      combined.RptRecs.push_back(std::move(fresh));
    }
    head->UsedTag = true;
    for (const auto& report : docRow->RptRecs) {
      if (!report->CheckBox) continue;
      TPrintTreeTblRec* match = combined.FindRecByMcFun(report->ReportName, report->PrintDef, docRow->DocGUID);
      if (match && match != head) {
        match->Doc = report->Doc;
      } else {
        auto copy = CopyOf(*report);
        copy->deep = 2;
        copy->SetID(docRow->DocID);
        copy->DocGUID = docRow->DocGUID;
        match = copy.get();
        const int32_t end = combined.FindRecEndPos(head);
        combined.RptRecs.insert(combined.RptRecs.begin() + end + 1, std::move(copy));
      }
      match->UsedTag = true;
    }
  }
  combined.DeleteRecsByUsedTag(false);
}

bool TPrintRptsTbl::DropOn(TStrRec* target) {
  const int32_t targetAt = recs()->IndexOf(target);
  if (targetAt < 0 || target == CurRec) return false;
  std::vector<TStrRec*> moved;
  if (IGridView* grid = ShowGrid(); grid && EnMultiSelect()) {
    const TGridRect sel = grid->Selection();
    if (sel.Bottom > sel.Top)
      for (int r = sel.Top; r <= sel.Bottom; ++r)
        if (TStrRec* rec = GetRowRec(r); rec && rec != target) moved.push_back(rec);
  }
  if (moved.empty() && CurRec) moved.push_back(CurRec);
  if (moved.empty()) return false;
  AddUndo("拖动");

  bool any = false;
  for (TStrRec* rec : moved) {
    const int32_t from = recs()->IndexOf(rec);
    const int32_t to = recs()->IndexOf(target);
    if (from < 0 || to < 0) continue;
    // The moved block: the row and its sub-tree; a target inside it cannot take it.
    int32_t end = from + 1;
    while (end < RecCount() && RecByIndex(end)->deep > rec->deep) ++end;
    if (to >= from && to < end) continue;
    int32_t insertAt = to;
    if (target->deep < rec->deep) insertAt = to + 1;  // first under a shallower target
    std::vector<std::unique_ptr<TDataPacket>> block;
    for (int32_t i = end - 1; i >= from; --i) block.insert(block.begin(), recs()->Extract(RecByIndex(i)));
    if (insertAt > from) insertAt -= end - from;
    for (auto& item : block) recs()->InsertItem(insertAt++, std::move(item));
    any = true;
  }
  if (!any) return false;
  ReSetLineNum();
  ReSetCurPos();
  if (OnChanged) OnChanged(this);
  FormView();
  return true;
}
