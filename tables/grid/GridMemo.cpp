// Remarks, amendments and cell attributes of grid tables. Each lives in one of the page's memo
// stores under the unique ID of the record behind the cell's row and the column index the
// descendant gives (GetAmendRec). A record gets a unique ID when something is first stored for
// it and loses it again only when none of the three stores holds anything for it any more, so
// deleting one kind never orphans the others; asking never creates one.
#include "tables/grid/GridMemo.h"
#include "tables/grid/GridFind.h"

#include "base/core/services/UiServices.h"
#include "doc/DocModule.h"
#include "doc/model/Doc.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/DateTime.h"
#include "tables/grid/GridTable.h"

namespace {

// The format the grid's memos are stored with (the stores only keep it).
constexpr int32_t kGridMemoFormat = 0;
// The amendment hint shows this many changes at most.
constexpr int32_t kAmendmentTextLines = 10;

constexpr const char* kReplaceCellText = "单元格有数据，是否替换?";
constexpr const char* kWarningCaption = "警告";
constexpr const char* kDeleteRemarkText = "删除后不能恢复，是否删除?";
constexpr const char* kDeleteRemarkCaption = "删除备注";

// The stored remark page, or none when absent, unreadable or not a table.
std::unique_ptr<TBaseTable> ReadRemarkTable(IMemoManager& store, const TGUID& key, int memoCol) {
  std::unique_ptr<TData> data;
  int32_t format = 0;
  try {
    if (store.ReadMemoData(key, memoCol, data, format) != 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!ObjectAs<TBaseTable>(data.get())) return nullptr;
  return std::unique_ptr<TBaseTable>(static_cast<TBaseTable*>(data.release()));
}

// Reads a record memo; a missing or unreadable one answers kMemoNoRecord and leaves `rec`
// cleared.
int ReadMemoRecord(IMemoManager& store, const TGUID& key, int memoCol, TDataPacket& rec) {
  int32_t format = 0;
  try {
    if (store.ReadMemoRec(key, memoCol, rec, format) == 0) return kMemoOk;
  } catch (const std::exception&) {
  }
  rec.Clear();
  return kMemoNoRecord;
}

bool Holds(IMemoManager* store, const TGUID& key) { return store && store->HasMemos(key); }

}  // namespace

TRemarkDialog RemarkDialog() { return Bindings().Get<BRemarkDialog>(); }

// -- Keys ------------------------------------------------------------------------------------------

int TGridTable::GetRemarkKey(int row, int col, int& MemoCol, TGUID& ID) {
  TDataPacket* rec = GetAmendRec(row, col, MemoCol);
  if (!rec) return kMemoNoRecord;
  if (!rec->PUniqID() || !GetMemoManager()) return kMemoNoKey;
  ID = *rec->PUniqID();
  return kMemoOk;
}

int TGridTable::GetAttribKey(int row, int col, int& MemoCol, TGUID& ID) {
  TDataPacket* rec = GetAmendRec(row, col, MemoCol);
  if (!rec) return kMemoNoRecord;
  if (!GetAttribManager()) return kMemoNoKey;
  ID = rec->UniqID();
  return kMemoOk;
}

namespace {

// Drops the record's unique ID when no store holds anything under it any more.
void ReleaseUnusedKey(TDataPacket& rec, const TDataPageBase& page) {
  const TGUID* key = rec.PUniqID();
  if (!key) return;
  if (Holds(page.GetMemoManager(), *key) || Holds(page.GetAttribManager(), *key) ||
      Holds(page.GetModifyManager(), *key))
    return;
  rec.SetPUniqID(nullptr);
}

// Deletes the cell's memo from one store: -5 without record, unique ID or store.
int DeleteCellMemo(TGridTable& table, IMemoManager* store, int row, int col) {
  int memoCol = col;
  TDataPacket* rec = table.GetAmendRec(row, col, memoCol);
  if (!rec || !rec->PUniqID() || !store) return kMemoNoKey;
  const int result = store->DeleteMemo(*rec->PUniqID(), memoCol);
  ReleaseUnusedKey(*rec, table);
  if (result == kMemoOk) table.DataChanged(row, col);
  return result;
}

}  // namespace

// -- Remarks ---------------------------------------------------------------------------------------

bool TGridTable::HasRemark(int row, int ID) {
  int memoCol = ID;
  TGUID key;
  if (GetRemarkKey(row, ID, memoCol, key) != kMemoOk) return false;
  int32_t format = 0;
  return GetMemoManager()->GetMemoFormat(key, memoCol, format) == 0;
}

int TGridTable::GetRemarkText(int row, int col, std::string& text, const std::string& expression) {
  int memoCol = col;
  TGUID key;
  const int result = GetRemarkKey(row, col, memoCol, key);
  if (result != kMemoOk) return result;
  std::unique_ptr<TBaseTable> page = ReadRemarkTable(*GetMemoManager(), key, memoCol);
  if (!page) return kMemoNoRecord;
  return GetRemarkValue(*page, expression, text);
}

int TGridTable::GetRemarkValue(TDataPageBase& page, const std::string& expression, std::string& text) {
  page.SetParentDoc(ParentDoc());
  const std::string upper = platform::UpperCaseAscii(expression);
  TDocMessage m;
  m.msg = expression.empty() || upper == "GETANSTEXT()" ? DM_ANSTEXT
          : upper == "GETSOUTEXT()"                     ? DM_SOUTEXT
                                                        : DM_EXPTEXT;
  page.SendMsgToTable(&page, m);
  if (m.p1 != 0) {
    text = m.sp1;
    return kMemoOk;
  }
  try {
    Variant value;
    if (page.GetExpValueEx(expression.empty() ? "GetAnsText()" : expression, value) != 0) return kMemoEvalFailed;
    text = value.AsString();
  } catch (const std::exception&) {
    return kMemoEvalFailed;
  }
  return kMemoOk;
}

// EditRemark: the stored page (or a new one of `cls`) in the remark dialog; when confirmed the
// page is stored and its answer offered to the cell. A table without remark store shows no
// dialog, since nothing confirmed in it could be kept.
int TGridTable::EditRemark(int row, int col, bool, const TClassInfo* cls) {
  const int id = TransDisplayCol(col);
  int memoCol = id;
  TDataPacket* rec = GetAmendRec(row, id, memoCol);
  if (!rec) return kMemoNoRecord;
  IMemoManager* store = GetMemoManager();
  if (!store) return kMemoNoKey;
  std::unique_ptr<TBaseTable> page;
  if (const TGUID* key = rec->PUniqID()) page = ReadRemarkTable(*store, *key, memoCol);
  if (page) page->SetParentDoc(ParentDoc());

  int result = kMemoCancelled;
  if (EditRemarkPage(page, ParentDoc(), cls) && page) {
    // The dialog ran scripts: look the record up again rather than trust the old pointer.
    rec = GetAmendRec(row, id, memoCol);
    result = rec ? store->WriteMemoData(rec->UniqID(), memoCol, *page, kGridMemoFormat) : kMemoNoRecord;
    std::string answer;
    if (result == kMemoOk && GetRemarkValue(*page, std::string(), answer) == kMemoOk && CanEditCell(row, col)) {
      const std::string old = GetOrgData(row, col);
      const bool replace =
          old.empty() || MessageBoxService()->MessageBox(kReplaceCellText, kWarningCaption, TMsgDlgButtons::mbYesNo,
                                                         TMsgDlgType::mtWarning) == TModalResult::mrYes;
      if (replace && UpdataCell(row, col, answer)) AfterPostCell(row, id, answer, old);
    }
  }
  page.reset();
  if (result == kMemoOk) DataChanged(row, col);
  return result;
}

bool TGridTable::EditRemarkPage(std::unique_ptr<TBaseTable>& page, TDoc* doc, const TClassInfo* cls) {
  bool created = false;
  if (!page) {
    if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TBaseTable::StaticClass())) return false;
    std::unique_ptr<TObject> made = cls->Create(doc);
    page.reset(static_cast<TBaseTable*>(made.release()));
    created = true;
  }
  const TRemarkDialog dialog = RemarkDialog();
  const bool ok = dialog && dialog(*page);
  if (!ok && created) page.reset();
  return ok;
}

