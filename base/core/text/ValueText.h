// Text forms of values shared by the XML value helpers and TSysUtils.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DateTime.h"

namespace value_text {

// Every line break (CR LF, CR, LF) as CR LF.
std::string AdjustLineBreaks(std::string_view text);
// Lines each ended by CR LF (SplitLines of TextHelpers.h reads them back).
std::string JoinLines(const std::vector<std::string>& lines);
// "yyyy-M-d hh:mm:ss" (the date alone at midnight), and back; the reader raises
// EConvertError ("'<text>' is not a valid date and time") for a malformed text.
std::string DateTimeToText(TDateTime value);
TDateTime TextToDateTime(std::string_view text);
// The low 32 bits of a 64-bit decimal parse; 0 when the text is no number.
int64_t TextToInt64(std::string_view text) noexcept;
// A real; 0 when the text is no number.
double TextToFloat(std::string_view text) noexcept;
// Splits "count<sep>item<sep>item..." into the count (0 when no number) and at most count
// items. Raises Exception "数据格式错误" + CR LF + `errorText` for a negative count or one far
// beyond what the text holds, before anything is allocated for it.
std::vector<std::string_view> SplitCounted(std::string_view text, char separator, size_t& count,
                                           std::string_view errorText);

}  // namespace value_text
