// Reads RTF into the formatted-text model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtf/RtfDocument.h"

namespace platform::rtf {

// Limits of what the reader accepts.
inline constexpr size_t MaxRtfBytes = 64u * 1024 * 1024;
inline constexpr int MaxRtfDepth = 256;
inline constexpr size_t MaxRtfTableEntries = 4096;  // fonts, colours

// What a read left out: groups skipped by kind ("pict", "object", "field instruction",
// "header", "table layout", unknown "\*" destinations ...) and control words that have no place
// in the model, each named once in the order first met.
struct TRtfReadLog {
  std::vector<std::string> SkippedGroups;
  std::vector<std::string> IgnoredWords;
  // One line naming all of it; empty when nothing was left out.
  std::string ToString() const;
};

// Reads RTF bytes: code pages from \ansicpg and the fonts' \fcharset (through the code-page
// helper), \uN with \ucN, font and colour tables, \par, \line, \tab. Pictures, embedded
// objects and field instructions are skipped (their text results kept); table rows become
// paragraphs with the cells separated by tabs. Raises ERtfError for input that is not RTF,
// unbalanced or truncated, nested deeper than MaxRtfDepth, larger than MaxRtfBytes, or with a
// font or colour table over MaxRtfTableEntries. `log`, when given, receives what was left out.
[[nodiscard]] TRtfDocument ReadRtf(std::string_view rtf, TRtfReadLog* log = nullptr);

}  // namespace platform::rtf
