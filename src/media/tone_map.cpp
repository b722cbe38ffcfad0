#include "tone_map.h"

#include "filter_graph.h"
#include "media_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvo {

namespace {

// HDR to SDR BT.709 in linear light: to linear at a 100 nit reference
// white, gamut from the picture's primaries to BT.709 in float, then a
// curve that keeps the standard range nearly as it is and rolls the
// highlights off, as a phone's gallery shows such a clip.
constexpr const char* kToneMapChain =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0";
// Linear BT.709 light to BT.709 video.
constexpr const char* kTransferChain = "zscale=t=bt709,format=gbrpf32le";

// Lattice points a channel: 65, one every 1024 of the 65536 input codes, so
// a code splits into a point and a fraction by shifts; the result lies
// within about 1/255 of the chain's own (33 points stay within about 3).
// The lattice holds linear light, unclipped: near black, where BT.709's
// transfer is steep and colours outside its gamut go negative, the
// interpolation stays close, and the clipping and the transfer are applied
// afterwards, exactly.
constexpr int kCellBits = 6;
constexpr int kFractionBits = 16 - kCellBits;
constexpr int kPoints = (1 << kCellBits) + 1;
constexpr int kCodeMax = 65535;
// Linear light in the lattice: 14 fraction bits, from -2 to 2.
constexpr int kLightBits = 14;
constexpr int kLightOne = 1 << kLightBits;

// What the tone curve reads from a picture besides its tags: the light
// levels its metadata declares.
constexpr AVFrameSideDataType kLightLevels[] = {AV_FRAME_DATA_CONTENT_LIGHT_LEVEL,
                                                AV_FRAME_DATA_MASTERING_DISPLAY_METADATA};

bool sameLightLevels(const AVFrame& a, const AVFrame& b) {
    for (const AVFrameSideDataType type : kLightLevels) {
        const AVFrameSideData* x = av_frame_get_side_data(&a, type);
        const AVFrameSideData* y = av_frame_get_side_data(&b, type);
        if (!x != !y) return false;
        if (x && (x->size != y->size || std::memcmp(x->data, y->data, x->size) != 0)) return false;
    }
    return true;
}

// A float RGB frame of `width` x `height` with the tags and light levels of
// `like`; `colour` gives each pixel's red, green and blue.
ff::Frame rgbFrame(int width, int height, const AVFrame& like,
                   const std::function<void(int x, int y, float rgb[3])>& colour) {
    ff::Frame frame = ff::makeFrame();
    frame->format = AV_PIX_FMT_GBRPF32LE;
    frame->width = width;
    frame->height = height;
    ff::check(av_frame_get_buffer(frame.get(), 0));
    frame->color_trc = like.color_trc;
    frame->color_primaries = like.color_primaries;
    frame->colorspace = AVCOL_SPC_RGB;
    frame->color_range = AVCOL_RANGE_JPEG;
    frame->sample_aspect_ratio = {1, 1};
    for (const AVFrameSideDataType type : kLightLevels)
        if (const AVFrameSideData* levels = av_frame_get_side_data(&like, type)) {
            AVFrameSideData* copy = av_frame_new_side_data(frame.get(), type, levels->size);
            if (!copy) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
            std::memcpy(copy->data, levels->data, levels->size);
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            colour(x, y, rgb);
            // Planes in the order green, blue, red.
            reinterpret_cast<float*>(frame->data[0] + y * frame->linesize[0])[x] = rgb[1];
            reinterpret_cast<float*>(frame->data[1] + y * frame->linesize[1])[x] = rgb[2];
            reinterpret_cast<float*>(frame->data[2] + y * frame->linesize[2])[x] = rgb[0];
        }
    return frame;
}

float channelOf(const AVFrame& frame, int x, int y, int channel) {
    static constexpr int planes[3] = {2, 0, 1};
    const int plane = planes[channel];
    return reinterpret_cast<const float*>(frame.data[plane] + y * frame.linesize[plane])[x];
}

int16_t lightCode(float value) {
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.99f, 1.99f) * kLightOne));
}

} // namespace

