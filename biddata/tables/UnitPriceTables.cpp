#include "biddata/tables/UnitPriceTables.h"

#include <algorithm>

#include "doc/model/Doc.h"
#include "biddata/tables/BidListColors_p.h"
#include "platform/gfx/Canvas.h"

namespace {

// The page identity both program tables share: the name serves as page name, table name and
// the extension of their files.
void SetUpProgramTable(TGenTblBase& table, int32_t type, const char* name, const char* filter) {
  table.Filter = filter;
  table.DefaultExt = std::string(".") + name;
  table.Head.FileID = table.DefaultExt;
  table.Head.Version = 101;
  table.Head.Name = name;
  table.TableName = name;
  table.SetTableType(type);
  table.LoadColorDef();
  table.SetHasCheckBox(false);
  table.SetStatusSetBit(0, true);
  table.SetHintStyle(THintStyle::hsDefault);
}

constexpr int kClassMinGridRows = 6;
constexpr int kLineMinGridRows = 20;
constexpr TColor kLineSubtotalBackColor = 0xFBF0E6;

}  // namespace

// -- TZhdjjsbTblRec -----------------------------------------------------------------------------

void TZhdjjsbTblRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TZhdjjsbTblRec>(1); }

std::string TZhdjjsbTblRec::GetValue(int32_t col) const { return NumberThenFieldValue(col); }

void TZhdjjsbTblRec::SetValue(int32_t col, const std::string& text) {
  if (col >= 1) SetFieldText(col, text);
}

// -- TZhdjJsflTblRec ----------------------------------------------------------------------------

TZhdjJsflTblRec::TZhdjJsflTblRec() { SetMinVersion(kZhdjJsflRecVersion); }

void TZhdjJsflTblRec::BuildPropTable(TRecPropTable& table) {
  // Stream order Mc, FlId, Bz; the grid shows FlId, Mc, Bz.
  table.AddMember<TZhdjJsflTblRec>("Mc", &TZhdjJsflTblRec::Mc, 2);
  table.AddMember<TZhdjJsflTblRec>("FlId", &TZhdjJsflTblRec::FlId, 1);
  table.AddMember<TZhdjJsflTblRec>("Bz", &TZhdjJsflTblRec::Bz, 3);
}

std::string TZhdjJsflTblRec::GetValue(int32_t col) const { return NumberThenFieldValue(col); }

void TZhdjJsflTblRec::SetValue(int32_t col, const std::string& text) {
  if (col >= 1) SetFieldText(col, text);
}

std::unique_ptr<TStrRec> TZhdjJsflTblRec::NewChild() const {
  auto child = std::make_unique<TZhdjjsbTblRec>();
  child->SetOwner(const_cast<TZhdjJsflTblRec*>(this));
  return child;
}

// -- TZhdjJsflTbl -------------------------------------------------------------------------------

TZhdjJsflTbl::TZhdjJsflTbl(TDoc* doc) : TGenTblBase(doc) {
  SetUpProgramTable(*this, kTblZhdjJsflTbl, "综合单价计算程序分类",
                    "综合单价计算程序分类数据文件[*.综合单价计算程序分类]|*.综合单价计算程序分类");
  AddField(4, "Xh", "序号", tdaMid);
  AddField(6, "FlId", "ID", tdaMid);
  AddField(20, "Mc", "名称", tdaLeft);
  AddField(20, "Bz", "备注", tdaLeft);
  SetShowCurrentRow(true);
  InnerRecs()->SetNewRecordClass<TZhdjJsflTblRec>();
}

TObject* TZhdjJsflTbl::CreateInstance(TObject* owner) { return new TZhdjJsflTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TZhdjJsflTbl::NewRecord() { return std::make_unique<TZhdjJsflTblRec>(); }

TZhdjJsflTblRec* TZhdjJsflTbl::GetRecByFlId(std::string_view id) const {
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i)
    if (TZhdjJsflTblRec* rec = ClassRec(i); rec && rec->FlId == id) return rec;
  return nullptr;
}

