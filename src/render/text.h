#pragma once

// Laying out and painting text items: titles, stickers and subtitles with
// their boxes, shadow, outline, typewriter entry and word highlight.

#include "canvas.h"
#include "document.h"

#include <QString>
#include <QStringList>

namespace ruvo::render {

struct TextLayout {
    double size = 0; // font size in pixels
    QStringList lines;
    double lh = 0; // line height
    double w = 0;  // box size
    double h = 0;
    double cx = 0; // centre in frame pixels
    double cy = 0;
};

// Sets the canvas font as a side effect and measures with it.
TextLayout layoutText(Canvas& canvas, const TextItem& item, int W, int H);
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
