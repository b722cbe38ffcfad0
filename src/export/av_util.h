#pragma once

// The small FFmpeg glue the encoders and the writer share, and the one
// error type of this module.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "ffmpeg.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::exporting {

// Failures of encoders and the writer: the text is FFmpeg's own message
// after a short Spanish phrase naming the step, ready to be shown after the
// caller's sentence and ": ".
struct ExportError : std::runtime_error {
    using runtime_error::runtime_error;
};

// The owning handles are the media module's, shared by readers and writers.
using PacketPtr = ff::Packet;
using FramePtr = ff::Frame;
using CodecContextPtr = ff::Codec;

// Throws ExportError "{what}: {FFmpeg's message}" when code is negative;
// returns code otherwise.
int check(int code, std::string_view what);

// A fresh context for the named encoder; throws when FFmpeg lacks it.
CodecContextPtr encoderContext(const char* encoderName);

// Sends frame (nullptr to flush) and collects every packet the encoder has
// ready, in its time base. A packet without a duration gets fallbackDuration
// (libx264 leaves them at 0).
std::vector<PacketPtr> encodeFrame(AVCodecContext* encoder, const AVFrame* frame,
                                   std::int64_t fallbackDuration);

} // namespace ruvo::exporting
