/*
 * Checks text from layout to pixels. layoutText sets the canvas font, wraps the text and returns
 * its size, lines, centre and box; drawText paints an item at a given time, which decides the
 * highlighted word and how far an entry animation has come. Layout tests compare numbers, while
 * drawing tests paint on a plain backdrop and count or locate pixels by colour, so their colours
 * must be ones the predicates can tell apart. Since layoutText leaves its font on the canvas, a
 * later measureText gives widths in the font of the last layout.
 */
#include "text.h"

#include "fonts.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

namespace ruvo::render {

using namespace testing;

namespace {

int countPixels(const QImage& image, const std::function<bool(QColor)>& match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}

// White letters fail on red and blue and a black backdrop fails on green, so what counts is the
// highlight colour, with some room for smoothed edges.
bool greenish(QColor c) {
    return c.green() > 150 && c.red() < 80 && c.blue() < 80;
}

// Every line fits, or is one word; the next line's first word would not fit.
void expectGreedyWrap(const Canvas& canvas, const QStringList& lines, double maxWidth) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList words = splitWords(lines[i]);
        EXPECT_TRUE(canvas.measureText(lines[i]) <= maxWidth || words.size() == 1) << i;
        if (i + 1 < lines.size()) {
            EXPECT_GT(canvas.measureText(lines[i] + ' ' + splitWords(lines[i + 1]).front()),
                      maxWidth);
        }
    }
}

// Makes an item of three seconds with one timing per start. The timings all carry the text "w", so
// a highlight that appears cannot depend on their words matching the item's text.
TextItem subtitle(std::string text, std::vector<Micros> starts) {
    TextItem item = createTextItem(std::move(text), 0, 3 * kSecond);
    item.transform.y = 0;
    std::vector<Word> words;
    for (Micros s : starts)
        words.push_back({"w", s, s + 300000, {}});
    item.words = words;
    item.style.highlight = Highlight{"#00ff00", "color", {}};
    return item;
}

// The columns where any pixel matches.
std::pair<int, int> columnsOf(const QImage& image, const std::function<bool(QColor)>& match) {
    // With no match the result is {width, -1}, a right edge before the left one, so callers can
    // tell an empty result from a one-column match.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y))) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
}

} // namespace

TEST(TextLayout, FontSizeLineHeightAndCentre) {
    QImage image = blankFrame(4, 4);
    Canvas canvas(image);
    TextItem item = createTextItem("Hola", 0);
    item.style.size = 0.06;
    item.transform.x = 0.5;
    item.transform.y = 0.45;
    const TextLayout layout = layoutText(canvas, item, 1080, 1920);
    // The size is a share of the frame height in whole pixels: 1920 * 0.06 = 115.2 gives 115, and
    // the line height and widths below follow from the rounded 115.
    EXPECT_EQ(layout.size, 115);
    EXPECT_DOUBLE_EQ(layout.lh, 115 * 1.14);
    EXPECT_NEAR(layout.lh, 131.1, 1e-9);
    EXPECT_EQ(canvas.font().pixelSize(), 115);
    EXPECT_EQ(canvas.font().weight(), QFont::Black);
    EXPECT_EQ(layout.lines, QStringList{"Hola"});
    // Positions count from the frame centre in half frames, so 0.5 gives 540 + 270 = 810 across
    // and 0.45 gives 960 + 432 = 1392 down.
    EXPECT_DOUBLE_EQ(layout.cx, 540 + 0.5 * 540);
    EXPECT_DOUBLE_EQ(layout.cy, 960 + 0.45 * 960);
    EXPECT_NEAR(layout.w, canvas.measureText("Hola") + 115 * 0.2, 1e-9);
    EXPECT_NEAR(layout.h, 131.1, 1e-9);

    item.style.background = TextBox{"#000", 0.3, 0.4, {}};
    item.style.bold = false;
    const TextLayout boxed = layoutText(canvas, item, 1080, 1920);
    EXPECT_EQ(canvas.font().weight(), QFont::DemiBold);
    // Padding is 0.4 * 115 = 46 px. It is added in full on both sides of the width, on top of the
    // 23 px that a text without a box also gets, but the height grows by just 0.7 of it in total,
    // 32.2 px.
    EXPECT_NEAR(boxed.w, canvas.measureText("Hola") + 2 * 46 + 23, 1e-9);
    EXPECT_NEAR(boxed.h, 131.1 + 46 * 0.7, 1e-9);
}

