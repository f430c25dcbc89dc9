// The debugger's own images: tool bar buttons drawn as a coloured disc or square with a glyph.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// An icon of `size` pixels: a disc (`round`) or rounded square in the colour with the glyph in
// white.
QIcon GlyphIcon(QColor colour, const QString& glyph, int size, bool round);
