#include "biddata/BidFrames.h"

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "base/doc/Doc.h"
#include "biddata/GenTblBase.h"

void RequireStoredTableType(TStream& stream, const TDataPageBase& page) {
  const int64_t start = stream.Position();
  // The page header: tag, version, name, attribute, table name, status, type.
  std::string tag, name, tableName;
  int32_t version = 0, attrib = 0, status = 0, type = 0;
  bool ours = false;
  try {
    StreamReadStr(stream, tag);
    if (tag == page.Head.FileID) {
      StreamReadInt(stream, version);
      StreamReadStr(stream, name);
      StreamReadInt(stream, attrib);
      StreamReadStr(stream, tableName);
      StreamReadInt(stream, status);
      StreamReadInt(stream, type);
      ours = type == page.TableType();
    }
  } catch (const std::exception&) {
    ours = false;
  }
  stream.SetPosition(start);
  if (!ours) throw EReadError("错误的文件类型");
}

void LoadFrameKeepingOnFailure(TStream& stream, TDataPageBase& page, const std::function<void(TStream&)>& load) {
  RequireStoredTableType(stream, page);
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

void PostShowFrame(TFrameBase& frame, int32_t itemTableLiveID) {
  if (TDoc* doc = frame.ParentDoc()) doc->PostMessageToForm(WM_SHOWTABLE, 0, itemTableLiveID);
}
