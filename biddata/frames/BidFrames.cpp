#include "biddata/frames/BidFrames.h"

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"

void LoadFrameKeepingOnFailure(TStream& stream, TDataPageBase& page, const std::function<void(TStream&)>& load) {
  TMemoryStream before;
  page.SaveToStream(before);
  try {
    load(stream);
  } catch (...) {
    before.SetPosition(0);
    load(before);
    throw;
  }
}
