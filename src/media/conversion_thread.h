#pragma once

// The one thread a frame sequence converts its decoded pictures on, so the
// decoder hands each picture's colour conversion to the same thread instead
// of starting a thread per picture. One job at a time: its owner waits for a
// job's result before it starts the next. Used by one owner thread; the
// thread starts with the first job and is joined, after the job it runs,
// when this goes.

#include "video_frame.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ruvo {

class ConversionThread {
  public:
    ConversionThread() = default;
    ~ConversionThread();
    ConversionThread(const ConversionThread&) = delete;
    ConversionThread& operator=(const ConversionThread&) = delete;

    // Runs `job` on the thread; the previous job's result must have been
    // taken.
    void start(std::function<FramePtr()> job);
    // Whether a job was started whose result is not taken yet.
    bool pending() const { return m_pending; }
    // The started job's result, waiting for it; rethrows what it threw.
    FramePtr take();

  private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<FramePtr()> m_job; // set while a job waits to run
    FramePtr m_result;
    std::exception_ptr m_failure;
    bool m_done = false;
    bool m_stopping = false;
    bool m_pending = false; // the owner's view, touched by the owner only
    std::thread m_thread;
};

} // namespace ruvo
