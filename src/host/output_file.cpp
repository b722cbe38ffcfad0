#include "output_file.h"

#include "system_reason.h"

#include <fmt/core.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ruvo::host {

namespace {

constexpr std::string_view kWriteFailed = "No se pudo escribir el archivo";

[[noreturn]] void fail(std::string_view sentence, const fs::path& path, int error) {
    const std::string reason = systemReason(error);
    throw HostError(fmt::format("{} {}: {}", sentence, path.string(), reason), reason);
}

// Marks this run's temporary files apart from those a killed run left.
const std::string& runToken() {
    static const std::string token = [] {
        std::random_device seed;
        const std::uint64_t value = (std::uint64_t(seed()) << 32) ^ seed();
        return fmt::format("{:016x}", value);
    }();
    return token;
}

// Unique within the run, and of a legal length beside a name that already
// comes near the system's limit of 255 bytes.
fs::path temporaryBeside(const fs::path& path) {
    static std::atomic<std::uint64_t> counter{0};
    const std::string name = path.filename().string().substr(0, 200);
    return path.parent_path() / fmt::format("{}.ruvo-{}-{}.tmp", name, runToken(), counter++);
}

// Makes a rename in folder durable. A file system that cannot sync folders
// says EINVAL: there is nothing more to do on it. Any other failure fails
// the write, so that the caller does not count on it.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("No se pudo abrir la carpeta", folder, errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced) fail("No se pudo guardar en el disco la carpeta", folder, error);
}

} // namespace

OutputFile::OutputFile(const fs::path& path)
    : m_target(path), m_temporary(temporaryBeside(path)),
      m_fd(
          ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)) {
    if (m_fd < 0) fail(kWriteFailed, m_target, errno);
}

OutputFile::~OutputFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_done) ::unlink(m_temporary.c_str());
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail(kWriteFailed, m_target, errno);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// As databases replace a file atomically: the data reaches the disk before
// the rename, and the rename before we report success, so that a power cut
// leaves the old file or the new one, never an empty one.
void OutputFile::commit() {
    if (::fsync(m_fd) != 0) fail(kWriteFailed, m_target, errno);
    // The kernel reports some write errors (NFS, quotas) only on close.
    if (::close(std::exchange(m_fd, -1)) != 0) fail(kWriteFailed, m_target, errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) fail(kWriteFailed, m_target, errno);
    m_done = true;
    syncFolder(m_target.parent_path());
}

bool isLeftoverTemporary(std::string_view name) {
    // The fixed names of earlier versions.
    if (name == "project.json.tmp" || name.ends_with(".peaks.tmp")) return true;
    constexpr std::string_view kMark = ".ruvo-", kEnd = ".tmp";
    const auto mark = name.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0 || !name.ends_with(kEnd)) return false;
    const std::string_view token = name.substr(mark + kMark.size(), 16);
    const bool shaped = token.size() == 16 &&
                        token.find_first_not_of("0123456789abcdef") == std::string_view::npos &&
                        name.size() > mark + kMark.size() + 16 &&
                        name[mark + kMark.size() + 16] == '-';
    return shaped && token != runToken();
}

} // namespace ruvo::host
