/*
 * Fits the canvas into the viewer, lays the rotated boxes of the visible items over it and tests
 * points against them. The size of layerRect() is what hitBoxes() works in, and pickTarget()
 * relies on the drawing order of its result by searching from the back. Since y grows downwards,
 * positive angles turn clockwise in hits(), cornerOf() and angleBetween() alike.
 */
#include "stage_geometry.h"

#include "clip.h"
#include "finders.h"
#include "frame.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace ruvo::stage {

namespace {

double radians(double degrees) {
    return degrees * M_PI / 180;
}

} // namespace

std::optional<QRectF> layerRect(QSizeF viewer, double inset, int canvasWidth, int canvasHeight) {
    const double Wa = viewer.width() - 2 * inset, Ha = viewer.height() - 2 * inset;
    // Also keeps a canvas height of 0 out of the division below.
    if (Wa <= 0 || Ha <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return std::nullopt;
    const double a = static_cast<double>(canvasWidth) / canvasHeight;
    // The tighter side decides. A 412 x 212 viewer with inset 6 leaves 400 x 200; a square canvas
    // gets W = min(400, 200) = 200 and H = 200, placed at x = 6 + 100 = 106 and y = 6.
    const double W = std::min(Wa, Ha * a), H = W / a;
    return QRectF(inset + (Wa - W) / 2, inset + (Ha - H) / 2, W, H);
}

QSize drawnSize(QSizeF layer, double pixelRatio) {
    // A ratio of 0 or less counts as 1. At ratio 3 a layer 100.3 wide is drawn at 100.3 * 2 =
    // 200.6, rounded to 201.
    const double q = std::min(pixelRatio > 0 ? pixelRatio : 1, 2.0);
    return {std::max(2, static_cast<int>(roundHalfUp(layer.width() * q))),
            std::max(2, static_cast<int>(roundHalfUp(layer.height() * q)))};
}

std::vector<HitBox> hitBoxes(const Project& project, Micros t, QSizeF layer, double pixelRatio,
                             render::Canvas& measure) {
    const double W = layer.width(), H = layer.height();
    const render::VisibleSet visible = render::visibleAt(project, t);
    std::vector<HitBox> boxes;
    boxes.reserve(visible.media.size() + visible.texts.size());
    for (const render::MediaEntry& entry : visible.media) {
        if (entry.trans) continue;
        const MediaItem& clip = *entry.clip;
        const MediaAsset* asset = findMedia(project, clip.mediaId);
        if (!asset || !asset->width || !asset->height || *asset->width <= 0 || *asset->height <= 0)
            continue;
        const QSizeF size = render::fitSize(W, H, *asset->width, *asset->height, clip.transform.scale);
        // Positions count from the centre in half layers: in a layer 400 wide, x = 0.5 lands at
        // 200 + 100 = 300, and x = 1 on the right edge.
        boxes.push_back({clip.id, W / 2 + clip.transform.x * W / 2,
                         H / 2 + clip.transform.y * H / 2, size.width(), size.height(),
                         clip.transform.rotation});
    }
    // Texts are laid out at the size the preview draws them and brought back
    // to layer pixels, so a box hugs the drawn letters whatever the pixel
    // ratio and the rounding of the font size.
    const QSize drawn = drawnSize(layer, pixelRatio);
    // Taken from the rounded size rather than from the pixel ratio: 100.3 over 201 is about 0.499,
    // not 0.5.
    const double sx = W / drawn.width(), sy = H / drawn.height();
    for (const TextItem* text : visible.texts) {
        const render::TextLayout layout =
            render::layoutText(measure, *text, drawn.width(), drawn.height());
        boxes.push_back({text->id, layout.cx * sx, layout.cy * sy, layout.w * sx, layout.h * sy,
                         text->transform.rotation});
    }
    return boxes;
}

// Turns the point back by the box's rotation and compares it along the box's own sides. For a 100
// x 20 box rotated by 90, a point 40 below the centre gives u = 40 and v = 0, a hit, although the
// unrotated box would end 10 below the centre.
bool hits(const HitBox& box, QPointF point) {
    const double dx = point.x() - box.cx, dy = point.y() - box.cy;
    const double theta = radians(-box.rot);
    const double u = dx * std::cos(theta) - dy * std::sin(theta);
    const double v = dx * std::sin(theta) + dy * std::cos(theta);
    return std::abs(u) <= box.w / 2 + kHitTolerance && std::abs(v) <= box.h / 2 + kHitTolerance;
}

// The result points into `boxes`, so it is good only while that vector lives unchanged; null means
// nothing was hit. A selected item that has no box falls through to the search from the top.
const HitBox* pickTarget(const std::vector<HitBox>& boxes, QPointF point,
                         const std::optional<std::string>& selectedId) {
    if (selectedId) {
        const auto selected = std::find_if(boxes.begin(), boxes.end(),
                                           [&](const HitBox& b) { return b.id == *selectedId; });
        if (selected != boxes.end() && hits(*selected, point)) return &*selected;
    }
    const auto top = std::find_if(boxes.rbegin(), boxes.rend(),
                                  [&](const HitBox& b) { return hits(b, point); });
    return top == boxes.rend() ? nullptr : &*top;
}

QPointF cornerOf(const HitBox& box) {
    const double theta = radians(box.rot);
    const double u = box.w / 2, v = box.h / 2;
    return {box.cx + u * std::cos(theta) - v * std::sin(theta),
            box.cy + u * std::sin(theta) + v * std::cos(theta)};
}

// Strictly nearer than 4 degrees snaps: 87 becomes 90, 94 stays 94. Full turns are kept, so 361
// becomes 360.
double snapRotation(double degrees) {
    const double multiple = std::round(degrees / 90) * 90;
    return std::abs(degrees - multiple) < kRotationSnap ? multiple : degrees;
}

double snapCentre(double value, bool* snapped) {
    *snapped = std::abs(value) < kCentreSnap;
    return *snapped ? 0 : value;
}

double clampScale(double scale) {
    return std::clamp(scale, kMinScale, kMaxScale);
}

// The result lies between -180 and 180, so it jumps by 360 when the line sweeps past pointing
// left; a point straight below gives 90.
double angleBetween(QPointF a, QPointF b) {
    return std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI;
}

double distanceBetween(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace ruvo::stage
