#include "canvas.h"
#include "fonts.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ruvo::render {

using namespace testing;

TEST(CssColor, ReadsTheFormsTheLooksUse) {
    struct Case {
        std::string text;
        std::optional<QColor> expected;
    };
    const Case cases[] = {
        {"#fff", QColor(255, 255, 255)},
        {"#000", QColor(0, 0, 0)},
        {"#ff9a3c", QColor(0xff, 0x9a, 0x3c)},
        {"#FFFFFF", QColor(255, 255, 255)},
        {"#00000080", QColor(0, 0, 0, 0x80)},
        {"rgba(255,255,240,0.35)", QColor(255, 255, 240, 89)},
        {"rgba(0, 0, 0, 0)", QColor(0, 0, 0, 0)},
        {"rgb(20,15,10)", QColor(20, 15, 10)},
        {"#ggg", std::nullopt},
        {"red", std::nullopt},
        {"rgba(1,2,3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = cssColor(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_TRUE(near(*got, *c.expected, 1)) << c.text;
        }
    }
}

TEST(Canvas, SaveAndRestoreCoverTransformAlphaAndClip) {
    QImage image = blankFrame(20, 20, Qt::black);
    {
        Canvas canvas(image);
        canvas.save();
        canvas.translate(10, 0);
        canvas.setGlobalAlpha(0.5);
        canvas.beginPath();
        canvas.rect(0, 0, 5, 5);
        canvas.clip();
        canvas.setFillStyle(Qt::white);
        canvas.fillRect(0, 0, 20, 20);
        canvas.restore();
        canvas.setFillStyle(QColor(255, 0, 0));
        canvas.fillRect(0, 15, 5, 5);
    }
    EXPECT_TRUE(near(image.pixelColor(12, 2), QColor(128, 128, 128)));
    EXPECT_TRUE(near(image.pixelColor(17, 2), Qt::black));         // outside the clip
    EXPECT_TRUE(near(image.pixelColor(2, 2), Qt::black));          // before the translation
    EXPECT_TRUE(near(image.pixelColor(2, 17), QColor(255, 0, 0))); // alpha back to 1
}

double softLight(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

TEST(Canvas, SoftLightFollowsTheBlendFormula) {
    for (int backdrop : {20, 60, 128, 200, 250}) {
        for (int source : {0, 50, 128, 180, 255}) {
            QImage image = blankFrame(2, 2, QColor(backdrop, backdrop, backdrop));
            {
                Canvas canvas(image);
                canvas.setCompositeOperation("soft-light");
                canvas.setFillStyle(QColor(source, source, source));
                canvas.fillRect(0, 0, 2, 2);
            }
            const double expected = softLight(backdrop / 255.0, source / 255.0) * 255;
            EXPECT_NEAR(image.pixelColor(0, 0).red(), expected, 1.5) << backdrop << " " << source;
        }
    }
}

// A clip sends the fill through QPainter's own soft-light; without one the
// canvas blends by hand, which must agree with it on see-through backdrops,
// with global alpha and on partly covered edge pixels.
TEST(Canvas, SoftLightByHandMatchesThePainter) {
    const auto draw = [](bool clipped) {
        QImage image = blankFrame(12, 12, QColor(200, 80, 30, 120));
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 12; ++y)
                image.setPixelColor(x, y, QColor(40, 160, 220));
        Canvas canvas(image);
        if (clipped) {
            canvas.beginPath();
            canvas.rect(0, 0, 12, 12);
            canvas.clip();
        }
        canvas.translate(1.5, 2.25);
        canvas.scale(-1, 1);
        canvas.setGlobalAlpha(0.6);
        canvas.setCompositeOperation("soft-light");
        canvas.setFillStyle(QColor(255, 154, 60, 200));
        canvas.fillRect(-8.7, 0, 8.7, 7.5);
        return image;
    };
    const QImage byHand = draw(false), painter = draw(true);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_TRUE(near(byHand.pixelColor(x, y), painter.pixelColor(x, y), 3))
                << x << "," << y;
}

TEST(Canvas, FilterAppliesToWhatIsDrawnOnly) {
    QImage image = blankFrame(20, 10, QColor(255, 0, 0));
    {
        Canvas canvas(image);
        canvas.setFilter("grayscale(1)");
        canvas.drawImage(blankFrame(10, 10, QColor(255, 0, 0)), QRectF(10, 0, 10, 10));
    }
    EXPECT_TRUE(near(image.pixelColor(2, 5), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(15, 5), QColor(54, 54, 54), 2));
}

