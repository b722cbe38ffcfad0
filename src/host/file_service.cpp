#include "file_service.h"

#include "input_file.h"

#include <QByteArray>

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ruvo::host {

namespace {

// The same bound as the kernel's ELOOP limit for one path lookup.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kChunkCapacity = 64 * 1024;

std::string systemText(int error) {
    return std::error_code(error, std::system_category()).message();
}

[[noreturn]] void fail(std::string_view sentence, const fs::path& path, int error) {
    throw HostError(fmt::format("{} {}: {}", sentence, path.string(), systemText(error)));
}

[[noreturn]] void fail(std::string_view sentence, const fs::path& path,
                       const std::error_code& error) {
    throw HostError(fmt::format("{} {}: {}", sentence, path.string(), error.message()));
}

fs::path withoutTrailingSeparator(fs::path path) {
    if (!path.has_filename() && path.has_relative_path()) return path.parent_path();
    return path;
}

struct DanglingLink {
    fs::path link;
    fs::path rest;
};

// In a weakly canonical path the existing part holds no links any more, so a
// link found here is one whose target does not exist.
std::optional<DanglingLink> findLink(const fs::path& path) {
    fs::path prefix;
    for (auto piece = path.begin(); piece != path.end(); ++piece) {
        prefix /= *piece;
        std::error_code ignored;
        const fs::file_status status = fs::symlink_status(prefix, ignored);
        if (fs::is_symlink(status)) {
            DanglingLink found{prefix, {}};
            for (++piece; piece != path.end(); ++piece)
                found.rest /= *piece;
            return found;
        }
        if (!fs::exists(status)) return std::nullopt;
    }
    return std::nullopt;
}

// weakly_canonical follows the links of the part that exists but keeps a
// dangling link as a plain name, while open(O_CREAT) would create the file
// at its target; so such a link is replaced by its target and the path
// resolved again. Throws std::system_error.
fs::path resolve(fs::path path) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        path = withoutTrailingSeparator(fs::weakly_canonical(path));
        std::optional<DanglingLink> dangling = findLink(path);
        if (!dangling) return path;
        path = dangling->link.parent_path() / fs::read_symlink(dangling->link) / dangling->rest;
    }
    throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

bool isWithin(const fs::path& path, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

fs::path resolveWithin(const fs::path& path, const std::vector<fs::path>& roots,
                       std::string_view outsideSentence) {
    if (!path.is_absolute())
        throw HostError(fmt::format("La ruta no es absoluta: {}", path.string()));
    fs::path resolved;
    try {
        resolved = resolve(path);
    } catch (const std::system_error& error) {
        fail("No se pudo resolver la ruta", path, error.code());
    }
    const bool inside = std::any_of(roots.begin(), roots.end(),
                                    [&](const fs::path& root) { return isWithin(resolved, root); });
    if (!inside) throw HostError(fmt::format("{}: {}", outsideSentence, path.string()));
    return resolved;
}

std::vector<fs::path> resolveRoots(std::vector<fs::path> roots) {
    for (fs::path& root : roots) {
        if (!root.is_absolute())
            throw HostError(fmt::format("La carpeta permitida no es absoluta: {}", root.string()));
        try {
            root = resolve(root);
        } catch (const std::system_error& error) {
            fail("No se pudo resolver la carpeta permitida", root, error.code());
        }
    }
    return roots;
}

// Owns a descriptor; the destructor closes it when an error leaves first.
class FileHandle {
  public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }

    int get() const { return m_fd; }
    // The kernel reports some write errors (NFS, quotas) only here.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

  private:
    int m_fd;
};

constexpr std::string_view kWriteFailed = "No se pudo escribir el archivo";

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
    FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() < 0) fail("No se pudo abrir la carpeta", folder, errno);
    if (::fsync(handle.get()) != 0 && errno != EINVAL)
        fail("No se pudo guardar en el disco la carpeta", folder, errno);
}

// A new temporary file beside the target, taking the place of the target
// only by rename once complete; on any way out before that it is removed,
// so a failed write leaves the previous file and no debris.
class Replacement {
  public:
    explicit Replacement(const fs::path& target)
        : m_target(target), m_temporary(temporaryBeside(target)),
          m_file(::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666)) {
        if (m_file.get() < 0) fail(kWriteFailed, m_target, errno);
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        if (!m_done) ::unlink(m_temporary.c_str());
    }

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(m_file.get(), data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) fail(kWriteFailed, m_target, errno);
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    // As databases replace a file atomically: the data reaches the disk
    // before the rename, and the rename before we report success, so that
    // a power cut leaves the old file or the new one, never an empty one.
    void commit() {
        if (::fsync(m_file.get()) != 0) fail(kWriteFailed, m_target, errno);
        if (!m_file.close()) fail(kWriteFailed, m_target, errno);
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            fail(kWriteFailed, m_target, errno);
        m_done = true;
        syncFolder(m_target.parent_path());
    }

  private:
    fs::path m_target;
    fs::path m_temporary;
    FileHandle m_file;
    bool m_done = false;
};

} // namespace

