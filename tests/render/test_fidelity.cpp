// The canvas layer against a browser: the scenes of references/scenes.js,
// drawn by Chromium into the committed PNGs, drawn again here through Canvas
// and compared by the mean absolute difference per channel (0-255, on
// premultiplied pixels). references/make_references regenerates the PNGs.

#include "canvas.h"
#include "clip.h"
#include "fonts.h"
#include "text.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include <cstdio>
#include <functional>
#include <map>

namespace ruvo::render {

using namespace testing;

namespace {

// The position in this list is part of the reference's name (filter_0, filter_1 and so on). An
// entry inserted or moved in the middle would be compared with another filter's PNG; the same
// holds for kOverlays.
const char* const kFilters[] = {
    "brightness(0.6)",
    "brightness(1.4)",
    "contrast(0.7)",
    "contrast(1.5)",
    "saturate(0.3)",
    "saturate(1.9)",
    "sepia(0.55)",
    "grayscale(1)",
    "hue-rotate(90deg)",
    "hue-rotate(200deg)",
    "saturate(1.9) contrast(1.2) hue-rotate(12deg)",
    "grayscale(1) contrast(1.6) brightness(0.88)",
    "sepia(0.75) contrast(1.15) brightness(0.95)",
    "contrast(1.45) saturate(1.1) brightness(0.94)",
};
// These go into the scene names by value, as do kRadii, so their order is free but a new value
// needs a PNG of its own.
const int kBlurs[] = {2, 6, 15, 30};
const std::pair<const char*, double> kOverlays[] = {
    {"#ff9a3c", 0.22}, {"#2f8bff", 0.6}, {"#ffffff", 0.5}};
const int kRadii[] = {4, 12, 40};

// Eight by eight flat patches of 8 pixels: red rises with the column and green with the row, from
// 16 to 240, while blue jumps about by wrapping at 256 (i + j = 5 gives 265, so 9). The browser's
// picture must be made by the same formula.
QImage picture() {
    QImage image = blankFrame(64, 64);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    image.setPixelColor(i * 8 + x, j * 8 + y,
                                        QColor(i * 32 + 16, j * 32 + 16, ((i + j) * 53) % 256));
    return image;
}

// A dark picture with a band of fine white strokes (see scenes.js).
QImage strokes() {
    QImage image = blankFrame(480, 270);
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x) {
            // In each row of the band 4 of every 11 pixels are white, and the pattern shifts from
            // row to row. The strokes are thus much finer than the tiles of 480 / 48 = 10 pixels
            // that pixel_strokes lays over them.
            const bool white = y >= 90 && y < 180 && x >= 60 && x < 420 && (x * 7 + y * 3) % 11 < 4;
            image.setPixel(
                x, y, white ? qRgb(255, 255, 255) : qRgb(20 + x * 60 / 480, 30, 60 + y * 60 / 270));
        }
    return image;
}

// The name is also the file name of the reference PNG, and w and h must equal that image's size.
struct Scene {
    std::string name;
    int w, h;
    double tolerance; // largest mean absolute difference accepted
    std::function<void(Canvas&)> draw;
};

std::vector<Scene> scenes() {
    // Static, because the lambdas below run after this function has returned. They name it without
    // capturing it, and a plain local would be gone by then.
    static const QImage pic = picture();
    std::vector<Scene> list;
    // The index is captured by value for the same reason: the loop has long ended when the scene
    // is drawn.
    for (std::size_t n = 0; n < std::size(kFilters); ++n)
        list.push_back({"filter_" + std::to_string(n), 64, 64, 1.0, [n](Canvas& c) {
                            c.setFilter(kFilters[n]);
                            c.drawImage(pic, QRectF(0, 0, 64, 64));
                        }});
    for (int r : kBlurs)
        list.push_back({"blur_" + std::to_string(r), 64, 64, 1.5, [r](Canvas& c) {
                            c.setFilter("blur(" + std::to_string(r) + "px)");
                            // The picture is inset by 12 pixels so that the blur has transparent
                            // room to spread into, and its soft outer edge is compared as well.
                            c.drawImage(pic, QRectF(12, 12, 40, 40));
                        }});
    for (std::size_t n = 0; n < std::size(kOverlays); ++n)
        list.push_back({"softlight_" + std::to_string(n), 64, 64, 1.0, [n](Canvas& c) {
                            c.drawImage(pic, QRectF(0, 0, 64, 64));
                            // The blend mode and the alpha apply to what is drawn after them, so
                            // the picture has to be down before they are set.
                            c.setCompositeOperation("soft-light");
                            c.setGlobalAlpha(kOverlays[n].second);
                            c.setFillStyle(*cssColor(kOverlays[n].first));
                            c.fillRect(0, 0, 64, 64);
                        }});
    list.push_back({"vignette", 64, 64, 1.0, [](Canvas& c) {
                        c.drawImage(pic, QRectF(0, 0, 64, 64));
                        const double R = std::hypot(64, 64) / 2;
                        // The first stop lies on the circle of radius 0.45 * R, about 20.4, and
                        // the last on R, about 45.3, which passes through the corners. The
                        // darkening therefore begins only outside the inner circle.
                        QRadialGradient g(QPointF(32, 32), R, QPointF(32, 32), 0.45 * R);
                        g.setColorAt(0, QColor(0, 0, 0, 0));
                        g.setColorAt(1, *cssColor("rgba(0,0,0,0.630)"));
                        c.setFillStyle(g);
                        c.fillRect(0, 0, 64, 64);
                    }});
    // A radius of 40 is more than half of either side of the 48 x 32 rectangle, so the last scene
    // also compares what becomes of a radius that does not fit.
    for (int r : kRadii)
        list.push_back({"roundrect_" + std::to_string(r), 64, 64, 1.0, [r](Canvas& c) {
                            c.setFillStyle(*cssColor("#e03050"));
                            fillRoundRect(c, 8, 16, 48, 32, r);
                        }});
    list.push_back({"clip_wipe", 64, 64, 0.3, [](Canvas& c) {
                        c.beginPath();
                        // The fractional edge covers 0.4 of pixel column 37, so the comparison
                        // includes how the clip treats partly covered pixels.
                        c.rect(0, 0, 37.4, 64);
                        c.clip();
                        c.drawImage(pic, QRectF(0, 0, 64, 64));
                    }});
    list.push_back({"clip_circle", 64, 64, 0.3, [](Canvas& c) {
                        c.beginPath();
                        c.arc(32, 32, 21.3, 0, 2 * M_PI);
                        c.clip();
                        c.drawImage(pic, QRectF(0, 0, 64, 64));
                    }});
    list.push_back({"text_outline", 200, 80, 4.0, [](Canvas& c) {
                        c.setFont(textFont(40, true, false));
                        c.setTextAlign(TextAlign::Center);
                        c.setLineWidth(8);
                        c.setStrokeStyle(Qt::black);
                        // A stroke is centred on the outline: of the 8 pixels, 4 lie outside the
                        // letters and 4 inside. The fill must come second to cover the inner half.
                        c.strokeText(QStringLiteral("Hola ñú"), 100, 40);
                        c.setFillStyle(*cssColor("#ffd400"));
                        c.fillText(QStringLiteral("Hola ñú"), 100, 40);
                    }});
    list.push_back({"text_shadow", 200, 80, 4.0, [](Canvas& c) {
                        c.setFont(textFont(36, false, true));
                        c.setTextAlign(TextAlign::Center);
                        c.setShadow(*cssColor("rgba(0,0,0,0.8)"), 8, 3, 4);
                        c.setFillStyle(Qt::white);
                        c.fillText(QStringLiteral("Sombra"), 100, 40);
                    }});
    // A colour emoji sticker, and emoji falling back from Archivo inside a
    // text: measured and drawn at the size asked for (drawn 15 % too small
    // they differ by 25 and 20). The bitmaps are resampled otherwise than
    // the browser does and sit within a pixel of its places, which shows
    // most in the party popper's fine confetti.
    list.push_back({"emoji_sticker", 260, 260, 2.0, [](Canvas& c) {
                        c.setFont(stickerFont(173));
                        c.setTextAlign(TextAlign::Center);
                        // The character lies beyond 16 bits. It is written as one 32-bit code
                        // point, which fromUcs4 turns into the pair of units that a QString holds.
                        c.fillText(QString::fromUcs4(U"\U0001F600"), 130, 130);
                    }});
    list.push_back({"emoji_inline", 320, 80, 5.0, [](Canvas& c) {
                        c.setFont(textFont(40, true, false));
                        c.setTextAlign(TextAlign::Center);
                        c.setFillStyle(*cssColor("#ffd400"));
                        c.fillText(QString::fromUcs4(U"Hola \U0001F389 ñú \U0001F525"), 160, 40);
                    }});
    // Tiles that sample a few pixels each break the strokes into light and
    // dark blocks (a difference of about 5, up to 32 in a tile).
    list.push_back({"pixel_strokes", 480, 270, 2.0, [](Canvas& c) {
                        // Source and clip are built on the first call and kept, so the pointer
                        // handed over in the MediaEntry stays valid.
                        static const FrameSource source{strokes(), nullptr};
                        static MediaItem clip = [] {
                            MediaItem item = clipItem(0, kSecond);
                            Effect pixel;
                            pixel.id = "pixel";
                            item.effects.push_back(pixel);
                            return item;
                        }();
                        drawClip(c, 480, 270, MediaEntry{&clip, 0, {}}, source, 0);
                    }});
    return list;
}

} // namespace

