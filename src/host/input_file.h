#pragma once

// A file opened for reading that is known to be a regular file. Opening
// never waits: a named pipe, a device or a socket in a file's place (which
// a received project can hold) is refused at once instead of blocking the
// thread that opened it until a writer appears. The descriptor is closed
// however the owner ends. Any thread; one owner at a time.

#include "host_error.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace ruvo::host {

class InputFile {
  public:
    enum class Links { follow, refuse };

    // Throws HostError naming path: missing, unreadable, a folder, not a
    // regular file, or, with Links::refuse, a symbolic link (whatever it
    // points to).
    explicit InputFile(const std::filesystem::path& path, Links links = Links::follow);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when opened.
    std::size_t size() const { return m_size; }
    // Up to capacity bytes; 0 at the end. Throws HostError on a read error.
    std::size_t read(char* buffer, std::size_t capacity);

  private:
    std::filesystem::path m_path;
    int m_fd;
    std::size_t m_size = 0;
};

// The whole file, byte for byte, read as an InputFile. A file of more than
// maxBytes fails before anything is read (HostError naming path), so a
// received file cannot take the memory of whoever reads it.
std::string readWholeFile(const std::filesystem::path& path,
                          std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                          InputFile::Links links = InputFile::Links::follow);

} // namespace ruvo::host
