#pragma once

// The far end of echo cancellation: what an output plays, taken from its
// tap as 16-bit mono samples at the recorder's rate, one stretch for each
// stretch the microphone gives. Silence while nothing plays. The reading
// side of the tap: one per tap at a time, on the recording thread.

#include "sample_ring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo {

class EchoReference {
  public:
    // What the tap holds from before is dropped: it was heard before the
    // recording began.
    EchoReference(std::shared_ptr<OutputTap> tap, int sampleRate);

    // The next `count` samples of the far end.
    void take(int16_t* out, std::size_t count);

  private:
    float nextFrame();

    std::shared_ptr<OutputTap> m_tap;
    double m_step; // tap frames per sample given
    double m_at = 1; // between m_before and m_after, in tap frames
    float m_before = 0;
    float m_after = 0;
    std::vector<float> m_frame;
    // Frames given as silence because they had not come yet; skipped when
    // they come, so that the far end keeps its place against the microphone.
    std::size_t m_owed = 0;
};

} // namespace ruvo
