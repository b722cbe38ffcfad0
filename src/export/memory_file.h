#pragma once

// A file held in memory as a list of fixed-size blocks, so that growing it
// never copies what is already written: a long 4K export would otherwise
// hold its bytes twice while a single buffer is moved to a larger one.
//
// Not thread safe; once complete it may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo::exporting {

class MemoryFile {
  public:
    std::int64_t size() const { return m_size; }

    // Writes count bytes at position, growing the file as needed; a gap
    // left before position reads as zeros.
    void write(std::int64_t position, const std::uint8_t* data, std::size_t count);
    // Reads up to count bytes at position; returns how many were read.
    std::size_t read(std::int64_t position, std::uint8_t* data, std::size_t count) const;

    // Fills buffer with the next bytes from the start of the file on each
    // call, 0 at the end: the reader FileService::writeFileFromStream takes.
    std::function<std::size_t(char*, std::size_t)> reader() const;

    // The whole file in one buffer, for the few readers that need one.
    std::vector<std::uint8_t> contiguous() const;

  private:
    static constexpr std::size_t blockSize = std::size_t{4} << 20;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::int64_t m_size = 0;
};

} // namespace ruvo::exporting
