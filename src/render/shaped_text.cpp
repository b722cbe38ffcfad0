#include "shaped_text.h"

#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ruvo::render {

namespace {

struct Strike {
    double ppem;
    double height; // ascender minus descender, in the strike's pixels
};

// The CBLC strike FreeType draws a size from, as Qt picks it: the smallest
// of at least that size, else the largest. Nothing for a face without
// strikes, or one whose strikes Qt scales rightly.
std::optional<Strike> misscaledStrike(const QRawFont& raw) {
    constexpr qsizetype kHeader = 8, kRecord = 48;
    const QByteArray cblc = raw.fontTable("CBLC");
    if (cblc.size() < kHeader) return std::nullopt;
    const auto count = qFromBigEndian<quint32>(cblc.constData() + 4);
    const double size = raw.pixelSize();
    std::optional<Strike> chosen;
    for (quint32 i = 0; i < count && kHeader + (i + 1) * kRecord <= cblc.size(); ++i) {
        const char* record = cblc.constData() + kHeader + i * kRecord;
        // (FreeType takes a descender of either sign as below the baseline.)
        const int ascender = static_cast<signed char>(record[16]);
        const int descender = std::abs(static_cast<signed char>(record[17]));
        const double ppem = static_cast<unsigned char>(record[45]);
        if (ppem <= 0 || ascender + descender <= 0) continue;
        const Strike strike{ppem, static_cast<double>(ascender + descender)};
        const bool better =
            !chosen || (strike.ppem >= size ? chosen->ppem < size || strike.ppem < chosen->ppem
                                            : chosen->ppem < size && strike.ppem > chosen->ppem);
        if (better) chosen = strike;
    }
    if (!chosen || chosen->height == chosen->ppem) return std::nullopt;
    return chosen;
}

// What one glyph of a misscaled strike gains at its right size: from where
// it ended before, every glyph further right moves along by that.
struct Growth {
    double from;
    double by;
};

// The run's glyphs at their right size: the strike's own advances scaled by
// size / ppem, drawn at the pixel size that gives Qt that scale. (Qt puts
// all glyphs of one face in one run, wherever they lie on the line.)
void rescale(QGlyphRun& run, const Strike& strike, std::vector<Growth>& growths) {
    QRawFont raw = run.rawFont();
    const double size = raw.pixelSize();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QRawFont unscaled = raw;
    unscaled.setPixelSize(strike.height); // Qt's scale of one: the strike's pixels
    const QList<QPointF> own = unscaled.advancesForGlyphIndexes(glyphs);
    const QList<QPointF> drawn = raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        growths.push_back(
            {positions[i].x() + drawn[i].x(), own[i].x() * size / strike.ppem - drawn[i].x()});
    raw.setPixelSize(size * strike.height / strike.ppem);
    run.setRawFont(raw);
}

} // namespace

ShapedText shapeText(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped;
    if (!line.isValid()) return shaped;
    shaped.advance = line.horizontalAdvance();
    shaped.ascent = line.ascent();
    shaped.descent = line.descent();
    shaped.runs = layout.glyphRuns();
    std::vector<Growth> growths;
    for (QGlyphRun& run : shaped.runs) {
        const std::optional<Strike> strike = misscaledStrike(run.rawFont());
        if (!strike) continue;
        rescale(run, *strike, growths);
        shaped.ascent = std::max(shaped.ascent, run.rawFont().ascent());
        shaped.descent = std::max(shaped.descent, run.rawFont().descent());
    }
    for (const Growth& growth : growths)
        shaped.advance += growth.by;
    // Glyphs move along by what the glyphs left of them gained; all from the
    // baseline.
    for (QGlyphRun& run : shaped.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) {
            double shift = 0;
            for (const Growth& growth : growths)
                if (p.x() >= growth.from - 1e-6) shift += growth.by;
            p += QPointF(shift, -line.ascent());
        }
        run.setPositions(positions);
    }
    return shaped;
}

bool isColorFace(const QRawFont& raw) {
    // The bitmaps' small index stands for their data, which a copy of would
    // cost megabytes for each line.
    return !raw.fontTable("CBLC").isEmpty() || !raw.fontTable("COLR").isEmpty() ||
           !raw.fontTable("sbix").isEmpty();
}

} // namespace ruvo::render
