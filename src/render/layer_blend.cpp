#include "layer_blend.h"

#include "row_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <optional>
#include <vector>

namespace ruvo::render {

namespace {

// The two layer pixels a target pixel samples along one axis and the weight
// of the second in 1/256, as QPainter's bilinear fetch takes them: the
// pixel's centre maps to (d + 0.5) / factor - 0.5, whose fraction is cut to
// eight bits.
struct Tap {
    int first, second;
    std::uint32_t weight;
};

std::vector<Tap> tapsFor(int from, int count, int factor, int size) {
    std::vector<Tap> taps(static_cast<std::size_t>(count));
    const int den = 2 * factor;
    for (int i = 0; i < count; ++i) {
        const int num = 2 * (from + i) + 1 - factor;
        const int whole = num >= 0 ? num / den : -((-num + den - 1) / den);
        const int rest = num - whole * den;
        taps[static_cast<std::size_t>(i)] = {std::clamp(whole, 0, size - 1),
                                             std::clamp(whole + 1, 0, size - 1),
                                             static_cast<std::uint32_t>(rest * 256 / den)};
    }
    return taps;
}

// a + (b - a) * w / 256 per channel of two premultiplied pixels.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t iw = 256 - w;
    const std::uint32_t rb = (((a & 0xff00ff) * iw + (b & 0xff00ff) * w) >> 8) & 0xff00ff;
    const std::uint32_t ag = (((a >> 8) & 0xff00ff) * iw + ((b >> 8) & 0xff00ff) * w) & 0xff00ff00;
    return rb | ag;
}

// x * a / 255 per channel, rounded.
std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t rb = (x & 0xff00ff) * a + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    std::uint32_t ag = ((x >> 8) & 0xff00ff) * a + 0x800080;
    ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
    return rb | ag;
}

// x * a / 255 rounded, on eight 16-bit lanes (as byteMul on each channel).
__m128i byteMul16(__m128i x, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each of two pixels' alpha over its four 16-bit lanes.
__m128i alphas16(__m128i pixels) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

// One target row: `top` and `bottom` mixed by `weight` (when Mix), scaled by
// `opacity` (when Fade) and blended source-over onto `out`. Four pixels at a
// time go through 16-bit lanes, where every product fits, with the same
// arithmetic as mix and byteMul; the last few go one by one.
template <bool Mix, bool Fade>
void blendRow(std::uint32_t* __restrict out, const std::uint32_t* __restrict top,
              const std::uint32_t* __restrict bottom, int count, std::uint32_t weight,
              std::uint32_t opacity) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i iw = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i fade = _mm_set1_epi16(static_cast<short>(opacity));
    const __m128i full = _mm_set1_epi16(255);
    const auto load = [](const std::uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i t = load(top + x), d = load(out + x);
        // (plain arrays: a vector type's alignment attributes do not pass
        // into a template argument such as std::array's)
        __m128i s[2] = {_mm_unpacklo_epi8(t, zero), _mm_unpackhi_epi8(t, zero)};
        const __m128i under[2] = {_mm_unpacklo_epi8(d, zero), _mm_unpackhi_epi8(d, zero)};
        __m128i below[2] = {zero, zero};
        if constexpr (Mix) {
            const __m128i b = load(bottom + x);
            below[0] = _mm_unpacklo_epi8(b, zero);
            below[1] = _mm_unpackhi_epi8(b, zero);
        }
        for (std::size_t h = 0; h < 2; ++h) {
            if constexpr (Mix)
                s[h] = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(s[h], iw), _mm_mullo_epi16(below[h], w)), 8);
            if constexpr (Fade) s[h] = byteMul16(s[h], fade);
            s[h] = _mm_add_epi16(s[h], byteMul16(under[h], _mm_sub_epi16(full, alphas16(s[h]))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(s[0], s[1]));
    }
    for (; x < count; ++x) {
        std::uint32_t s = Mix ? mix(top[x], bottom[x], weight) : top[x];
        if constexpr (Fade) s = byteMul(s, opacity);
        out[x] = s + byteMul(out[x], 255 - (s >> 24));
    }
}

using RowBlend = void (*)(std::uint32_t*, const std::uint32_t*, const std::uint32_t*, int,
                          std::uint32_t, std::uint32_t);

RowBlend rowBlend(bool mixed, bool faded) {
    if (mixed) return faded ? blendRow<true, true> : blendRow<true, false>;
    return faded ? blendRow<false, true> : blendRow<false, false>;
}

} // namespace

void blendEnlarged(QImage& target, const QImage& layer, QPoint at, int factor, double alpha,
                   RenderCache& cache) {
    const QRect area = QRect(at, layer.size() * factor) & target.rect();
    const auto opacity = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    if (area.isEmpty() || opacity == 0 || layer.isNull()) return;
    const std::vector<Tap> columns =
        tapsFor(area.left() - at.x(), area.width(), factor, layer.width());
    const std::vector<Tap> rows =
        tapsFor(area.top() - at.y(), area.height(), factor, layer.height());
    const uchar* const layerBits = layer.constBits();
    const qsizetype layerLine = layer.bytesPerLine();
    const auto layerRow = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(layerBits + y * layerLine);
    };
    // The layer rows the area reaches are first enlarged across to the
    // area's width (unless the layer is not enlarged at all), so that each
    // target row is then a mix of two such rows with one weight.
    const int firstRow = rows.front().first, lastRow = rows.back().second;
    const int width = area.width();
    std::optional<RenderCache::Scratch> scratch;
    std::uint32_t* across = nullptr;
    std::size_t stride = 0; // between rows of `across`, in pixels
    if (factor > 1) {
        scratch.emplace(cache, QSize(width, lastRow - firstRow + 1));
        // (its lines are reached through this pointer: the bands run on
        // other threads)
        across = reinterpret_cast<std::uint32_t*>(scratch->image().bits());
        stride = static_cast<std::size_t>(scratch->image().bytesPerLine()) / 4;
        forRowBands(lastRow - firstRow + 1, static_cast<long long>(lastRow - firstRow + 1) * width,
                    [&](int y0, int y1) {
                        for (int y = y0; y < y1; ++y) {
                            const std::uint32_t* in = layerRow(firstRow + y);
                            std::uint32_t* out = across + static_cast<std::size_t>(y) * stride;
                            for (int x = 0; x < width; ++x) {
                                const Tap& c = columns[static_cast<std::size_t>(x)];
                                out[x] = mix(in[c.first], in[c.second], c.weight);
                            }
                        }
                    });
    }
    const auto wide = [&](int y) {
        return factor == 1 ? layerRow(y) + (area.left() - at.x())
                           : across + static_cast<std::size_t>(y - firstRow) * stride;
    };
    uchar* const targetBits = target.bits();
    const qsizetype targetLine = target.bytesPerLine();
    // An unenlarged layer needs no mixing, and a full opacity no scaling.
    const RowBlend blend = rowBlend(factor > 1, opacity != 255);
    forRowBands(area.height(), static_cast<long long>(width) * area.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Tap& row = rows[static_cast<std::size_t>(y)];
            auto* out =
                reinterpret_cast<std::uint32_t*>(targetBits + (area.top() + y) * targetLine) +
                area.left();
            blend(out, wide(row.first), wide(row.second), width, row.weight, opacity);
        }
    });
}

} // namespace ruvo::render