FileService::FileService(std::vector<fs::path> roots, std::vector<fs::path> urlRoots)
    : m_roots(resolveRoots(std::move(roots))), m_urlRoots(resolveRoots(std::move(urlRoots))) {}

FileService FileService::forUser(const Paths& paths) {
    return FileService({paths.appData, paths.appLocalData, paths.videos, paths.downloads,
                        paths.desktop, paths.documents, paths.home},
                       {paths.appData, paths.appLocalData});
}

fs::path FileService::checked(const fs::path& path) const {
    return resolveWithin(path, m_roots, "La ruta está fuera de las carpetas permitidas");
}

void FileService::makeDirectory(const fs::path& path) const {
    checked(path);
    std::error_code error;
    fs::create_directories(path, error);
    if (error) fail("No se pudo crear la carpeta", path, error);
}

std::vector<DirEntry> FileService::readDirectory(const fs::path& path) const {
    checked(path);
    std::error_code error;
    fs::directory_iterator entry(path, error);
    std::vector<DirEntry> entries;
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code brokenLink;
        entries.push_back({entry->path().filename().string(), entry->is_directory(brokenLink)});
    }
    if (error) fail("No se pudo leer la carpeta", path, error);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

std::string FileService::readTextFile(const fs::path& path, std::size_t maxBytes) const {
    checked(path);
    InputFile file(path);
    const auto tooLarge = [&] {
        return HostError(fmt::format("No se pudo leer el archivo {}: ocupa más de {} bytes",
                                     path.string(), maxBytes));
    };
    if (file.size() > maxBytes) throw tooLarge();
    std::string text;
    text.reserve(file.size());
    char chunk[kChunkCapacity];
    while (const std::size_t got = file.read(chunk, sizeof chunk)) {
        // It may grow while we read.
        if (got > maxBytes - text.size()) throw tooLarge();
        text.append(chunk, got);
    }
    return text;
}

void FileService::checkedForWriting(const fs::path& path) const {
    // The file itself is replaced, never followed, so its folder must be
    // allowed too.
    checked(path);
    checked(path.parent_path());
}

void FileService::writeTextFile(const fs::path& path, std::string_view text) const {
    writeFile(path, std::as_bytes(std::span(text)));
}

void FileService::writeFile(const fs::path& path, std::span<const std::byte> bytes) const {
    checkedForWriting(path);
    Replacement file(path);
    file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    file.commit();
}

void FileService::writeFileFromStream(const fs::path& path, const ChunkReader& read) const {
    checkedForWriting(path);
    Replacement file(path);
    std::vector<char> buffer(kChunkCapacity);
    while (const std::size_t got = read(buffer.data(), buffer.size()))
        file.write(buffer.data(), got);
    file.commit();
}

void FileService::rename(const fs::path& from, const fs::path& to) const {
    checked(from);
    checked(to);
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        throw HostError(fmt::format("No se pudo renombrar {} como {}: {}", from.string(),
                                    to.string(), error.message()));
}

bool FileService::exists(const fs::path& path) const {
    checked(path);
    std::error_code error;
    const bool found = fs::exists(path, error);
    if (error) fail("No se pudo comprobar si existe", path, error);
    return found;
}

void FileService::removeRecursive(const fs::path& path) const {
    checked(path);
    std::error_code error;
    fs::remove_all(path, error);
    if (error) fail("No se pudo borrar", path, error);
}

bool isLeftoverTemporary(std::string_view name) {
    if (name == "project.json.tmp") return true; // the fixed name of earlier versions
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

std::string FileService::fileUrl(const fs::path& path) const {
    const fs::path resolved =
        resolveWithin(path, m_urlRoots, "La ruta está fuera de las carpetas que se sirven por URL");
    // The path's bytes percent-encoded as they are, as Qt's own file URLs
    // do: decoding them into text first would turn a folder name that is
    // not UTF-8 into another name. Separators and the other characters a
    // path segment may hold stay as they are.
    const QByteArray bytes(resolved.c_str());
    return "file://" + bytes.toPercentEncoding("/!$&'()*+,;=:@").toStdString();
}

} // namespace ruvo::host
