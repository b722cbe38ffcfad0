#include "filter_chain.h"

#include "row_bands.h"
#include "vector_clones.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <optional>

namespace ruvo::render {

namespace {

using Kind = FilterFunction::Kind;

struct NamedKind {
    std::string_view name;
    Kind kind;
    std::string_view unit; // accepted unit besides none
};

constexpr NamedKind kKinds[] = {
    {"brightness", Kind::Brightness, "%"},
    {"contrast", Kind::Contrast, "%"},
    {"saturate", Kind::Saturate, "%"},
    {"sepia", Kind::Sepia, "%"},
    {"grayscale", Kind::Grayscale, "%"},
    {"hue-rotate", Kind::HueRotate, "deg"},
    {"blur", Kind::Blur, "px"},
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::optional<FilterFunction> parseOne(std::string_view name, std::string_view arg) {
    const auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const NamedKind& k) { return k.name == name; });
    if (it == std::end(kKinds)) return std::nullopt;
    arg = trim(arg);
    double value = 0;
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
    if (ec != std::errc()) return std::nullopt;
    const std::string_view unit(end, arg.data() + arg.size() - end);
    if (unit == "%" && it->unit == "%")
        value /= 100;
    else if (!unit.empty() && unit != it->unit)
        return std::nullopt;
    if (it->kind != Kind::HueRotate && value < 0) return std::nullopt;
    return FilterFunction{it->kind, value};
}

// out = M * (r, g, b) + offset, on straight colour in [0, 1].
struct ColorMatrix {
    std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    // Whether every input in range gives an output in range, so that no clamp
    // is needed after it.
    bool keepsRange() const {
        for (int row = 0; row < 3; ++row) {
            float lo = m[row * 4 + 3], hi = m[row * 4 + 3];
            for (int col = 0; col < 3; ++col)
                (m[row * 4 + col] < 0 ? lo : hi) += m[row * 4 + col];
            if (lo < -1e-6f || hi > 1 + 1e-6f) return false;
        }
        return true;
    }

    // this applied after `first`.
    ColorMatrix after(const ColorMatrix& first) const {
        ColorMatrix out;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                float v = col == 3 ? m[row * 4 + 3] : 0;
                for (int k = 0; k < 3; ++k)
                    v += m[row * 4 + k] * first.m[k * 4 + col];
                out.m[row * 4 + col] = v;
            }
        }
        return out;
    }
};

ColorMatrix linear(float slope, float intercept) {
    return {{slope, 0, 0, intercept, 0, slope, 0, intercept, 0, 0, slope, intercept}};
}

ColorMatrix matrixOf(const FilterFunction& fn) {
    const float a = static_cast<float>(fn.amount);
    switch (fn.kind) {
    case Kind::Brightness:
        return linear(a, 0);
    case Kind::Contrast:
        return linear(a, 0.5f - 0.5f * a);
    case Kind::Saturate:
        return {{0.213f + 0.787f * a, 0.715f - 0.715f * a, 0.072f - 0.072f * a, 0,
                 0.213f - 0.213f * a, 0.715f + 0.285f * a, 0.072f - 0.072f * a, 0,
                 0.213f - 0.213f * a, 0.715f - 0.715f * a, 0.072f + 0.928f * a, 0}};
    case Kind::Sepia: {
        const float r = 1 - std::clamp(a, 0.0f, 1.0f);
        return {{0.393f + 0.607f * r, 0.769f - 0.769f * r, 0.189f - 0.189f * r, 0,
                 0.349f - 0.349f * r, 0.686f + 0.314f * r, 0.168f - 0.168f * r, 0,
                 0.272f - 0.272f * r, 0.534f - 0.534f * r, 0.131f + 0.869f * r, 0}};
    }
    case Kind::Grayscale: {
        const float r = 1 - std::clamp(a, 0.0f, 1.0f);
        return {{0.2126f + 0.7874f * r, 0.7152f - 0.7152f * r, 0.0722f - 0.0722f * r, 0,
                 0.2126f - 0.2126f * r, 0.7152f + 0.2848f * r, 0.0722f - 0.0722f * r, 0,
                 0.2126f - 0.2126f * r, 0.7152f - 0.7152f * r, 0.0722f + 0.9278f * r, 0}};
    }
    case Kind::HueRotate: {
        const double rad = fn.amount * M_PI / 180;
        const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
        return {{0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f,
                 0.072f - c * 0.072f + s * 0.928f, 0, 0.213f - c * 0.213f + s * 0.143f,
                 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f, 0,
                 0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f,
                 0.072f + c * 0.928f + s * 0.072f, 0}};
    }
    case Kind::Blur:
        break;
    }
    return {};
}

