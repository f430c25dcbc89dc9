#include "biddata/frames/ZhdjjsbFrame.h"

#include "doc/model/Doc.h"

#include <utility>

namespace {
constexpr int kLastColumnSpare = 5;
}  // namespace

void FitLastGridColumn(TGenTblBase& table, int clientWidth) {
  IGridView* grid = table.ShowGrid();
  if (!grid || grid->ColCount() < 1) return;
  const int last = grid->ColCount() - 1;
  int others = 0;
  for (int col = 0; col < last; ++col) others += grid->ColWidths(col);
  grid->SetColWidths(last, clientWidth - others - kLastColumnSpare);
}

TZhdjjsbFrame::TZhdjjsbFrame(TDoc* doc) : TBidFrame(doc) {
  Filter = "综合单价计算表[*.ZHDJJSBRAME]|*.ZHDJJSBRAME";
  DefaultExt = ".ZHDJJSBRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "综合单价计算表";
  TableName = "ZHDJJSBRAME";
  SetTableType(kTblZhdjjsbFrame);
  FZhdjjsfl.reset(OwnSubTable(new TZhdjJsflTbl(doc)));
  FZhdjjsfl->TableName = "ZHDJJSFL";
  FZhdjjsb.reset(OwnSubTable(new TZhdjjsbTbl(doc)));
}

TZhdjjsbFrame::~TZhdjjsbFrame() {
  FreeView();
  FZhdjjsb.reset();
  FZhdjjsfl.reset();
}

TObject* TZhdjjsbFrame::CreateInstance(TObject* owner) { return new TZhdjjsbFrame(ObjectAs<TDoc>(owner)); }

TDataPageBase* TZhdjjsbFrame::GetSubTable(int index) {
  switch (index) {
    case 0: return FZhdjjsfl.get();
    case 1: return FZhdjjsb.get();
    default: return nullptr;
  }
}

IBidLoadTable* TZhdjjsbFrame::SubTable(TBidSubTable which) {
  switch (which) {
    case TBidSubTable::Zhdjjsfl: return FZhdjjsfl.get();
    case TBidSubTable::Zhdjjsb: return FZhdjjsb.get();
    default: return nullptr;
  }
}

std::unique_ptr<ITableView> TZhdjjsbFrame::CreateView(ITableView* owner) {
  return MakeBidView<BZhdjjsbView>(owner);
}

void TZhdjjsbFrame::SetView(ITableView* view) {
  TBidFrame::SetView(view);
  if (auto* form = dynamic_cast<IZhdjjsbView*>(view)) form->SetTable(this);
}

void TZhdjjsbFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IZhdjjsbView*>(view);
  if (!form) return;
  ShowTableIn(form->ClassPanel(), FZhdjjsfl.get());
  ShowTableIn(form->ProgramPanel(), FZhdjjsb.get());
  SetCurTable(FZhdjjsfl.get());
}

void TZhdjjsbFrame::FormView() {
  FZhdjjsfl->ReSetLineNum();
  TBidFrame::FormView();
}

int32_t TZhdjjsbFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != BTM_ZHDJFLCHANGED) return TBidFrame::DispatchMsg(sender, message);
  SendMsgToTable(FZhdjjsb.get(), message);
  return 0;
}

void TZhdjjsbFrame::ReCalcTable() {
  TBidFrame::ReCalcTable();
  FZhdjjsfl->ReCalc();
}
