// Character ranges of a rich text held in a QTextDocument, counted as the rich-text page's
// script functions count them: one position per character, one for each paragraph end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QTextDocument;
class QTextCursor;

// The text from `start` to `end` (end < 0: to the end of the text), positions clamped to the
// text. A paragraph end becomes "\r" and a soft line break (U+2028) "\r\n".
[[nodiscard]] std::string RichTextRange(const QTextDocument& doc, int32_t start, int32_t end);

// Replaces the cursor's selection with `text`: CR LF, CR and LF end a paragraph, a vertical tab
// (the soft break of other editors) becomes a soft line break.
void RichTextInsert(QTextCursor& cursor, std::string_view text);

// The position where line `line` (from 0, as the document's layout wraps it) begins; -1 when
// there is no such line.
[[nodiscard]] int32_t RichTextLineIndex(const QTextDocument& doc, int32_t line);

// The number of characters of the line holding position `index`, without its line break; -1
// for a position outside the text.
[[nodiscard]] int32_t RichTextLineLength(const QTextDocument& doc, int32_t index);

// The number of positions of the text (paragraph ends between paragraphs included).
[[nodiscard]] int32_t RichTextLength(const QTextDocument& doc);
