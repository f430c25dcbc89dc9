#include "biddata/frames/BidFrame.h"

#include "doc/model/Doc.h"

TBidFrame::TBidFrame(TDoc* doc) : TFrameBase(doc), FLiveID(RegisterBidPage(this)) {}

TBidFrame::~TBidFrame() { UnregisterBidPage(FLiveID); }

int32_t TBidFrame::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_LOCATE:
      if (TDoc* doc = ParentDoc()) doc->PostMessageToForm(WM_SHOWTABLE, 0, FLiveID);
      return 0;
    default: return TFrameBase::DispatchMsg(sender, message);
  }
}

void TBidFrame::SaveToStream(TStream& stream) const {
  TFrameBase::SaveToStream(stream);
  auto& self = const_cast<TBidFrame&>(*this);
  for (int32_t i = 0; i < self.GetTableCount(); ++i)
    if (const TDataPageBase* sub = self.GetSubTable(i)) sub->SaveToStream(stream);
}

void TBidFrame::LoadFromStream(TStream& stream) {
  int32_t storedType = 0;
  if (PeekStoredTableType(stream, Head.FileID, storedType) && storedType != TableType())
    throw EReadError("错误的文件类型");
  TFrameBase::LoadFromStream(stream);
  for (int32_t i = 0; i < GetTableCount(); ++i)
    if (TDataPageBase* sub = GetSubTable(i)) sub->LoadFromStream(stream);
}

void TBidFrame::AssignFrom(const TDataPageBase* source) {
  TFrameBase::AssignFrom(source);
  auto* other = const_cast<TBidFrame*>(ObjectAs<TBidFrame>(source));
  if (!other || other == this || &other->ClassType() != &ClassType()) return;
  for (int32_t i = 0; i < GetTableCount(); ++i) {
    TDataPageBase* mine = GetSubTable(i);
    if (mine) mine->AssignFrom(other->GetSubTable(i));
  }
}

void TBidFrame::FinishLoad() {
  if (TGenTblBase* table = LoadFinishedTable()) table->FinishLoad();
}

void TBidFrame::SetBillFrameIdentity(int32_t tableType) {
  Filter = "清单项目框表[*.GCSJFRAME]|*.GCSJFRAME";
  DefaultExt = ".GCSJFRAME";
  Head.FileID = "101";
  Head.Version = 101;
  Head.Name = "清单项目框架表";
  SetTableName("GCSJFRAME");
  SetTableType(tableType);
}

void TBidFrame::FormDestroyed(ITableView* form) {
  if (!form) return;
  if (FMyView.get() == form) (void)FMyView.release();
  if (View() != form) return;
  SetView(nullptr);
  FreeView();
}
