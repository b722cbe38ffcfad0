/*
 * Draws one clip at a given time. The pose starts from the clip's rotation and opacity, then takes
 * in its animations, its effects and the running transition, in that order; drawClip turns the
 * result into a rectangle centred on the origin. The canvas state is built in a fixed order: clip
 * region in frame coordinates, then translation, rotation, flip, alpha and filter. The picture,
 * its shifted slices and the overlays all draw into that one rectangle. Noise is picked by time
 * steps counted from the clip's start.
 */
#include "clip.h"

#include "look_limits.h"
#include "looks.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace ruvo::render {

namespace {

// A text that does not parse gives black, so the mark is still drawn.
QColor css(std::string_view text) {
    return cssColor(text).value_or(Qt::black);
}

// What poseOf hands to drawClip. Offsets in the pose count in half frames, so a dx of 2 moves the
// clip by a whole frame width; extraFilters run after the clip's own filter and adjustments.
struct ClipPose {
    Pose pose;
    std::vector<std::string> extraFilters;
    bool hidden = false; // a black or white transition's side that is off
};

// The pose and filters of the effects, each when its id is in the set.
void effectPose(const std::set<std::string_view>& effects, double u, double d, int W, int H,
                ClipPose& out) {
    Pose& pose = out.pose;
    // Noise holds for 1/24 s: u = 0.5 gives step 12, and everything drawn in that step agrees on
    // it.
    const double f = std::floor(u * 24);
    const auto has = [&](std::string_view id) { return effects.contains(id); };
    if (has("shake")) {
        pose.dx += (hashNoise(f) - 0.5) * 0.05;
        pose.dy += (hashNoise(f + 99) - 0.5) * 0.05;
    }
    // The absolute value makes two swells a second, peaking at 1.07 when u is 0.25 and 0.75.
    if (has("pulse")) pose.s *= 1 + 0.07 * std::abs(std::sin(2 * M_PI * u));
    // Follows the share of the clip played, not seconds, so a clip of any length grows from 1 to
    // 1.2.
    if (has("kenburns")) pose.s *= 1 + 0.2 * d;
    if (has("blur"))
        out.extraFilters.push_back(
            fmt::format("blur({}px)", std::max(1.0, roundHalfUp(std::min(W, H) * 0.012))));
    if (has("rainbow")) {
        // 220 degrees a second, wrapped at a full turn: u = 2 gives 440, so 80. Adding 0.0 turns a
        // negative zero into a plain one before it is printed.
        out.extraFilters.push_back(
            fmt::format("hue-rotate({}deg)", roundHalfUp(std::fmod(u * 220, 360)) + 0.0));
        out.extraFilters.push_back("saturate(1.4)");
    }
    if (has("oldfilm")) {
        out.extraFilters.insert(
            out.extraFilters.end(),
            {"sepia(0.75)", "contrast(1.15)",
             fmt::format("brightness({})", fixedDecimal(0.88 + hashNoise(f) * 0.14, 3))});
    }
    if (has("vhs"))
        out.extraFilters.insert(out.extraFilters.end(), {"saturate(1.35)", "contrast(1.1)"});
}

// An outgoing clip enlarged or blurred past the incoming one's rectangle
// still shows around it (a wide clip on a tall frame) until the transition
// ends: it fades out over the last quarter instead of vanishing in one frame.
double lastQuarterFade(double k) {
    // Stays at 1 until k = 0.75, then falls: k = 0.9 gives 0.4 and k = 1 gives 0.
    return std::min(1.0, (1 - k) / 0.25);
}

// What the side `trans.role` of a running transition changes.
void transitionPose(const ActiveTransition& trans, int W, int H, ClipPose& out) {
    Pose& pose = out.pose;
    const double k = trans.k;
    // Movement and size mostly follow the eased progress, opacity the plain one.
    const double e = easeOutCubic(k);
    const bool in = trans.role == "in";
    const std::string& id = trans.id;
    if (id == "dissolve") {
        // Only the incoming side fades; the outgoing one keeps its opacity.
        if (in) pose.a *= k;
    } else if (id == "black" || id == "white") {
        // At each k exactly one side is hidden: at 0.5 the outgoing one goes as the incoming one
        // appears.
        out.hidden = in ? k < 0.5 : k >= 0.5;
    } else if (id == "slideLeft") {
        // Both sides share e, so they stay one frame width apart: at e = 0.25 the incoming one is
        // at 1.5 and the outgoing one at -0.5.
        pose.dx += in ? 2 * (1 - e) : -2 * e;
    } else if (id == "slideUp") {
        pose.dy += in ? 2 * (1 - e) : -2 * e;
    } else if (id == "zoom") {
        if (in) {
            pose.s *= 1.25 - 0.25 * e;
            pose.a *= k;
        } else {
            pose.s *= 1 + 0.6 * k;
            pose.a *= lastQuarterFade(k);
        }
    } else if (id == "blur") {
        // On a 1920 x 1080 frame the outgoing side goes from 0 to 54 px and the incoming one from
        // 54 to 0; both have 27 at k = 0.5.
        const double R = std::min(W, H) * 0.05 * (in ? 1 - k : k);
        if (R > 0.5) out.extraFilters.push_back(fmt::format("blur({}px)", fixedDecimal(R, 1)));
        pose.a *= in ? k : lastQuarterFade(k);
    } else if (id == "spin") {
        if (in) {
            // Starts 200 degrees back at a fifth of the size and lands on the clip's own pose at e
            // = 1; the outgoing side turns on in the same direction.
            pose.r -= 200 * (1 - e);
            pose.s *= 0.2 + 0.8 * e;
            pose.a *= k;
        } else {
            pose.r += 200 * e;
            pose.s *= 1 - 0.8 * e;
            pose.a *= 1 - k;
        }
    }
}

// The clip's own position and scale are left out here, as drawClip adds them when it places the
// rectangle.
ClipPose poseOf(const MediaItem& clip, const std::optional<ActiveTransition>& trans,
                const std::set<std::string_view>& effects, int W, int H, Micros t) {
    ClipPose out;
    out.pose.r = clip.transform.rotation;
    out.pose.a = clip.transform.opacity;
    const std::string_view role = trans ? std::string_view(trans->role) : std::string_view();
    // A transition on the same side replaces the animation, so the two do not add up. Without a
    // transition the role is empty and both animations count.
    if (clip.animIn && role != "in")
        if (const auto p = animationPose(clip.animIn, entryProgress(*clip.animIn, clip.start, t)))
            accumulate(out.pose, *p);
    if (clip.animOut && role != "out")
        if (const auto p = animationPose(
                clip.animOut, exitProgress(*clip.animOut, clip.start + clip.duration, t)))
            accumulate(out.pose, *p);
    const double u = (t - clip.start) / kSecond;
    // The lower bound of 1 avoids a division by zero for a clip without length.
    const double d = std::clamp((t - clip.start) / std::max<Micros>(1, clip.duration), 0.0, 1.0);
    effectPose(effects, u, d, W, H, out);
    // Comes last, so the transition scales the alpha and size built up so far and its blur follows
    // the effects' filters.
    if (trans) transitionPose(*trans, W, H, out);
    return out;
}

// The order matters, as filter functions are applied from left to right. Empty parts are dropped,
// and with none left the result is an empty text.
std::string joinFilters(const MediaItem& clip, const std::vector<std::string>& extra) {
    std::vector<std::string> parts;
    if (clip.filter) parts.push_back(filterString(clip.filter->id, clip.filter->intensity));
    parts.push_back(adjustString(clip.adjust));
    parts.insert(parts.end(), extra.begin(), extra.end());
    std::erase_if(parts, [](const std::string& s) { return s.empty(); });
    return fmt::format("{}", fmt::join(parts, " "));
}

void overlay(Canvas& canvas, const QColor& color, double q, std::string_view mode, double alpha,
             const QRectF& rect) {
    if (q <= 0.001) return;
    canvas.setCompositeOperation(mode);
    // The strength is multiplied into the clip's alpha, so an overlay fades with its clip: alpha
    // 0.5 and q 0.3 give 0.15.
    canvas.setGlobalAlpha(alpha * q);
    canvas.setFillStyle(color);
    canvas.fillRect(rect.x(), rect.y(), rect.width(), rect.height());
    // Later marks draw with plain blending at the clip's alpha and rely on both being put back.
    canvas.setCompositeOperation("source-over");
    canvas.setGlobalAlpha(alpha);
}

// A clear centre darkening towards `outer`: transparent inside the inner
// radius, `edge` from the outer one on.
void radialShade(Canvas& canvas, const QPointF& centre, double inner, double outer,
                 const QColor& edge, const QRectF& rect) {
    // The last two arguments are the focal circle. With one centre for both circles, stop 0 lies
    // on the inner radius and stop 1 on the outer.
    QRadialGradient gradient(centre, outer, centre, inner);
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, edge);
    canvas.setFillStyle(gradient);
    canvas.fillRect(rect.x(), rect.y(), rect.width(), rect.height());
}

