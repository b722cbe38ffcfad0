#pragma once

// The scoped file service: file operations limited to a fixed set of folders.
//
// Every operation first passes each path through checked(): a relative path
// is refused; otherwise the path is resolved the way the system will resolve
// it (".." collapsed, symbolic links followed, dangling ones too) and must
// land inside one of the allowed folders, or be one of them. Folders are
// compared by whole components, so /home/u/ruvo-evil is not inside
// /home/u/ruvo. The operation itself then runs on the path as given: rename
// and removeRecursive act on a link, never on what it points to.
//
// The allowed folders are resolved once, at construction; a folder that does
// not exist yet is resolved as far as it exists, so it can be created later.
// The check and the operation are separate steps: these are the user's own
// folders and we do not defend against another local process swapping a
// folder for a link in between.
//
// Thread safety: the service holds only the immutable folder lists, so any
// thread may call any operation at any time, also concurrently. Every
// operation is synchronous and reports failure by throwing HostError with a
// Spanish sentence that names the path and ends with the system's own text.

#include "host_error.h"
#include "output_file.h"
#include "paths.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::host {

struct DirEntry {
    std::string name;
    // A link counts as what it points to; a dangling link is not a folder.
    bool isDirectory = false;

    friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

class FileService {
  public:
    // Fills buffer with up to capacity bytes and returns how many; 0 ends the
    // stream. It may throw: the error reaches the caller unchanged.
    using ChunkReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

    // roots limit the file operations; urlRoots, usually a narrower list,
    // limit fileUrl. Throws HostError if a folder is not absolute.
    explicit FileService(std::vector<std::filesystem::path> roots,
                         std::vector<std::filesystem::path> urlRoots = {});

    // The user's data and media folders for files, and only the
    // application's own data folders for URLs.
    static FileService forUser(const Paths& paths);

    // The resolved form of path, if it lies inside the allowed folders.
    std::filesystem::path checked(const std::filesystem::path& path) const;

    // Creates the folder and any missing parents; an existing folder is fine.
    void makeDirectory(const std::filesystem::path& path) const;
    // The entries of a folder, sorted by name.
    std::vector<DirEntry> readDirectory(const std::filesystem::path& path) const;
    // The whole file, byte for byte (the callers' files are UTF-8). Only a
    // regular file is read; anything else fails at once (InputFile). A file
    // of more than maxBytes fails before anything is read.
    std::string readTextFile(const std::filesystem::path& path,
                             std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const;

    // The writes put the file in place whole or not at all, through an
    // OutputFile: a failed write leaves the previous file as it was, and a
    // link at path is replaced, never written through. The folder holding
    // path must be allowed as well as path.
    void writeTextFile(const std::filesystem::path& path, std::string_view text) const;
    void writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes) const;
    // Writes what read delivers, in order, until it returns 0; an error read
    // throws reaches the caller unchanged, after the temporary file is gone.
    void writeFileFromStream(const std::filesystem::path& path, const ChunkReader& read) const;
    // Moves from to the name to, replacing an existing file there.
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
    bool exists(const std::filesystem::path& path) const;
    // Deletes the file or folder with everything in it; a missing path is no
    // error.
    void removeRecursive(const std::filesystem::path& path) const;

    // A fully encoded file:// URL for a path inside the URL folders, through
    // which the media readers load stored files.
    std::string fileUrl(const std::filesystem::path& path) const;

  private:
    void checkedForWriting(const std::filesystem::path& path) const;

    std::vector<std::filesystem::path> m_roots;
    std::vector<std::filesystem::path> m_urlRoots;
};

} // namespace ruvo::host
