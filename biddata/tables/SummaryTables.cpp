#include "biddata/tables/SummaryTables.h"

#include <algorithm>

#include "doc/model/Doc.h"

namespace {

struct TSummaryColumn {
  const char* Name;
  const char* Caption;
  int Width;
  TDataAlign Align;
};

constexpr TSummaryColumn kZyQdColumns[] = {
    {"Xh", "序号", 4, tdaMid},        {"Xmbm", "项目编码", 12, tdaLeft}, {"Xmmc", "项目名称", 20, tdaLeft},
    {"Dw", "单位", 8, tdaLeft},       {"Gcl", "工程量", 8, tdaRight},    {"Zhdj", "综合单价", 8, tdaRight},
    {"Zhhj", "综合合价", 8, tdaRight}, {"Bz", "备注", 20, tdaLeft},
};
constexpr TSummaryColumn kPsClColumns[] = {
    {"Xh", "序号", 4, tdaMid},  {"Dm", "代码", 12, tdaLeft}, {"Mc", "名称", 20, tdaLeft},
    {"Gg", "规格", 20, tdaLeft}, {"Dw", "单位", 8, tdaLeft}, {"Scj", "市场价", 8, tdaRight},
};

constexpr int kPsClMinGridRows = 20;

// The identity and set-up both summaries share: file identity from `ext`, version 101, their
// columns, row colours, no check boxes, tool bar hidden, the default hints.
template <size_t N>
void SetUpSummary(TGenTblBase& table, int32_t type, const char* ext, const char* name, const char* tableName,
                  const TSummaryColumn (&columns)[N]) {
  table.Filter = std::string("数据文件[") + ext + "]|" + ext;
  table.DefaultExt = ext;
  table.Head.FileID = ext;
  table.Head.Version = 101;
  table.Head.Name = name;
  table.TableName = tableName;
  table.SetTableType(type);
  for (const TSummaryColumn& c : columns) table.AddField(c.Width, c.Name, c.Caption, c.Align);
  table.LoadColorDef();
  table.SetHasCheckBox(false);
  table.SetStatusSetBit(0, true);
  table.SetHintStyle(THintStyle::hsDefault);
}

}  // namespace

// -- Rows ---------------------------------------------------------------------------------------

// Xh is written through column 0 but never shown there; the other fields are columns 1 on.
void TZyQdHzbRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TZyQdHzbRec>(0, {"Xh"}); }

std::string TZyQdHzbRec::GetValue(int32_t col) const { return NumberThenFieldValue(col); }

void TZyQdHzbRec::SetValue(int32_t col, const std::string& text) {
  if (col == 0) Xh = text;
  else SetFieldText(col, text);
}

void TPsClHzbRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TPsClHzbRec>(0, {"Xh"}); }

std::string TPsClHzbRec::GetValue(int32_t col) const { return NumberThenFieldValue(col); }

void TPsClHzbRec::SetValue(int32_t col, const std::string& text) {
  if (col == 0) Xh = text;
  else SetFieldText(col, text);
}

// -- TZyQdHzb -----------------------------------------------------------------------------------

TZyQdHzb::TZyQdHzb(TDoc* doc) : TGenTblBase(doc) {
  SetUpSummary(*this, kTblZyQdHzb, "*.ZYQDHZB", "主要清单汇总表", "ZYQDHZB", kZyQdColumns);
  InnerRecs()->SetNewRecordClass<TZyQdHzbRec>();
}

TObject* TZyQdHzb::CreateInstance(TObject* owner) { return new TZyQdHzb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TZyQdHzb::NewRecord() { return std::make_unique<TZyQdHzbRec>(); }

void TZyQdHzb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(3, 1, true);
}

void TZyQdHzb::ReCalcTable() { ReSetLineNum(); }

int32_t TZyQdHzb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}

// -- TPsClHzb -----------------------------------------------------------------------------------

TPsClHzb::TPsClHzb(TDoc* doc) : TGenTblBase(doc) {
  SetUpSummary(*this, kTblPsClHzb, "*.PSCLHZB", "评审材料汇总表", "PSCLHZB", kPsClColumns);
  InnerRecs()->SetNewRecordClass<TPsClHzbRec>();
}

TObject* TPsClHzb::CreateInstance(TObject* owner) { return new TPsClHzb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TPsClHzb::NewRecord() { return std::make_unique<TPsClHzbRec>(); }

void TPsClHzb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(3, 1, true);
}

void TPsClHzb::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, kPsClMinGridRows));
}

void TPsClHzb::ReCalcTable() { ReSetLineNum(); }

int32_t TPsClHzb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}