bool TZhdjJsflTbl::SetCurPos(int row, int col) {
  const bool moved = TGenTblBase::SetCurPos(row, col);
  if (TBaseTable* owner = OwnerTable()) {
    TDocMessage message;
    message.msg = BTM_ZHDJFLCHANGED;
    message.obj = ObjectAs<TZhdjJsflTblRec>(GetRowRec(CurRow()));
    SendMsgToTable(owner, message);
  }
  return moved;
}

bool TZhdjJsflTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (ObjectAs<TZhdjJsflTblRec>(GetRowRec(row)) && BidListRowColor(*this, row, col, font, back)) return true;
  return TGenTblBase::GetDisplayColor(row, col, font, back);
}

void TZhdjJsflTbl::OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  if (!(state & gdFixed) && col >= 1 && ShowCurrentRow() && row == CurRow() && GetRowRec(row))
    canvas.Font().Style |= fsBold;
  TGenTblBase::OnDrawCell(canvas, col, row, rect, state);
}

void TZhdjJsflTbl::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  if (IGridView* grid = ShowGrid()) {
    const int32_t n = RecCount();
    grid->SetRowCount(n < kClassMinGridRows ? kClassMinGridRows : n + 2);
  }
  SetFixCols(1, 1, true);
}

void TZhdjJsflTbl::PopMenuClick(TTableMenuItem* sender) {
  if (sender && sender->Tag == BMT_TABLESTYLE) {
    SetChanged(true);
    if (RunTableStyleDialog(*this) == TStyleDialogResult::Confirmed) {
      SetViewTitle();
      FormView();
    }
    return;
  }
  TGenTblBase::PopMenuClick(sender);
}

void TZhdjJsflTbl::ReCalcTable() { ReSetLineNum(); }

int32_t TZhdjJsflTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}

// -- TZhdjjsbTbl --------------------------------------------------------------------------------

TZhdjjsbTbl::TZhdjjsbTbl(TDoc* doc) : TGenTblBase(doc) {
  SetUpProgramTable(*this, kTblZhdjjsbTbl, "综合单价计算程序",
                    "综合单价计算程序数据文件[*.综合单价计算程序]|*.综合单价计算程序");
  AddField(6, "Xh", "序号", tdaMid);
  AddField(8, "Fylb", "费用类别", tdaLeft);
  AddField(6, "Hdh", "行代号", tdaLeft);
  AddField(20, "Xmmc", "项目名称", tdaLeft);
  AddField(20, "Jsjc", "计算基础表达式", tdaLeft);
  AddField(20, "Jsjcsm", "计算基础说明", tdaLeft);
  AddField(8, "Fl", "费率", tdaLeft);
  AddField(20, "Bz", "备注", tdaLeft);
  SetShowCurrentRow(false);
  InnerRecs()->SetNewRecordClass<TZhdjjsbTblRec>();
}

TObject* TZhdjjsbTbl::CreateInstance(TObject* owner) { return new TZhdjjsbTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TZhdjjsbTbl::NewRecord() { return std::make_unique<TZhdjjsbTblRec>(); }

bool TZhdjjsbTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  const TStrRec* rec = GetRowRec(row);
  bool answer;
  if (rec && col >= 1 && ShowCurrentRow() && row == CurRow()) {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  } else if (rec && rec->rtype == dtTotal) {
    font = 0;
    back = kLineSubtotalBackColor;
    answer = true;
  } else {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  }
  return GetCustomDisplayColor(row, col, answer, back, font);
}

void TZhdjjsbTbl::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(4, 1, true);
}

void TZhdjjsbTbl::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, kLineMinGridRows));
}

void TZhdjjsbTbl::ReCalcTable() { ReSetLineNum(); }

int32_t TZhdjjsbTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_ZHDJFLCHANGED: {
      auto* rec = ObjectAs<TZhdjJsflTblRec>(message.obj);
      SetData(rec);
      TakeChildCopies(rec);
      ReSetLineNum();
      FormView();
      return 0;
    }
    default: return TGenTblBase::DispatchMsg(sender, message);
  }
}