TEST(Fidelity, ScenesMatchTheBrowserReferences) {
    for (const Scene& scene : scenes()) {
        const QString file = QStringLiteral(RUVO_RENDER_REFERENCES "/%1.png")
                                 .arg(QString::fromStdString(scene.name));
        const QImage reference = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // An image that is absent or of the wrong size cannot be compared and ends the test,
        // whereas a scene over its tolerance is reported and the remaining ones still run.
        ASSERT_FALSE(reference.isNull()) << file.toStdString();
        ASSERT_EQ(reference.size(), QSize(scene.w, scene.h)) << scene.name;
        QImage drawn = blankFrame(scene.w, scene.h);
        {
            // The inner scope destroys the canvas before the pixels are read, compared or saved.
            Canvas canvas(drawn);
            scene.draw(canvas);
        }
        const double difference = meanAbsoluteDifference(drawn, reference);
        std::printf("  %-14s mean absolute difference %.3f\n", scene.name.c_str(), difference);
        EXPECT_LE(difference, scene.tolerance) << scene.name;
        // The variable must name an existing directory: save does not create one, and its result
        // is not looked at.
        if (difference > scene.tolerance && qEnvironmentVariableIsSet("RUVO_FIDELITY_DUMP"))
            drawn.save(qEnvironmentVariable("RUVO_FIDELITY_DUMP") + "/" +
                       QString::fromStdString(scene.name) + ".png");
    }
}

