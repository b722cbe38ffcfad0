/*
 * Pins the exact output of the look tables and formulas: catalog ids and labels, filter and
 * adjustment strings, tints, easings, animation poses and the noise function. Ids link these
 * parts, as the catalogs list them and filterString, filterTint and animOffsets look them up. An
 * id the lookups do not know gives an empty string, no tint or a default pose instead of an error.
 */
#include "looks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ruvo::render {

TEST(Looks, CatalogsHoldEveryIdInOrder) {
    // Joins the ids with a space after each, the last included, so one comparison catches a
    // missing, added or reordered entry.
    const auto ids = [](auto span) {
        std::string out;
        for (const auto& e : span)
            out += std::string(e.id) + " ";
        return out;
    };
    EXPECT_EQ(ids(filterPresets()),
              "vivid warm cool sunset film retro faded pastel drama neon teal bw noir ");
    EXPECT_EQ(ids(effectCatalog()),
              "shake pulse kenburns glitch pixel blur flash oldfilm rainbow vhs spotlight ");
    EXPECT_EQ(ids(transitionCatalog()),
              "dissolve black white slideLeft slideUp zoom wipe circle blur spin ");
    EXPECT_EQ(entryAnimations().size(), 10u);
    EXPECT_EQ(entryAnimations().back().label, "Máquina de escribir");
    EXPECT_EQ(exitAnimations().size(), 9u);
    EXPECT_EQ(exitAnimations().back().label, "Encoger");
    // Index 7 is oldfilm, and index 10 below is teal, so the checks depend on the order pinned
    // above.
    EXPECT_EQ(effectCatalog()[7].glyph, "\U0001F39E");
    EXPECT_EQ(filterPresets()[10].label, "Cine");
    EXPECT_EQ(adjustments()[5].key, "vignette");
}

TEST(Looks, FilterStrings) {
    struct Case {
        std::string id;
        double intensity;
        std::string expected;
    };
    // The intensity blends each function from its neutral value to its full one: vivid at 0.5
    // gives 1 + 0.5 * (1.5 - 1) = 1.25. At 0 the neutral functions are still written out, as bw
    // shows. The long hue figure is 12 * 0.3 in double arithmetic, so the number is written
    // unrounded.
    const Case cases[] = {
        {"vivid", 0.5, "saturate(1.25) contrast(1.05)"},
        {"vivid", 1, "saturate(1.5) contrast(1.1)"},
        {"neon", 1, "saturate(1.9) contrast(1.2) hue-rotate(12deg)"},
        {"neon", 0.5, "saturate(1.45) contrast(1.1) hue-rotate(6deg)"},
        {"neon", 0.3, "saturate(1.27) contrast(1.06) hue-rotate(3.5999999999999996deg)"},
        {"bw", 0, "grayscale(0) contrast(1)"},
        {"film", 0.5, "contrast(1.06) saturate(0.91) sepia(0.08)"},
        {"nope", 1, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterString(c.id, c.intensity), c.expected) << c.id;
}

TEST(Looks, TintsAndAdjustments) {
    ASSERT_TRUE(filterTint("warm"));
    EXPECT_EQ(filterTint("warm")->color, "#ff9a3c");
    EXPECT_DOUBLE_EQ(filterTint("cool")->alpha, 0.26);
    EXPECT_EQ(filterTint("teal")->mode, "soft-light");
    EXPECT_FALSE(filterTint("vivid"));
    EXPECT_FALSE(filterTint("unknown"));

    Adjust adjust;
    adjust.brightness = 0.5;
    adjust.contrast = 0;
    adjust.saturation = -1;
    // A zero value leaves its function out, as contrast does here. Brightness 0.5 gives 1.300, and
    // contrast -0.5 gives 0.650 below, where temperature adds nothing to the string.
    EXPECT_EQ(adjustString(adjust), "brightness(1.300) saturate(0.000)");
    adjust.contrast = -0.5;
    adjust.temperature = 1;
    EXPECT_EQ(adjustString(adjust), "brightness(1.300) contrast(0.650) saturate(0.000)");
    EXPECT_EQ(adjustString(std::nullopt), "");
    EXPECT_EQ(adjustString(Adjust{}), "");
}

TEST(Looks, Easings) {
    EXPECT_DOUBLE_EQ(easeOutCubic(0.5), 0.875);
    EXPECT_NEAR(easeOutBack(0), 0, 1e-12);
    EXPECT_DOUBLE_EQ(easeOutBack(1), 1);
    EXPECT_NEAR(easeOutBack(0.6), 1.1, 0.01);
}

TEST(Looks, AnimationPoses) {
    struct Case {
        std::string id;
        double p;
        Pose expected;
    };
    // A pose lists its offsets, scale, rotation and opacity in that order. The fade at 0.5 has
    // opacity 0.875, the value of easeOutCubic(0.5), so it is eased and not linear.
    const Case cases[] = {
        {"zoomIn", 0, {0, 0, 0.55, 0, 0}},
        {"fade", 0.5, {0, 0, 1, 0, 0.875}},
        {"zoomOut", 0, {0, 0, 1.6, 0, 0}},
        {"slideLeft", 0, {2, 0, 1, 0, 1}},
        {"slideRight", 0, {-2, 0, 1, 0, 1}},
        {"slideUp", 0, {0, 2, 1, 0, 1}},
        {"slideDown", 0, {0, -2, 1, 0, 1}},
        {"spin", 0, {0, 0, 0.3, -200, 0}},
        {"pop", 0.2, {0, 0, std::max(0.0, easeOutBack(0.2)), 0, 0.6}},
        {"type", 0.3, {}},
        {"other", 0.3, {}},
    };
    for (const auto& c : cases) {
        const Pose pose = animOffsets(c.id, c.p);
        EXPECT_NEAR(pose.dx, c.expected.dx, 1e-9) << c.id;
        EXPECT_NEAR(pose.dy, c.expected.dy, 1e-9) << c.id;
        EXPECT_NEAR(pose.s, c.expected.s, 1e-9) << c.id;
        EXPECT_NEAR(pose.r, c.expected.r, 1e-9) << c.id;
        EXPECT_NEAR(pose.a, c.expected.a, 1e-9) << c.id;
    }
    // At the end every pose is its resting pose.
    for (const auto& look : entryAnimations())
        for (double p : {1.0, 1.5}) {
            // Progress past 1 must not overshoot: the plain cubic 1 - (1 - p)^3 would give 1.125
            // at 1.5.
            const Pose pose = animOffsets(look.id, p);
            EXPECT_NEAR(pose.dx, 0, 1e-12);
            EXPECT_NEAR(pose.s, 1, 1e-12) << look.id;
            EXPECT_NEAR(pose.a, 1, 1e-12) << look.id;
            EXPECT_NEAR(pose.r, 0, 1e-12) << look.id;
        }
}

TEST(Looks, HashNoiseIsRepeatableAndInRange) {
    for (double x : {-1e6, -3.5, 0.0, 1.0, 2.25, 99.0, 1e7}) {
        const double v = hashNoise(x);
        EXPECT_EQ(v, hashNoise(x));
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1);
    }
    // Subtracting the floor keeps the fraction at 0 or above even when the sine is negative, which
    // a plain truncation would not.
    const double y = std::sin(311.7) * 43758.5453;
    EXPECT_DOUBLE_EQ(hashNoise(0), y - std::floor(y));
    EXPECT_NE(hashNoise(1), hashNoise(2));
}

} // namespace ruvo::render
