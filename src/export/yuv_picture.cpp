#include "yuv_picture.h"

#include "row_bands.h"
#include "vector_clones.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace ruvo::exporting {

namespace {

// BT.709 in 16.16 fixed point, scaled to 219 luma and 224 chroma levels.
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int kUr = -6596, kUg = -22188, kUb = 28784;
constexpr int kVr = 28784, kVg = -26145, kVb = -2639;

// Whole 32-bit pixels, taken apart with shifts, keep the loops vectorisable.
inline int red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xff);
}
inline int green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xff);
}
inline int blue(std::uint32_t p) {
    return static_cast<int>(p & 0xff);
}

inline std::uint8_t luma(std::uint32_t p) {
    return static_cast<std::uint8_t>(
        ((kYr * red(p) + kYg * green(p) + kYb * blue(p) + (1 << 15)) >> 16) + 16);
}

// From sums over four pixels; the offset keeps the sum positive before the
// shift.
inline std::uint8_t chroma(int kr, int kg, int kb, int r, int g, int b) {
    return static_cast<std::uint8_t>((kr * r + kg * g + kb * b + (128 << 18) + (1 << 17)) >> 18);
}

// The rows run on the processor's widest vectors where it has AVX2, whose
// 32-bit products the default target lacks.
RUVO_VECTOR_CLONES void
lumaRow(const std::uint32_t* __restrict pixels, std::uint8_t* __restrict out, int width) {
    for (int x = 0; x < width; ++x)
        out[x] = luma(pixels[x]);
}

// Chroma of the 2 x 2 blocks of two rows; an odd last column pairs with
// itself.
RUVO_VECTOR_CLONES void
chromaRow(const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom,
          std::uint8_t* __restrict u, std::uint8_t* __restrict v, int width) {
    const int blocks = width / 2;
    for (int i = 0; i < blocks; ++i) {
        const std::uint32_t a = top[2 * i], b = top[2 * i + 1];
        const std::uint32_t c = bottom[2 * i], d = bottom[2 * i + 1];
        const int r = red(a) + red(b) + red(c) + red(d);
        const int g = green(a) + green(b) + green(c) + green(d);
        const int bl = blue(a) + blue(b) + blue(c) + blue(d);
        u[i] = chroma(kUr, kUg, kUb, r, g, bl);
        v[i] = chroma(kVr, kVg, kVb, r, g, bl);
    }
    if (width % 2) {
        const std::uint32_t a = top[width - 1], c = bottom[width - 1];
        const int r = 2 * (red(a) + red(c));
        const int g = 2 * (green(a) + green(c));
        const int bl = 2 * (blue(a) + blue(c));
        u[blocks] = chroma(kUr, kUg, kUb, r, g, bl);
        v[blocks] = chroma(kVr, kVg, kVb, r, g, bl);
    }
}

} // namespace

void toYuv420(const QImage& picture, AVFrame& frame) {
    const int width = picture.width();
    const int height = picture.height();
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
    };
    const auto plane = [&](int index, int y) {
        return frame.data[index] + static_cast<std::ptrdiff_t>(y) * frame.linesize[index];
    };
    // Two rows at a time, so that each pixel comes from memory once: the
    // chroma pass finds the rows still in the cache.
    const int pairs = (height + 1) / 2;
    const auto convert = [&](int first, int end) {
        for (int pair = first; pair < end; ++pair) {
            const int y = 2 * pair;
            const int below = y + 1 < height ? y + 1 : y;
            lumaRow(row(y), plane(0, y), width);
            if (below != y) lumaRow(row(below), plane(0, below), width);
            chromaRow(row(y), row(below), plane(1, pair), plane(2, pair), width);
        }
    };
    // Pairs of rows are independent, so bands of them run side by side. The
    // next frame's drawing holds the render module's band pool meanwhile, so
    // these threads are the conversion's own; starting them costs tens of
    // microseconds against milliseconds of work.
    const int parts = static_cast<long long>(width) * height < 500'000
                          ? 1
                          : std::clamp(render::usableCores(), 1, 4);
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(convert, pairs * part / parts, pairs * (part + 1) / parts);
    convert(0, pairs / parts);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace ruvo::exporting
