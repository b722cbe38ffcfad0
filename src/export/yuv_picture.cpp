#include "yuv_picture.h"

#include <QImage>

#include <algorithm>
#include <cstdint>

namespace ruvo::exporting {

namespace {

// BT.709 in 16.16 fixed point, scaled to 219 luma and 224 chroma levels.
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int kUr = -6596, kUg = -22188, kUb = 28784;
constexpr int kVr = 28784, kVg = -26145, kVb = -2639;

inline std::uint8_t luma(const std::uint8_t* bgra) {
    return static_cast<std::uint8_t>(
        ((kYr * bgra[2] + kYg * bgra[1] + kYb * bgra[0] + (1 << 15)) >> 16) + 16);
}

// From sums over four pixels; the offset keeps the sum positive before the
// shift.
inline std::uint8_t chroma(int kr, int kg, int kb, int r, int g, int b) {
    return static_cast<std::uint8_t>((kr * r + kg * g + kb * b + (128 << 18) + (1 << 17)) >> 18);
}

} // namespace

void toYuv420(const QImage& picture, AVFrame& frame) {
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; y += 2) {
        const int y1 = std::min(y + 1, height - 1);
        const std::uint8_t* top = picture.constScanLine(y);
        const std::uint8_t* bottom = picture.constScanLine(y1);
        std::uint8_t* lumaTop = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        std::uint8_t* lumaBottom =
            frame.data[0] + static_cast<std::ptrdiff_t>(y1) * frame.linesize[0];
        std::uint8_t* u = frame.data[1] + static_cast<std::ptrdiff_t>(y / 2) * frame.linesize[1];
        std::uint8_t* v = frame.data[2] + static_cast<std::ptrdiff_t>(y / 2) * frame.linesize[2];
        for (int x = 0; x < width; ++x) {
            lumaTop[x] = luma(top + 4 * x);
            lumaBottom[x] = luma(bottom + 4 * x);
        }
        for (int x = 0; x < width; x += 2) {
            const int a = 4 * x;
            const int b = 4 * std::min(x + 1, width - 1);
            const int red = top[a + 2] + top[b + 2] + bottom[a + 2] + bottom[b + 2];
            const int green = top[a + 1] + top[b + 1] + bottom[a + 1] + bottom[b + 1];
            const int blue = top[a] + top[b] + bottom[a] + bottom[b];
            u[x / 2] = chroma(kUr, kUg, kUb, red, green, blue);
            v[x / 2] = chroma(kVr, kVg, kVb, red, green, blue);
        }
    }
}

} // namespace ruvo::exporting