TEST(Canvas, ImageSmoothingOffDrawsNearestNeighbour) {
    QImage checker = blankFrame(2, 1, Qt::black);
    checker.setPixelColor(1, 0, Qt::white);
    for (const bool smooth : {false, true}) {
        QImage image = blankFrame(40, 4);
        {
            Canvas canvas(image);
            canvas.setImageSmoothingEnabled(smooth);
            canvas.drawImage(checker, QRectF(0, 0, 40, 4));
        }
        if (smooth) {
            EXPECT_GT(image.pixelColor(18, 2).red(), 20);
        } else {
            EXPECT_EQ(image.pixelColor(19, 2).red(), 0);
            EXPECT_EQ(image.pixelColor(20, 2).red(), 255);
        }
    }
}

TEST(Canvas, UnscaledImageAtAFractionalOffsetLandsBetweenPixels) {
    // A ramp 40 pixels wide and 8 tall, drawn at its own size.
    QImage ramp = blankFrame(40, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            ramp.setPixelColor(x, y, QColor(x * 6, x * 6, x * 6));
    struct Case {
        double translateX, x, y;
        int column;    // a frame column inside the ramp
        double red;    // its expected red
        double before; // the alpha of the column just left of the ramp
    };
    const Case cases[] = {
        {0, 67, 2, 70, 18, 0},         // whole pixels: the plain copy
        {0, 67.5, 2, 70, 15, 128},     // halfway: a mix of ramp columns 2 and 3
        {60, 7.5, 2, 70, 15, 128},     // the same offset reached by a transform
        {0, 67.25, 2.5, 70, 16.5, 64}, // a quarter across, half down
        {0, 67.999, 2, 70, 12, 0},     // within 1/512 of a whole pixel: snapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        QImage image = blankFrame(120, 12);
        {
            Canvas canvas(image);
            canvas.translate(c.translateX, 0);
            canvas.drawImage(ramp, QRectF(c.x, c.y, 40, 8));
        }
        // The first frame column the ramp reaches.
        const int first = static_cast<int>(std::floor(c.translateX + c.x + 0.002));
        EXPECT_NEAR(image.pixelColor(c.column, 6).red(), c.red, 1.5);
        EXPECT_NEAR(qAlpha(image.pixel(first, 6)), 255 - c.before, 1.5);
        // The far edge takes the rest of the last column.
        EXPECT_NEAR(qAlpha(image.pixel(first + 40, 6)), c.before, 1.5);
    }
}

TEST(Canvas, ShadowFallsAtItsOffsetWithoutTheTransform) {
    QImage image = blankFrame(60, 60, Qt::white);
    {
        Canvas canvas(image);
        canvas.scale(2, 2);
        canvas.setShadow(QColor(0, 0, 255), 0, 20, 0);
        canvas.setFillStyle(QColor(255, 0, 0));
        canvas.fillRect(2, 2, 5, 5); // device 4..14
    }
    EXPECT_TRUE(near(image.pixelColor(8, 8), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(30, 8), QColor(0, 0, 255))); // 24..34
    EXPECT_TRUE(near(image.pixelColor(40, 8), Qt::white));

    // At a fractional offset the shadow lands between pixels: 24.5..34.5.
    QImage half = blankFrame(60, 60, Qt::white);
    {
        Canvas canvas(half);
        canvas.scale(2, 2);
        canvas.setShadow(QColor(0, 0, 255), 0, 20.5, 0);
        canvas.setFillStyle(QColor(255, 0, 0));
        canvas.fillRect(2, 2, 5, 5);
    }
    EXPECT_TRUE(near(half.pixelColor(24, 8), QColor(128, 128, 255), 2));
    EXPECT_TRUE(near(half.pixelColor(30, 8), QColor(0, 0, 255)));
    EXPECT_TRUE(near(half.pixelColor(34, 8), QColor(128, 128, 255), 2));
}

TEST(Canvas, ArcClipsACircle) {
    // Large frames are painted in bands, each clipped on its own.
    for (const int size : {40, 800}) {
        QImage image = blankFrame(size, size, Qt::black);
        {
            Canvas canvas(image);
            canvas.beginPath();
            canvas.arc(size / 2.0, size / 2.0, size / 4.0, 0, 2 * M_PI);
            canvas.clip();
            canvas.setFillStyle(Qt::white);
            canvas.fillRect(0, 0, size, size);
        }
        const auto at = [&](double fx, double fy) {
            return image.pixelColor(static_cast<int>(size * fx), static_cast<int>(size * fy));
        };
        EXPECT_TRUE(near(at(0.5, 0.5), Qt::white)) << size;
        EXPECT_TRUE(near(at(0.5, 0.3), Qt::white)) << size;
        EXPECT_TRUE(near(at(0.68, 0.68), Qt::black)) << size; // corner of the box, outside
        EXPECT_TRUE(near(at(0.05, 0.5), Qt::black)) << size;
        EXPECT_TRUE(near(at(0.5, 0.8), Qt::black)) << size;
    }
}

// A browser antialiases a clip's edges; QPainter snaps a rectangular clip to
// whole pixels unless told otherwise. Large frames are clipped band by band.
TEST(Canvas, RectangleClipEdgesAreAntialiased) {
    for (const int size : {40, 800}) {
        QImage image = blankFrame(size, size, Qt::black);
        {
            Canvas canvas(image);
            canvas.beginPath();
            canvas.rect(0, 0, size / 2 + 0.5, size);
            canvas.clip();
            canvas.setFillStyle(Qt::white);
            canvas.fillRect(0, 0, size, size);
        }
        for (const int y : {1, size / 2, size - 2}) {
            EXPECT_EQ(image.pixelColor(size / 2 - 1, y).red(), 255) << size;
            EXPECT_NEAR(image.pixelColor(size / 2, y).red(), 128, 3) << size << " " << y;
            EXPECT_EQ(image.pixelColor(size / 2 + 1, y).red(), 0) << size;
        }
    }
}

// A colour filter on a large image runs band by band; the picture must be
// the one a single layer gives: drawn alone, filtered, then composited.
TEST(Canvas, BandedFilteredDrawMatchesOneLayer) {
    QImage picture = blankFrame(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixelColor(x, y, QColor(x % 256, (y * 3) % 256, (x + y) % 256));
    const QRectF dest(20.5, 30.25, 655.5, 437);
    const char* const filter = "saturate(1.6) contrast(1.2) sepia(0.3)";
    const QColor backdrop(30, 90, 200);

    QImage banded = blankFrame(700, 500, backdrop);
    {
        Canvas canvas(banded);
        canvas.setGlobalAlpha(0.8);
        canvas.setFilter(filter);
        canvas.drawImage(picture, dest);
    }
    QImage layer = blankFrame(700, 500);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(dest, picture);
    }
    applyFilter(layer, parseFilter(filter));
    QImage single = blankFrame(700, 500, backdrop);
    {
        QPainter p(&single);
        p.setOpacity(0.8);
        p.drawImage(0, 0, layer);
    }
    int worst = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x) {
            const QRgb a = banded.pixel(x, y), b = single.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    // QPainter samples a band's rows from an origin shifted by whole rows,
    // which may round a channel the other way.
    EXPECT_LE(worst, 2);
}

// A group of shadowed, outlined words is put together apart and kept whole;
// on screen it must be what drawing them one by one gives, the first time
// and when it repeats, and also when a plain fill in the group lets it
// through part way. The frames share one cache, as an owner's frames do.
TEST(Canvas, GroupedTextMatchesDrawingItOneByOne) {
    RenderCache cache;
    const auto draw = [&cache](bool grouped, bool withFill) {
        QImage image = blankFrame(220, 90, QColor(40, 120, 200));
        Canvas canvas(image, cache);
        if (grouped) canvas.beginGroup();
        canvas.setFont(textFont(34, true, false));
        canvas.setShadow(QColor(0, 0, 0, 180), 6, 2, 3);
        canvas.setGlobalAlpha(0.9);
        for (int i = 0; i < 2; ++i) {
            canvas.setLineWidth(6);
            canvas.strokeText(QStringLiteral("Hola"), 20 + 100 * i, 45);
            canvas.setFillStyle(i == 0 ? QColor(Qt::white) : QColor(255, 212, 0));
            canvas.fillText(QStringLiteral("Hola"), 20 + 100 * i, 45);
            if (withFill && i == 0) {
                canvas.clearShadow();
                canvas.setFillStyle(QColor(255, 0, 0, 128));
                canvas.fillRect(60, 10, 60, 60);
                canvas.setShadow(QColor(0, 0, 0, 180), 6, 2, 3);
            }
        }
        if (grouped) canvas.endGroup();
        return image;
    };
    for (const bool withFill : {false, true}) {
        const QImage single = draw(false, withFill);
        EXPECT_LE(largestDifference(draw(true, withFill), single), 2) << withFill;
        EXPECT_LE(largestDifference(draw(true, withFill), single), 2) << withFill; // kept whole
    }
}

} // namespace ruvo::render
