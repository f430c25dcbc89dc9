// Writes the formatted-text model as RTF.
#pragma once

#include <string>

#include "platform/rtf/RtfDocument.h"

namespace platform::rtf {

// RTF bytes of `doc`: "\ansi\ansicpg936", fonts with "\fcharset134" (their names in code page
// 936), a colour table of the colours used, every character outside ASCII as \uN followed by its
// code-page-936 bytes for readers without Unicode ("?" when it has none), paragraphs separated by
// \par. ReadRtf gives `doc` back.
[[nodiscard]] std::string WriteRtf(const TRtfDocument& doc);

}  // namespace platform::rtf
