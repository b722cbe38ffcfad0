/*
 * Opens a path read-only, checks through the open descriptor that it is a regular file, and hands
 * out its bytes in chunks. Because the check runs on the descriptor and not on the path, what was
 * checked is also what gets read. Failures go through the two fail overloads, and readWholeFile
 * puts a size limit on top of the class.
 */
#include "input_file.h"

#include "system_reason.h"

#include <fmt/core.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::host {

namespace {

constexpr std::string_view kReadFailed = "No se pudo leer el archivo";
constexpr std::size_t kChunkCapacity = 64 * 1024;

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
    throw HostError(fmt::format("{} {}: {}", kReadFailed, path.string(), why), why);
}

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    fail(path, systemReason(error));
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path, Links links)
    : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                  (links == Links::refuse ? O_NOFOLLOW : 0))) {
    // With O_NOFOLLOW a link as the last component gives ELOOP; under Links::follow that code
    // means too many links and gets the system's text.
    if (m_fd < 0 && links == Links::refuse && errno == ELOOP)
        fail(m_path, "es un enlace simbólico");
    if (m_fd < 0) fail(m_path, errno);
    struct stat info {};
    // A constructor that throws gets no destructor call, so the failures below close the
    // descriptor themselves, saving errno before close can change it.
    if (::fstat(m_fd, &info) != 0) {
        const int error = errno;
        ::close(m_fd);
        fail(m_path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(m_fd);
        if (S_ISDIR(info.st_mode)) fail(m_path, EISDIR);
        fail(m_path, "no es un archivo normal");
    }
    // Reads of a regular file never wait anyway; blocking mode keeps the
    // plain read loop correct.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = static_cast<std::size_t>(info.st_size);
}

InputFile::~InputFile() {
    ::close(m_fd);
}

std::size_t InputFile::read(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, capacity);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) fail(m_path, errno);
    }
}

std::string readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                          InputFile::Links links) {
    InputFile file(path, links);
    const auto tooLarge = [&] { fail(path, fmt::format("ocupa más de {} bytes", maxBytes)); };
    if (file.size() > maxBytes) tooLarge();
    std::string bytes;
    bytes.reserve(file.size());
    char chunk[kChunkCapacity];
    // The held bytes never exceed maxBytes, so the subtraction cannot wrap: with a limit of 100
    // and 90 held, a chunk of 11 fails.
    while (const std::size_t got = file.read(chunk, sizeof chunk)) {
        // It may grow while we read.
        if (got > maxBytes - bytes.size()) tooLarge();
        bytes.append(chunk, got);
    }
    return bytes;
}

} // namespace ruvo::host
