// What the frames of the bid tables share: the check that a stored frame is of the reader's own
// table type (two frame classes share one file identity), a load that leaves the frame as it
// was when the stream turns out bad, and the request that brings a frame to the front.
#pragma once

#include <cstdint>
#include <functional>

#include "tables/TableFrame.h"

class TStream;

// Raises EReadError "错误的文件类型", with the stream put back, when the page header at the
// stream's position is not the page's own file tag and table type.
void RequireStoredTableType(TStream& stream, const TDataPageBase& page);

// Runs `load` on the stream after RequireStoredTableType; when it raises, the page's state from
// before (its own stream form, taken first) is loaded back and the failure passed on.
void LoadFrameKeepingOnFailure(TStream& stream, TDataPageBase& page, const std::function<void(TStream&)>& load);

// Posts WM_SHOWTABLE to the views of the frame's document. A queued message must not carry an
// object that may be gone, so it carries the live ID of the frame's item table, whose owner
// table is the frame.
void PostShowFrame(TFrameBase& frame, int32_t itemTableLiveID);
