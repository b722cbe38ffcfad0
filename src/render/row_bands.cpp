#include "row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <immintrin.h>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace ruvo::render {

namespace {

// Set while a thread runs a band, whose own bands then run inline.
thread_local bool t_inBand = false;

// Starting threads for every band costs more than a small band's work, so
// the workers wait between jobs. Bands are handed out one at a time through
// a ticket that carries the job's number, so that a worker waking late for
// a finished job cannot take a band of the next one; the caller takes bands
// too.
class BandPool {
  public:
    static BandPool& instance() {
        static BandPool pool;
        return pool;
    }

    // False when another job holds the pool.
    bool run(int bands, int rows, const std::function<void(int, int)>& fn) {
        std::unique_lock busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        Job job;
        {
            std::lock_guard lock(m_mutex);
            job = {&fn, rows, bands, m_job.number + 1};
            m_job = job;
            m_done = 0;
            m_doneSoFar.store(0);
            m_ticket.store(static_cast<std::uint64_t>(job.number) << 32);
        }
        m_wake.notify_all();
        work(job);
        spinUntil([&] { return m_doneSoFar.load() == bands; });
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_done == bands; });
        return true;
    }

  private:
    struct Job {
        const std::function<void(int, int)>* fn = nullptr;
        int rows = 0;
        int bands = 0;
        std::uint32_t number = 0;
    };

    BandPool() {
        const int cores = usableCores();
        for (int i = 1; i < std::min(cores, kMostThreads); ++i)
            m_workers.emplace_back([this] { loop(); });
    }

    ~BandPool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& t : m_workers)
            t.join();
    }

    void loop() {
        std::uint32_t seen = 0;
        while (true) {
            Job job;
            spinUntil([&] { return m_ticket.load() >> 32 != seen; });
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || m_job.number != seen; });
                if (m_stopping) return;
                job = m_job;
                seen = job.number;
            }
            work(job);
        }
    }

    // Takes bands of `job` until none is left.
    void work(const Job& job) {
        t_inBand = true;
        int finished = 0;
        std::uint64_t ticket = m_ticket.load();
        while (true) {
            const int band = static_cast<int>(ticket & 0xffffffffu);
            if (ticket >> 32 != job.number || band >= job.bands) break;
            if (!m_ticket.compare_exchange_weak(ticket, ticket + 1)) continue;
            const long long rows = job.rows;
            (*job.fn)(static_cast<int>(rows * band / job.bands),
                      static_cast<int>(rows * (band + 1) / job.bands));
            ++finished;
            ticket = m_ticket.load();
        }
        t_inBand = false;
        if (finished == 0) return;
        std::lock_guard lock(m_mutex);
        m_done += finished;
        m_doneSoFar.store(m_done);
        if (m_done == job.bands) m_finished.notify_all();
    }

    // A frame hands out many jobs a few hundred microseconds apart, and
    // waking a sleeping thread takes about as long, so threads first poll a
    // little while before they sleep.
    template <class Ready> static void spinUntil(const Ready& ready) {
        for (int i = 0; i < kSpins && !ready(); ++i)
            _mm_pause();
    }

    static constexpr int kSpins = 10000;

    static constexpr int kMostThreads = 8;

    std::mutex m_busy;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::vector<std::thread> m_workers;
    Job m_job;
    int m_done = 0;
    std::atomic<int> m_doneSoFar{0};
    std::atomic<std::uint64_t> m_ticket{0};
    bool m_stopping = false;
};

} // namespace

int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void forRowBands(int rows, long long pixels, const std::function<void(int, int)>& fn) {
    constexpr long long kPixelsPerBand = 60000;
    constexpr int kMostBands = 16;
    const int bands = static_cast<int>(
        std::clamp<long long>(pixels / kPixelsPerBand, 1, std::max(1, std::min(rows, kMostBands))));
    if (bands > 1 && !t_inBand && BandPool::instance().run(bands, rows, fn)) return;
    for (int band = 0; band < bands; ++band)
        fn(static_cast<int>(static_cast<long long>(rows) * band / bands),
           static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands));
}

} // namespace ruvo::render