void vignette(Canvas& canvas, double q, const QRectF& rect) {
    // Half the diagonal, so full darkness is reached just at the corners. The centre is the origin
    // because the canvas has been moved to the clip's centre.
    const double R = std::hypot(rect.width(), rect.height()) / 2;
    QColor edge(0, 0, 0);
    edge.setAlphaF(static_cast<float>(roundHalfUp(std::min(1.0, q) * 1000) / 1000));
    radialShade(canvas, {0, 0}, 0.45 * R, R, edge, rect);
}

// Redraws the whole picture through thin horizontal bands, each shifted sideways. For noise
// between 0 and 1 the shift is at most w * A either way.
void slices(Canvas& canvas, const QImage& source, bool glitch, double f, double w, double h) {
    const int N = glitch ? 7 : 3;
    const double A = glitch ? 0.08 : 0.015;
    for (int i = 0; i < N; ++i) {
        const double sh = glitch ? h * (0.03 + hashNoise(i + f) * 0.09) : h * 0.02;
        // Scaling by h - sh rather than h keeps the whole band inside the picture.
        const double y0 = -h / 2 + hashNoise(f * 13 + i) * (h - sh);
        const double x = (hashNoise(f + i * 7) - 0.5) * w * A * 2;
        // Saved per band, so that one band's clip region and filter do not carry over to the next.
        canvas.save();
        canvas.beginPath();
        canvas.rect(-w / 2, y0, w, sh);
        canvas.clip();
        if (glitch && i % 2 == 0) canvas.setFilter("hue-rotate(90deg) saturate(2)");
        canvas.drawImage(source, QRectF(-w / 2 + x, -h / 2, w, h));
        canvas.restore();
    }
}

