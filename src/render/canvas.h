#pragma once

// The drawing surface of the frame drawing code: the web canvas 2D model on a
// QPainter over a QImage. It has the operations frame, clip and text drawing
// use and no more. Not thread-safe; one canvas per thread.
//
// Large pixel work runs in bands on the render module's own small pool of
// threads (see row_bands.h), and what repeats from frame to frame (text
// rasters, shadowed captions, measured words) is kept in a RenderCache that
// belongs to whoever draws: a canvas may be made for each frame or kept over
// many frames for the same target, at the same speed, as long as the owner's
// cache is handed to each. A canvas made without one keeps its own for as
// long as it lives.
//
// A path is built and then filled or clipped in the coordinates in force at
// that moment (callers do not transform between beginPath and fill or clip).

#include "css_color.h"
#include "filter_chain.h"
#include "render_cache.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ruvo::render {

enum class TextAlign { Left, Center };

class Canvas {
  public:
    // Paints on `target` (ARGB32_Premultiplied) until the canvas is
    // destroyed, keeping what repeats in `cache`, which must outlive it.
    Canvas(QImage& target, RenderCache& cache);
    // The same with a cache of the canvas's own.
    explicit Canvas(QImage& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return m_target.width(); }
    int height() const { return m_target.height(); }

    void save();
    void restore();

    void translate(double x, double y);
    void rotate(double degrees); // positive turns clockwise on screen
    void scale(double sx, double sy);

    void setGlobalAlpha(double alpha);
    double globalAlpha() const { return m_state.alpha; }
    // "source-over" or a separable blend mode name ("soft-light", "multiply", ...).
    void setCompositeOperation(std::string_view op);
    // A filter chain as text; "none" or "" for none.
    void setFilter(std::string_view text);
    void setImageSmoothingEnabled(bool on) { m_state.smoothing = on; }
    bool imageSmoothingEnabled() const { return m_state.smoothing; }

    void setFillStyle(const QBrush& brush) { m_state.fill = brush; }
    void setStrokeStyle(const QColor& color) { m_state.stroke = color; }
    void setLineWidth(double width) { m_state.lineWidth = width; }
    // A transparent colour or zero blur and offsets mean no shadow. Blur is
    // the canvas shadowBlur (twice the deviation); offsets ignore transforms.
    void setShadow(const QColor& color, double blur, double offsetX, double offsetY);
    void clearShadow() { setShadow(Qt::transparent, 0, 0, 0); }

    void setFont(const QFont& font) { m_state.font = font; }
    const QFont& font() const { return m_state.font; }
    void setTextAlign(TextAlign align) { m_state.align = align; }
    double measureText(const QString& text) const;

    void beginPath() { m_path = QPainterPath(); }
    void rect(double x, double y, double w, double h);
    void roundRect(double x, double y, double w, double h, double radius);
    void arc(double cx, double cy, double radius, double startRadians, double endRadians);
    void fill();
    void clip();

    // Draws between the two make one group. While every drawing of a group
    // is a kept one (text, see paint) composited source-over and unclipped,
    // the group is put together in a layer of its own, and kept whole: a
    // caption that repeats from frame to frame is then one blend instead of
    // one for each word, outline and shadow. Any other drawing in the group
    // first lets what was gathered through, and the rest is drawn as usual.
    void beginGroup();
    void endGroup();

    void fillRect(double x, double y, double w, double h);
    void drawImage(const QImage& image, const QRectF& dest);
    // Text with its baseline placed so that y is the middle of the em box.
    void fillText(const QString& text, double x, double y);
    void strokeText(const QString& text, double x, double y); // round joins

  private:
    struct Shadow {
        QColor color = Qt::transparent;
        double blur = 0, x = 0, y = 0;
        bool active() const { return color.alpha() > 0 && (blur > 0 || x != 0 || y != 0); }
    };
    struct State {
        QTransform transform;
        double alpha = 1;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        FilterChain filter;
        bool smoothing = true;
        QBrush fill = QBrush(Qt::black);
        QColor stroke = Qt::black;
        double lineWidth = 1;
        Shadow shadow;
        QFont font;
        TextAlign align = TextAlign::Left;
        std::optional<QPainterPath> clip; // in device coordinates
    };