// Consecutive colour functions become runs; a run ends after a function that
// can leave the range, where the browser clamps. Folding inside a run is then
// exact.
std::vector<ColorMatrix> foldRuns(FilterChain::const_iterator first,
                                  FilterChain::const_iterator last) {
    std::vector<ColorMatrix> runs;
    bool open = false;
    for (auto it = first; it != last; ++it) {
        const ColorMatrix m = matrixOf(*it);
        if (open)
            runs.back() = m.after(runs.back());
        else
            runs.push_back(m);
        open = m.keepsRange();
    }
    return runs;
}

// One line of pixels through the runs. The pixels go through in blocks laid
// out one channel after another, so that the arithmetic runs on vectors;
// the processor's widest vectors are used where it has AVX2 (without fused
// multiply-add, so that every processor gets the same bits).
RUVO_VECTOR_CLONES void
matrixLine(QRgb* px, int w, const ColorMatrix* runs, std::size_t count) {
    constexpr int kBlock = 64;
    alignas(32) float r[kBlock], g[kBlock], b[kBlock], a[kBlock];
    alignas(32) std::uint32_t block[kBlock];
    for (int x0 = 0; x0 < w; x0 += kBlock) {
        const int n = std::min(kBlock, w - x0);
        std::copy(px + x0, px + x0 + n, block);
        std::fill(block + n, block + kBlock, 0u);
        for (int i = 0; i < kBlock; ++i) {
            const std::uint32_t p = block[i];
            const int alpha = static_cast<int>(p >> 24);
            // A transparent pixel has no colour, so any divisor serves (and
            // this form, unlike std::max, keeps the loop on vectors).
            const float inv = 1.0f / static_cast<float>(alpha + (alpha == 0));
            a[i] = static_cast<float>(alpha);
            r[i] = static_cast<float>(static_cast<int>((p >> 16) & 0xff)) * inv;
            g[i] = static_cast<float>(static_cast<int>((p >> 8) & 0xff)) * inv;
            b[i] = static_cast<float>(static_cast<int>(p & 0xff)) * inv;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::array<float, 12> m = runs[k].m;
            for (int i = 0; i < kBlock; ++i) {
                const float nr = m[0] * r[i] + m[1] * g[i] + m[2] * b[i] + m[3];
                const float ng = m[4] * r[i] + m[5] * g[i] + m[6] * b[i] + m[7];
                const float nb = m[8] * r[i] + m[9] * g[i] + m[10] * b[i] + m[11];
                r[i] = std::min(std::max(nr, 0.0f), 1.0f);
                g[i] = std::min(std::max(ng, 0.0f), 1.0f);
                b[i] = std::min(std::max(nb, 0.0f), 1.0f);
            }
        }
        for (int i = 0; i < kBlock; ++i) {
            const auto channel = [&](float v) {
                return static_cast<std::uint32_t>(static_cast<int>(v * a[i] + 0.5f));
            };
            block[i] = static_cast<std::uint32_t>(static_cast<int>(a[i])) << 24 |
                       channel(r[i]) << 16 | channel(g[i]) << 8 | channel(b[i]);
        }
        std::copy(block, block + n, px + x0);
    }
}

