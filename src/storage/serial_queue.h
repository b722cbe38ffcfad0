#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ruvo {

// One worker thread running posted tasks one after the other, in order.
// Destruction waits for the tasks already posted, so a save handed over just
// before the window closed still reaches the disk.
class SerialQueue {
  public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Any thread. A task must not throw.
    void post(std::function<void()> task);

  private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ruvo
