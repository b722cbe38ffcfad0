#include "file_service.h"

#include "input_file.h"
#include "system_reason.h"

#include <QByteArray>

#include <fmt/core.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace ruvo::host {

namespace {

// The same bound as the kernel's ELOOP limit for one path lookup.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kChunkCapacity = 64 * 1024;

[[noreturn]] void fail(std::string_view sentence, const fs::path& path,
                       const std::error_code& error) {
    const std::string reason = systemReason(error);
    throw HostError(fmt::format("{} {}: {}", sentence, path.string(), reason), reason);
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
    return readWholeFile(path, maxBytes);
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
    OutputFile file(path);
    file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    file.commit();
}

void FileService::writeFileFromStream(const fs::path& path, const ChunkReader& read) const {
    checkedForWriting(path);
    OutputFile file(path);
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
                                    to.string(), systemReason(error)),
                        systemReason(error));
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
