#include "frame_converter.h"

#include "media_error.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Conversion threads: they hold no frames, only rows of the one in hand.
constexpr int kScaleThreads = 4;
// The row alignment of converted pictures, in bytes: room for swscale's
// widest writes.
constexpr int kRowAlignment = 64;

// HDR to SDR BT.709: to linear light at a 100 nit reference white, gamut
// from BT.2020 to BT.709 in float, a curve that keeps the standard range
// nearly as it is and rolls the highlights off, then back to BT.709 video,
// as a phone's gallery shows such a clip.
constexpr const char* kToneMapChain =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
    "tonemap=tonemap=mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

bool isYuvJ(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

} // namespace

int colourMatrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: break;
    }
    // Untagged: high definition is BT.709, standard definition BT.601.
    return frame.width >= 1280 || frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

bool isFullRange(const AVFrame& frame) {
    return frame.color_range == AVCOL_RANGE_JPEG || isYuvJ(frame.format);
}

bool isHdr(const AVFrame& frame) {
    return frame.color_trc == AVCOL_TRC_SMPTE2084 || frame.color_trc == AVCOL_TRC_ARIB_STD_B67;
}

// A filter graph from the picture's format to tone-mapped BT.709 video,
// remade when the format changes.
struct FrameConverter::ToneMap {
    std::unique_ptr<AVFilterGraph, GraphFreer> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int format = -1;
    QSize size;
    ff::Frame out = ff::makeFrame();

    void make(const AVFrame& frame) {
        graph.reset(avfilter_graph_alloc());
        if (!graph) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
        graph->nb_threads = kScaleThreads;
        const AVRational aspect = frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio
                                                                    : AVRational{1, 1};
        const std::string arguments =
            fmt::format("video_size={}x{}:pix_fmt={}:time_base=1/90000:pixel_aspect={}/{}",
                        frame.width, frame.height, frame.format, aspect.num, aspect.den);
        ff::check(avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                               arguments.c_str(), nullptr, graph.get()));
        ff::check(avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                               nullptr, nullptr, graph.get()));
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        const int parsed =
            avfilter_graph_parse_ptr(graph.get(), kToneMapChain, &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        ff::check(parsed);
        ff::check(avfilter_graph_config(graph.get(), nullptr));
        format = frame.format;
        size = QSize(frame.width, frame.height);
    }

    const AVFrame& run(const AVFrame& frame) {
        if (!graph || frame.format != format || QSize(frame.width, frame.height) != size)
            make(frame);
        ff::Frame in = ff::makeFrame();
        ff::check(av_frame_ref(in.get(), &frame));
        ff::check(av_buffersrc_add_frame_flags(source, in.get(), AV_BUFFERSRC_FLAG_KEEP_REF));
        av_frame_unref(out.get());
        ff::check(av_buffersink_get_frame(sink, out.get()));
        return *out;
    }
};

FrameConverter::FrameConverter(const TrackInfo& track, QSize cover)
    : m_track(track), m_cover(cover) {}

FrameConverter::~FrameConverter() = default;

const AVFrame& FrameConverter::toneMapped(const AVFrame& frame) {
    if (!isHdr(frame)) return frame;
    if (!m_toneMap) m_toneMap = std::make_unique<ToneMap>();
    return m_toneMap->run(frame);
}

// An RGB32 image over a buffer of the pool: the image's last copy hands the
// buffer back, so a walk through a clip reuses a few buffers instead of
// mapping fresh pages for every picture. swscale's vector code writes whole
// blocks of pixels, up to 32 bytes past a row that is not a multiple of
// them, so rows are padded to 64 bytes and the buffer ends in FFmpeg's
// padding, as the library's own frames do; a tight buffer gets the heap
// beyond its last row overwritten.
QImage FrameConverter::pooledImage(int width, int height, AVBufferRef*& buffer) {
    const int stride = FFALIGN(width * 4, kRowAlignment);
    const std::size_t size =
        static_cast<std::size_t>(stride) * height + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!m_pool || size != m_poolSize) {
        m_pool.reset(av_buffer_pool_init(size, nullptr));
        m_poolSize = size;
    }
    buffer = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!buffer) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    return QImage(
        buffer->data, width, height, stride, QImage::Format_RGB32,
        [](void* held) {
            auto* owned = static_cast<AVBufferRef*>(held);
            av_buffer_unref(&owned);
        },
        buffer);
}

QImage FrameConverter::convert(const AVFrame& decoded) {
    const AVFrame& frame = toneMapped(decoded);
    const bool quarterTurn = m_track.rotation % 180 != 0;
    // The stored picture's width once its pixels are square.
    int width = quarterTurn ? m_track.height : m_track.width;
    int height = frame.height;
    if (m_cover.isValid() && !m_cover.isEmpty()) {
        const QSize upright = quarterTurn ? QSize(height, width) : QSize(width, height);
        const double scale = std::max(static_cast<double>(m_cover.width()) / upright.width(),
                                      static_cast<double>(m_cover.height()) / upright.height());
        if (scale < 1) {
            width = std::max(1, static_cast<int>(std::ceil(width * scale)));
            height = std::max(1, static_cast<int>(std::ceil(height * scale)));
        }
    }
    if (!m_scale || frame.width != m_from.width() || frame.height != m_from.height() ||
        frame.format != m_format || colourMatrixOf(frame) != m_matrix ||
        isFullRange(frame) != m_fullRange)
        makeScale(frame, width, height);
    AVBufferRef* buffer = nullptr;
    QImage image = pooledImage(width, height, buffer);
    // Only the frame form of the call spreads the rows over the context's
    // slice threads; the plain one converts on this thread alone.
    ff::Frame target = ff::makeFrame();
    target->buf[0] = av_buffer_ref(buffer);
    if (!target->buf[0]) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    target->data[0] = buffer->data;
    target->linesize[0] = static_cast<int>(image.bytesPerLine());
    target->width = width;
    target->height = height;
    target->format = AV_PIX_FMT_BGR0;
    ff::check(sws_scale_frame(m_scale.get(), target.get(), &frame));
    return image;
}

void FrameConverter::makeScale(const AVFrame& frame, int width, int height) {
    m_scale.reset(sws_alloc_context());
    SwsContext* scale = m_scale.get();
    if (!scale) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    av_opt_set_int(scale, "srcw", frame.width, 0);
    av_opt_set_int(scale, "srch", frame.height, 0);
    av_opt_set_int(scale, "src_format", frame.format, 0);
    av_opt_set_int(scale, "dstw", width, 0);
    av_opt_set_int(scale, "dsth", height, 0);
    av_opt_set_int(scale, "dst_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(scale, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scale, "threads", kScaleThreads, 0);
    ff::check(sws_init_context(scale, nullptr, nullptr));
    m_matrix = colourMatrixOf(frame);
    m_fullRange = isFullRange(frame);
    // swscale converts with BT.601 at video range unless told otherwise;
    // RGB comes out at full range.
    // RGB sources refuse the call and need none.
    const int* coefficients = sws_getCoefficients(m_matrix);
    sws_setColorspaceDetails(scale, coefficients, m_fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    m_from = QSize(frame.width, frame.height);
    m_format = frame.format;
}

} // namespace ruvo