int TGridTable::DeleteRemark(int row, int col) { return DeleteCellMemo(*this, GetMemoManager(), row, col); }

// -- Popup menu --------------------------------------------------------------------------------------

namespace {

std::unique_ptr<TTableMenuItem> MemoMenuItem(const std::string& caption, int32_t tag,
                                             std::function<void(TTableMenuItem*)> click) {
  auto item = std::make_unique<TTableMenuItem>();
  item->Caption = caption;
  item->Tag = tag;
  item->OnClick = std::move(click);
  return item;
}

}  // namespace

TTablePopupMenu& TGridTable::GridMenu() {
  if (!FGridMenu) {
    FGridMenu = std::make_unique<TTablePopupMenu>();
    TTableMenuItem* copy = FGridMenu->Items.Add(MemoMenuItem("复制(&C)", kCopyMenuTag, [this](TTableMenuItem*) {
      if (FEnabledRangeEdit && FRangeRow1 >= 0) CopyRangeClick();
      else CopyToClipboard();
    }));
    copy->ShortCut = "Ctrl+C";
    AddFindMenuItem(*FGridMenu);
  }
  return *FGridMenu;
}

void TGridTable::AddFindMenuItem(TTablePopupMenu& menu) {
  if (menu.Items.FindByTag(kFindMenuTag)) return;
  TTableMenuItem* find = menu.Items.Add(MemoMenuItem("查找(&F)...", kFindMenuTag, [this](TTableMenuItem*) { SearchClick(); }));
  find->ShortCut = "Ctrl+F";
}

