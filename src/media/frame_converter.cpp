#include "frame_converter.h"

#include "media_error.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include <QTransform>

#include <fmt/format.h>

namespace ruvo {

namespace {

// Conversion threads: they hold no frames, only rows of the one in hand.
constexpr int kScaleThreads = 4;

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

FrameConverter::FrameConverter(const TrackInfo& track) : m_track(track) {}

FrameConverter::~FrameConverter() = default;

const AVFrame& FrameConverter::toneMapped(const AVFrame& frame) {
    if (!isHdr(frame)) return frame;
    if (!m_toneMap) m_toneMap = std::make_unique<ToneMap>();
    return m_toneMap->run(frame);
}

QImage FrameConverter::convert(const AVFrame& decoded) {
    const AVFrame& frame = toneMapped(decoded);
    const bool quarterTurn = m_track.rotation % 180 != 0;
    // The stored picture's width once its pixels are square.
    const int width = quarterTurn ? m_track.height : m_track.width;
    const int height = frame.height;
    if (!m_scale || frame.width != m_from.width() || frame.height != m_from.height() ||
        frame.format != m_format || colourMatrixOf(frame) != m_matrix ||
        isFullRange(frame) != m_fullRange)
        makeScale(frame, width, height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    if (m_track.rotation == 0) return image;
    return image.transformed(QTransform().rotate(m_track.rotation));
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