// The advances the browser measured for the texts of scenes.js (its list
// ADVANCES), with emoji as stickers and inside texts: lines with emoji wrap
// where the browser's would.
TEST(Fidelity, TextAdvancesMatchTheBrowsers) {
    // The keys must match the names in advances.txt. The texts for sticker_96 and sticker_40 each
    // consist of two code points, a base and a modifier, that should measure as a single emoji.
    const std::map<std::string, std::pair<QFont, QString>> texts = {
        {"sticker_173", {stickerFont(173), QString::fromUcs4(U"\U0001F600")}},
        {"sticker_96", {stickerFont(96), QString::fromUcs4(U"\U0001F44D\U0001F3FD")}},
        {"sticker_40", {stickerFont(40), QString::fromUcs4(U"\u2764\uFE0F")}},
        {"inline_40",
         {textFont(40, true, false), QString::fromUcs4(U"Hola \U0001F389 ñú \U0001F525")}},
        {"inline_96",
         {textFont(96, true, false), QString::fromUcs4(U"Vamos \U0001F680\U0001F680")}},
        {"plain_96", {textFont(96, true, false), QStringLiteral("Vamos ya")}},
    };
    QFile file(QStringLiteral(RUVO_RENDER_REFERENCES "/advances.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::size_t compared = 0;
    while (!file.atEnd()) {
        // Each line is a name and a number with one space between. An empty line would yield a
        // single field and stop the test.
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(' ');
        ASSERT_EQ(fields.size(), 2);
        const auto found = texts.find(fields[0].toStdString());
        ASSERT_NE(found, texts.end()) << fields[0].toStdString();
        // Nothing is drawn; one pixel is enough to have a canvas on which to set the font and
        // measure.
        QImage surface = blankFrame(1, 1);
        Canvas canvas(surface);
        canvas.setFont(found->second.first);
        const double browser = fields[1].toDouble();
        const double measured = canvas.measureText(found->second.second);
        std::printf("  %-12s advance %.2f, browser %.2f\n", found->first.c_str(), measured,
                    browser);
        EXPECT_NEAR(measured, browser, 0.5) << found->first;
        ++compared;
    }
    // Catches a text that the file does not list, which the loop alone would pass over in silence.
    EXPECT_EQ(compared, texts.size());
}

} // namespace ruvo::render