bool isHdr(const AVFrame& frame) {
    return frame.color_trc == AVCOL_TRC_SMPTE2084 || frame.color_trc == AVCOL_TRC_ARIB_STD_B67;
}

ff::Frame withHdrTags(const AVFrame& frame) {
    ff::Frame tagged = ff::makeFrame();
    ff::check(av_frame_ref(tagged.get(), &frame));
    const AVColorPrimaries primaries = frame.color_primaries;
    if (primaries == AVCOL_PRI_UNSPECIFIED || primaries == AVCOL_PRI_RESERVED ||
        primaries == AVCOL_PRI_RESERVED0)
        tagged->color_primaries = AVCOL_PRI_BT2020;
    const AVColorSpace matrix = frame.colorspace;
    if (matrix == AVCOL_SPC_UNSPECIFIED || matrix == AVCOL_SPC_RESERVED)
        tagged->colorspace = AVCOL_SPC_BT2020_NCL;
    return tagged;
}

// Lattice colours lie along x (red, then green in blocks of kPoints) and y
// (blue); the ramp of linear codes from 0 to 1 runs along its rows.
ToneMap::ToneMap(const AVFrame& frame) : m_like(ff::makeFrame()) {
    ff::check(av_frame_copy_props(m_like.get(), &frame));
    const auto point = [](int index) {
        return static_cast<float>(index << kFractionBits) / kCodeMax;
    };
    const ff::Frame colours =
        rgbFrame(kPoints * kPoints, kPoints, frame, [&](int x, int y, float rgb[3]) {
            rgb[0] = point(x % kPoints);
            rgb[1] = point(x / kPoints);
            rgb[2] = point(y);
        });
    const ff::Frame lattice = FilterGraph(*colours, kToneMapChain, 1).run(*colours);
    m_lattice.reserve(static_cast<std::size_t>(kPoints) * kPoints * kPoints);
    for (int y = 0; y < kPoints; ++y)
        for (int x = 0; x < kPoints * kPoints; ++x)
            m_lattice.push_back(
                {{lightCode(channelOf(*lattice, x, y, 0)), lightCode(channelOf(*lattice, x, y, 1)),
                  lightCode(channelOf(*lattice, x, y, 2)), 0}});
    ff::Frame linear = ff::makeFrame();
    linear->color_trc = AVCOL_TRC_LINEAR;
    linear->color_primaries = AVCOL_PRI_BT709;
    constexpr int rampWidth = 128;
    const ff::Frame codes =
        rgbFrame(rampWidth, kLightOne / rampWidth + 1, *linear, [](int x, int y, float rgb[3]) {
            rgb[0] = rgb[1] = rgb[2] = static_cast<float>(y * rampWidth + x) / kLightOne;
        });
    const ff::Frame ramp = FilterGraph(*codes, kTransferChain, 1).run(*codes);
    m_video.reserve(kLightOne + 1);
    for (int code = 0; code <= kLightOne; ++code)
        m_video.push_back(static_cast<uint8_t>(std::lround(
            std::clamp(channelOf(*ramp, code % rampWidth, code / rampWidth, 0), 0.0f, 1.0f) *
            255)));
}

std::shared_ptr<const ToneMap> ToneMapCache::forPicture(const AVFrame& frame) {
    std::lock_guard lock(m_mutex);
    if (!m_kept || !m_kept->fits(frame)) m_kept = std::make_shared<const ToneMap>(frame);
    return m_kept;
}

bool ToneMap::fits(const AVFrame& frame) const {
    return frame.color_trc == m_like->color_trc &&
           frame.color_primaries == m_like->color_primaries && sameLightLevels(frame, *m_like);
}

void ToneMap::map(const AVFrame& rgb, QImage& out, int threads) const {
    const int height = out.height();
    const int bands = std::clamp(threads, 1, std::max(1, height));
    uchar* const bits = out.bits(); // detached here, once, not on every thread
    const auto band = [&, bits](int index) {
        mapRows(rgb, bits, out.bytesPerLine(), out.width(), height * index / bands,
                height * (index + 1) / bands);
    };
    std::vector<std::jthread> helpers;
    for (int index = 1; index < bands; ++index)
        helpers.emplace_back(band, index);
    band(0);
}

