#include "subpixel_shift.h"

#include "row_bands.h"
#include "vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ruvo::render {

namespace {

// One line of bytes (four lanes a pixel) mixed with the line moved one pixel
// right, the weight of the moved one `w` in 1/256; `n` lanes out of a line
// of n - 4 lanes in.
RUVO_VECTOR_CLONES void mixAcross(const std::uint8_t* __restrict in,
                                                                 std::uint16_t* __restrict out,
                                                                 int n, std::uint32_t w) {
    const std::uint32_t iw = 256 - w;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint16_t>(in[i] * iw);
    for (int i = 4; i < n - 4; ++i)
        out[i] = static_cast<std::uint16_t>(in[i] * iw + in[i - 4] * w);
    for (int i = std::max(4, n - 4); i < n; ++i)
        out[i] = static_cast<std::uint16_t>(in[i - 4] * w);
}

// Two mixed lines mixed down, the weight of the upper one `w` in 1/256.
RUVO_VECTOR_CLONES void
mixDown(const std::uint16_t* __restrict upper, const std::uint16_t* __restrict lower,
        std::uint8_t* __restrict out, int n, std::uint32_t w) {
    const std::uint32_t iw = 256 - w;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((lower[i] * iw + upper[i] * w + 32768) >> 16);
}

} // namespace

QImage shiftedBy(const QImage& image, double fx, double fy) {
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied ||
                                  image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    QImage out(w + 1, h + 1, QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return out;
    const auto weight = [](double f) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(f * 256), 0L, 256L));
    };
    const std::uint32_t wx = weight(fx), wy = weight(fy);
    const int lanes = (w + 1) * 4;
    const uchar* const inBits = source.constBits();
    uchar* const outBits = out.bits();
    const qsizetype inLine = source.bytesPerLine(), outLine = out.bytesPerLine();
    forRowBands(h + 1, 2LL * (w + 1) * (h + 1), [&](int y0, int y1) {
        // Output line y mixes source lines y - 1 (above) and y.
        std::vector<std::uint16_t> above(static_cast<std::size_t>(lanes)),
            below(static_cast<std::size_t>(lanes));
        const auto across = [&](int y, std::vector<std::uint16_t>& to) {
            if (y < 0 || y >= h)
                std::fill(to.begin(), to.end(), 0);
            else
                mixAcross(inBits + y * inLine, to.data(), lanes, wx);
        };
        across(y0 - 1, above);
        for (int y = y0; y < y1; ++y) {
            across(y, below);
            mixDown(above.data(), below.data(), outBits + y * outLine, lanes, wy);
            std::swap(above, below);
        }
    });
    return out;
}

} // namespace ruvo::render