void applyMatrices(QImage& image, const std::vector<ColorMatrix>& runs) {
    const int w = image.width();
    uchar* const bits = image.bits(); // not image.scanLine() on several threads
    const qsizetype lineBytes = image.bytesPerLine();
    // Each pixel costs a few matrix products, so the work is spread wider.
    const long long work = 4LL * w * image.height();
    forRowBands(image.height(), work, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            matrixLine(reinterpret_cast<QRgb*>(bits + y * lineBytes), w, runs.data(), runs.size());
    });
}

// The blur works on bytes: each channel of a pixel (four for premultiplied
// colour, one for the coverage shadows are cast from) is blurred alone, so a
// line of w pixels is C * w interleaved lanes. A box's mean is rounded as
// int(sum * (1 / size) + 0.5) in single precision, exact for sums below
// 2^24; colour never exceeds alpha after it, as both are summed and rounded
// alike.
struct Box {
    int size, before;
    float inv;
};

std::uint8_t meanOf(std::uint32_t sum, float inv) {
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(sum) * inv + 0.5f));
}

// The sums of one pixel's channels: for colour the four side by side in one
// vector register, for coverage the single one.
template <int C> struct PixelSum;

template <> struct PixelSum<4> {
    using Sum = __m128i;
    static Sum zero() { return _mm_setzero_si128(); }
    static Sum load(const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i bytes = _mm_cvtsi32_si128(v);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero()), zero());
    }
    static Sum add(Sum a, Sum b) { return _mm_add_epi32(a, b); }
    static Sum sub(Sum a, Sum b) { return _mm_sub_epi32(a, b); }
    static void store(std::uint8_t* p, Sum sum, float inv) {
        const __m128 mean =
            _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(inv)), _mm_set1_ps(0.5f));
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(mean), zero());
        const std::int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero()));
        std::memcpy(p, &v, 4);
    }
};

template <> struct PixelSum<1> {
    using Sum = std::uint32_t;
    static Sum zero() { return 0; }
    static Sum load(const std::uint8_t* p) { return *p; }
    static Sum add(Sum a, Sum b) { return a + b; }
    static Sum sub(Sum a, Sum b) { return a - b; }
    static void store(std::uint8_t* p, Sum sum, float inv) { *p = meanOf(sum, inv); }
};

// One box along a line of w pixels of C channels, the window of pixel i being
// [i - before, i + size - 1 - before]; pixels past the ends count as 0.
template <int C>
void boxRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, int w,
            const Box& box) {
    using P = PixelSum<C>;
    const int before = box.before, after = box.size - 1 - box.before;
    const float inv = box.inv;
    auto sum = P::zero();
    const auto in = [&](int i) { sum = P::add(sum, P::load(src + i * C)); };
    const auto out = [&](int i) { sum = P::sub(sum, P::load(src + i * C)); };
    for (int i = 0; i < std::min(after, w); ++i)
        in(i);
    int i = 0;
    // The ends, where the window runs past the line, and then the middle.
    for (; i < w && (i - before - 1 < 0 || i + after >= w); ++i) {
        if (i + after < w) in(i + after);
        if (i - before - 1 >= 0) out(i - before - 1);
        P::store(dst + i * C, sum, inv);
    }
    for (; i + after < w; ++i) {
        in(i + after);
        out(i - before - 1);
        P::store(dst + i * C, sum, inv);
    }
    for (; i < w; ++i) {
        out(i - before - 1);
        P::store(dst + i * C, sum, inv);
    }
}

