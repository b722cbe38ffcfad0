#pragma once

// Frames of one video track. Any thread; a FrameSequence is used by one
// caller at a time, except end(), which any thread may call.

#include "container.h"
#include "video_frame.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ruvo {

// Frames in presentation order, decoded ahead on a thread of its own.
class FrameSequence {
  public:
    // At most this many decoded frames wait to be pulled or are held by a
    // cursor (its current frame and the one after); the pictures the
    // decoder's frame threads keep inside it do not count.
    static constexpr int kHeldFrames = 4;

    FrameSequence(std::filesystem::path path, TrackInfo track,
                  std::shared_ptr<const std::atomic<bool>> closed, double start);
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // The next frame, waiting for it; nullptr when exhausted or ended.
    // Pictures that fail to decode are skipped and the sequence ends where
    // the readable data does. Throws MediaError when the container was
    // closed, or when nothing at all could be decoded.
    FramePtr pull();
    // Stops decoding and drops every frame still held; a pull waiting now
    // or later gives nullptr. Waits for the decoding thread.
    void end();

  private:
    friend class SequenceDecoder;
    void decode();
    bool ended();
    bool offer(FramePtr frame);

    std::filesystem::path m_path;
    TrackInfo m_track;
    std::shared_ptr<const std::atomic<bool>> m_closed;
    double m_start;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FramePtr> m_ready;
    bool m_finished = false; // the decoding thread has given its last frame
    bool m_ended = false;
    std::string m_error;
    std::mutex m_joinMutex; // end() may be called by two threads at once
    std::thread m_thread;
};

class VideoReader {
  public:
    VideoReader(std::shared_ptr<Container> container, TrackInfo track);

    const TrackInfo& track() const { return m_track; }
    const std::shared_ptr<Container>& container() const { return m_container; }

    // From the frame shown at `start` (the first frame when start precedes
    // the track) to the end; decoding begins at the key frame before it.
    std::unique_ptr<FrameSequence> framesFrom(double start) const;
    // The frame shown at t; the last one past the end; nullptr before the
    // first frame. Throws MediaError.
    FramePtr frameAt(double t) const;

  private:
    std::shared_ptr<Container> m_container;
    TrackInfo m_track;
};

} // namespace ruvo
