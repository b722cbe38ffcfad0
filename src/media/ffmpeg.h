#pragma once

// The FFmpeg pieces the readers share: owning handles, error text and the
// demuxer and decoder set-up. Internal to the media module.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <memory>
#include <string>

namespace ruvo::ff {

// For inputs made by openInput and reopenInput: also frees what they hang on
// the context.
struct InputCloser {
    void operator()(AVFormatContext* context) const;
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using Format = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scale = std::unique_ptr<SwsContext, ScaleFreer>;
using Resample = std::unique_ptr<SwrContext, ResampleFreer>;

// The library's message for an error code.
std::string errorText(int code);
// Throws MediaError with errorText(code) when code is negative.
int check(int code);

Frame makeFrame();
Packet makePacket();

// Opens a file with every container format the library has, except those
// that read other files (playlists, file lists, picture sequences), through
// the file protocol only, and reads its stream parameters; opening and
// probing are given up after a deadline. Throws MediaError.
Format openInput(const std::filesystem::path& path);
// Opens a file already probed once, for a reader of stream `index`: the
// stream parameters come from that probe, so the costly stream analysis
// runs only when the header alone does not declare the stream.
Format reopenInput(const std::filesystem::path& path, int index);

// A decoder for the parameters, opened; `threads` 0 lets the library
// choose. Throws MediaError when the codec is unknown here or refuses to
// open.
Codec openDecoder(const AVCodecParameters& parameters, AVRational timeBase, int threads,
                  int threadType = FF_THREAD_FRAME);

// Owned copies of stream parameters, kept by the container for its readers.
std::shared_ptr<const AVCodecParameters> copyParameters(const AVCodecParameters& parameters);

double seconds(int64_t timestamp, AVRational timeBase);
int64_t toTimestamp(double seconds, AVRational timeBase);

} // namespace ruvo::ff
