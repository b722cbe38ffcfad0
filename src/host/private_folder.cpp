/*
 * Makes a folder owner-only by working on an open descriptor instead of its name. The folder is
 * created if missing and opened without following a link; its owner and mode are then read and
 * changed through that one descriptor, so the folder checked is the folder narrowed even if the
 * name is moved meanwhile.
 */
#include "private_folder.h"

#include "host_error.h"

#include <fmt/core.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::host {

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& why) {
    throw HostError(fmt::format("la carpeta {} {}", folder.string(), why));
}

// The folder's own descriptor: opening it never follows a link.
class OpenFolder {
  public:
    explicit OpenFolder(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        if (m_fd >= 0) return;
        // Kept before lstat, which may overwrite errno.
        const int error = errno;
        struct stat status {};
        // Opening a link can fail with the same ENOTDIR as a plain file, so only lstat tells the
        // two apart.
        if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            refuse(folder, "es un enlace");
        if (error == ENOTDIR) refuse(folder, "no es una carpeta");
        refuse(folder, fmt::format("no se pudo abrir ({})", std::strerror(error)));
    }
    ~OpenFolder() { ::close(m_fd); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
};

} // namespace

void makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // An error here is left to mkdir, which then fails too and gives the reason.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), kOwnerOnly) != 0 && errno != EEXIST)
        refuse(folder, fmt::format("no se pudo crear ({})", std::strerror(errno)));
    const OpenFolder opened(folder);
    struct stat status {};
    if (::fstat(opened.fd(), &status) != 0)
        refuse(folder, fmt::format("no se pudo leer ({})", std::strerror(errno)));
    if (status.st_uid != ::geteuid()) refuse(folder, "es de otro usuario");
    // The mask takes in the setuid, setgid and sticky bits, so 02700 is narrowed as well as 0755.
    if ((status.st_mode & 07777) != kOwnerOnly && ::fchmod(opened.fd(), kOwnerOnly) != 0)
        refuse(folder, fmt::format("no se pudo hacer privada ({})", std::strerror(errno)));
}

} // namespace ruvo::host
