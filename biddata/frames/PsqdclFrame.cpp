#include "biddata/frames/PsqdclFrame.h"

#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "biddata/frames/BidFrames.h"

TPsqdclFrame::TPsqdclFrame(TDoc* doc) : TBidFrame(doc) {
  SetBillFrameIdentity(kTblPsqdclFrame);
  FQdmxTable.reset(OwnSubTable(new TQdXmmxb(doc)));
  FQdmxTable->SetTableName("QDMX");
  FQdmxTable->HideTool = true;
  SetClmxTable(std::make_unique<TRcjhzb>(doc));
}

TPsqdclFrame::~TPsqdclFrame() {
  if (auto* own = dynamic_cast<IFrmPsqdclb*>(FMyView.get())) own->SetTable(nullptr);
  if (IFrmPsqdclb* shown = Form()) shown->SetTable(nullptr);
  FreeView();
  FQdmxTable.reset();
  FClmxTable.reset();
}

TObject* TPsqdclFrame::CreateInstance(TObject* owner) { return new TPsqdclFrame(ObjectAs<TDoc>(owner)); }

void TPsqdclFrame::SetClmxTable(std::unique_ptr<TRcjhzb> table) {
  if (!table) return;
  if (CurTable() == FClmxTable.get()) ForgetCurTable();
  FClmxTable.reset(OwnSubTable(table.release()));
  FClmxTable->SetTableName("CLMX");
}

TDataPageBase* TPsqdclFrame::GetSubTable(int index) {
  switch (index) {
    case 0: return FQdmxTable.get();
    case 1: return FClmxTable.get();
    default: return nullptr;
  }
}

IBidLoadTable* TPsqdclFrame::SubTable(TBidSubTable which) {
  switch (which) {
    case TBidSubTable::QdmxTable: return FQdmxTable.get();
    case TBidSubTable::ClmxTable: return FClmxTable.get();
    default: return nullptr;
  }
}

// -- View ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TPsqdclFrame::CreateView(ITableView* owner) { return MakeBidView<BFrmPsqdclb>(owner); }

void TPsqdclFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IFrmPsqdclb*>(view);
  if (!form) return;
  ShowTableIn(form->Panel1(), FQdmxTable.get());
  SetCurTable(FQdmxTable.get());
  ShowTableIn(form->PnlBot(), FClmxTable.get());
}

void TPsqdclFrame::SetView(ITableView* view) {
  TBidFrame::SetView(view);
  if (auto* form = dynamic_cast<IFrmPsqdclb*>(view)) form->SetTable(this);
}

void TPsqdclFrame::FormView() {
  TBidFrame::FormView();
  FQdmxTable->ReSetLineNum();
  FQdmxTable->FormView();
  FClmxTable->ReSetLineNum();
  FClmxTable->FormView();
  if (IFrmPsqdclb* form = Form()) form->SetSplitter1BtnStatus(form->BotVisible());
}

void TPsqdclFrame::ReCalcTable() {
  TBidFrame::ReCalcTable();
  FQdmxTable->ReCalc();
}

int32_t TPsqdclFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != BTM_QDROWCHANGED) return TBidFrame::DispatchMsg(sender, message);
  IFrmPsqdclb* form = Form();
  if (!form) return 0;
  if (ObjectAs<TQdbRec>(message.obj)) {
    // The splitter stays, so a closed panel can be opened with its button.
    form->SetBotVisible(form->Splitter1BtnStatus());
    form->SetSplitter1Visible(true);
  } else {
    form->SetBotVisible(false);
    form->SetSplitter1Visible(false);
  }
  return 0;
}

// -- Stream form and copies ----------------------------------------------------------------------

void TPsqdclFrame::SaveToStream(TStream& stream) const {
  TBidFrame::SaveToStream(stream);
  FQdmxTable->SaveToStream(stream);
  FClmxTable->SaveToStream(stream);
}

void TPsqdclFrame::LoadParts(TStream& stream) {
  TBidFrame::LoadFromStream(stream);
  FQdmxTable->LoadFromStream(stream);
  FClmxTable->LoadFromStream(stream);
}

void TPsqdclFrame::LoadFromStream(TStream& stream) {
  LoadFrameKeepingOnFailure(stream, *this, [this](TStream& s) { LoadParts(s); });
}

void TPsqdclFrame::AssignFrom(const TDataPageBase* source) {
  TBidFrame::AssignFrom(source);
  if (const auto* other = ObjectAs<TPsqdclFrame>(source)) {
    FQdmxTable->AssignFrom(other->FQdmxTable.get());
    FClmxTable->AssignFrom(other->FClmxTable.get());
  }
}
