#include "look_limits.h"

#include <algorithm>
#include <cmath>

namespace ruvo::render {

namespace {

// v in [lo, hi]; an infinity takes the bound on its side, NaN the fallback.
double within(double v, double lo, double hi, double fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

void limit(std::optional<double>& v, double lo, double hi) {
    if (v) v = within(*v, lo, hi, 0);
}

// Positions beyond this many half frames from the centre show nothing of
// even the largest item the gestures, effects and transitions can make.
constexpr double kFarthest = 16;

void limit(Transform& t) {
    t.x = within(t.x, -kFarthest, kFarthest, 0);
    t.y = within(t.y, -kFarthest, kFarthest, 0);
    // The slider gives 0.10 to 4, the pinch 0.08 to 6.
    t.scale = within(t.scale, 0.08, 6, 1);
    // Any turn draws as its remainder, which keeps the look.
    t.rotation = std::isfinite(t.rotation) ? std::remainder(t.rotation, 360) : 0;
    t.opacity = within(t.opacity, 0, 1, 1);
}

} // namespace

MediaItem withinLimits(const MediaItem& item) {
    MediaItem out = item;
    limit(out.transform);
    if (out.filter) out.filter->intensity = within(out.filter->intensity, 0, 1, 1);
    if (out.adjust) {
        Adjust& a = *out.adjust;
        for (std::optional<double>* v :
             {&a.brightness, &a.contrast, &a.saturation, &a.temperature, &a.tint})
            limit(*v, -1, 1);
        limit(a.vignette, 0, 1);
    }
    return out;
}

TextItem withinLimits(const TextItem& item) {
    TextItem out = item;
    limit(out.transform);
    TextStyle& style = out.style;
    // The style panel covers 0.030 to 0.130; stickers and captions lie
    // inside. The outline, box and shadow come from presets, as fractions
    // of the text size well under one; up to one keeps every layer they
    // make within a few text sizes.
    style.size = within(style.size, 0.03, 0.13, 0.06);
    if (style.stroke) style.stroke->width = within(style.stroke->width, 0, 1, 0.12);
    if (style.background) {
        style.background->radius = within(style.background->radius, 0, 1, 0);
        style.background->padding = within(style.background->padding, 0, 1, 0);
    }
    if (style.shadow) {
        style.shadow->blur = within(style.shadow->blur, 0, 1, 0);
        style.shadow->x = within(style.shadow->x, -1, 1, 0);
        style.shadow->y = within(style.shadow->y, -1, 1, 0);
    }
    return out;
}

double blurAmountWithinLimits(double amount, double fallback) {
    // The canvas panel's levels run from 0.4 ("Suave") to 1.4 ("Fuerte").
    return within(amount, 0.4, 1.4, fallback);
}

} // namespace ruvo::render