// One step of a box going down a band of n byte columns: `in` (null for a
// line past the image, which counts as 0) enters the window and the line
// that entered `size` steps before leaves it; `ring` keeps the lines inside
// the window, one slot per step modulo the size. Every lane is independent,
// so the work runs on vectors.
RUVO_VECTOR_CLONES void
columnStep(const std::uint8_t* __restrict in, std::uint8_t* __restrict slot,
           std::uint32_t* __restrict sum, std::uint8_t* __restrict out, int n, float inv) {
    if (in) {
        for (int i = 0; i < n; ++i) {
            sum[i] = sum[i] + in[i] - slot[i];
            slot[i] = in[i];
        }
    } else {
        for (int i = 0; i < n; ++i) {
            sum[i] -= slot[i];
            slot[i] = 0;
        }
    }
    for (int i = 0; i < n; ++i)
        out[i] = meanOf(sum[i], inv);
}

// Three boxes per direction: of size d centred when d is odd; else two of
// size d shifted half a pixel each way and one of size d + 1 centred.
std::array<Box, 3> boxesFor(int d) {
    const auto box = [](int size, int before) {
        return Box{size, before, 1.0f / static_cast<float>(size)};
    };
    if (d % 2 == 1) return {box(d, d / 2), box(d, d / 2), box(d, d / 2)};
    return {box(d, d / 2), box(d, d / 2 - 1), box(d + 1, d / 2)};
}

// The widest box whose sums stay exact in single precision.
constexpr int kWidestBox = 65535;

// Blurs the w x h pixels of C channels at `bits` (lines `stride` bytes apart)
// in place.
template <int C> void blurPlanes(std::uint8_t* bits, int w, int h, qsizetype stride, int d) {
    const auto boxes = boxesFor(d);
    const int lanes = w * C;
    // Each pass costs several times a plain copy of the pixels, so the work
    // is spread wider.
    const long long work = 8LL * w * h * C;
    // Each line runs through its three boxes between two line buffers.
    forRowBands(h, work, [&](int y0, int y1) {
        // (a few lines' worth per band, so each band has its own)
        std::vector<std::uint8_t> lines(2 * static_cast<std::size_t>(lanes));
        std::uint8_t* const a = lines.data();
        std::uint8_t* const b = a + lanes;
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = bits + y * stride;
            boxRow<C>(row, a, w, boxes[0]);
            boxRow<C>(a, b, w, boxes[1]);
            boxRow<C>(b, row, w, boxes[2]);
        }
    });
    // Down the columns, in bands of whole cache lines, the three boxes run
    // as one pipeline: each line is read once and written once, and the
    // lines inside each box's window wait in a small ring of their own.
    constexpr int kChunk = 64;
    const int chunks = (lanes + kChunk - 1) / kChunk;
    forRowBands(chunks, work, [&](int c0, int c1) {
        const int b0 = c0 * kChunk, n = std::min(lanes, c1 * kChunk) - b0;
        const auto lanesOf = [n](int lines) { return static_cast<std::size_t>(lines) * n; };
        std::vector<std::uint8_t> ringLines(
            lanesOf(boxes[0].size + boxes[1].size + boxes[2].size + 3));
        std::vector<std::uint32_t> sumLanes(lanesOf(3));
        std::uint8_t* const rings = ringLines.data();
        std::uint32_t* const sums = sumLanes.data();
        std::fill(rings, rings + lanesOf(boxes[0].size + boxes[1].size + boxes[2].size), 0);
        std::fill(sums, sums + lanesOf(3), 0u);
        struct Stage {
            std::uint8_t* ring;
            std::uint32_t* sum;
            std::uint8_t* out;
            int steps = 0;
        };
        std::array<Stage, 3> stages;
        std::uint8_t* next = rings;
        for (std::size_t s = 0; s < 3; ++s) {
            stages[s].ring = next;
            next += lanesOf(boxes[s].size);
            stages[s].sum = sums + lanesOf(static_cast<int>(s));
        }
        for (std::size_t s = 0; s < 3; ++s)
            stages[s].out = next + lanesOf(static_cast<int>(s));
        // Line `in` (null past the image) enters stage s; what the stage
        // gives for a line of the image goes on to the next stage, and the
        // last stage's lines are the result.
        const auto push = [&](auto& self, std::size_t s, const std::uint8_t* in) -> void {
            Stage& stage = stages[s];
            const Box& box = boxes[s];
            const int line = stage.steps - (box.size - 1 - box.before);
            std::uint8_t* out = s == 2 && line >= 0 ? bits + line * stride + b0 : stage.out;
            columnStep(in, stage.ring + lanesOf(stage.steps % box.size), stage.sum, out, n,
                       box.inv);
            ++stage.steps;
            if (line < 0 || s == 2) return;
            self(self, s + 1, out);
        };
        for (int y = 0; y < h; ++y)
            push(push, 0, bits + y * stride + b0);
        // Past the last line each stage is fed empty lines until it has
        // given every line of the image.
        for (std::size_t s = 0; s < 3; ++s)
            while (stages[s].steps < h + (boxes[s].size - 1 - boxes[s].before))
                push(push, s, nullptr);
    });
}

} // namespace

