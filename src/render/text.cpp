/*
 * Lays out text items and paints them on a canvas, in frame pixels. The layout step sets the
 * item's font, wraps the text and gives each line a scale that makes it fit; the drawing step
 * computes that same layout, adds the entry and exit animation to the item's pose, then paints
 * boxes, shadow and letters in that order. Widths are measured with whatever font the canvas
 * holds, so the font must be set before any helper that measures. Items pass through the same
 * limits on every public path that sizes them, so measured and drawn widths agree.
 */
#include "text.h"

#include "fonts.h"
#include "look_limits.h"
#include "looks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ruvo::render {

namespace {

// A text that cssColor cannot turn into a colour gives the fallback, so a bad colour in a project
// never stops the drawing.
QColor colorOr(const std::string& text, const QColor& fallback) {
    return cssColor(text).value_or(fallback);
}

bool isSticker(const TextItem& item) {
    return item.style.sticker.value_or(false);
}

bool hasOutline(const TextItem& item) {
    return !isSticker(item) && item.style.stroke && item.style.stroke->width > 0;
}

// The outline goes down first and the letters over it. A stroke is centred on the glyph's edge, so
// its inner half is covered by the fill; doubling the width leaves the asked width visible
// outside. At S = 100 and width 0.05 the line is 10 pixels wide and 5 of them show.
void outlineAndLetters(Canvas& canvas, const TextItem& item, double S, const QString& text,
                       double x, double y, const QColor& letters) {
    if (hasOutline(item)) {
        canvas.setLineWidth(S * item.style.stroke->width * 2);
        canvas.setStrokeStyle(colorOr(item.style.stroke->color, Qt::black));
        canvas.strokeText(text, x, y);
    }
    canvas.setFillStyle(letters);
    canvas.fillText(text, x, y);
}

// The gap between the words of the word highlight.
double wordGap(const Canvas& canvas, const TextItem& item, double S) {
    double gap = std::max(canvas.measureText(" "), S * 0.3);
    // The outline widens the words beyond their measured widths, so the gap grows with it: at S =
    // 100, a space of 25 is raised to 30, and a stroke of 0.05 makes it 35.
    if (item.style.stroke) gap += S * item.style.stroke->width;
    return gap;
}

std::vector<double> wordWidths(const Canvas& canvas, const QStringList& words) {
    std::vector<double> widths;
    for (const QString& word : words)
        widths.push_back(canvas.measureText(word));
    return widths;
}

bool pops(const TextItem& item) {
    return item.style.highlight && item.style.highlight->mode == "pop";
}

// The width of a line laid out word by word, `grown` being what the
// enlarged word of the pop highlight adds to its own width.
double wordLineWidth(const std::vector<double>& widths, double gap, double grown) {
    double sum = grown;
    for (double w : widths)
        sum += w;
    // There is one gap fewer than there are words, and the max keeps an empty line from getting a
    // negative width. Widths 40 and 60 with a gap of 10 and 10.8 grown give 120.8.
    return sum + gap * std::max<double>(0, static_cast<double>(widths.size()) - 1);
}

// The pop highlight enlarges the active word about its centre; the words
// beside it make room, so that it never covers them.
constexpr double kPop = 1.18;

// Whether the item's words light up one by one when no typewriter runs.
bool highlightable(const TextItem& item) {
    // The active word is an index into item.words but is matched by counting the words of the
    // text, so the highlight is used only when both counts agree.
    return item.words && item.style.highlight &&
           splitWords(QString::fromStdString(item.text)).size() ==
               static_cast<qsizetype>(item.words->size());
}

// How wide a line is drawn before it is scaled down to fit: word by word
// with room for the widest word enlarged, so that the scale stays the same
// whichever word lights up; else as measured.
double fitWidth(const Canvas& canvas, const TextItem& item, double S, const QString& line) {
    if (!highlightable(item)) return canvas.measureText(line);
    const std::vector<double> widths = wordWidths(canvas, splitWords(line));
    const double widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    return wordLineWidth(widths, wordGap(canvas, item, S), pops(item) ? widest * (kPop - 1) : 0);
}

// Expects the origin at the item's centre, as drawText sets it. Each line is laid out from its
// left edge, half its width before the origin, and `n` counts words across all lines so that it
// can be compared with the index from activeWord.
void drawHighlightedWords(Canvas& canvas, const TextItem& item, const TextLayout& layout, Micros lt,
                          double y0) {
    const double S = layout.size;
    const auto& words = *item.words;
    const Highlight& highlight = *item.style.highlight;
    // Before the first word starts this is -1, which no `n` equals, so all words get the plain
    // colour.
    const int active = activeWord(words, lt);
    const double gap = wordGap(canvas, item, S);
    const QColor highlightColor = colorOr(highlight.color, Qt::black);
    const QColor color = colorOr(item.style.color, Qt::black);

    canvas.setTextAlign(TextAlign::Left);
    int n = 0;
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const QStringList lineWords = splitWords(layout.lines[i]);
        const std::vector<double> widths = wordWidths(canvas, lineWords);
        const auto count = static_cast<int>(lineWords.size());
        // With words 3 to 5 on this line, n is 3 and count is 3; an active word 4 is then the
        // line's own word 1.
        const bool popsHere = highlight.mode == "pop" && active >= n && active < n + count;
        const double grown =
            popsHere ? widths[static_cast<std::size_t>(active - n)] * (kPop - 1) : 0;
        canvas.save();
        canvas.translate(0, y0 + static_cast<double>(i) * layout.lh);
        canvas.scale(layout.lineScales[i], layout.lineScales[i]);
        double x = -wordLineWidth(widths, gap, grown) / 2;
        for (qsizetype j = 0; j < lineWords.size(); ++j, ++n) {
            const double ww = widths[static_cast<std::size_t>(j)];
            const bool isActive = n == active;
            canvas.save();
            if (isActive && highlight.mode == "box") {
                // The inner save confines the cleared shadow to the box, and the word drawn over
                // it keeps its shadow.
                canvas.save();
                canvas.clearShadow();
                canvas.setFillStyle(highlightColor);
                fillRoundRect(canvas, x - S * 0.14, -layout.lh / 2 + S * 0.02, ww + 2 * S * 0.14,
                              layout.lh * 0.96, S * 0.22);
                canvas.restore();
            }
            double room = ww, at = x;
            if (isActive && highlight.mode == "pop") {
                room = ww * kPop;
                const double centre = x + room / 2;
                // Scaling between the two translations enlarges the word about its centre. A word
                // 100 wide at x = 0 gets room 118, centre 59 and starts at 9; enlarged, it spans 0
                // to 118 and fills its room exactly.
                canvas.translate(centre, 0);
                canvas.scale(kPop, kPop);
                canvas.translate(-centre, 0);
                at = centre - ww / 2;
            }
            // In box mode the box carries the highlight colour, so the letters keep their own or
            // they would vanish into it.
            const bool tinted = isActive && highlight.mode != "box";
            outlineAndLetters(canvas, item, S, lineWords[j], at, 0,
                              tinted ? highlightColor : color);
            canvas.restore();
            x += room + gap;
        }
        canvas.restore();
    }
}

} // namespace

