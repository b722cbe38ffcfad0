#include "ffmpeg.h"

#include "media_error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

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

namespace {

// How long opening and probing a file may take; a crafted file that makes
// the demuxer loop is given up on then.
constexpr std::chrono::seconds kOpenDeadline{10};

// Demuxers that read other files than the one picked (playlists, lists of
// files, numbered picture sequences, session descriptions) or run scripts.
constexpr std::array<std::string_view, 11> kRefusedDemuxers = {
    "hls",  "dash", "concat", "imf",        "image2",      "sdp",
    "rtp",  "rtsp", "sap",    "avisynth",   "vapoursynth",
};

// Every demuxer of the library but the refused ones, for format_whitelist.
const std::string& allowedDemuxers() {
    static const std::string list = [] {
        std::string names;
        void* state = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
            const std::string_view name = format->name;
            if (std::find(kRefusedDemuxers.begin(), kRefusedDemuxers.end(), name) !=
                    kRefusedDemuxers.end() ||
                name == "webm_dash_manifest")
                continue;
            if (!names.empty()) names += ',';
            names += name;
        }
        return names;
    }();
    return list;
}

int pastDeadline(void* opaque) {
    const auto* deadline = static_cast<const std::atomic<int64_t>*>(opaque);
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    return now > deadline->load() ? 1 : 0;
}

// Opens the file alone: only the file protocol, no demuxer that reads other
// files, and opening and probing given up after the deadline.
Format openFile(const std::filesystem::path& path, bool probe) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw MediaError(errorText(AVERROR(ENOMEM)));
    auto* deadline = new std::atomic<int64_t>(
        (std::chrono::steady_clock::now() + kOpenDeadline).time_since_epoch().count());
    raw->opaque = deadline;
    raw->interrupt_callback = {&pastDeadline, deadline};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", allowedDemuxers().c_str(), 0);
    // "file:" keeps a colon in the name from being read as a protocol.
    const int opened = avformat_open_input(&raw, ("file:" + path.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        delete deadline; // avformat_open_input freed the context
        throw MediaError(errorText(opened));
    }
    Format format(raw);
    if (probe) check(avformat_find_stream_info(format.get(), nullptr));
    // Reading later takes as long as it takes.
    deadline->store(std::numeric_limits<int64_t>::max());
    return format;
}

} // namespace

void InputCloser::operator()(AVFormatContext* context) const {
    auto* deadline = static_cast<std::atomic<int64_t>*>(context->opaque);
    avformat_close_input(&context);
    delete deadline;
}

Format openInput(const std::filesystem::path& path) {
    return openFile(path, true);
}

Format reopenInput(const std::filesystem::path& path, int index) {
    Format format = openFile(path, false);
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
