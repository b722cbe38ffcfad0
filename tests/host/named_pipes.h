#pragma once

// Named pipes in the places of stored files, as a received project can hold
// them. Whatever opened one and waits on it is released by release() (and
// the destructor): a writer appears and leaves, so a waiting reader gets the
// end of the stream, and a reader stays until the end, so a waiting writer
// goes on. A failing test therefore ends instead of hanging on the thread
// that waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class Pipes {
  public:
    Pipes() = default;
    Pipes(const Pipes&) = delete;
    Pipes& operator=(const Pipes&) = delete;
    ~Pipes() {
        release();
        for (const int fd : m_readers)
            ::close(fd);
    }

    void make(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        m_made.push_back(path);
    }

    void release() {
        for (const auto& pipe : m_made) {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            if (reader >= 0) m_readers.push_back(reader);
        }
    }

    // Whether work, run on a thread of its own, ends within the time; if it
    // does not, the pipes are released until it ends (each release ends one
    // wait, and the work may open a pipe again).
    bool endsWithin(std::chrono::seconds time, const std::function<void()>& work) {
        auto done = std::async(std::launch::async, work);
        const bool inTime = done.wait_for(time) == std::future_status::ready;
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            release();
        done.get();
        return inTime;
    }

  private:
    std::vector<std::filesystem::path> m_made;
    std::vector<int> m_readers;
};