void oldFilm(Canvas& canvas, double f, const QRectF& rect) {
    const double w = rect.width(), h = rect.height();
    vignette(canvas, 0.7, rect);
    canvas.setFillStyle(css("rgba(255,255,240,0.35)"));
    // Up to two scratches, each shown or not and placed anew in each step; the minimum width of 1
    // keeps them visible on a small clip.
    for (int i = 0; i < 2; ++i)
        if (hashNoise(f * 3 + i) > 0.5)
            canvas.fillRect(-w / 2 + hashNoise(f + i * 5) * w, -h / 2, std::max(1.0, w * 0.002), h);
    canvas.setFillStyle(css("rgba(20,15,10,0.5)"));
    for (int i = 0; i < 6; ++i)
        canvas.fillRect(-w / 2 + hashNoise(f * 7 + i) * w, -h / 2 + hashNoise(f * 11 + i) * h,
                        w * 0.004, w * 0.004);
}

void scanLines(Canvas& canvas, const QRectF& rect) {
    const double w = rect.width(), h = rect.height();
    // Dark lines and gaps are equally thick: a height of 1080 gives 6, so a line starts at each
    // 12.
    const double L = std::max(3.0, roundHalfUp(h / 180));
    canvas.setFillStyle(css("rgba(0,0,0,0.13)"));
    for (double y = -h / 2; y < h / 2; y += 2 * L)
        canvas.fillRect(-w / 2, y, w, L);
}

