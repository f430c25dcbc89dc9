// The bridge between RTF bytes (the form rich-text pages store) and Qt's QTextDocument (the
// form that is edited, laid out and printed), through the formatted-text model of platform/rtf.
// Kept: paragraphs with alignment, indents, bullets and line spacing; runs with font, size,
// bold, italic, underline, strike and colour; tabs; soft line breaks (U+2028 in both forms).
#pragma once

#include <string>
#include <string_view>

#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/RtfReader.h"

#include <memory>

class QTextDocument;

// A new, empty text document as rich-text pages use it: default font "宋体" 12 pt, laid out at
// 96 pixels per inch whatever the screen (so a layout does not depend on the display).
[[nodiscard]] std::unique_ptr<QTextDocument> NewRichTextDocument();

// Replaces the content of `doc` with the RTF text. Raises platform::rtf::ERtfError
// ("RTF格式错误 ...") for bytes that are not readable RTF, leaving `doc` as it was. What the
// reader left out goes to `log` when given, and to the program's log.
void RtfToTextDocument(std::string_view rtf, QTextDocument& doc,
                       platform::rtf::TRtfReadLog* log = nullptr);

// The RTF bytes of the whole content of `doc`.
[[nodiscard]] std::string TextDocumentToRtf(const QTextDocument& doc);

// Replaces the content of `doc` with the model's paragraphs.
void ModelToTextDocument(const platform::rtf::TRtfDocument& model, QTextDocument& doc);

// The model of the whole content of `doc`.
[[nodiscard]] platform::rtf::TRtfDocument TextDocumentToModel(const QTextDocument& doc);
