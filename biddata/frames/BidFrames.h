// A load of a bid frame that leaves the frame as it was when the stream turns out bad.
#pragma once

#include <functional>

class TDataPageBase;
class TStream;

// Runs `load` on the stream; when it raises, the page's state from before (its own stream form,
// taken first) is loaded back and the failure passed on.
void LoadFrameKeepingOnFailure(TStream& stream, TDataPageBase& page, const std::function<void(TStream&)>& load);
