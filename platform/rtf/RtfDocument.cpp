#include "platform/rtf/RtfDocument.h"

namespace platform::rtf {

std::string TRtfParagraph::Text() const {
  std::string text;
  for (const TRtfRun& run : Runs) text += run.Text;
  return text;
}

std::string TRtfDocument::PlainText() const {
  std::string text;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (i > 0) text += '\n';
    text += Paragraphs[i].Text();
  }
  return text;
}

ERtfError::ERtfError(const std::string& reason, size_t offset)
    : Exception("RTF格式错误 (位置 " + std::to_string(offset) + "): " + reason), FOffset(offset) {}

}  // namespace platform::rtf