TEST(TextLayout, WrapWidthFollowsTheScaleAboveOne) {
    QImage image = blankFrame(4, 4);
    Canvas canvas(image);
    const std::string text = "uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece "
                             "catorce quince dieciseis diecisiete dieciocho diecinueve veinte";
    // The wrap width is 0.84 of the frame width times the scale, with scales below 1 counted as 1:
    // scale 2 gives 1080 * 1.68 = 1814.4 px, while 0.5 and 1 both give 907.2 px.
    for (const auto& [scale, factor] :
         {std::pair{2.0, 1.68}, std::pair{0.5, 0.84}, std::pair{1.0, 0.84}}) {
        TextItem item = createTextItem(text, 0);
        item.transform.scale = scale;
        const TextLayout layout = layoutText(canvas, item, 1080, 1920);
        EXPECT_GT(layout.lines.size(), 1) << scale;
        expectGreedyWrap(canvas, layout.lines, 1080 * factor);
        // Joining the lines again must give the text back, so wrapping neither drops, repeats nor
        // reorders a word.
        EXPECT_EQ(splitWords(layout.lines.join(' ')).join(' ').toStdString(), text);
    }
}

TEST(TextLayout, WrapKeepsLongWordsAndParagraphs) {
    QImage image = blankFrame(4, 4);
    Canvas canvas(image);
    canvas.setFont(QFont("Archivo"));
    // A word is never split, even when it is wider than the limit. Runs of spaces become one
    // space, but an empty line between paragraphs is kept as a line of its own.
    EXPECT_EQ(wrapText(canvas, "supercalifragilistico", 10), QStringList{"supercalifragilistico"});
    EXPECT_EQ(wrapText(canvas, "a  b\n\nc", 1000), (QStringList{"a b", "", "c"}));
    EXPECT_EQ(wrapText(canvas, "ab cd", 1), (QStringList{"ab", "cd"}));
}

// A sticker of 173 px (size 0.09 on a 1080 x 1920 frame) and a line with
// emoji just wider than its wrap width take the browser's widths (215.85
// and 608.49 px): drawn 15 % too small they measured 182.75 and 572.88, and
// the line stayed whole.
TEST(TextLayout, EmojiTakeTheirFullWidth) {
    QImage image = blankFrame(4, 4);
    Canvas canvas(image);
    TextItem sticker = createTextItem(QString::fromUcs4(U"\U0001F600").toStdString(), 0);
    sticker.style.sticker = true;
    sticker.style.size = 0.09;
    const TextLayout layout = layoutText(canvas, sticker, 1080, 1920);
    EXPECT_EQ(layout.size, 173);
    EXPECT_NEAR(layout.w, 215.85 + 173 * 0.2, 0.5);

    canvas.setFont(textFont(96, true, false));
    // The limit of 590 lies between the two widths given above, so the line breaks only if the
    // emoji are measured at full width. The pair has no space inside and moves down as one word.
    EXPECT_EQ(wrapText(canvas, QString::fromUcs4(U"Vamos \U0001F680\U0001F680"), 590),
              (QStringList{"Vamos", QString::fromUcs4(U"\U0001F680\U0001F680")}));
}

// A word wider than the wrap width, alone on its line, is drawn scaled down
// to it, with or without the word highlight; it was cut off at both edges.
TEST(TextDrawing, AWordWiderThanTheFrameIsScaledDownToFit) {
    constexpr int W = 540, H = 960;
    for (const bool highlighted : {false, true}) {
        TextItem item = createTextItem("Electroencefalografistas", 0);
        if (highlighted) item = subtitle("Electroencefalografistas", {0});
        // The style is set after the item may have been replaced, so the plain and the highlighted
        // case share size, colour and outline.
        item.style.size = 0.058;
        item.style.color = "#ffffff";
        item.style.stroke = Stroke{"#000000", 0.16, {}};
        QImage image = blankFrame(W, H, QColor("#00ff00"));
        Canvas canvas(image);
        const TextLayout layout = layoutText(canvas, item, W, H);
        ASSERT_EQ(layout.lines.size(), 1);
        // A scale clearly below 1 shows that the word really was too wide; otherwise the edge
        // checks below would pass without any scaling.
        EXPECT_LT(layout.lineScales[0], 0.9) << highlighted;
        EXPECT_NEAR(canvas.measureText(layout.lines[0]) * layout.lineScales[0], wrapWidth(item, W),
                    highlighted ? 60 : 0.5);
        drawText(canvas, W, H, item, kSecond);
        // Anything that is not the green backdrop counts: the black outline has little green and
        // the white letters have much red. The span therefore includes the outline, which must
        // stay inside the frame as well.
        const auto [left, right] =
            columnsOf(image, [](QColor c) { return c.green() < 200 || c.red() > 100; });
        EXPECT_GT(left, W * 0.04) << highlighted;
        EXPECT_LT(right, W * 0.96) << highlighted;
    }
}

