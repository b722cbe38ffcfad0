#pragma once

// The one way the program writes a file: the file is put in place whole or
// not at all. The bytes go to a temporary file of a unique name beside it,
// created exclusively and never through a link (a received folder may hold
// links or named pipes under any name), which replaces the file by rename
// only on commit, once completely written and flushed to the disk; the
// folder is flushed after the rename too, so that a power cut leaves the old
// file or the new one. An owner that leaves without committing (a full disk,
// a failing source) removes the temporary file, so a failed write leaves the
// previous file as it was and no debris. Whatever sits at the path, a link
// or a named pipe included, is replaced, never opened. Any thread; one owner
// at a time. Failures throw HostError naming the path, not the temporary
// file.

#include "host_error.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace ruvo::host {

class OutputFile {
  public:
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t size);
    // Puts the written bytes in the file's place; the last call.
    void commit();

  private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd;
    bool m_done = false;
};

// Whether a file name is a temporary file of the writes above left by an
// earlier run of the program (killed halfway through a write); those of the
// running program are not, since one may be in the middle of being written.
bool isLeftoverTemporary(std::string_view name);

} // namespace ruvo::host
