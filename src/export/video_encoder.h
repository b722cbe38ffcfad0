#pragma once

// One video stream's encoder: H.264 on libx264 or VP9 on libvpx, fed with
// opaque pictures of the output size, one per frame.
//
// Not thread safe; one thread drives an encoder from construction to flush.
// The encoders run their own worker threads inside.

#include "av_util.h"
#include "encoder_settings.h"

#include <cstdint>
#include <vector>

class QImage;

namespace ruvo::exporting {

// The x264 preset the export uses, chosen with bench_x264_presets on grainy
// 1080 x 1920 footage at the fixed quantizer: on two cores it is the only
// preset that encodes faster than real time (about 29 to 52 frames per
// second against 16 to 28 for superfast), for files 13 to 59 % larger than
// medium's. 8x8dct keeps it in the High profile.
inline constexpr const char* defaultX264Preset = "ultrafast";

class VideoEncoder {
  public:
    // Opens the encoder for width x height at fps frames per second, in the
    // time base 1/fps. x264Preset only matters for AVC. Throws ExportError
    // when the encoder refuses.
    VideoEncoder(VideoCodec codec, int width, int height, int fps,
                 const char* x264Preset = defaultX264Preset);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Encodes picture (any QImage format of the output size; alpha is
    // dropped) as frame frameIndex, starting at frameIndex / fps seconds and
    // lasting one frame, and returns the packets that came out.
    std::vector<PacketPtr> encode(const QImage& picture, std::int64_t frameIndex);
    // Drains the encoder; nothing may be encoded after.
    std::vector<PacketPtr> flush();

    // The open encoder, for the writer's stream parameters.
    const AVCodecContext& context() const { return *m_context; }
    // level_idc for AVC, 10 x level for VP9.
    int level() const { return m_level; }

  private:
    CodecContextPtr m_context;
    FramePtr m_frame;
    int m_fps;
    int m_level;
};

} // namespace ruvo::exporting
