#include "biddata/GcsjFrame.h"

#include <mutex>

#include "base/core/streams/Streams.h"
#include "base/doc/Doc.h"
#include "biddata/BidFrames.h"

namespace {

std::mutex gFormFactoryLock;
TFrmQdInfoFactory gFormFactory;

}  // namespace

void SetFrmQdInfoFactory(TFrmQdInfoFactory factory) {
  std::lock_guard lock(gFormFactoryLock);
  gFormFactory = std::move(factory);
}

TGcsjFrame::TGcsjFrame(TDoc* doc) : TFrameBase(doc) {
  Filter = "清单项目框表[*.GCSJFRAME]|*.GCSJFRAME";
  DefaultExt = ".GCSJFRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "清单项目框架表";
  SetTableName("GCSJFRAME");
  SetTableType(kTblGcsjFrame);
  FQdmxTable = std::make_unique<TQdXmmxb>(doc);
  FQdmxTable->SetTableName("QDMX");
  FQdmxTable->SetOwnerTable(this);
}

TGcsjFrame::~TGcsjFrame() {
  if (auto* own = dynamic_cast<IFrmQdInfo*>(FMyView.get())) own->SetTable(nullptr);
  if (IFrmQdInfo* shown = Form()) shown->SetTable(nullptr);
  FreeView();
}

TObject* TGcsjFrame::CreateInstance(TObject* owner) { return new TGcsjFrame(ObjectAs<TDoc>(owner)); }

TDataPageBase* TGcsjFrame::GetSubTable(int index) { return index == 0 ? FQdmxTable.get() : nullptr; }

// -- View ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TGcsjFrame::CreateView(ITableView* owner) {
  TFrmQdInfoFactory factory;
  {
    std::lock_guard lock(gFormFactoryLock);
    factory = gFormFactory;
  }
  return factory ? factory(owner) : nullptr;
}

void TGcsjFrame::ArrangeSubViews(ITableView* view) {
  auto* form = dynamic_cast<IFrmQdInfo*>(view);
  if (!form) return;
  ShowTableIn(form->Panel1(), FQdmxTable.get());
  SetCurTable(FQdmxTable.get());
}

void TGcsjFrame::SetView(ITableView* view) {
  TFrameBase::SetView(view);
  if (auto* form = dynamic_cast<IFrmQdInfo*>(view)) form->SetTable(this);
}

void TGcsjFrame::FormDestroyed(ITableView* form) {
  if (!form) return;
  if (FMyView.get() == form) (void)FMyView.release();
  if (View() != form) return;
  SetView(nullptr);
  FreeView();
}

void TGcsjFrame::FormView() {
  TFrameBase::FormView();
  if (IFrmQdInfo* form = Form()) {
    form->SetGznrVisible(ViewGznr);
    form->SetSplitter2BtnStatus(ViewGznr);
    form->SetBotVisible(ViewXmtz);
    form->SetSplitter1BtnStatus(ViewXmtz);
  }
  FQdmxTable->FormView();
}

void TGcsjFrame::ReCalcTable() {
  TFrameBase::ReCalcTable();
  FQdmxTable->ReCalc();
}

// -- Messages and script -------------------------------------------------------------------------

int32_t TGcsjFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_LOCATE: PostShowFrame(*this, FQdmxTable->LiveID()); return 0;
    case BTM_QDROWCHANGED:
      if (IFrmQdInfo* form = Form()) {
        const auto* row = ObjectAs<TQdbRec>(message.obj);
        form->SetXmtzText(row ? row->Xmtz : std::string());
        form->SetGznrText(row ? row->Gznr : std::string());
      }
      return 0;
    default: return TFrameBase::DispatchMsg(sender, message);
  }
}

bool TGcsjFrame::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if ((name == "RECBYMC" || name == "RECLINESTATUS") && params.size() == 1)
    return FQdmxTable->ExpGetFunc(name, params, value);
  return TFrameBase::ExpGetFunc(name, params, value);
}

// -- Stream form and copies ----------------------------------------------------------------------

void TGcsjFrame::SaveToStream(TStream& stream) const {
  TFrameBase::SaveToStream(stream);
  FQdmxTable->SaveToStream(stream);
  StreamWriteBool(stream, ViewXmtz);
  StreamWriteBool(stream, ViewGznr);
}

void TGcsjFrame::LoadParts(TStream& stream) {
  TFrameBase::LoadFromStream(stream);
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
  TFrameBase::AssignFrom(source);
  if (const auto* other = ObjectAs<TGcsjFrame>(source)) {
    FQdmxTable->AssignFrom(other->FQdmxTable.get());
    ViewXmtz = other->ViewXmtz;
    ViewGznr = other->ViewGznr;
  }
}
