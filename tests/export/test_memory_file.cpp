/*
 * Checks an in-memory file by writing bytes at chosen offsets and getting them back through
 * positioned reads, the contiguous form and a streaming reader. The offsets lie around 4 MiB, so
 * the data crosses from one block into the next. A first write far from the start leaves a gap,
 * which must read as zeros and count towards the size.
 */
#include "memory_file.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ruvo::exporting {
namespace {

constexpr std::size_t block = std::size_t{4} << 20;

TEST(MemoryFile, WritesAndReadsAcrossBlocksAndGaps) {
    MemoryFile file;
    std::vector<std::uint8_t> pattern(1000);
    std::iota(pattern.begin(), pattern.end(), std::uint8_t{0});
    const auto straddling = static_cast<std::int64_t>(block - 500);
    file.write(straddling, pattern.data(), pattern.size());
    EXPECT_EQ(file.size(), straddling + 1000);

    std::vector<std::uint8_t> back(2000, 0xff);
    EXPECT_EQ(file.read(straddling, back.data(), back.size()), 1000u);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), back.begin()));
    EXPECT_EQ(file.read(file.size(), back.data(), 1), 0u);
    EXPECT_EQ(file.read(0, back.data(), 10), 10u);
    EXPECT_EQ(back[0], 0); // the gap before the first write

    const std::uint8_t over[] = {9, 9};
    // Offset block - 500 + 499 is block - 1, so one byte lands on each side of the boundary.
    file.write(straddling + 499, over, 2); // rewrites inside, across the boundary
    EXPECT_EQ(file.size(), straddling + 1000);
    const auto whole = file.contiguous();
    EXPECT_EQ(whole[block - 1], 9);
    EXPECT_EQ(whole[block], 9);
    // Index 501 of the pattern, whose bytes wrap at 256: 501 - 256 = 245.
    EXPECT_EQ(whole[block + 1], static_cast<std::uint8_t>(501));
}

TEST(MemoryFile, ReaderStreamsTheWholeFileInOrder) {
    MemoryFile file;
    std::vector<std::uint8_t> bytes(block + 123);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    file.write(0, bytes.data(), bytes.size());
    auto read = file.reader();
    std::vector<std::uint8_t> streamed;
    char buffer[65536];
    while (const std::size_t count = read(buffer, sizeof buffer))
        streamed.insert(streamed.end(), buffer, buffer + count);
    EXPECT_EQ(streamed, bytes);
}

} // namespace
} // namespace ruvo::exporting
