/*
 * Checks that forRowBands splits rows into bands without gaps, splits them the same way on each
 * call, and can be called from inside a band. The callbacks may run on several threads at once, so
 * the tests gather results under a mutex or in an atomic.
 */
#include "row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ruvo::render {

namespace {

// The bands of one call, in the order they were run.
std::set<std::pair<int, int>> bandsOf(int rows, long long pixels) {
    std::mutex mutex;
    // The set sorts the bands by first row, whatever order they finish in.
    std::set<std::pair<int, int>> bands;
    forRowBands(rows, pixels, [&](int from, int to) {
        std::lock_guard lock(mutex);
        bands.emplace(from, to);
    });
    return bands;
}

} // namespace

TEST(RowBands, EveryRowOnceAndTheSameBandsEveryTime) {
    struct Case {
        int rows;
        long long pixels;
    };
    const Case cases[] = {{0, 0},
                          {1, 10},
                          {7, 100},
                          {1920, 1080LL * 1920},
                          {5, 1080LL * 1920},
                          {613, 4LL * 1080 * 613}};
    for (const auto& c : cases) {
        const auto bands = bandsOf(c.rows, c.pixels);
        int next = 0;
        for (const auto& [from, to] : bands) {
            // Each band must begin where the last one ended, which rules out gaps and overlaps;
            // with 0 rows, next has to stay 0.
            EXPECT_EQ(from, next) << c.rows;
            EXPECT_LE(from, to) << c.rows;
            next = to;
        }
        EXPECT_EQ(next, c.rows);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bandsOf(c.rows, c.pixels), bands) << c.rows;
    }
    EXPECT_GT(bandsOf(1920, 1080LL * 1920).size(), 1u);
}

TEST(RowBands, BandsInsideBandsRunWhereTheyAreCalled) {
    std::atomic<long long> covered{0};
    forRowBands(1000, 1000LL * 1000, [&](int from, int to) {
        // Inner bands count from 0 again, so their widths are summed and not their positions: they
        // add up to the outer band's width, and the outer bands to 1000.
        forRowBands(to - from, 1000LL * 1000,
                    [&](int innerFrom, int innerTo) { covered += innerTo - innerFrom; });
    });
    EXPECT_EQ(covered.load(), 1000);
}

} // namespace ruvo::render
