#pragma once

// Exact frames for source times, walking forward through one frame
// sequence and seeking only on backward moves or jumps of more than 1.5 s.
//
// Thread safety: current() from any thread; it hands out a shared reference,
// so a frame stays valid for as long as the caller holds it even when the
// cursor moves on. seekExact and reset serialise among themselves; request
// runs its seeks on the cursor's own loop thread. close() from any thread:
// it interrupts a seek that waits for a frame. Destruction closes.

#include "video_reader.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace ruvo {

class FrameCursor {
  public:
    static constexpr double kJumpThreshold = 1.5;
    static constexpr double kTolerance = 0.0001;

    // `cover`, when valid: frames larger than it come scaled down to the
    // smallest size that still covers it, for pictures only drawn small.
    explicit FrameCursor(std::shared_ptr<const VideoReader> sink, QSize cover = {});
    ~FrameCursor();
    FrameCursor(const FrameCursor&) = delete;
    FrameCursor& operator=(const FrameCursor&) = delete;

    QSize cover() const { return m_cover; }
    FramePtr current() const;
    // The frame shown at t, or nullptr after close or when the track gave
    // nothing. Throws MediaError when decoding fails.
    FramePtr seekExact(double t);
    // Asks for t without waiting: one loop seeks to the latest target until
    // it has reached it; a failure ends the loop and keeps the last frame.
    void request(double t);
    void reset(double t);
    void close();

    // Seeks made so far, by seekExact and the request loop.
    int seekCount() const { return m_seeks.load(); }
    // The frame pulled ahead of the last target.
    FramePtr pending() const;

  private:
    void resetLocked(double t);
    FramePtr seekLocked(double t);
    void endSequence();

    std::shared_ptr<const VideoReader> m_sink;
    QSize m_cover;
    std::mutex m_seekMutex;          // held for a whole seek or reset
    mutable std::mutex m_stateMutex; // guards the fields below, briefly
    std::shared_ptr<FrameSequence> m_it;
    FramePtr m_cur;
    FramePtr m_next;
    double m_target = 0;
    bool m_running = false;
    std::thread m_loop;
    std::atomic<bool> m_closed = false;
    std::atomic<int> m_seeks = 0;
};

} // namespace ruvo
