/*
 * Turns pictures into compressed packets with libavcodec, at a fixed quantizer for either codec.
 * The constructor fills in the context, opens it and allocates a single frame; each encode
 * converts its picture into that frame, stamps it and sends it. Packets may come out later than
 * the picture they belong to, so flush must follow the last encode to collect the rest.
 */
#include "video_encoder.h"

#include "row_bands.h"
#include "yuv_picture.h"

#include <QImage>

extern "C" {
#include <libavutil/opt.h>
}

#include <fmt/format.h>

#include <algorithm>

namespace ruvo::exporting {

namespace {

// Key frames are placed by isKeyFrame alone: no scene cuts, no interval of
// the encoder's own.
void configureAvc(AVCodecContext* context, int level, const char* preset) {
    context->level = level;
    context->profile = FF_PROFILE_H264_HIGH;
    // About a billion frames, an interval no real video reaches.
    context->gop_size = 1 << 30;
    av_opt_set(context->priv_data, "preset", preset, 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    av_opt_set_int(context->priv_data, "forced-idr", 1, 0);
    // x264's default I and B offsets would move those frames off the
    // quantizer; 8x8dct keeps the fast presets in the High profile.
    const std::string params = fmt::format("qp={}:ipratio=1:pbratio=1:8x8dct=1:scenecut=0",
                                           videoQuantizer(VideoCodec::Avc));
    av_opt_set(context->priv_data, "x264-params", params.c_str(), 0);
}

// libvpx, unlike libx264, runs on one thread unless told otherwise; tiles
// need at least 256 columns each.
int vp9TileColumnsLog2(int width) {
    // Doubles the tiles while each keeps 256 columns: for a width of 1080, 512 and 1024 fit and
    // 2048 does not, so the result is 2, meaning 4 tiles of about 270 columns. Below 512 it stays
    // 0, one tile; 6 is the format's limit of 64.
    int log2 = 0;
    while (log2 < 6 && (256 << (log2 + 1)) <= width)
        ++log2;
    return log2;
}

void configureVp9(AVCodecContext* context) {
    context->profile = FF_PROFILE_VP9_0;
    context->gop_size = 1 << 30;
    // A zero bit rate together with crf selects libvpx's constant quality mode, and equal qmin and
    // qmax leave rate control no room to move the quantizer.
    context->bit_rate = 0;
    const int q = videoQuantizer(VideoCodec::Vp9);
    context->qmin = q;
    context->qmax = q;
    av_opt_set_int(context->priv_data, "crf", q, 0);
    context->thread_count = std::clamp(render::usableCores(), 1, 16);
    // Lets several threads share the rows of one tile, so threads beyond the number of tiles still
    // find work.
    av_opt_set_int(context->priv_data, "row-mt", 1, 0);
    av_opt_set_int(context->priv_data, "tile-columns", vp9TileColumnsLog2(context->width), 0);
    av_opt_set(context->priv_data, "deadline", "good", 0);
    av_opt_set_int(context->priv_data, "cpu-used", 5, 0);
}

} // namespace

VideoEncoder::VideoEncoder(VideoCodec codec, int width, int height, int fps, const char* x264Preset)
    : m_context(encoderContext(codec == VideoCodec::Avc ? "libx264" : "libvpx-vp9")),
      m_frame(av_frame_alloc()), m_fps(fps),
      m_level(codec == VideoCodec::Avc ? avcLevel(width, height, fps) : vp9Level(width, height)) {
    AVCodecContext* context = m_context.get();
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so encode can use the frame index as the timestamp: at 30 fps, frame
    // 45 starts at 1.5 s.
    context->time_base = {1, fps};
    context->framerate = {fps, 1};
    context->sample_aspect_ratio = {1, 1};
    // These four describe what toYuv420 produces, limited range BT.709; they must change together
    // with its constants or players show wrong colours.
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_BT709;
    context->color_primaries = AVCOL_PRI_BT709;
    context->color_trc = AVCOL_TRC_BT709;
    // Puts the codec's headers in the context's extradata, where MP4 expects them, instead of in
    // the packets. Like the settings below, it must be set before the encoder opens.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec == VideoCodec::Avc)
        configureAvc(context, m_level, x264Preset);
    else
        configureVp9(context);
    check(avcodec_open2(context, nullptr, nullptr),
          fmt::format("No se pudo abrir el codificador de video {}", codecName(codec)));

    m_frame->format = context->pix_fmt;
    m_frame->width = width;
    m_frame->height = height;
    check(av_frame_get_buffer(m_frame.get(), 0), "Sin memoria para un cuadro");
}

VideoEncoder::~VideoEncoder() = default;

std::vector<PacketPtr> VideoEncoder::encode(const QImage& picture, std::int64_t frameIndex) {
    // toYuv420 takes its loop bounds from the picture, so a larger one would write past the
    // frame's planes.
    if (picture.width() != m_context->width || picture.height() != m_context->height)
        throw ExportError("El cuadro no tiene el tamaño del video");
    // BGRA in memory on little-endian; these pass without a copy. Read as
    // opaque, a premultiplied picture is the picture over black.
    const QImage::Format format = picture.format();
    const QImage bgra = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                                format == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold a reference to the previous picture's buffer; writing into it
    // would change a frame that is waiting to be encoded.
    check(av_frame_make_writable(m_frame.get()), "Sin memoria para un cuadro");
    toYuv420(bgra, *m_frame);
    m_frame->pts = frameIndex;
    m_frame->pict_type = isKeyFrame(frameIndex, m_fps) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    return encodeFrame(m_context.get(), m_frame.get(), 1);
}

std::vector<PacketPtr> VideoEncoder::flush() {
    return encodeFrame(m_context.get(), nullptr, 1);
}

} // namespace ruvo::exporting
