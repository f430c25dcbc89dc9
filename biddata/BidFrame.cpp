#include "biddata/BidFrame.h"

#include "base/doc/Doc.h"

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

void TBidFrame::LoadFromStream(TStream& stream) {
  int32_t storedType = 0;
  if (PeekStoredTableType(stream, Head.FileID, storedType) && storedType != TableType())
    throw EReadError("错误的文件类型");
  TFrameBase::LoadFromStream(stream);
}

void TBidFrame::FinishLoad() {
  if (TGenTblBase* table = LoadFinishedTable()) table->FinishLoad();
}
