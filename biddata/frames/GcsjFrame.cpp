#include "biddata/frames/GcsjFrame.h"

#include <algorithm>
#include <map>

#include "base/core/streams/Streams.h"
#include "biddata/frames/BidFrames.h"
#include "biddata/frames/ProvisionalShares.h"
#include "doc/model/Doc.h"

TGcsjFrame::TGcsjFrame(TDoc* doc) : TBidFrame(doc) {
  SetBillFrameIdentity(kTblGcsjFrame);
  FQdmxTable.reset(OwnSubTable(new TQdXmmxb(doc)));
  FQdmxTable->SetTableName("QDMX");
}

TGcsjFrame::~TGcsjFrame() {
  if (auto* own = dynamic_cast<IFrmQdInfo*>(FMyView.get())) own->SetTable(nullptr);
  if (IFrmQdInfo* shown = Form()) shown->SetTable(nullptr);
  FreeView();
}

TObject* TGcsjFrame::CreateInstance(TObject* owner) { return new TGcsjFrame(ObjectAs<TDoc>(owner)); }

TDataPageBase* TGcsjFrame::GetSubTable(int index) { return index == 0 ? FQdmxTable.get() : nullptr; }

IBidLoadTable* TGcsjFrame::SubTable(TBidSubTable which) {
  return which == TBidSubTable::QdmxTable ? FQdmxTable.get() : nullptr;
}

// -- View ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TGcsjFrame::CreateView(ITableView* owner) { return MakeBidView<BFrmQdInfo>(owner); }

void TGcsjFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IFrmQdInfo*>(view);
  if (!form) return;
  ShowTableIn(form->Panel1(), FQdmxTable.get());
  SetCurTable(FQdmxTable.get());
}

void TGcsjFrame::SetView(ITableView* view) {
  TBidFrame::SetView(view);
  if (auto* form = dynamic_cast<IFrmQdInfo*>(view)) form->SetTable(this);
}

void TGcsjFrame::FormView() {
  TBidFrame::FormView();
  if (IFrmQdInfo* form = Form()) {
    form->SetGznrVisible(ViewGznr);
    form->SetSplitter2BtnStatus(ViewGznr);
    form->SetBotVisible(ViewXmtz);
    form->SetSplitter1BtnStatus(ViewXmtz);
  }
  FQdmxTable->FormView();
}

void TGcsjFrame::ReCalcTable() {
  TBidFrame::ReCalcTable();
  FQdmxTable->ReCalc();
}

// -- Messages and script -------------------------------------------------------------------------

int32_t TGcsjFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != BTM_QDROWCHANGED) return TBidFrame::DispatchMsg(sender, message);
  if (IFrmQdInfo* form = Form()) {
    const auto* row = ObjectAs<TQdbRec>(message.obj);
    form->SetXmtzText(row ? row->Xmtz.str() : std::string());
    form->SetGznrText(row ? row->Gznr.str() : std::string());
  }
  return 0;
}

bool TGcsjFrame::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if ((name == "RECBYMC" || name == "RECLINESTATUS") && params.size() == 1)
    return FQdmxTable->ExpGetFunc(name, params, value);
  if (name == "ZGJHJ" && params.size() == 2 && ParentDoc()) {
    const std::map<const TQdbRec*, int64_t> shares = bid_provisional::ProvisionalShares(*ParentDoc());
    const int32_t first = std::max(params[0].AsInteger(), 0);
    const int32_t last = params[1].AsInteger() < 0 ? QdmxCount() : std::min(params[1].AsInteger(), QdmxCount());
    int64_t cents = 0;
    for (int32_t i = first; i < last; ++i)
      if (auto it = shares.find(GetQdmxRec(i)); it != shares.end()) cents += it->second;
    value = Variant(static_cast<double>(cents) / 100);
    return true;
  }
  return TBidFrame::ExpGetFunc(name, params, value);
}

// -- Stream form and copies ----------------------------------------------------------------------

void TGcsjFrame::SaveToStream(TStream& stream) const {
  TBidFrame::SaveToStream(stream);
  FQdmxTable->SaveToStream(stream);
  StreamWriteBool(stream, ViewXmtz);
  StreamWriteBool(stream, ViewGznr);
}

void TGcsjFrame::LoadParts(TStream& stream) {
  TBidFrame::LoadFromStream(stream);
  FQdmxTable->LoadFromStream(stream);
  bool xmtz = false, gznr = false;
  StreamReadBool(stream, xmtz);
  StreamReadBool(stream, gznr);
  ViewXmtz = xmtz;
  ViewGznr = gznr;
}

void TGcsjFrame::LoadFromStream(TStream& stream) {
  LoadFrameKeepingOnFailure(stream, *this, [this](TStream& s) { LoadParts(s); });
}

void TGcsjFrame::AssignFrom(const TDataPageBase* source) {
  TBidFrame::AssignFrom(source);
  if (const auto* other = ObjectAs<TGcsjFrame>(source)) {
    FQdmxTable->AssignFrom(other->FQdmxTable.get());
    ViewXmtz = other->ViewXmtz;
    ViewGznr = other->ViewGznr;
  }
}