void TGridTable::BeforeMenuPopup(TTablePopupMenu* sender) {
  TBaseTable::BeforeMenuPopup(sender);
  // Every grid's menu finds (Ctrl+F).
  if (sender) AddFindMenuItem(*sender);
  if (!sender || !GetMemoManager()) return;
  TTableMenuItem& items = sender->Items;
  if (!items.FindByTag(kEditRemarkTag)) {
    items.Add(MemoMenuItem("-", kMemoMenuSeparatorTag, nullptr));
    items.Add(MemoMenuItem("修改备注", kEditRemarkTag, [this](TTableMenuItem* it) { EditRemarkClick(it); }));
    TTableMenuItem* add =
        items.Add(MemoMenuItem("添加备注", kAddRemarkTag, [this](TTableMenuItem* it) { AddRemarkClick(it); }));
    std::vector<TClassRef> classes;
    std::vector<int32_t> ids;
    GlobalObjManager().GetClassListEx(TBaseTable::StaticClass(), classes, ids, kRemarkClassFilter);
    for (size_t i = 0; i < classes.size(); ++i) {
      add->Add(MemoMenuItem(std::string(GlobalObjManager().TableTypeNameOf(*classes[i])), ids[i],
                            [this](TTableMenuItem* it) { AddRemarkOfClass(it); }));
    }
    if (add->Count() > 0) add->OnClick = nullptr;
    items.Add(MemoMenuItem("删除备注", kDeleteRemarkTag, [this](TTableMenuItem* it) { DeleteRemarkClick(it); }));
    items.Add(
        MemoMenuItem("删除修订", kDeleteAmendmentTag, [this](TTableMenuItem* it) { DeleteAmendmentClick(it); }));
  }
  TTableMenuItem* edit = items.FindByTag(kEditRemarkTag);
  TTableMenuItem* add = items.FindByTag(kAddRemarkTag);
  TTableMenuItem* del = items.FindByTag(kDeleteRemarkTag);
  TTableMenuItem* amend = items.FindByTag(kDeleteAmendmentTag);
  for (TTableMenuItem* it : {items.FindByTag(kMemoMenuSeparatorTag), edit, add, del, amend})
    if (it) it->Visible = true;

  const int id = TransDisplayCol(CurCol());
  int memoCol = id;
  TGUID key;
  const int r = GetRemarkKey(CurRow(), id, memoCol, key);
  bool canEdit = false, canAdd = false;
  if (r == kMemoOk) {
    int32_t format = 0;
    canEdit = GetMemoManager()->GetMemoFormat(key, memoCol, format) == 0;
    canAdd = !canEdit;
  } else if (r != kMemoNoRecord) {
    canAdd = true;
  }
  if (edit) edit->Enabled = canEdit;
  if (del) del->Enabled = canEdit;
  if (add) add->Enabled = canAdd;
  if (amend) amend->Enabled = AmendmentCount(CurRow(), id) > 0;
}

