#pragma once

// The recogniser's front end: 30 s of 16 kHz audio as 80 log-mel bands of
// 3000 frames (400-point periodic Hann, hop 160, Slaney filters up to
// 8 kHz, log10 clamped 8 below the peak and scaled).

#include "fft.h"

#include <cstddef>
#include <vector>

namespace ruvo::captions::whisper {

struct MelSettings {
    int nFft = 400;
    int hop = 160;
    int bands = 80;
    int samples = 480000; // the audio is padded with zeros or cut to this
    int frames = 3000;
    int sampleRate = 16000;
    bool operator==(const MelSettings&) const = default;
};

// The transform with its window, filters and FFT plan, made once per
// model. Immutable after construction: any thread may compute with it.
class LogMel {
  public:
    explicit LogMel(const MelSettings& settings = {});

    // bands x frames values, band-major, as the encoder takes them.
    std::vector<float> compute(const float* audio, std::size_t count) const;
    const MelSettings& settings() const { return m_settings; }

  private:
    struct Filter {
        int first = 0;              // first bin with a weight
        std::vector<float> weights; // from that bin on
    };

    MelSettings m_settings;
    std::vector<float> m_window;
    std::vector<Filter> m_filters;
    Fft m_fft;
};

} // namespace ruvo::captions::whisper