// The colour overlays, vignettes and effect marks inside the clip's
// rectangle, in their order.
void overlays(Canvas& canvas, const MediaItem& clip, const std::set<std::string_view>& effects,
              double u, double f, double alpha, const QRectF& rect) {
    const double w = rect.width(), h = rect.height();
    const double intensity = clip.filter ? clip.filter->intensity : 1;
    if (clip.filter)
        if (const auto tint = filterTint(clip.filter->id))
            overlay(canvas, css(tint->color), tint->alpha * intensity, tint->mode, alpha, rect);
    const Adjust adjust = clip.adjust.value_or(Adjust{});
    // The sign picks the colour and the size the strength: -0.5 gives the blue at 0.225.
    if (const double v = adjust.temperature.value_or(0); v != 0)
        overlay(canvas, css(v > 0 ? "#ff8a2a" : "#2a7bff"), std::abs(v) * 0.45, "soft-light", alpha,
                rect);
    if (const double v = adjust.tint.value_or(0); v != 0)
        overlay(canvas, css(v > 0 ? "#ff3cc8" : "#3cff6a"), std::abs(v) * 0.35, "soft-light", alpha,
                rect);
    if (const double v = adjust.vignette.value_or(0); v > 0) vignette(canvas, v * 0.9, rect);
    if (effects.contains("oldfilm")) oldFilm(canvas, f, rect);
    if (effects.contains("vhs")) scanLines(canvas, rect);
    if (effects.contains("flash")) {
        // Fires in the first 0.3 s of each second and fades: u = 1.15 gives phi 0.5 and strength
        // 0.375.
        const double phi = std::fmod(u, 1) / 0.3;
        if (phi < 1) overlay(canvas, Qt::white, (1 - phi) * 0.75, "source-over", alpha, rect);
    }
    if (effects.contains("spotlight")) {
        const double R = std::max(w, h) * 0.45;
        // The two axes swing at different speeds, up to a quarter of the width and 0.15 of the
        // height from the centre.
        const QPointF centre(std::sin(u * 1.3) * w * 0.25, std::cos(u * 0.9) * h * 0.15);
        radialShade(canvas, centre, 0.2 * R, R, css("rgba(0,0,0,0.82)"), rect);
    }
}

} // namespace

// The smaller ratio wins: 1000 x 500 in 1920 x 1080 takes 1.92 and gives 1920 x 960. w0 and h0
// must not be 0.
QSizeF fitSize(double W, double H, double w0, double h0, double scale) {
    const double a = std::min(W / w0, H / h0) * scale;
    return {w0 * a, h0 * a};
}

QSizeF uprightSize(const FrameSource& source) {
    const QSizeF stored = source.image.size();
    // A quarter turn swaps the sides, a half turn does not: 1920 x 1080 at 90 degrees stands as
    // 1080 x 1920.
    return source.rotation % 180 != 0 ? stored.transposed() : stored;
}

QImage uprightImage(const FrameSource& source) {
    if (source.rotation == 0) return source.image;
    // Makes a turned copy, for callers that need upright pixels; drawUpright turns the canvas
    // instead.
    return source.image.transformed(QTransform().rotate(source.rotation));
}

void drawUpright(Canvas& canvas, const FrameSource& source, const QRectF& dest) {
    if (source.rotation == 0) return canvas.drawImage(source.image, dest);
    // `dest` is upright but the image is drawn in turned axes, so its sides are swapped back.
    const QSizeF stored = source.rotation % 180 != 0 ? dest.size().transposed() : dest.size();
    canvas.save();
    canvas.translate(dest.center().x(), dest.center().y());
    canvas.rotate(source.rotation);
    canvas.drawImage(source.image,
                     QRectF(QPointF(-stored.width() / 2, -stored.height() / 2), stored));
    canvas.restore();
}

