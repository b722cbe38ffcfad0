#pragma once

// Laying out and painting text items: titles, stickers and subtitles with
// their boxes, shadow, outline, typewriter entry and word highlight.

#include "canvas.h"
#include "document.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo::render {

struct TextLayout {
    double size = 0; // font size in pixels
    QStringList lines;
    // One per line: below 1 for a line drawn scaled down to the wrap width
    // (a word longer than it, or words spread wider by the highlight).
    QList<double> lineScales;
    double lh = 0; // line height
    double w = 0;  // box size
    double h = 0;
    double cx = 0; // centre in frame pixels
    double cy = 0;
};

// Sets the canvas font as a side effect and measures with it.
TextLayout layoutText(Canvas& canvas, const TextItem& item, int W, int H);
// How wide the item's lines may be on a W wide frame: longer ones wrap,
// and a line still wider is drawn scaled down to it.
double wrapWidth(const TextItem& item, int W);
// How wide `line` is drawn for the item before any scaling down: when the
// item's words light up one by one, with the highlight's gaps and room for
// its widest word enlarged; else as measured. Sets the canvas font.
double lineWidth(Canvas& canvas, const TextItem& item, int W, int H, const QString& line);
// Lines of `text` no wider than maxWidth where words allow; a longer word
// stands alone on its line.
QStringList wrapText(const Canvas& canvas, const QString& text, double maxWidth);
void drawText(Canvas& canvas, int W, int H, const TextItem& item, Micros t);
// Corner radius min(r, h / 2).
void fillRoundRect(Canvas& canvas, double x, double y, double w, double h, double r);

// Pieces of `text` between runs of white space, empty pieces dropped.
QStringList splitWords(const QString& text);

// The typewriter's cut at progress p: letters appear one by one across the
// lines, a line feed costing one letter.
QStringList typedLines(const QStringList& lines, double p);

// Index of the last word started by lt (from the item's start), or -1.
int activeWord(const std::vector<Word>& words, Micros lt);

} // namespace ruvo::render
