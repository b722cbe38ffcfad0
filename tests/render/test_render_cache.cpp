/*
 * Checks that a RenderCache stays within its byte limit, serves repeated drawing from what it
 * keeps, and hands out scratch layers that are separate while held. Each Canvas lives for one
 * block while its cache outlives it, so the cache is what carries kept content from one drawing to
 * the next.
 */
#include "render_cache.h"

#include "canvas.h"
#include "fonts.h"
#include "text.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

namespace ruvo::render {

using namespace testing;

namespace {

// A shadowed caption line, which the canvas keeps as rasters and filtered
// layers.
void caption(Canvas& canvas, const QString& text) {
    canvas.setFont(textFont(40, true, false));
    canvas.setShadow(QColor(0, 0, 0, 200), 8, 2, 3);
    canvas.setFillStyle(Qt::white);
    canvas.fillText(text, 20, 60);
}

} // namespace

TEST(RenderCache, KeepsWithinOneLimitForItsOwnerAlone) {
    constexpr std::int64_t kLimit = 400'000;
    RenderCache cache(kLimit);
    RenderCache other;
    QImage frame = blankFrame(400, 120);
    std::int64_t most = 0;
    for (int i = 0; i < 40; ++i) {
        Canvas canvas(frame, cache);
        // New text on each pass keeps asking for new content, which pushes the cache towards its
        // limit.
        caption(canvas, QStringLiteral("Palabra %1").arg(i));
        most = std::max(most, cache.bytes());
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, kLimit);
    EXPECT_EQ(other.bytes(), 0);

    // A repeated caption is a hit: nothing more is kept, and it draws the same.
    QImage first = blankFrame(400, 120), again = blankFrame(400, 120);
    {
        Canvas canvas(first, other);
        caption(canvas, QStringLiteral("Hola"));
    }
    const std::int64_t kept = other.bytes();
    {
        Canvas canvas(again, other);
        caption(canvas, QStringLiteral("Hola"));
    }
    EXPECT_EQ(other.bytes(), kept);
    EXPECT_EQ(largestDifference(first, again), 0);
}

TEST(RenderCache, ScratchLayersAreApartWhileHeldAndReusedAfter) {
    RenderCache cache;
    const uchar* firstBits = nullptr;
    {
        RenderCache::Scratch a(cache, QSize(64, 32));
        RenderCache::Scratch b(cache, QSize(16, 16));
        EXPECT_EQ(a.image().size(), QSize(64, 32));
        EXPECT_EQ(b.image().size(), QSize(16, 16));
        EXPECT_NE(a.image().constBits(), b.image().constBits());
        // The address is kept for comparison and is not read through once the layer is released.
        firstBits = a.image().constBits();
    }
    const std::int64_t held = cache.bytes();
    {
        RenderCache::Scratch c(cache, QSize(60, 30));
        EXPECT_EQ(c.image().constBits(), firstBits);
        // The 60 x 30 layer is a view into the 64 x 32 buffer, so its rows lie 64 * 4 = 256 bytes
        // apart, not 240; code that walks it must step by bytesPerLine.
        EXPECT_EQ(c.image().bytesPerLine(), 64 * 4);
    }
    EXPECT_EQ(cache.bytes(), held);
}

} // namespace ruvo::render
