/*
 * Turns the ids and numbers of a look into filter chains, tints and poses, with constant tables as
 * the only data behind them. A filter id picks a preset, whose steps are blended by intensity and
 * joined into one string. For an animation, entryProgress or exitProgress turns a time into
 * progress, animationPose drops it once finished, animOffsets shapes the pose and accumulate
 * merges it with others.
 */
#include "looks.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ruvo::render {

namespace {

constexpr FilterStep kVivid[] = {{"saturate", 1.5}, {"contrast", 1.1}};
constexpr FilterStep kWarm[] = {{"saturate", 1.15}, {"sepia", 0.18}};
constexpr FilterStep kCool[] = {{"saturate", 1.05}, {"contrast", 1.05}};
constexpr FilterStep kSunset[] = {{"saturate", 1.25}, {"contrast", 1.05}};
constexpr FilterStep kFilm[] = {{"contrast", 1.12}, {"saturate", 0.82}, {"sepia", 0.16}};
constexpr FilterStep kRetro[] = {{"sepia", 0.55}, {"contrast", 1.05}, {"saturate", 0.85}};
constexpr FilterStep kFaded[] = {{"contrast", 0.78}, {"brightness", 1.1}, {"saturate", 0.8}};
constexpr FilterStep kPastel[] = {{"saturate", 0.7}, {"brightness", 1.12}, {"contrast", 0.9}};
constexpr FilterStep kDrama[] = {{"contrast", 1.45}, {"saturate", 1.1}, {"brightness", 0.94}};
constexpr FilterStep kNeon[] = {{"saturate", 1.9}, {"contrast", 1.2}, {"hue-rotate", 12}};
constexpr FilterStep kTeal[] = {{"contrast", 1.15}, {"saturate", 1.1}};
constexpr FilterStep kBw[] = {{"grayscale", 1}, {"contrast", 1.15}};
constexpr FilterStep kNoir[] = {{"grayscale", 1}, {"contrast", 1.6}, {"brightness", 0.88}};

const std::array<FilterPreset, 13> kPresets = {{
    {"vivid", "Vívido", kVivid, std::nullopt},
    {"warm", "Cálido", kWarm, FilterTint{"#ff9a3c", 0.22, "soft-light"}},
    {"cool", "Frío", kCool, FilterTint{"#2f8bff", 0.26, "soft-light"}},
    {"sunset", "Atardecer", kSunset, FilterTint{"#ff5e3a", 0.28, "soft-light"}},
    {"film", "Película", kFilm, std::nullopt},
    {"retro", "Retro", kRetro, std::nullopt},
    {"faded", "Desvanecido", kFaded, std::nullopt},
    {"pastel", "Pastel", kPastel, std::nullopt},
    {"drama", "Dramático", kDrama, std::nullopt},
    {"neon", "Neón", kNeon, std::nullopt},
    {"teal", "Cine", kTeal, FilterTint{"#00a6a6", 0.2, "soft-light"}},
    {"bw", "B/N", kBw, std::nullopt},
    {"noir", "Noir", kNoir, std::nullopt},
}};

constexpr Adjustment kAdjustments[] = {
    {"brightness", "Brillo"},       {"contrast", "Contraste"}, {"saturation", "Saturación"},
    {"temperature", "Temperatura"}, {"tint", "Matiz"},         {"vignette", "Viñeta"},
};

constexpr EffectInfo kEffects[] = {
    {"shake", "Temblor", "\u3030"},        {"pulse", "Latido", "\u2665"},
    {"kenburns", "Zoom lento", "\u2922"},  {"glitch", "Glitch", "\u259A"},
    {"pixel", "Pixelado", "\u25A6"},       {"blur", "Desenfoque", "\u25CC"},
    {"flash", "Destello", "\u2726"},       {"oldfilm", "Película vieja", "\U0001F39E"},
    {"rainbow", "Arcoíris", "\U0001F308"}, {"vhs", "VHS", "\U0001F4FC"},
    {"spotlight", "Reflector", "\u25C9"},
};

// Slide ids name the direction of travel, the labels the side the item comes from: slideLeft
// starts at dx = 2 and moves left to 0.
constexpr LookInfo kEntry[] = {
    {"fade", "Aparecer"},
    {"zoomIn", "Acercar"},
    {"zoomOut", "Alejar"},
    {"slideLeft", "Desde la derecha"},
    {"slideRight", "Desde la izquierda"},
    {"slideUp", "Desde abajo"},
    {"slideDown", "Desde arriba"},
    {"spin", "Girar"},
    {"pop", "Rebote"},
    {"type", "Máquina de escribir"},
};

constexpr LookInfo kExit[] = {
    {"fade", "Desvanecer"},
    {"zoomIn", "Acercar"},
    {"zoomOut", "Alejar"},
    {"slideLeft", "Hacia la derecha"},
    {"slideRight", "Hacia la izquierda"},
    {"slideUp", "Hacia abajo"},
    {"slideDown", "Hacia arriba"},
    {"spin", "Girar"},
    {"pop", "Encoger"},
};

constexpr LookInfo kTransitions[] = {
    {"dissolve", "Disolver"}, {"black", "Negro"},  {"white", "Destello"}, {"slideLeft", "Deslizar"},
    {"slideUp", "Empujar"},   {"zoom", "Acercar"}, {"wipe", "Barrido"},   {"circle", "Círculo"},
    {"blur", "Desenfoque"},   {"spin", "Giro"},
};

const FilterPreset* findPreset(std::string_view id) {
    const auto it = std::find_if(kPresets.begin(), kPresets.end(),
                                 [&](const FilterPreset& p) { return p.id == id; });
    return it == kPresets.end() ? nullptr : &*it;
}

std::string joinChain(const std::vector<std::string>& parts) {
    return fmt::format("{}", fmt::join(parts, " "));
}

} // namespace

