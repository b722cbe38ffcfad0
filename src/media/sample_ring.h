#pragma once

// A fixed ring of samples between one writing and one reading thread, with
// no locks: the writer may be a real-time audio callback, so writing never
// allocates, frees or waits. What does not fit is dropped.

#include <atomic>
#include <cstddef>
#include <vector>

namespace ruvo {

class SampleRing {
  public:
    explicit SampleRing(std::size_t capacity) : m_data(capacity) {}

    // The writer's side. Returns how many samples fitted.
    std::size_t write(const float* samples, std::size_t count) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        const std::size_t room = m_data.size() - (head - tail);
        if (count > room) count = room;
        for (std::size_t i = 0; i < count; ++i) m_data[(head + i) % m_data.size()] = samples[i];
        m_head.store(head + count, std::memory_order_release);
        return count;
    }

    // The reader's side.
    std::size_t available() const {
        return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_relaxed);
    }
    // Returns how many samples were read.
    std::size_t read(float* out, std::size_t count) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t have = m_head.load(std::memory_order_acquire) - tail;
        if (count > have) count = have;
        for (std::size_t i = 0; i < count; ++i) out[i] = m_data[(tail + i) % m_data.size()];
        m_tail.store(tail + count, std::memory_order_release);
        return count;
    }
    // Drops the oldest `count` samples, at most what is there.
    void skip(std::size_t count) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t have = m_head.load(std::memory_order_acquire) - tail;
        m_tail.store(tail + (count > have ? have : count), std::memory_order_release);
    }

  private:
    std::vector<float> m_data;
    // Counts of samples ever written and read; their difference is the fill.
    std::atomic<std::size_t> m_head{0};
    std::atomic<std::size_t> m_tail{0};
};

// A copy of what an audio output plays, interleaved in its format, for
// whoever records meanwhile to cancel its echo.
struct OutputTap {
    OutputTap(int rate, int channelCount)
        : sampleRate(rate), channels(channelCount),
          samples(std::size_t(rate) * std::size_t(channelCount)) {}
    const int sampleRate;
    const int channels;
    SampleRing samples; // one second
};

} // namespace ruvo
