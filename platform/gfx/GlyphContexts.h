// Which glyphs of a font take part in shaping across characters: the first glyph of a ligature,
// a kerning pair or a contextual substitution that the shaper applies to horizontal text by
// default. A text free of them comes out of the shaper as its characters shaped one by one.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

// `gsub` and `gpos` are the font's tables of those names (empty when it has none). The result
// holds one flag per glyph below `glyphCount`; nullopt when a table cannot be read.
std::optional<std::vector<bool>> ContextGlyphs(const QByteArray& gsub, const QByteArray& gpos, int glyphCount);
