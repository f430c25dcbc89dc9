#include "biddata/frames/ClInfoFrame.h"

#include "doc/model/Doc.h"

#include <utility>

TClInfoFrame::TClInfoFrame(TDoc* doc) : TBidFrame(doc) {
  Filter = "材料信息框表[*.CLINFOFRAME]|*.CLINFOFRAME";
  DefaultExt = ".CLINFOFRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "材料信息框架表";
  TableName = "CLINFOFRAME";
  SetTableType(kTblClInfoFrame);
  FClb.reset(OwnSubTable(new TRcjhzb(doc)));
  FClb->TableName = "CLMX";
  FPbmxb.reset(OwnSubTable(new TPbMxb(doc)));
  FPbmxb->RelatedClb = FClb.get();
}

TClInfoFrame::~TClInfoFrame() {
  FreeView();
  FPbmxb.reset();
  FClb.reset();
}

TObject* TClInfoFrame::CreateInstance(TObject* owner) { return new TClInfoFrame(ObjectAs<TDoc>(owner)); }

TDataPageBase* TClInfoFrame::GetSubTable(int index) {
  switch (index) {
    case 0: return FClb.get();
    case 1: return FPbmxb.get();
    default: return nullptr;
  }
}

IBidLoadTable* TClInfoFrame::SubTable(TBidSubTable which) {
  switch (which) {
    case TBidSubTable::Clb: return FClb.get();
    case TBidSubTable::Pbmxb: return FPbmxb.get();
    default: return nullptr;
  }
}

std::unique_ptr<ITableView> TClInfoFrame::CreateView(ITableView* owner) {
  return MakeBidView<BClInfoView>(owner);
}

void TClInfoFrame::SetView(ITableView* view) {
  TBidFrame::SetView(view);
  if (auto* form = dynamic_cast<IClInfoView*>(view)) form->SetTable(this);
}

void TClInfoFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IClInfoView*>(view);
  if (!form) return;
  ShowTableIn(form->ResourcePanel(), FClb.get());
  ShowTableIn(form->MixPanel(), FPbmxb.get());
  SetCurTable(FClb.get());
}

int32_t TClInfoFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != BTM_RCJROWCHANGED) return TBidFrame::DispatchMsg(sender, message);
  SendMsgToTable(FPbmxb.get(), message);
  if (auto* form = dynamic_cast<IClInfoView*>(View())) {
    const auto* rec = ObjectAs<TStrRec>(message.obj);
    form->SetMixPanelVisible(rec && rec->HasChild());
  }
  return 0;
}

void TClInfoFrame::ReCalcTable() {
  TBidFrame::ReCalcTable();
  FClb->ReCalc();
}
