/*
 * Keeps finished images and text measures between frames and lends out scratch layers. A drawing
 * asks find first and hands its result to keep on a miss, while a Scratch takes a layer when it is
 * made and returns it when it ends. Kept images and scratch layers count towards one total, but
 * the mutex guards only the scratch side.
 */
#include "render_cache.h"

#include "shaped_text.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <algorithm>
#include <cstdint>

namespace ruvo::render {

namespace {

std::int64_t bytesOf(const QImage& image) {
    return image.isNull() ? 0 : static_cast<std::int64_t>(image.sizeInBytes());
}

// Small entries are bounded by their number instead of their bytes.
constexpr std::size_t kKeptMeasures = 1024;

} // namespace

RenderCache::RenderCache(std::int64_t byteLimit) : m_limit(byteLimit) {}

const RenderCache::Kept* RenderCache::find(Kind kind, const QString& key) const {
    const auto it = m_kept.find({kind, key});
    return it == m_kept.end() ? nullptr : &it->second;
}

const RenderCache::Kept& RenderCache::keep(Kind kind, const QString& key, Kept kept) {
    const std::int64_t size = bytesOf(kept.cast) + bytesOf(kept.picture);
    // Scratch layers count here but are not freed, so the new entry is stored even if the total
    // stays over the limit. With a limit of 256 MB, 200 kept and 40 in scratch, a new 20 drops the
    // 200.
    if (bytes() + size > m_limit) {
        m_kept.clear();
        m_keptBytes = 0;
    }
    auto [it, added] = m_kept.insert_or_assign({kind, key}, std::move(kept));
    m_keptBytes += size;
    return it->second;
}

RenderCache::Extent RenderCache::extent(const QFont& font, const QString& text) {
    std::pair<QString, QString> key(font.key(), text);
    if (const auto it = m_extents.find(key); it != m_extents.end()) return it->second;
    if (m_extents.size() >= kKeptMeasures) m_extents.clear();
    const ShapedText shaped = shapeText(text, font);
    const Extent extent{shaped.advance, shaped.ascent, shaped.descent};
    m_extents.emplace(std::move(key), extent);
    return extent;
}

double RenderCache::emMiddle(const QFont& font) {
    // The size is left out of the key because the result is a fraction of it.
    const QString key =
        font.family() + QString::number(font.weight()) + QString::number(font.italic());
    if (const auto it = m_emMiddles.find(key); it != m_emMiddles.end()) return it->second;
    // Browsers take the typographic ascent and descent scaled to add up to
    // one em (OS/2 sTypoAscender and sTypoDescender), which for most faces
    // differs from Qt's line ascent and descent.
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    double middle = 0.5 * (QFontMetricsF(font).ascent() - QFontMetricsF(font).descent()) /
                    std::max(1, font.pixelSize());
    if (os2.size() >= 72) {
        const auto int16At = [&](int offset) {
            return static_cast<int16_t>((static_cast<uint8_t>(os2[offset]) << 8) |
                                        static_cast<uint8_t>(os2[offset + 1]));
        };
        // The table stores the descender as a negative number, hence the sign change. An ascender
        // of 800 and a descender of -200 give 800 / 1000 - 0.5 = 0.3.
        const double ascent = int16At(68), descent = -int16At(70);
        if (ascent + descent > 0) middle = ascent / (ascent + descent) - 0.5;
    }
    return m_emMiddles.emplace(key, middle).first->second;
}

// The view shares the store's pixels and needs its line stride, since the store may be wider.
// Nothing clears the layer, so it starts with whatever pixels were there.
RenderCache::Scratch::Scratch(RenderCache& cache, const QSize& size)
    : m_cache(cache), m_store(cache.takeScratch(size)),
      m_view(m_store.bits(), size.width(), size.height(), m_store.bytesPerLine(),
             QImage::Format_ARGB32_Premultiplied) {}

RenderCache::Scratch::~Scratch() {
    // The view does not own its pixels, so it goes before another thread can take the store.
    m_view = QImage();
    m_cache.giveBack(std::move(m_store));
}

QImage RenderCache::takeScratch(const QSize& size) {
    std::lock_guard lock(m_scratchMutex);
    const auto fits = [&](const QImage& image) {
        return image.width() >= size.width() && image.height() >= size.height();
    };
    // The smallest free layer that is large enough, else the largest, which
    // grows.
    auto best = m_freeScratch.end();
    for (auto it = m_freeScratch.begin(); it != m_freeScratch.end(); ++it) {
        if (best == m_freeScratch.end()) {
            best = it;
        } else if (fits(*it) != fits(*best)) {
            if (fits(*it)) best = it;
        } else if (fits(*it) ? bytesOf(*it) < bytesOf(*best) : bytesOf(*it) > bytesOf(*best)) {
            best = it;
        }
    }
    QImage store;
    if (best != m_freeScratch.end()) {
        store = std::move(*best);
        m_freeScratch.erase(best);
    }
    // Without a free layer the store is null and a new one is made. Otherwise the largest grows on
    // both sides as needed: 1920x1080 asked for 2000x500 becomes 2000x1080.
    if (!fits(store)) {
        m_scratchBytes -= bytesOf(store);
        store = QImage(size.expandedTo(store.size()), QImage::Format_ARGB32_Premultiplied);
        m_scratchBytes += bytesOf(store);
    }
    return store;
}

void RenderCache::giveBack(QImage store) {
    std::lock_guard lock(m_scratchMutex);
    m_freeScratch.push_back(std::move(store));
}

std::int64_t RenderCache::bytes() const {
    std::lock_guard lock(m_scratchMutex);
    return m_keptBytes + m_scratchBytes;
}

// Holds the affine part only, with numbers written to six significant digits, so transforms that
// differ by less share a key.
QString transformKey(const QTransform& t) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(t.m11())
        .arg(t.m12())
        .arg(t.m21())
        .arg(t.m22())
        .arg(t.dx())
        .arg(t.dy());
}

} // namespace ruvo::render
