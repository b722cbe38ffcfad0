#include "echo_reference.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {
// The far end given lags at most this far behind what the output has played,
// in seconds, so that the echo stays within the canceller's reach when the
// two devices' clocks drift.
constexpr double kMostAhead = 0.05;
} // namespace

EchoReference::EchoReference(std::shared_ptr<OutputTap> tap, int sampleRate)
    : m_tap(std::move(tap)), m_step(double(m_tap->sampleRate) / sampleRate),
      m_frame(std::size_t(m_tap->channels)) {
    m_tap->samples.skip(m_tap->samples.available());
}

// One frame of the tap, downmixed; silence when it has none.
float EchoReference::nextFrame() {
    if (m_tap->samples.read(m_frame.data(), m_frame.size()) < m_frame.size()) {
        ++m_owed;
        return 0;
    }
    float sum = 0;
    for (const float sample : m_frame) sum += sample;
    return sum / float(m_frame.size());
}

void EchoReference::take(int16_t* out, std::size_t count) {
    const auto channels = std::size_t(m_tap->channels);
    const std::size_t needed = std::size_t(std::ceil(double(count) * m_step)) * channels;
    const auto most = std::size_t(kMostAhead * m_tap->sampleRate) * channels + needed;
    const std::size_t late = std::min(m_owed, m_tap->samples.available() / channels);
    m_tap->samples.skip(late * channels);
    m_owed -= late;
    const std::size_t held = m_tap->samples.available();
    if (held > most) m_tap->samples.skip((held - most) / channels * channels);
    for (std::size_t i = 0; i < count; ++i) {
        while (m_at >= 1) {
            m_before = m_after;
            m_after = nextFrame();
            m_at -= 1;
        }
        const float value = m_before + (m_after - m_before) * float(m_at);
        out[i] = int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767));
        m_at += m_step;
    }
}

} // namespace ruvo