std::span<const FilterPreset> filterPresets() {
    return kPresets;
}
std::span<const Adjustment> adjustments() {
    return kAdjustments;
}
std::span<const EffectInfo> effectCatalog() {
    return kEffects;
}
std::span<const LookInfo> entryAnimations() {
    return kEntry;
}
std::span<const LookInfo> exitAnimations() {
    return kExit;
}
std::span<const LookInfo> transitionCatalog() {
    return kTransitions;
}

// A name not listed here counts as a multiplier and rests at 1.
double filterNeutral(std::string_view fn) {
    if (fn == "sepia" || fn == "grayscale" || fn == "hue-rotate" || fn == "blur") return 0;
    return 1;
}

// Adding 0.0 turns a negative zero into plain zero, which would otherwise be written as -0.
std::string shortDecimal(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return fmt::format("{}", roundHalfUp(x * scale) / scale + 0.0);
}

std::string fixedDecimal(double x, int decimals) {
    return fmt::format("{:.{}f}", x + 0.0, decimals);
}

std::string filterString(std::string_view id, double intensity) {
    const FilterPreset* preset = findPreset(id);
    if (!preset) return {};
    std::vector<std::string> parts;
    for (const FilterStep& step : preset->fns) {
        const double neutral = filterNeutral(step.fn);
        // Intensity moves the amount along the line from neutral: warm at 0.5 gives 1 + 0.15 * 0.5
        // = 1.075 for saturate and 0.18 * 0.5 = 0.09 for sepia. At 0 the steps stay in the chain
        // with neutral amounts.
        const double amount = neutral + (step.amount - neutral) * intensity;
        if (step.fn == "hue-rotate")
            parts.push_back(fmt::format("hue-rotate({}deg)", amount + 0.0));
        else
            parts.push_back(fmt::format("{}({})", step.fn, shortDecimal(amount, 3)));
    }
    return joinChain(parts);
}

std::optional<FilterTint> filterTint(std::string_view id) {
    const FilterPreset* preset = findPreset(id);
    return preset ? preset->tint : std::nullopt;
}

