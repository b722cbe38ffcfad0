#pragma once

// Where the picture sits over the viewer, the boxes of the items that can be
// picked in it, and the rules gestures on it follow (hit tolerance, centre
// and rotation snap, scale range). Plain data and pure functions, in layer
// pixels; interface thread only, because texts are measured with fonts.

#include "canvas.h"
#include "document.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

namespace ruvo::stage {

inline constexpr double kViewerInset = 6;
inline constexpr double kHitTolerance = 10;
inline constexpr double kTapSlop = 6;
inline constexpr double kMoveThreshold = 4;
inline constexpr double kCentreSnap = 0.03;
inline constexpr double kRotationSnap = 4;
inline constexpr double kMinScale = 0.08;
inline constexpr double kMaxScale = 6;
inline constexpr double kWheelScaleStep = 1.05;
inline constexpr double kWheelRotationStep = 3;

// An item's box in layer pixels: centre, size before rotation, rotation in
// degrees clockwise.
struct HitBox {
    std::string id;
    double cx = 0, cy = 0, w = 0, h = 0, rot = 0;
    bool operator==(const HitBox&) const = default;
};

// The canvas aspect fitted and centred inside the viewer less `inset` on
// every side; nothing while the viewer or the canvas has no size.
std::optional<QRectF> layerRect(QSizeF viewer, double inset, int canvasWidth, int canvasHeight);

// The frame size the preview draws a W x H picture at with this device
// pixel ratio (capped at 2, never under 2 x 2), so texts are measured at the
// very size they are drawn.
QSize drawnSize(QSizeF layer, double pixelRatio);

// The boxes of the items that can be picked at t, media first (main clip,
// then overlays) then texts, in the order they are drawn. Clips inside a
// running transition and media without a size have none. `measure` is any
// canvas; its font is left set.
std::vector<HitBox> hitBoxes(const Project& project, Micros t, QSizeF layer, double pixelRatio,
                             render::Canvas& measure);

// Inside the rotated box or within the tolerance outside its edges.
bool hits(const HitBox& box, QPointF point);

// The selected item's box when the point hits it, else the topmost box hit
// (texts over overlays over the main clip, later over earlier).
const HitBox* pickTarget(const std::vector<HitBox>& boxes, QPointF point,
                         const std::optional<std::string>& selectedId);

// The lower right corner of the box, rotated with it.
QPointF cornerOf(const HitBox& box);

double snapRotation(double degrees);
// A transform coordinate near the centre becomes 0; `snapped` says so.
double snapCentre(double value, bool* snapped);
double clampScale(double scale);

// Degrees of the line from a to b, clockwise on screen.
double angleBetween(QPointF a, QPointF b);
double distanceBetween(QPointF a, QPointF b);

} // namespace ruvo::stage
