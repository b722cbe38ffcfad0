/*
 * Keeps the frame shown at a time and, at most, one pulled ahead of it, moving forward through a
 * sequence and opening a new one when that cannot reach the target. The seek mutex lets one seek
 * or reset run at a time and is taken before the state mutex, which is held only briefly to swap
 * pointers. request() seeks on a background thread, and close() stops both kinds of seek.
 */
#include "frame_cursor.h"

#include <cstdio>

namespace ruvo {

FrameCursor::FrameCursor(std::shared_ptr<const VideoReader> sink, QSize cover)
    : m_sink(std::move(sink)), m_cover(cover) {}

FrameCursor::~FrameCursor() {
    close();
}

FramePtr FrameCursor::current() const {
    std::lock_guard lock(m_stateMutex);
    return m_cur;
}

FramePtr FrameCursor::pending() const {
    std::lock_guard lock(m_stateMutex);
    return m_next;
}

void FrameCursor::endSequence() {
    std::shared_ptr<FrameSequence> sequence;
    {
        std::lock_guard lock(m_stateMutex);
        // Moved out, so a second call finds nothing to end, while a seek inside pull() still holds
        // its own reference.
        sequence = std::move(m_it);
    }
    if (sequence) sequence->end();
}

void FrameCursor::resetLocked(double t) {
    endSequence();
    // Opened before the old frames are dropped: if this throws, they stay, and the empty m_it
    // makes the next seek restart.
    std::shared_ptr<FrameSequence> sequence = m_sink->framesFrom(std::max(0.0, t), m_cover);
    std::lock_guard lock(m_stateMutex);
    m_cur.reset();
    m_next.reset();
    if (!m_closed) m_it = std::move(sequence);
}

void FrameCursor::reset(double t) {
    std::lock_guard seek(m_seekMutex);
    resetLocked(t);
}

FramePtr FrameCursor::seekExact(double t) {
    if (m_closed) return nullptr;
    std::lock_guard seek(m_seekMutex);
    return seekLocked(t);
}

FramePtr FrameCursor::seekLocked(double t) {
    ++m_seeks;
    bool restart;
    {
        std::lock_guard lock(m_stateMutex);
        // A short step forward decodes on from the current sequence; a step back, a long jump or a
        // cursor holding no frame starts anew.
        restart = !m_it || (m_cur && t + kTolerance < m_cur->timestamp) ||
                  (m_cur && t - m_cur->timestamp > kJumpThreshold) || (!m_cur && !m_next);
    }
    if (restart) resetLocked(t);
    while (!m_closed) {
        std::shared_ptr<FrameSequence> sequence;
        FramePtr next;
        {
            std::lock_guard lock(m_stateMutex);
            sequence = m_it;
            next = m_next;
        }
        if (!next) {
            if (!sequence) break;
            // Pulled outside the state lock, so current() and close() never
            // wait for the decoder.
            next = sequence->pull();
            if (!next) break;
        }
        std::lock_guard lock(m_stateMutex);
        if (m_closed) break;
        // With frames of 0.04 s from 0, a seek to 0.05 passes 0, takes 0.04 and stops, as 0.04 +
        // 0.04 lies beyond the target. A later seek to 0.06 pulls 0.08, which waits in m_next.
        // Without a current frame, even one after the target is taken.
        if (next->timestamp > t + kTolerance && m_cur) {
            m_next = std::move(next); // stays pending for a later target
            break;
        }
        m_cur = std::move(next);
        m_next.reset();
        if (m_cur->timestamp + m_cur->duration > t + kTolerance) break;
    }
    std::lock_guard lock(m_stateMutex);
    return m_closed ? nullptr : m_cur;
}

void FrameCursor::request(double t) {
    std::lock_guard lock(m_stateMutex);
    m_target = t;
    if (m_running || m_closed) return;
    m_running = true;
    // A previous loop has cleared m_running under this lock and only
    // returns after that, so joining it here does not wait for long.
    if (m_loop.joinable()) m_loop.join();
    m_loop = std::thread([this] {
        double last = -1;
        for (;;) {
            {
                std::lock_guard state(m_stateMutex);
                // Checked and cleared under one lock, so a new target is either seen here or
                // starts a new loop. Targets replaced during a seek are skipped.
                if (m_closed || last == m_target) {
                    m_running = false;
                    return;
                }
                last = m_target;
            }
            try {
                seekExact(last);
            } catch (const std::exception& failure) {
                // Nothing on this thread may throw further; the cursor keeps
                // its last frame.
                std::fprintf(stderr, "[medios] %s\n", failure.what());
                std::lock_guard state(m_stateMutex);
                m_running = false;
                return;
            }
        }
    });
}

void FrameCursor::close() {
    m_closed = true;
    endSequence(); // wakes a seek waiting for a frame
    std::thread loop;
    {
        std::lock_guard lock(m_stateMutex);
        loop = std::move(m_loop);
    }
    // Joined without the state lock, which the loop needs in order to finish.
    if (loop.joinable()) loop.join();
    std::lock_guard seek(m_seekMutex);
    endSequence();
    std::lock_guard lock(m_stateMutex);
    m_cur.reset();
    m_next.reset();
}

} // namespace ruvo
