#pragma once

// The audio stream's encoder: AAC-LC on FFmpeg's own encoder or Opus on
// libopus, stereo at 48000 Hz, fed with the whole mixed buffer at once.
//
// Not thread safe; one thread drives an encoder.

#include "av_util.h"
#include "encoder_settings.h"

#include <atomic>
#include <span>
#include <vector>

namespace ruvo::exporting {

// A rendered stereo buffer at 48000 Hz, one plane per channel of equal length.
struct StereoBuffer {
    std::span<const float> left;
    std::span<const float> right;
};

class AudioEncoder {
  public:
    // Throws ExportError when the encoder refuses.
    explicit AudioEncoder(AudioCodec codec);

    // Encodes buffer, whose first sample lies at time 0, and drains the
    // encoder. The packets' timestamps (time base 1/48000) have the
    // encoder's priming delay subtracted, so the first packets start before
    // 0 and the first mixed sample plays at 0. Gives nothing as soon as it
    // finds `abandoned` set, which another thread may set at any time.
    std::vector<PacketPtr> encodeAll(StereoBuffer buffer,
                                     const std::atomic<bool>* abandoned = nullptr);

    const AVCodecContext& context() const { return *m_context; }

  private:
    CodecContextPtr m_context;
};

} // namespace ruvo::exporting
