#include "ffmpeg.h"

#include "media_error.h"

#include <cmath>

namespace ruvo::ff {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int check(int code) {
    if (code < 0) throw MediaError(errorText(code));
    return code;
}

Frame makeFrame() {
    Frame frame(av_frame_alloc());
    if (!frame) throw MediaError(errorText(AVERROR(ENOMEM)));
    return frame;
}

Packet makePacket() {
    Packet packet(av_packet_alloc());
    if (!packet) throw MediaError(errorText(AVERROR(ENOMEM)));
    return packet;
}

Format openInput(const std::filesystem::path& path) {
    AVFormatContext* raw = nullptr;
    check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr));
    Format format(raw);
    check(avformat_find_stream_info(format.get(), nullptr));
    return format;
}

Format reopenInput(const std::filesystem::path& path, int index) {
    AVFormatContext* raw = nullptr;
    check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr));
    Format format(raw);
    if (index >= static_cast<int>(format->nb_streams))
        check(avformat_find_stream_info(format.get(), nullptr));
    if (index >= static_cast<int>(format->nb_streams))
        throw MediaError(errorText(AVERROR_STREAM_NOT_FOUND));
    return format;
}

Codec openDecoder(const AVCodecParameters& parameters, AVRational timeBase, int threads,
                  int threadType) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) throw MediaError(errorText(AVERROR_DECODER_NOT_FOUND));
    Codec context(avcodec_alloc_context3(codec));
    if (!context) throw MediaError(errorText(AVERROR(ENOMEM)));
    check(avcodec_parameters_to_context(context.get(), &parameters));
    context->pkt_timebase = timeBase;
    context->thread_count = threads;
    context->thread_type = threadType;
    check(avcodec_open2(context.get(), codec, nullptr));
    return context;
}

std::shared_ptr<const AVCodecParameters> copyParameters(const AVCodecParameters& parameters) {
    AVCodecParameters* copy = avcodec_parameters_alloc();
    if (!copy || avcodec_parameters_copy(copy, &parameters) < 0) {
        avcodec_parameters_free(&copy);
        throw MediaError(errorText(AVERROR(ENOMEM)));
    }
    return {copy, [](AVCodecParameters* owned) { avcodec_parameters_free(&owned); }};
}

double seconds(int64_t timestamp, AVRational timeBase) {
    return static_cast<double>(timestamp) * av_q2d(timeBase);
}

int64_t toTimestamp(double seconds, AVRational timeBase) {
    return static_cast<int64_t>(std::floor(seconds / av_q2d(timeBase) + 1e-6));
}

} // namespace ruvo::ff