    // Runs one drawing operation (given in user coordinates, covering
    // `userBounds`) through the filter chain, the shadow, the global alpha
    // and the composite operation. A non-empty `reuseKey` names everything
    // that shapes the operation's own pixels (text, font, paint): its filtered
    // and shadowed pixels are then kept and reused while the transform, filter
    // and shadow stay the same. `isImage` marks a plain image draw: it may be
    // painted in bands on several threads and, under a wide blur, straight at
    // the blur's reduced scale rather than averaged down after.
    void paint(const QRectF& userBounds, const std::function<void(QPainter&)>& op,
               const QString& reuseKey = {}, bool isImage = false);
    // A drawing operation after its filter and shadow, ready to composite:
    // the cast shadow (already tinted, null without a shadow) and the
    // picture, each with the device rectangle it covers.
    using Filtered = RenderCache::Kept;
    // False when the operation falls wholly outside the frame.
    bool filtered(const QRectF& userBounds, const std::function<void(QPainter&)>& op, bool isImage,
                  Filtered& out) const;
    // The device pixels an operation's layer covers: its bounds with room
    // for the blurs and the shadow's offset, within what can reach the frame
    // or the clip; nothing when that is empty.
    std::optional<QRect> layerArea(const QRectF& userBounds) const;
    // The operation drawn alone over `area`, averaged down `reduce` times.
    QImage drawnLayer(const QRect& area, const std::function<void(QPainter&)>& op, bool isImage,
                      int reduce) const;
    // The shadow the filtered `layer` (reduced `reduce` times, placed at
    // out.pictureAt) casts, into out.cast and out.castAt.
    void castShadow(const QImage& layer, int reduce, Filtered& out) const;
    // Draws a device-space image over `at` with the state's alpha and
    // composite operation.
    void composite(const QImage& image, const QRectF& at);
    // Runs draw(painter, band) for bands of the target's rows covering the
    // device rectangle `area` side by side, each painter over its band's rows
    // in the band's coordinates and clipped as the target is; false, having
    // drawn nothing, when the area is too small to gain from it (`costly`
    // for work that costs several times a plain blend per pixel, such as
    // resampling an image).
    bool inBands(const QRectF& area, const std::function<void(QPainter&, const QRect&)>& draw,
                 bool costly = false);
    // An operation without blur or shadow, covering `device`, drawn in bands;
    // false as inBands.
    bool paintInBands(const QRectF& device, const std::function<void(QPainter&)>& op, bool costly);
    // Fills `r` straight into the target when the state allows a soft-light
    // fill to be done by hand; false leaves it to the painter.
    bool softLightRect(const QRectF& r);
    // Fills `r` straight into the target when it is an opaque colour over
    // whole pixels without clip; false leaves it to the painter.
    bool opaqueRect(const QRectF& r);
    void configure(QPainter& painter, const QTransform& transform) const;
    QPointF textOrigin(const QString& text, double x, double y) const;
    QRectF textBounds(const QString& text, double x, double y, double extra) const;

    // A drawing gathered into the open group: a kept result and how it is
    // composited.
    struct Gathered {
        QString key;
        QImage cast, picture;
        QRectF castAt, pictureAt;
        double alpha;
    };
    struct Group {
        std::vector<Gathered> drawings;
        bool passedThrough = false;
    };
    // Whether a drawing with this kept result may join the open group.
    bool gathers(const QString& key) const;
    // Composites what the open group gathered, in order, and draws the rest
    // of the group straight.
    void passThrough();
    // Composites as gathered drawings were drawn: source-over, unclipped,
    // with the alpha they had.
    void compositeGathered(const QImage& image, const QRectF& at, double alpha);

    // The least blur reduction at which an image is drawn straight at the
    // reduced scale: below it the full-size layer is cheap, and the brush's
    // edge sampling would show through the blur.
    static constexpr int kReducedDraw = 4;

    std::unique_ptr<RenderCache> m_ownCache; // null when the owner's is used
    RenderCache& m_cache;
    QImage& m_target;
    QPainter m_painter;
    std::optional<Group> m_group;
    State m_state;
    std::vector<State> m_stack;
    QPainterPath m_path;
};

} // namespace ruvo::render