// The enlarged word of the pop highlight takes its room: its letters and
// outline stop short of its neighbours' letters (a long word enlarged in
// place covered them).
TEST(TextDrawing, ThePopWordMakesRoomForItself) {
    constexpr int W = 1080, H = 400;
    TextItem item = subtitle("ya extraordinario va", {0, 400000, 900000});
    item.style.size = 0.06;
    item.style.color = "#ffffff";
    item.style.stroke = Stroke{"#000000", 0.16, {}};
    item.style.highlight = Highlight{"#00ffff", "pop", {}};
    QImage image = blankFrame(W, H, QColor("#ff00ff"));
    Canvas canvas(image);
    // At 500000 the second word is the active one, between its start at 400000 and the next at
    // 900000. It is drawn cyan, its neighbours white and the backdrop magenta, so each can be
    // found by colour.
    drawText(canvas, W, H, item, 500000);
    const double S = layoutText(canvas, item, W, H).size;
    const auto cyan = [](QColor c) { return c.red() < 60 && c.green() > 200 && c.blue() > 200; };
    const auto white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    const auto [popLeft, popRight] = columnsOf(image, cyan);
    // The neighbours' letters, left and right of the enlarged word.
    QImage leftSide = image.copy(0, 0, popLeft, H),
           rightSide = image.copy(popRight, 0, W - popRight, H);
    // In the left part the neighbour's last white column is the one nearest the enlarged word. The
    // right part starts at popRight, so the column found there has to be shifted back by that
    // much.
    const int leftEnd = columnsOf(leftSide, white).second;
    const int rightStart = popRight + columnsOf(rightSide, white).first;
    // With a size of 24 px this is 24 * 0.16 * 1.18, about 4.5 px. The gap on each side must be
    // wider, or the outline would touch the neighbour's letters.
    const double outline = S * 0.16 * 1.18;
    EXPECT_GT(popLeft - leftEnd, outline);
    EXPECT_GT(rightStart - popRight, outline);
}

TEST(TextLayout, TypewriterCutsAcrossLines) {
    // Half of ten characters is five, and the space counts as one of them.
    EXPECT_EQ(typedLines({"Hola mundo"}, 0.5), QStringList{"Hola "});
    EXPECT_EQ(typedLines({"Hola mundo"}, 1), QStringList{"Hola mundo"});
    // The share runs over all lines together: of the four letters, 0.6 shows two and 0.8 shows
    // three. A line not yet reached stays in the list as an empty string, so the number of lines
    // does not change while typing.
    EXPECT_EQ(typedLines({"ab", "cd"}, 0.6), (QStringList{"ab", ""}));
    EXPECT_EQ(typedLines({"ab", "cd"}, 0.8), (QStringList{"ab", "c"}));
    EXPECT_EQ(typedLines({"ab", "cd"}, 0), (QStringList{"", ""}));
}

TEST(TextLayout, ActiveWord) {
    const std::vector<Word> words = {{"a", 0, 1, {}}, {"b", 400000, 1, {}}, {"c", 900000, 1, {}}};
    // The active word is the last one that has started, with the start itself included, so 900000
    // gives index 2. The ends are 1 here and play no part, which keeps a word active through a
    // pause. Before the first start the result is -1.
    EXPECT_EQ(activeWord(words, 500000), 1);
    EXPECT_EQ(activeWord(words, 900000), 2);
    const std::vector<Word> late = {{"a", 200000, 1, {}}};
    EXPECT_EQ(activeWord(late, 100000), -1);
}

TEST(TextDrawing, HighlightNeedsOneTimingPerWord) {
    struct Case {
        std::string text;
        std::vector<Micros> starts;
        bool highlighted;
    };
    // Timings are matched to words by count. Two timings for three words turn the highlight off,
    // while a double space or a line break does not add a word, so the last case still has three.
    const Case cases[] = {
        {"uno dos tres", {0, 400000, 900000}, true},
        {"uno dos tres", {0, 400000}, false},
        {"uno  dos\ntres", {0, 400000, 900000}, true},
    };
    for (const auto& c : cases) {
        QImage image = blankFrame(400, 200, Qt::black);
        Canvas canvas(image);
        drawText(canvas, 400, 200, subtitle(c.text, c.starts), 500000);
        EXPECT_EQ(countPixels(image, greenish) > 20, c.highlighted) << c.text;
    }
}

