/*
 * Hands one job at a time to a thread started on first use, and brings its result or its exception
 * back to the owner. One mutex guards the job, the result and the flags; one condition variable
 * signals both ways, so each wait checks its own condition.
 */
#include "conversion_thread.h"

#include <utility>

namespace ruvo {

ConversionThread::~ConversionThread() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ConversionThread::start(std::function<FramePtr()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        // Cleared together with the job's arrival, or take() would return at once on the previous
        // job's flag.
        m_done = false;
    }
    m_pending = true;
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    m_changed.notify_all();
}

FramePtr ConversionThread::take() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done; });
    m_pending = false;
    if (const auto failure = std::exchange(m_failure, nullptr)) std::rethrow_exception(failure);
    return std::exchange(m_result, nullptr);
}

void ConversionThread::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job; });
        if (!m_job) return; // stopping with nothing left to run
        auto job = std::exchange(m_job, nullptr);
        lock.unlock();
        FramePtr result;
        std::exception_ptr failure;
        try {
            result = job();
        } catch (...) {
            // An exception leaving the thread function would end the process, so take() rethrows
            // it on the owner's thread.
            failure = std::current_exception();
        }
        lock.lock();
        m_result = std::move(result);
        m_failure = failure;
        m_done = true;
        m_changed.notify_all();
    }
}

} // namespace ruvo