namespace {

// The channels (0 red, 1 green, 2 blue) from the largest fraction to the
// smallest, by which of r >= g, g >= b and r >= b hold (bits 0, 1 and 2);
// the two impossible combinations repeat a neighbour.
struct Path {
    uint8_t first, second, third;
};
constexpr Path kPaths[8] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2},
                            {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};

// The red, green and blue light of four lattice entries under weights that
// sum to a whole cell, each clipped to 0 to kLightOne. SSE2 multiplies and
// adds pairs of 16-bit values in one step, which halves a picture's cost;
// elsewhere the same sums are made one by one.
void blend(const int16_t* c0, const int16_t* c1, const int16_t* c2, const int16_t* c3, int w0,
           int w1, int w2, int w3, int light[3]) {
    constexpr int half = 1 << (kFractionBits - 1);
#if defined(__SSE2__)
    const auto pair = [](const int16_t* a, const int16_t* b) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    };
    const auto weights = [](int a, int b) { return _mm_set1_epi32(b << 16 | (a & 0xffff)); };
    const __m128i sums = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(pair(c0, c1), weights(w0, w1)),
                                                     _mm_madd_epi16(pair(c2, c3), weights(w2, w3))),
                                       _mm_set1_epi32(half));
    __m128i clipped = _mm_srai_epi32(sums, kFractionBits);
    clipped = _mm_packs_epi32(clipped, clipped);
    clipped = _mm_min_epi16(_mm_max_epi16(clipped, _mm_setzero_si128()), _mm_set1_epi16(kLightOne));
    light[0] = _mm_extract_epi16(clipped, 0);
    light[1] = _mm_extract_epi16(clipped, 1);
    light[2] = _mm_extract_epi16(clipped, 2);
#else
    for (int k = 0; k < 3; ++k)
        light[k] =
            std::clamp((c0[k] * w0 + c1[k] * w1 + c2[k] * w2 + c3[k] * w3 + half) >> kFractionBits,
                       0, kLightOne);
#endif
}

} // namespace

// Tetrahedral interpolation: of the lattice cell around a colour, the four
// corners on the path from its darkest corner to its brightest that steps
// along the channels in the order of their fractions. The path is looked up
// rather than branched to: noisy footage makes every branch a guess.
void ToneMap::mapRows(const AVFrame& rgb, uchar* bits, qsizetype stride, int width, int first,
                      int last) const {
    constexpr int fraction = (1 << kFractionBits) - 1;
    constexpr int whole = 1 << kFractionBits;
    constexpr std::ptrdiff_t steps[3] = {1, kPoints, kPoints * kPoints};
    const Entry* const lattice = m_lattice.data();
    const uint8_t* const video = m_video.data();
    for (int y = first; y < last; ++y) {
        const auto row = [&](int plane) {
            return reinterpret_cast<const uint16_t*>(rgb.data[plane] + y * rgb.linesize[plane]);
        };
        // Planes in the order green, blue, red.
        const uint16_t* reds = row(2);
        const uint16_t* greens = row(0);
        const uint16_t* blues = row(1);
        auto* target = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < width; ++x) {
            const int r = reds[x], g = greens[x], b = blues[x];
            const int f[3] = {r & fraction, g & fraction, b & fraction};
            const Path path = kPaths[(f[0] >= f[1]) | (f[1] >= f[2]) << 1 | (f[0] >= f[2]) << 2];
            const Entry* c0 = lattice +
                              ((b >> kFractionBits) * steps[1] + (g >> kFractionBits)) * steps[1] +
                              (r >> kFractionBits);
            const Entry* c1 = c0 + steps[path.first];
            const Entry* c2 = c1 + steps[path.second];
            const Entry* c3 = c0 + steps[0] + steps[1] + steps[2];
            int light[3];
            blend(c0->light, c1->light, c2->light, c3->light, whole - f[path.first],
                  f[path.first] - f[path.second], f[path.second] - f[path.third], f[path.third],
                  light);
            target[x] = 0xff000000u | static_cast<uint32_t>(video[light[0]]) << 16 |
                        static_cast<uint32_t>(video[light[1]]) << 8 | video[light[2]];
        }
    }
}

} // namespace ruvo