TEST(TextDrawing, TypewriterTurnsTheHighlightOffButKeepsFullBoxes) {
    TextItem item = subtitle("uno dos", {0, 100000});
    // The typewriter lasts one second, so 500000 falls in the middle of it and 1500000 after its
    // end. Both times come after the second word's start, so the missing highlight in the first
    // picture is due to the typing alone.
    item.animIn = TimedLook{"type", kSecond, {}};
    item.style.background = TextBox{"#ff0000", 0.2, 0.3, {}};
    QImage typing = blankFrame(400, 200, Qt::black);
    QImage done = blankFrame(400, 200, Qt::black);
    {
        Canvas canvas(typing);
        drawText(canvas, 400, 200, item, 500000);
    }
    {
        Canvas canvas(done);
        drawText(canvas, 400, 200, item, 1500000);
    }
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60; };
    EXPECT_EQ(countPixels(typing, greenish), 0);
    EXPECT_GT(countPixels(done, greenish), 20);
    // The box spans the whole line while the letters are still coming.
    const auto redSpan = [&](const QImage& image) {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (red(image.pixelColor(x, y)))
                    left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };
    EXPECT_EQ(redSpan(typing), redSpan(done));
    // Fewer letters cover the box halfway through the typing, so more of its red shows.
    EXPECT_GT(countPixels(typing, red), countPixels(done, red));
}

TEST(TextDrawing, OutlineShowsAroundTheLetters) {
    TextItem item = createTextItem("HI", 0);
    item.transform.y = 0;
    item.style.size = 0.2;
    item.style.stroke = Stroke{"#0000ff", 0.1, {}};
    QImage image = blankFrame(200, 200, Qt::black);
    Canvas canvas(image);
    drawText(canvas, 200, 200, item, 0);
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
    const auto white = [](QColor c) { return c.red() > 200 && c.blue() > 200; };
    EXPECT_GT(countPixels(image, blue), 100);
    EXPECT_GT(countPixels(image, white), 100);
}

TEST(TextDrawing, StickerHasNoBoxOrOutline) {
    TextItem item = createTextItem("\U0001F600", 0);
    item.transform.y = 0;
    item.style.sticker = true;
    item.style.size = 0.3;
    item.style.stroke = Stroke{"#0000ff", 0.2, {}};
    item.style.background = TextBox{"#ff0000", 0.2, 0.5, {}};
    QImage image = blankFrame(200, 200, Qt::black);
    Canvas canvas(image);
    drawText(canvas, 200, 200, item, 0);
    // The bounds are tight so that just the nearly pure red of the box counts and not the shades
    // of the emoji; the blue of the outline is looked for in the same way below.
    EXPECT_EQ(countPixels(
                  image, [](QColor c) { return c.red() > 240 && c.green() < 10 && c.blue() < 10; }),
              0);
    EXPECT_EQ(countPixels(
                  image, [](QColor c) { return c.blue() > 240 && c.red() < 10 && c.green() < 10; }),
              0);
    // The emoji face is drawn in colour.
    EXPECT_GT(
        countPixels(image,
                    [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 100; }),
        50);
}

TEST(TextDrawing, EmojiInsideAnOutlinedTextStaysInColour) {
    TextItem item = createTextItem("ok \U0001F600", 0);
    item.transform.y = 0;
    item.style.size = 0.2;
    item.style.stroke = Stroke{"#0000ff", 0.1, {}};
    // White letters fail on blue, and the blue outline on red and green, so these pixels can come
    // only from the emoji's own colours.
    const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 100; };
    for (int round = 0; round < 2; ++round) { // the second frame comes after an outline was made
        QImage image = blankFrame(300, 200, Qt::black);
        Canvas canvas(image);
        drawText(canvas, 300, 200, item, 0);
        EXPECT_GT(countPixels(image, yellow), 50) << round;
    }
}

TEST(TextDrawing, FadedOrShrunkTextDrawsNothing) {
    TextItem item = createTextItem("Hola", 0);
    item.transform.opacity = 0.0005;
    QImage image = blankFrame(100, 100, Qt::black);
    Canvas canvas(image);
    // Both draws go to the same image, so a mark left by either one fails the count at the end.
    drawText(canvas, 100, 100, item, 0);
    item.transform.opacity = 1;
    item.animIn = TimedLook{"zoomIn", kSecond, {}};
    item.animIn->id = "pop";
    drawText(canvas, 100, 100, item, 0); // pop starts at scale 0
    EXPECT_EQ(countPixels(image, [](QColor c) { return c != QColor(Qt::black); }), 0);
}

TEST(TextDrawing, BoxRadiusIsAtMostHalfTheHeight) {
    QImage clamped = blankFrame(60, 30, Qt::black);
    QImage half = blankFrame(60, 30, Qt::black);
    // The box is 20 px high, so a radius of 100 is cut to 10 and both pictures must match pixel
    // for pixel. Each Canvas ends with its pass, before the images are compared.
    for (auto [image, radius] : {std::pair{&clamped, 100.0}, std::pair{&half, 10.0}}) {
        Canvas canvas(*image);
        canvas.setFillStyle(Qt::white);
        fillRoundRect(canvas, 5, 5, 50, 20, radius);
    }
    EXPECT_EQ(clamped, half);
}

} // namespace ruvo::render