FilterChain parseFilter(std::string_view text) {
    FilterChain chain;
    text = trim(text);
    if (text.empty() || text == "none") return chain;
    while (!text.empty()) {
        const auto open = text.find('(');
        const auto close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return {};
        const auto fn =
            parseOne(trim(text.substr(0, open)), text.substr(open + 1, close - open - 1));
        if (!fn) return {};
        chain.push_back(*fn);
        text = trim(text.substr(close + 1));
    }
    return chain;
}

namespace {

// Adds a line of n bytes to n column sums; every lane is independent, so
// the work runs on vectors.
RUVO_VECTOR_CLONES void
addLine(std::uint32_t* __restrict sums, const std::uint8_t* __restrict line, int n) {
    for (int i = 0; i < n; ++i)
        sums[i] += line[i];
}

// The means of blocks of an ARGB32_Premultiplied or RGB32 image: block
// (x, y) covers columns [xs[x].begin, xs[x].end) and rows [ys[y].begin,
// ys[y].end), and the part of a block past the image counts as transparent.
struct Span {
    int begin, end;
};

QImage blockMeans(const QImage& image, const std::vector<Span>& xs, const std::vector<Span>& ys) {
    const int w = static_cast<int>(xs.size()), h = static_cast<int>(ys.size());
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int sourceW = image.width(), sourceH = image.height();
    // Lines are reached through pointers taken here: QImage's accessors are
    // not for concurrent use.
    const uchar* const inBits = image.constBits();
    uchar* const outBits = out.bits();
    const qsizetype inLine = image.bytesPerLine(), outLineBytes = out.bytesPerLine();
    const int lanes = sourceW * 4;
    forRowBands(h, static_cast<long long>(image.width()) * image.height(), [&](int y0, int y1) {
        // Each block row first sums its lines down every byte column, then
        // each block sums its columns of that.
        std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(lanes));
        std::uint32_t* const columns = columnSums.data();
        int area = 0;
        std::uint64_t reciprocal = 0;
        for (int y = y0; y < y1; ++y) {
            const Span rows = ys[static_cast<std::size_t>(y)];
            std::fill(columns, columns + lanes, 0u);
            for (int sy = rows.begin; sy < std::min(sourceH, rows.end); ++sy)
                addLine(columns, inBits + sy * inLine, lanes);
            auto* outLine = reinterpret_cast<QRgb*>(outBits + y * outLineBytes);
            for (int x = 0; x < w; ++x) {
                const Span cols = xs[static_cast<std::size_t>(x)];
                const int blockArea = (cols.end - cols.begin) * (rows.end - rows.begin);
                if (blockArea != area) {
                    // Sums stay below 2^24, so for a block of fewer than 2^16
                    // pixels a multiplication by the rounded-up reciprocal
                    // gives the exact quotient.
                    area = blockArea;
                    reciprocal = (std::uint64_t{1} << 40) / static_cast<std::uint64_t>(area) + 1;
                }
                const auto mean = [&](std::uint32_t sum) {
                    const auto n =
                        static_cast<std::uint64_t>(sum) + static_cast<std::uint64_t>(area / 2);
                    return area < 65536 ? static_cast<int>(n * reciprocal >> 40)
                                        : static_cast<int>(n / static_cast<std::uint64_t>(area));
                };
                std::array<std::uint32_t, 4> sum{}; // in memory order: blue, green, red, alpha
                for (int sx = cols.begin; sx < std::min(sourceW, cols.end); ++sx)
                    for (std::size_t c = 0; c < 4; ++c)
                        sum[c] += columns[static_cast<std::size_t>(sx) * 4 + c];
                outLine[x] = qRgba(mean(sum[2]), mean(sum[1]), mean(sum[0]), mean(sum[3]));
            }
        }
    });
    return out;
}