std::string adjustString(const std::optional<Adjust>& adjust) {
    if (!adjust) return {};
    std::vector<std::string> parts;
    const auto add = [&](const std::optional<double>& v, std::string_view fn, double amount) {
        if (v && *v != 0) parts.push_back(fmt::format("{}({})", fn, fixedDecimal(amount, 3)));
    };
    // Brightness from -1 to 1 spans 0.4 to 1.6 and contrast 0.3 to 1.7, so neither reaches zero
    // there; contrast 0.5 is written as contrast(1.350). Temperature, tint and vignette add
    // nothing to this chain.
    add(adjust->brightness, "brightness", 1 + 0.6 * adjust->brightness.value_or(0));
    add(adjust->contrast, "contrast", 1 + 0.7 * adjust->contrast.value_or(0));
    add(adjust->saturation, "saturate", std::max(0.0, 1 + adjust->saturation.value_or(0)));
    return joinChain(parts);
}

double easeOutCubic(double x) {
    return 1 - std::pow(1 - x, 3);
}

// Overshoots before it settles: 0 at x = 0, about 1.1 at its peak near x = 0.58, then back to 1.
double easeOutBack(double x) {
    return 1 + 2.70158 * std::pow(x - 1, 3) + 1.70158 * std::pow(x - 1, 2);
}

Pose animOffsets(std::string_view id, double p) {
    // n runs from 0 to 1 and m is what is left of the way. At p = 0.5, n = 0.875 and m = 0.125, so
    // slideLeft stands at dx = 0.25, an eighth of its starting offset of one whole frame.
    const double n = easeOutCubic(std::clamp(p, 0.0, 1.0));
    const double m = 1 - n;
    if (id == "fade") return {0, 0, 1, 0, n};
    if (id == "zoomIn") return {0, 0, 0.55 + 0.45 * n, 0, n};
    if (id == "zoomOut") return {0, 0, 1 + 0.6 * m, 0, n};
    if (id == "slideLeft") return {2 * m, 0, 1, 0, 1};
    if (id == "slideRight") return {-2 * m, 0, 1, 0, 1};
    if (id == "slideUp") return {0, 2 * m, 1, 0, 1};
    if (id == "slideDown") return {0, -2 * m, 1, 0, 1};
    if (id == "spin") return {0, 0, 0.3 + 0.7 * n, -200 * m, n};
    // Scale follows the overshooting curve while opacity is already full at p = 1/3. The floor
    // stops rounding near p = 0 from giving a negative scale.
    if (id == "pop")
        return {0, 0, std::max(0.0, easeOutBack(std::clamp(p, 0.0, 1.0))), 0, std::min(1.0, 3 * p)};
    // The entry id "type" has no pose of its own, so like an unknown id it gets the neutral one.
    return {};
}

// The accumulator has to start as a default Pose, whose scale and opacity of 1 leave the products
// unchanged.
void accumulate(Pose& into, const Pose& pose, double move) {
    into.dx += pose.dx * move;
    into.dy += pose.dy * move;
    into.s *= pose.s;
    into.r += pose.r;
    into.a *= pose.a;
}

// Progress below 0 still gives a pose, held at the starting one by the clamp in animOffsets. For
// an exit, p >= 1 means it has not begun yet.
std::optional<Pose> animationPose(const std::optional<TimedLook>& anim, double p) {
    if (!anim || p >= 1) return std::nullopt;
    return animOffsets(anim->id, p);
}

double entryProgress(const TimedLook& anim, Micros start, Micros t) {
    return (t - start) / std::max<Micros>(1, anim.duration);
}

// Counts down from 1 with a full duration left to 0 at the end, so an exit plays the entry poses
// in reverse: slideLeft leaves to the right.
double exitProgress(const TimedLook& anim, Micros end, Micros t) {
    return (end - t) / std::max<Micros>(1, anim.duration);
}

// Keeps the fraction of a large sine; subtracting the floor brings negative values into range too,
// so y = -0.25 gives 0.75.
double hashNoise(double x) {
    const double y = std::sin(x * 127.1 + 311.7) * 43758.5453;
    return y - std::floor(y);
}

} // namespace ruvo::render
