/*
 * Checks filter chains in two steps: parseFilter turns text into a list of functions, and
 * applyFilter runs such a list over an image in place. Parsing is compared as data, and the colour
 * functions by their effect on single pixels. Blur is called directly through gaussianBlur and
 * judged by its spread, symmetry and edge profile, because exact pixel values would depend on
 * rounding.
 */
#include "filter_chain.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

namespace ruvo::render {

using namespace testing;
using Kind = FilterFunction::Kind;

TEST(FilterChain, ParsesTheTextForms) {
    struct Case {
        std::string text;
        FilterChain expected;
    };
    // Values are stored without their unit, and a percentage as a fraction, so 50% equals 0.5. An
    // empty chain is the result both for no filter and for text that is rejected.
    const Case cases[] = {
        {"saturate(1.5) contrast(1.1)", {{Kind::Saturate, 1.5}, {Kind::Contrast, 1.1}}},
        {"hue-rotate(12deg) blur(40.5px)", {{Kind::HueRotate, 12}, {Kind::Blur, 40.5}}},
        {"hue-rotate(-30deg)", {{Kind::HueRotate, -30}}},
        {"brightness(50%) sepia(0.75) grayscale(1)",
         {{Kind::Brightness, 0.5}, {Kind::Sepia, 0.75}, {Kind::Grayscale, 1}}},
        {"  brightness(1.300)  saturate(0.000) ", {{Kind::Brightness, 1.3}, {Kind::Saturate, 0}}},
        {"none", {}},
        {"", {}},
        // An invalid chain is ignored as a whole.
        {"saturate(1.5) wobble(2)", {}},
        {"blur(-1px)", {}},
        {"blur(4deg)", {}},
        {"saturate(1.5", {}},
        {"saturate(x)", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFilter(c.text), c.expected) << c.text;
}

TEST(FilterChain, ColourFunctionsOnOnePixel) {
    struct Case {
        std::string chain;
        QColor in;
        QColor expected;
    };
    // Contrast turns about the middle of the range: (64 - 127.5) * 2 + 127.5 = 0.5, so 1. In the
    // first clamped pair 200 doubles to 400, is cut to 255 and halves to 128.
    const Case cases[] = {
        {"brightness(2)", QColor(100, 50, 0), QColor(200, 100, 0)},
        {"contrast(2)", QColor(64, 191, 128), QColor(1, 255, 128)},
        {"grayscale(1)", QColor(255, 0, 0), QColor(54, 54, 54)},
        {"sepia(1)", QColor(255, 255, 255), QColor(255, 255, 239)},
        {"hue-rotate(180deg)", QColor(255, 0, 0), QColor(0, 109, 109)},
        {"saturate(0)", QColor(0, 0, 255), QColor(18, 18, 18)},
        // Each function is clamped before the next: folding these two into
        // one factor of 1 would give the input back.
        {"brightness(2) brightness(0.5)", QColor(200, 100, 50), QColor(128, 100, 50)},
        {"saturate(3) saturate(0.3333333)", QColor(255, 128, 0), QColor(165, 111, 80)},
        // Runs that cannot leave the range fold exactly.
        {"saturate(0.5) brightness(0.5)", QColor(255, 0, 0), QColor(77, 14, 14)},
    };
    for (const auto& c : cases) {
        QImage image = blankFrame(1, 1, c.in);
        applyFilter(image, parseFilter(c.chain));
        EXPECT_TRUE(near(image.pixelColor(0, 0), c.expected, 1))
            << c.chain << " gave " << image.pixelColor(0, 0).name().toStdString();
    }
}

TEST(FilterChain, ColourFunctionsKeepAlphaAndTransparency) {
    QImage image = blankFrame(2, 1);
    image.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    applyFilter(image, parseFilter("brightness(0.5)"));
    EXPECT_TRUE(near(image.pixelColor(0, 0), QColor(100, 50, 25, 128), 2));
    EXPECT_EQ(image.pixelColor(1, 0).alpha(), 0);
}

TEST(FilterChain, BlurSpreadsSymmetricallyAndKeepsTheTotal) {
    for (double sigma : {1.0, 2.5, 6.0}) {
        // The widest reach tested is 4 * 6 + 3 = 27 pixels from the centre at 40, so nothing is
        // lost over the border and the sum of alpha can be compared with the original 255.
        QImage image = blankFrame(81, 81);
        image.setPixelColor(40, 40, Qt::white);
        gaussianBlur(image, sigma);
        long long total = 0;
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 81; ++x)
                total += image.pixelColor(x, y).alpha();
        // Rounding of each of six passes loses a little.
        EXPECT_NEAR(total, 255, 255 * 0.25) << sigma;
        EXPECT_EQ(image.pixelColor(40 - 3, 40).alpha(), image.pixelColor(40 + 3, 40).alpha());
        EXPECT_NEAR(image.pixelColor(40, 40 - 2).alpha(), image.pixelColor(40 + 2, 40).alpha(), 1);
        EXPECT_EQ(image.pixelColor(40 + static_cast<int>(4 * sigma) + 3, 40).alpha(), 0);
    }
}

TEST(FilterChain, BlurOfAnEdgeMatchesTheGaussianProfile) {
    QImage image = blankFrame(200, 100);
    // Columns 0 to 99 are opaque and the rest transparent, so only alpha varies. The row read, 50,
    // is five deviations from the top and bottom, whose own fading hardly reaches it.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, Qt::black);
    const double sigma = 10;
    gaussianBlur(image, sigma);
    // At the edge half covered; one deviation inside about 84 %, outside 16 %.
    const auto alphaAt = [&](int x) { return image.pixelColor(x, 50).alphaF(); };
    // The edge runs between columns 99 and 100, so it is their mean that should be one half.
    EXPECT_NEAR(alphaAt(100) * 0.5 + alphaAt(99) * 0.5, 0.5, 0.03);
    EXPECT_NEAR(alphaAt(100 - 10), 0.84, 0.04);
    EXPECT_NEAR(alphaAt(100 + 10), 0.16, 0.04);
}

} // namespace ruvo::render
