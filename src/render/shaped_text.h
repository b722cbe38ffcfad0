#pragma once

// One line of text shaped for measuring and drawing, with colour bitmap
// emoji at the size asked for.
//
// Qt 6.4's FreeType engine scales a colour bitmap strike (CBDT, as in Noto
// Color Emoji) by the pixel size over the strike's height, its ascender
// minus its descender, where FreeType's own metrics and browsers scale it
// by the pixel size over the strike's ppem. For Noto Color Emoji (ppem 109,
// height 128) every emoji is then measured and drawn 15 % too small, and
// sits low on the line. The runs of such faces are therefore asked of Qt at
// the pixel size that makes its scale the right one, and the glyphs after
// them move along by what the emoji gained.
//
// Any thread: a QTextLayout of the caller's own and immutable fonts.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QString>

namespace ruvo::render {

struct ShapedText {
    // Glyph positions from the line's top left, the baseline at `ascent`.
    QList<QGlyphRun> runs;
    double advance = 0;
    // The largest ascent and descent of the faces the line uses.
    double ascent = 0;
    double descent = 0;
};

ShapedText shapeText(const QString& text, const QFont& font);

// Whether the face draws in colour (bitmaps or layered glyphs), so that it
// has no outline to stroke.
bool isColorFace(const QRawFont& raw);

} // namespace ruvo::render
