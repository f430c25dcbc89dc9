// A small model of formatted text, as rich-text pages keep it: paragraphs (alignment, indents,
// bullets, line spacing) made of runs (font, size, bold, italic, underline, strike, colour).
// Text is UTF-8; a tab is "\t" and a soft line break U+2028 inside a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace platform::rtf {

// The soft line break (RTF \line) inside run text, in UTF-8.
inline constexpr std::string_view SoftBreak = "\xE2\x80\xA8";

// Character formatting of a run.
struct TRtfCharFormat {
  std::string FontName;          // empty: the reader's default font
  int32_t HalfPoints = 24;       // font size in half points (RTF \fs)
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  std::optional<uint32_t> Color;  // 0x00BBGGRR; none: the automatic colour

  bool operator==(const TRtfCharFormat&) const = default;
};

// A piece of text with one formatting.
struct TRtfRun {
  TRtfCharFormat Format;
  std::string Text;

  bool operator==(const TRtfRun&) const = default;
};

enum class TRtfAlign { Left, Center, Right, Justify };

// A paragraph: its formatting and its runs (none for an empty paragraph).
struct TRtfParagraph {
  TRtfAlign Align = TRtfAlign::Left;
  int32_t LeftIndent = 0;    // twips
  int32_t RightIndent = 0;   // twips
  int32_t FirstIndent = 0;   // twips, relative to LeftIndent (may be negative)
  bool Bullet = false;
  double LineSpacing = 1.0;  // multiple of single spacing
  std::vector<TRtfRun> Runs;

  bool operator==(const TRtfParagraph&) const = default;
  // The paragraph's text without formatting.
  std::string Text() const;
};

// A formatted text: at least one paragraph once read.
struct TRtfDocument {
  std::vector<TRtfParagraph> Paragraphs;

  bool operator==(const TRtfDocument&) const = default;
  // The whole text, paragraphs separated by "\n".
  std::string PlainText() const;
};

// RTF that cannot be read ("RTF格式错误" with the offset where reading stopped).
class ERtfError : public Exception {
public:
  ERtfError(const std::string& reason, size_t offset);
  size_t Offset() const noexcept { return FOffset; }

private:
  size_t FOffset;
};

}  // namespace platform::rtf
