#pragma once

// The fixed vocabulary of looks: filter presets, adjustments, effects,
// animations and transitions, with the pure functions that turn them into
// filter chains and poses. Every id here is part of project.json.

#include "document.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ruvo::render {

struct FilterStep {
    std::string_view fn; // a filter function name: "saturate", "hue-rotate", ...
    double amount;
};

struct FilterTint {
    std::string_view color;
    double alpha;
    std::string_view mode; // a blend mode name, "soft-light"
};

struct FilterPreset {
    std::string_view id;
    std::string_view label;
    std::span<const FilterStep> fns;
    std::optional<FilterTint> tint;
};

struct Adjustment {
    std::string_view key;
    std::string_view label;
};

struct EffectInfo {
    std::string_view id;
    std::string_view label;
    std::string_view glyph; // UTF-8
};

struct LookInfo {
    std::string_view id;
    std::string_view label;
};

std::span<const FilterPreset> filterPresets();
std::span<const Adjustment> adjustments();
std::span<const EffectInfo> effectCatalog();
std::span<const LookInfo> entryAnimations();
std::span<const LookInfo> exitAnimations();
std::span<const LookInfo> transitionCatalog();

// The amount at which a filter function changes nothing.
double filterNeutral(std::string_view fn);

// The chain of a preset at an intensity; empty for an unknown id.
std::string filterString(std::string_view id, double intensity = 1);
std::optional<FilterTint> filterTint(std::string_view id);
// Brightness, contrast and saturation of an item's adjustments; empty when absent.
std::string adjustString(const std::optional<Adjust>& adjust);

double easeOutCubic(double x);
double easeOutBack(double x);

// dx and dy in half-frame units, s a scale factor, r degrees, a an opacity factor.
struct Pose {
    double dx = 0;
    double dy = 0;
    double s = 1;
    double r = 0;
    double a = 1;
    bool operator==(const Pose&) const = default;
};

Pose animOffsets(std::string_view id, double p);

// Adds a pose into an accumulator: offsets add (times `move`, which texts set
// to 0.5), scales and opacities multiply, rotations add.
void accumulate(Pose& into, const Pose& pose, double move = 1);

// The pose of an entry or exit animation at progress p (see entryProgress and
// exitProgress), when there is one and it is still playing (p < 1).
std::optional<Pose> animationPose(const std::optional<TimedLook>& anim, double p);
double entryProgress(const TimedLook& anim, Micros start, Micros t);
double exitProgress(const TimedLook& anim, Micros end, Micros t);

// Repeatable pseudo-random number in [0, 1).
double hashNoise(double x);

// x rounded to `decimals` places and written without trailing zeros.
std::string shortDecimal(double x, int decimals);
// x written with exactly `decimals` places.
std::string fixedDecimal(double x, int decimals);

} // namespace ruvo::render
