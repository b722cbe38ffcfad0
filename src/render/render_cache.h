#pragma once

// What the drawing keeps from frame to frame, and the scratch layers its
// operations draw into. Captions repeat frame after frame: their letters,
// outlines and blurred shadows are kept as device-space images, keyed by
// everything that shapes their pixels; a caption put together in a layer
// of its own is kept whole; and measured text advances are kept.
//
// One cache belongs to whoever draws (an export run, later the preview)
// and lives as long as that owner: canvases made for it share the cache,
// and everything kept is released when the owner ends. What it holds is
// bounded by one memory limit: an image that would take it past the limit
// first lets everything kept go (a caption changes look each time a word
// lights up, so old entries soon lose their use).
//
// One drawing thread uses a cache at a time; only the scratch layers are
// taken and given back from several threads at once (the bands of one
// drawing).

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ruvo::render {

class RenderCache {
  public:
    static constexpr std::int64_t kDefaultLimit = 256LL << 20;

    explicit RenderCache(std::int64_t byteLimit = kDefaultLimit);
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // The three kinds of kept drawings: a text drawing's own raster, an
    // operation after its filter and shadow, and a group put together.
    enum class Kind { Raster, Filtered, Group };
    // Device-space images ready to composite, each with the rectangle it
    // covers: the cast shadow (null without one) and the picture.
    struct Kept {
        QImage cast;
        QRectF castAt;
        QImage picture;
        QRectF pictureAt;
    };

    // Null when nothing is kept under the key. Valid until the next keep().
    const Kept* find(Kind kind, const QString& key) const;
    // Keeps `kept` under the key and returns it, valid until the next keep().
    const Kept& keep(Kind kind, const QString& key, Kept kept);

    // How far a line of text in a font advances and how far it reaches
    // above and below its baseline (see shapeText): shaping a caption's
    // words anew every frame costs more than drawing them.
    struct Extent {
        double advance = 0;
        double ascent = 0;
        double descent = 0;
    };
    Extent extent(const QFont& font, const QString& text);
    // Where the middle of the em box lies above the baseline, as a fraction
    // of the font size (see Canvas::fillText).
    double emMiddle(const QFont& font);

    // A scratch layer of at least `size` taken from the cache, this
    // drawing's alone until it is given back when the lease ends. Any
    // thread.
    class Scratch {
      public:
        Scratch(RenderCache& cache, const QSize& size);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        // ARGB32_Premultiplied, exactly the size asked for.
        QImage& image() { return m_view; }

      private:
        RenderCache& m_cache;
        QImage m_store;
        QImage m_view;
    };

    // The bytes of every image kept and every scratch layer held.
    std::int64_t bytes() const;

  private:
    QImage takeScratch(const QSize& size);
    void giveBack(QImage store);

    std::int64_t m_limit;
    std::map<std::pair<Kind, QString>, Kept> m_kept;
    std::int64_t m_keptBytes = 0;
    std::map<std::pair<QString, QString>, Extent> m_extents;
    std::map<QString, double> m_emMiddles;
    mutable std::mutex m_scratchMutex;
    std::vector<QImage> m_freeScratch;
    std::int64_t m_scratchBytes = 0;
};

// The part of a kept drawing's key that names a transform.
QString transformKey(const QTransform& t);

} // namespace ruvo::render