QStringList splitWords(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// For "abc" and "de" the total is 6 with the line feed. At p = 0.85 the budget is 5: "abc" takes 4
// and leaves 1, giving "d". A line not reached yet comes back empty instead of being dropped, so
// indexes still match the layout's line scales.
QStringList typedLines(const QStringList& lines, double p) {
    const qsizetype total = lines.join('\n').size();
    auto budget = static_cast<qsizetype>(std::floor(static_cast<double>(total) * p));
    QStringList out;
    for (const QString& line : lines) {
        // QString::left returns the whole string for a negative length, so without the max the
        // lines past the budget would appear in full.
        out.push_back(line.left(std::max<qsizetype>(0, budget)));
        budget -= line.size() + 1;
    }
    return out;
}

// A word stays active through the pause after it, until a later one starts, because only start
// times are compared.
int activeWord(const std::vector<Word>& words, Micros lt) {
    int active = -1;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].start <= lt) active = static_cast<int>(i);
    return active;
}

// Fills each line greedily and joins words with one space, whatever white space stood between
// them. An empty paragraph still gives an empty line, so blank lines keep their height and the
// result has at least one line.
QStringList wrapText(const Canvas& canvas, const QString& text, double maxWidth) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QString line;
        for (const QString& word : splitWords(paragraph)) {
            const QString candidate = line.isEmpty() ? word : line + ' ' + word;
            // Without the second test, a first word wider than maxWidth would push an empty line
            // ahead of itself.
            if (canvas.measureText(candidate) > maxWidth && !line.isEmpty()) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {

// Sets the item's font on the canvas and gives its size in pixels.
double setItemFont(Canvas& canvas, const TextItem& item, int W, int H) {
    ensureFonts();
    const double k = item.transform.scale == 0 ? 1 : item.transform.scale;
    // The size follows the frame's shorter side, so portrait and landscape match: 0.05 on 1080 by
    // 1920 at scale 1 gives 96.12, rounded to 96. A scale of 0 counts as 1.
    const double S = roundHalfUp(item.style.size * std::min(W, H) * 1.78 * k);
    const int px = static_cast<int>(S);
    canvas.setFont(isSticker(item) ? stickerFont(px)
                                   : textFont(px, item.style.bold, item.style.italic));
    return S;
}

double wrapWidthOf(const TextItem& item, int W) {
    const double k = item.transform.scale == 0 ? 1 : item.transform.scale;
    // Enlarging an item widens its wrap width too, but shrinking it does not narrow it: on a 1080
    // frame, scale 1 or 0.5 gives 907.2 and scale 2 gives 1814.4.
    return W * 0.84 * std::max(1.0, k);
}

} // namespace

double wrapWidth(const TextItem& item, int W) {
    return wrapWidthOf(withinLimits(item), W);
}

double lineWidth(Canvas& canvas, const TextItem& stored, int W, int H, const QString& line) {
    const TextItem item = withinLimits(stored);
    const double S = setItemFont(canvas, item, W, H);
    return fitWidth(canvas, item, S, line);
}

TextLayout layoutText(Canvas& canvas, const TextItem& stored, int W, int H) {
    const TextItem item = withinLimits(stored);
    const TextStyle& style = item.style;
    TextLayout layout;
    layout.size = setItemFont(canvas, item, W, H);
    const double limit = wrapWidthOf(item, W);
    layout.lines = wrapText(canvas, QString::fromStdString(item.text), limit);
    layout.lh = layout.size * 1.14;
    // Gives an empty text a box of some width.
    double widest = layout.size * 0.5;
    for (const QString& line : layout.lines) {
        const double fit = fitWidth(canvas, item, layout.size, line);
        // Fitting uses the width with highlight gaps, while the box below uses the plain measured
        // one. With a limit of 900 and a fit of 1000 the scale is 0.9, and a line measured at 950
        // counts as 855.
        layout.lineScales.push_back(fit > limit ? limit / fit : 1.0);
        widest = std::max(widest, canvas.measureText(line) * layout.lineScales.back());
    }
    const double P = style.background ? layout.size * style.background->padding : 0;
    layout.w = widest + 2 * P + layout.size * 0.2;
    layout.h = static_cast<double>(layout.lines.size()) * layout.lh + P * 0.7;
    // The position is in halves of the frame from its centre: on a 1080 frame, x = 0 is 540, x = 1
    // is 1080 and x = -1 is 0.
    layout.cx = W / 2.0 + item.transform.x * W / 2;
    layout.cy = H / 2.0 + item.transform.y * H / 2;
    return layout;
}

void fillRoundRect(Canvas& canvas, double x, double y, double w, double h, double r) {
    canvas.beginPath();
    canvas.roundRect(x, y, w, h, std::min(r, h / 2));
    canvas.fill();
}

void drawText(Canvas& canvas, int W, int H, const TextItem& stored, Micros t) {
    const TextItem item = withinLimits(stored);
    const TextLayout layout = layoutText(canvas, item, W, H);
    const double S = layout.size;
    Pose pose{0, 0, 1, item.transform.rotation, item.transform.opacity};
    const Micros lt = t - item.start;
    QStringList lines = layout.lines;
    bool typing = false;
    if (item.animIn) {
        const double p = entryProgress(*item.animIn, item.start, t);
        if (item.animIn->id == "type") {
            typing = p < 1;
            // Only the drawn letters are cut. Boxes, line positions and scales stay those of the
            // full layout, so nothing jumps while typing.
            if (typing) lines = typedLines(layout.lines, p);
        } else if (const auto entry = animationPose(item.animIn, p)) {
            accumulate(pose, *entry, 0.5);
        }
    }
    if (item.animOut)
        if (const auto exit = animationPose(
                item.animOut, exitProgress(*item.animOut, item.start + item.duration, t)))
            accumulate(pose, *exit, 0.5);
    // Leaves before the save below, so the canvas state stack stays balanced.
    if (pose.a <= 0.001 || pose.s <= 0.001) return;

    canvas.save();
    // The origin moves to the item's centre first, so the rotation and scale that follow turn
    // about it.
    canvas.translate(layout.cx + pose.dx * W / 2, layout.cy + pose.dy * H / 2);
    if (pose.r != 0) canvas.rotate(pose.r);
    if (pose.s != 1) canvas.scale(pose.s, pose.s);
    canvas.setGlobalAlpha(std::min(1.0, pose.a));
    canvas.setTextAlign(TextAlign::Center);
    // Middle of the first line, with the block centred on the origin: three lines of height 114
    // lie at -114, 0 and 114.
    const double y0 = -(static_cast<double>(layout.lines.size()) - 1) * layout.lh / 2;

    const TextStyle& style = item.style;
    if (style.background && !isSticker(item)) {
        const double P = S * style.background->padding;
        canvas.setFillStyle(colorOr(style.background->color, Qt::black));
        for (qsizetype i = 0; i < layout.lines.size(); ++i) {
            const double lw = canvas.measureText(layout.lines[i]) * layout.lineScales[i];
            const double yi = y0 + static_cast<double>(i) * layout.lh;
            fillRoundRect(canvas, -lw / 2 - P, yi - layout.lh / 2 - P * 0.35, lw + 2 * P,
                          layout.lh + P * 0.7, S * style.background->radius);
        }
    }
    // Set after the boxes are painted, so that it falls from the letters and not from the boxes.
    if (style.shadow)
        canvas.setShadow(colorOr(style.shadow->color, Qt::transparent), S * style.shadow->blur,
                         S * style.shadow->x, S * style.shadow->y);

    canvas.beginGroup();
    // While the typewriter runs, lines are cut inside words and no longer match the word list, so
    // they are drawn plain.
    if (highlightable(item) && !typing) {
        drawHighlightedWords(canvas, item, layout, lt, y0);
    } else {
        const QColor color = colorOr(style.color, Qt::black);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double yi = y0 + static_cast<double>(i) * layout.lh;
            const double scale = layout.lineScales[i];
            if (scale == 1) {
                outlineAndLetters(canvas, item, S, lines[i], 0, yi, color);
                continue;
            }
            canvas.save();
            canvas.translate(0, yi);
            canvas.scale(scale, scale);
            outlineAndLetters(canvas, item, S, lines[i], 0, 0, color);
            canvas.restore();
        }
    }
    canvas.endGroup();
    canvas.restore();
}

} // namespace ruvo::render