// n blocks of `factor` pixels side by side.
std::vector<Span> evenSpans(int n, int factor) {
    std::vector<Span> spans(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        spans[static_cast<std::size_t>(i)] = {i * factor, (i + 1) * factor};
    return spans;
}

// `length` pixels shared among n blocks, the edges on the nearest whole
// pixel; each block has at least one pixel, so a block smaller than a
// pixel repeats its neighbour's.
std::vector<Span> sharedSpans(int length, int n) {
    std::vector<Span> spans(static_cast<std::size_t>(n));
    const auto edge = [&](int i) {
        return static_cast<int>(std::floor(static_cast<double>(i) * length / n + 0.5));
    };
    for (int i = 0; i < n; ++i) {
        const int begin = std::min(edge(i), length - 1);
        spans[static_cast<std::size_t>(i)] = {begin, std::max(begin + 1, edge(i + 1))};
    }
    return spans;
}

} // namespace

QImage reduced(const QImage& image, int factor) {
    const int w = (image.width() + factor - 1) / factor, h = (image.height() + factor - 1) / factor;
    return blockMeans(image, evenSpans(w, factor), evenSpans(h, factor));
}

QImage averagedTo(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return {};
    const bool direct = image.format() == QImage::Format_ARGB32_Premultiplied ||
                        image.format() == QImage::Format_RGB32;
    const QImage source =
        direct ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return blockMeans(source, sharedSpans(source.width(), size.width()),
                      sharedSpans(source.height(), size.height()));
}

int blurReduction(double sigma) {
    return std::max(1, static_cast<int>(sigma / 6));
}

double reducedSigma(double sigma, int factor) {
    const double spread = (factor * factor - 1) / 12.0 + factor * factor / 6.0;
    return std::sqrt(std::max(sigma * sigma - spread, 0.0)) / factor;
}

double largestBlur(const FilterChain& chain) {
    double sigma = 0;
    for (const auto& fn : chain)
        if (fn.kind == Kind::Blur) sigma = std::max(sigma, fn.amount);
    return sigma;
}

void gaussianBlur(QImage& image, double sigma) {
    const int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    if (d < 1 || image.isNull()) return;
    const int w = image.width(), h = image.height();
    if (image.format() == QImage::Format_Alpha8)
        blurPlanes<1>(image.bits(), w, h, image.bytesPerLine(), std::min(d, kWidestBox));
    else
        blurPlanes<4>(image.bits(), w, h, image.bytesPerLine(), std::min(d, kWidestBox));
}

void applyFilter(QImage& image, const FilterChain& chain) {
    auto it = chain.begin();
    while (it != chain.end()) {
        if (it->kind == Kind::Blur) {
            gaussianBlur(image, it->amount);
            ++it;
            continue;
        }
        const auto end = std::find_if(it, chain.end(),
                                      [](const FilterFunction& f) { return f.kind == Kind::Blur; });
        applyMatrices(image, foldRuns(it, end));
        it = end;
    }
}

} // namespace ruvo::render
