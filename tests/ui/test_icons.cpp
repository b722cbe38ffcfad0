/*
 * Checks the icon set by drawing it and the shadow blur by measuring it, with no reference images.
 * The icon tests take their names from iconNames(), ask iconSvg() for each one's markup, then
 * search that text or rasterise it through inkedPixels() and count what shows. The blur test
 * builds its own square mask, lets blurAlpha() change it in place and compares sample pixels and
 * the summed alpha.
 */
#include "box_shadow.h"
#include "icon_set.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Opaque pixels of the icon drawn at `size` in white on transparent.
int inkedPixels(const QString& name, int size) {
    // The result is dereferenced unchecked, so `name` must be one the set knows; an unknown name
    // gives an empty result.
    QSvgRenderer renderer(*iconSvg(name, Qt::white));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would be counted as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    // Only pixels with alpha above 128 count, so faint antialiased edges add nothing.
    int inked = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    return inked;
}

} // namespace

TEST(IconSet, HasEveryNameTheInterfaceUses) {
    const QStringList expected = {
        "plus",     "scissors", "type",     "trash",       "volume",    "mute",       "play",
        "pause",    "undo",     "redo",     "x",           "down",      "upload",     "back",
        "chevDown", "zoomIn",   "zoomOut",  "check",       "speed",     "copy",       "music",
        "captions", "canvas",   "palette",  "ratio",       "edit",      "fullscreen", "film",
        "sparkles", "alignTop", "alignMid", "alignBottom", "bold",      "phone",      "monitor",
        "square",   "lock",     "filter",   "adjust",      "anim",      "transition", "sticker",
        "overlay",  "freeze",   "extract",  "mic",         "transform", "flip",       "rotate",
        "reset",    "record",   "stop"};
    // The comparison covers order too, so adding, removing or moving an icon means changing this
    // list, and the count below if it differs.
    EXPECT_EQ(iconNames(), expected);
    EXPECT_EQ(iconNames().size(), 52);
    EXPECT_FALSE(iconSvg("nada", Qt::white));
}

TEST(IconSet, EveryIconParsesAndInksAt20Px) {
    for (const QString& name : iconNames()) {
        QSvgRenderer renderer(*iconSvg(name, Qt::white));
        EXPECT_TRUE(renderer.isValid()) << name.toStdString();
        const int inked = inkedPixels(name, 20);
        // Visible, and not a blob: a line drawing leaves most of the box clear.
        EXPECT_GT(inked, 12) << name.toStdString();
        // The limit is 260 of 400 pixels, so 13 to 259 inked pixels pass.
        EXPECT_LT(inked, 20 * 20 / 2 + 60) << name.toStdString();
    }
}

TEST(IconSet, TransportMarksAreFilledAndTheRestRoundLines) {
    for (const QString& name : iconNames()) {
        const QByteArray svg = *iconSvg(name, QColor("#f2f5ff"), 2);
        const bool filled = QStringList{"play", "pause", "record", "stop"}.contains(name);
        // Works both ways: a filled mark must carry this attribute and a line icon must not.
        EXPECT_EQ(svg.contains("stroke=\"none\""), filled) << name.toStdString();
        if (filled) continue;
        EXPECT_TRUE(svg.contains("stroke=\"#f2f5ff\"")) << name.toStdString();
        EXPECT_TRUE(svg.contains("stroke-width=\"2\"")) << name.toStdString();
        EXPECT_TRUE(svg.contains("stroke-linecap=\"round\"")) << name.toStdString();
        EXPECT_TRUE(svg.contains("stroke-linejoin=\"round\"")) << name.toStdString();
    }
    // A filled mark covers far more than an outline would.
    EXPECT_GT(inkedPixels("record", 20), inkedPixels("square", 20));
}

TEST(BoxShadow, BlurSpreadsTheShapeAndKeepsItsWeight) {
    QImage mask(60, 60, QImage::Format_Alpha8);
    mask.fill(0);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            mask.scanLine(y)[x] = 255;
    // Captures the mask by reference, so each call sums its current state.
    auto total = [&] {
        long sum = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                sum += mask.constScanLine(y)[x];
        return sum;
    };
    const long before = total();
    blurAlpha(mask, 4);
    // Column 12 lies 8 pixels left of the square's first column, 20.
    EXPECT_GT(mask.constScanLine(30)[12], 0);                    // reaches outside the box
    EXPECT_LT(mask.constScanLine(30)[20], 255);                  // softens its edge
    EXPECT_GT(mask.constScanLine(30)[30], 240);                  // keeps its middle
    EXPECT_EQ(mask.constScanLine(0)[0], 0);                      // leaves far corners clear
    // The square weighs 20 * 20 * 255 = 102000, so the total may drift by 3060.
    EXPECT_NEAR(double(total()), double(before), before * 0.03); // integer division loses a little
}