void TGridTable::RemoveMemoMenu(TTablePopupMenu* menu) {
  if (!menu) return;
  for (int32_t tag : {kMemoMenuSeparatorTag, kEditRemarkTag, kAddRemarkTag, kDeleteRemarkTag, kDeleteAmendmentTag}) {
    while (TTableMenuItem* item = menu->Items.FindByTag(tag)) {
      if (!item->Parent() || !item->Parent()->Remove(item)) break;
    }
  }
}

void TGridTable::EditRemarkClick(TTableMenuItem*) {
  if (EditRemark(CurRow(), CurCol(), false, nullptr) == kMemoOk) RefreshRow(CurRow());
}

void TGridTable::AddRemarkClick(TTableMenuItem*) {
  if (EditRemark(CurRow(), CurCol(), false, nullptr) == kMemoOk) RefreshRow(CurRow());
}

void TGridTable::AddRemarkOfClass(TTableMenuItem* item) {
  if (!item) return;
  TClassRef cls = GlobalObjManager().GetByID(item->Tag);
  if (!cls || !cls->InheritsFrom(TBaseTable::StaticClass())) return;
  if (EditRemark(CurRow(), CurCol(), true, cls) == kMemoOk) RefreshRow(CurRow());
}

void TGridTable::DeleteRemarkClick(TTableMenuItem*) {
  if (MessageBoxService()->MessageBox(kDeleteRemarkText, kDeleteRemarkCaption, TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return;
  DeleteRemark(CurRow(), TransDisplayCol(CurCol()));
}

void TGridTable::DeleteAmendmentClick(TTableMenuItem*) {
  if (DeleteAmendment(CurRow(), TransDisplayCol(CurCol())) == kMemoOk) RefreshRow(CurRow());
}

// -- Amendments --------------------------------------------------------------------------------------

void TGridTable::RecordAmendment(int row, int ID, const std::string& NewText, const std::string& OldText,
                                 bool skipUnchanged) {
  if (skipUnchanged && NewText == OldText) return;
  if (!InAmendment() || !GetModifyManager()) return;
  int memoCol = ID;
  if (TDataPacket* rec = GetAmendRec(row, ID, memoCol)) RecordAmendmentRec(*rec, memoCol, NewText, OldText, skipUnchanged);
}

void TGridTable::RecordAmendmentRec(TDataPacket& rec, int MemoCol, const std::string& NewText,
                                    const std::string& OldText, bool skipUnchanged) {
  if (skipUnchanged && NewText == OldText) return;
  IMemoManager* store = GetModifyManager();
  if (!InAmendment() || !store) return;
  const TGUID key = rec.UniqID();
  TModifyRecList list;
  // An unreadable history starts afresh rather than blocking the edit.
  ReadMemoRecord(*store, key, MemoCol, list);
  if (skipUnchanged && list.Count() == 0) list.AddModify(OldText, std::string());
  list.AddModify(NewText, CurrentUserName());
  store->WriteMemoRec(key, MemoCol, list, kGridMemoFormat);
}

int TGridTable::GetAmendmentList(int row, int col, TModifyRecList& list) {
  IMemoManager* store = GetModifyManager();
  int memoCol = col;
  TDataPacket* rec = GetAmendRec(row, col, memoCol);
  if (!store || !rec) return kMemoNoKey;
  if (!rec->PUniqID()) return kMemoNoRecord;
  const int result = ReadMemoRecord(*store, *rec->PUniqID(), memoCol, list);
  if (result != kMemoOk) return result;
  return list.Count() == 0 ? kMemoNoRecord : kMemoOk;
}

int TGridTable::AmendmentCount(int row, int ID) {
  TModifyRecList list;
  return GetAmendmentList(row, ID, list) == kMemoOk ? list.Count() : -1;
}

std::string TGridTable::AmendmentText(int row, int col) {
  TModifyRecList list;
  if (GetAmendmentList(row, col, list) != kMemoOk) return {};
  std::string text;
  const int32_t last = list.Count() - 1;
  for (int32_t i = last; i >= 0 && last - i < kAmendmentTextLines; --i) {
    const TModifyRec* rec = list.Item(i);
    if (!rec) continue;
    if (!text.empty()) text += "\r\n";
    text += rec->Modify + " " + platform::DateTimeToStr(rec->ModifyTime) + " 改为：" + rec->Value;
  }
  return text;
}

int TGridTable::DeleteAmendment(int row, int col) { return DeleteCellMemo(*this, GetModifyManager(), row, col); }

// -- Attributes --------------------------------------------------------------------------------------

int TGridTable::GetAttrib(int row, int col, std::string& Memo, int32_t& IVal1, int32_t& IVal2) {
  IMemoManager* store = GetAttribManager();
  int memoCol = col;
  TDataPacket* rec = GetAmendRec(row, col, memoCol);
  if (!rec || !rec->PUniqID() || !store) return kMemoNoKey;
  TStdMemoField field;
  const int result = ReadMemoRecord(*store, *rec->PUniqID(), memoCol, field);
  if (result != kMemoOk) return result;
  Memo = field.Memo;
  IVal1 = field.IVal1;
  IVal2 = field.IVal2;
  return kMemoOk;
}

namespace {

// Reads the cell's attribute (an absent one starts empty), lets `change` alter it and writes
// it back.
template <class F>
int ChangeAttrib(TGridTable& table, int row, int col, bool readFirst, F&& change) {
  int memoCol = col;
  TGUID key;
  const int result = table.GetAttribKey(row, col, memoCol, key);
  if (result != kMemoOk) return result;
  IMemoManager& store = *table.GetAttribManager();
  TStdMemoField field;
  if (readFirst) ReadMemoRecord(store, key, memoCol, field);
  change(field);
  return store.WriteMemoRec(key, memoCol, field, kGridMemoFormat);
}

}  // namespace

int TGridTable::SetAttribMemo(int row, int col, const std::string& text) {
  return ChangeAttrib(*this, row, col, true, [&](TStdMemoField& f) { f.Memo = text; });
}

int TGridTable::SetAttribColors(int row, int col, int32_t IVal1, int32_t IVal2) {
  return ChangeAttrib(*this, row, col, true, [&](TStdMemoField& f) {
    f.IVal1 = IVal1;
    f.IVal2 = IVal2;
  });
}

int TGridTable::SetAttrib(int row, int col, const std::string& text, int32_t IVal1, int32_t IVal2) {
  return ChangeAttrib(*this, row, col, false, [&](TStdMemoField& f) {
    f.Memo = text;
    f.IVal1 = IVal1;
    f.IVal2 = IVal2;
  });
}

int TGridTable::ClearAttrib(int row, int col) {
  int memoCol = col;
  TDataPacket* rec = GetAmendRec(row, col, memoCol);
  if (!rec) return kMemoNoRecord;
  IMemoManager* store = GetAttribManager();
  if (!rec->PUniqID() || !store) return kMemoNoKey;
  return store->DeleteMemo(*rec->PUniqID(), memoCol);
}

bool TGridTable::GetDisplayColorEx(int row, int col, TColor& font, TColor& back) {
  if (!AttribForDspColor()) return false;
  std::string memo;
  int32_t cf = 0, cb = 0;
  if (GetAttrib(row, TransDisplayCol(col), memo, cf, cb) != kMemoOk) return false;
  if (cf <= 0 && cb <= 0) return false;
  if (cf >= 0) font = static_cast<TColor>(cf);
  if (cb >= 0) back = static_cast<TColor>(cb);
  return true;
}
