/*
 * Maps file positions onto blocks: the quotient by the block size picks the block, the remainder
 * the offset in it. Writing adds blocks until the range fits and then raises the size; reading is
 * cut at that size, and the stream reader and the single-buffer copy both go through it.
 */
#include "memory_file.h"

#include <algorithm>
#include <cstring>

namespace ruvo::exporting {

void MemoryFile::write(std::int64_t position, const std::uint8_t* data, std::size_t count) {
    const auto end = static_cast<std::size_t>(position) + count;
    // make_unique zeroes each block, which is what makes a skipped gap read as zeros.
    while (m_blocks.size() * blockSize < end)
        m_blocks.push_back(std::make_unique<std::uint8_t[]>(blockSize));
    for (std::size_t at = static_cast<std::size_t>(position); at < end;) {
        const std::size_t offset = at % blockSize;
        // Stops at the block's edge: 100 bytes at 4194300 become 4 in block 0 and 96 in block 1.
        const std::size_t piece = std::min(blockSize - offset, end - at);
        std::memcpy(m_blocks[at / blockSize].get() + offset, data, piece);
        data += piece;
        at += piece;
    }
    // Rewriting earlier bytes must not shrink the file.
    m_size = std::max<std::int64_t>(m_size, static_cast<std::int64_t>(end));
}

std::size_t MemoryFile::read(std::int64_t position, std::uint8_t* data, std::size_t count) const {
    if (position >= m_size) return 0;
    const auto end = static_cast<std::size_t>(
        std::min<std::int64_t>(m_size, position + static_cast<std::int64_t>(count)));
    std::size_t done = 0;
    for (auto at = static_cast<std::size_t>(position); at < end;) {
        const std::size_t offset = at % blockSize;
        const std::size_t piece = std::min(blockSize - offset, end - at);
        std::memcpy(data + done, m_blocks[at / blockSize].get() + offset, piece);
        done += piece;
        at += piece;
    }
    return done;
}

// The returned function points at this file, which must outlive it and not be moved meanwhile.
std::function<std::size_t(char*, std::size_t)> MemoryFile::reader() const {
    return [this, position = std::int64_t{0}](char* buffer, std::size_t capacity) mutable {
        const std::size_t count = read(position, reinterpret_cast<std::uint8_t*>(buffer), capacity);
        position += static_cast<std::int64_t>(count);
        return count;
    };
}

std::vector<std::uint8_t> MemoryFile::contiguous() const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_size));
    read(0, bytes.data(), bytes.size());
    return bytes;
}

} // namespace ruvo::exporting