void drawClip(Canvas& canvas, int W, int H, const MediaEntry& entry, const FrameSource& source,
              Micros t) {
    const MediaItem clip = withinLimits(*entry.clip);
    if (source.image.isNull()) return;
    // Holds views, not copies, of the ids, so `clip` must outlive it. A repeated effect counts
    // once.
    std::set<std::string_view> effects;
    for (const Effect& e : clip.effects)
        effects.insert(e.id);
    const ClipPose posed = poseOf(clip, entry.trans, effects, W, H, t);
    const Pose& pose = posed.pose;
    // Leaves before save(), so the canvas state is untouched.
    if (posed.hidden || pose.a <= 0.001 || pose.s <= 0.001) return;

    const double u = (t - clip.start) / kSecond;
    const double f = std::floor(u * 24);
    const QSizeF upright = uprightSize(source);
    const QSizeF size =
        fitSize(W, H, upright.width(), upright.height(), clip.transform.scale * pose.s);
    const double w = size.width(), h = size.height();
    // Positions count in half frames from the middle: x = 1 on a width of 1920 puts the centre at
    // 1920, the right edge.
    const double cx = W / 2.0 + (clip.transform.x + pose.dx) * W / 2;
    const double cy = H / 2.0 + (clip.transform.y + pose.dy) * H / 2;
    const QRectF rect(-w / 2, -h / 2, w, h);
    const double alpha = std::min(1.0, pose.a);

    canvas.save();
    // The wipe and circle regions are set before the translation, so they stay fixed to the frame
    // while the clip moves or turns. They need no change of pose, hence their absence from
    // transitionPose.
    if (entry.trans && entry.trans->role == "in") {
        const double e = easeOutCubic(entry.trans->k);
        if (entry.trans->id == "wipe") {
            canvas.beginPath();
            canvas.rect(0, 0, W * e, H);
            canvas.clip();
        } else if (entry.trans->id == "circle") {
            canvas.beginPath();
            // At e = 1 the radius is half the diagonal and reaches the frame's corners.
            canvas.arc(W / 2.0, H / 2.0, std::hypot(W, H) / 2 * e, 0, 2 * M_PI);
            canvas.clip();
        }
    }
    canvas.translate(cx, cy);
    if (pose.r != 0) canvas.rotate(pose.r);
    // Set after the rotation, so the picture is mirrored first and the direction of the turn stays
    // the same.
    if (clip.flip.value_or(false)) canvas.scale(-1, 1);
    canvas.setGlobalAlpha(alpha);
    canvas.setFilter(joinFilters(clip, posed.extraFilters));

    if (effects.contains("pixel")) {
        const double longer = std::max(w, h);
        // The longer side gets 48 tiles and the other its share, at least 4: 1920 x 1080 gives 48
        // x 27.
        const int tw = std::max(4, static_cast<int>(roundHalfUp(w / longer * 48)));
        const int th = std::max(4, static_cast<int>(roundHalfUp(h / longer * 48)));
        const bool smoothing = canvas.imageSmoothingEnabled();
        canvas.setImageSmoothingEnabled(false);
        // Each tile is the mean of the pixels it covers: a smoothed draw
        // shrinking the picture forty times would read only a few of them,
        // and the tiles would flicker as the picture moves.
        canvas.drawImage(averagedTo(uprightImage(source), QSize(tw, th)), rect);
        canvas.setImageSmoothingEnabled(smoothing);
    } else {
        drawUpright(canvas, source, rect);
    }
    // Reset before the overlays, whose colours would otherwise be filtered too.
    canvas.setFilter("none");

    // Decided anew six times a second. While it is on, its bands replace the weaker ones of "vhs".
    const bool glitch = effects.contains("glitch") && hashNoise(std::floor(u * 6)) > 0.45;
    if (glitch || effects.contains("vhs")) slices(canvas, uprightImage(source), glitch, f, w, h);

    overlays(canvas, clip, effects, u, f, alpha, rect);
    canvas.restore();
}

} // namespace ruvo::render
