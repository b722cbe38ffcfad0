#pragma once

// Earlier versions of a project's document, kept in its folder under
// versions/ as "<milliseconds since 1970>.json", each a whole project.json
// written by the one safe writer. Media files are shared by the document
// and every version: a version holds only the document.
//
// Which versions stay: every one of the last hour, the newest of each hour
// for the last day, of each day for the last week and of each week before
// that, and never more than kMaxVersions. A media file that only versions
// being dropped needed goes with them; one that the document or a kept
// version names stays.

#include "document.h"
#include "file_service.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

using VersionTime = std::chrono::sys_time<std::chrono::milliseconds>;

inline constexpr std::size_t kMaxVersions = 50;
// Editing keeps at most one version in this time.
inline constexpr std::chrono::minutes kVersionInterval{5};

// The times of `times` the keeping rule keeps as of `now`, newest first.
std::vector<VersionTime> versionsToKeep(std::vector<VersionTime> times, VersionTime now);

struct ProjectVersion {
    VersionTime at;
    Snapshot project;
};

// The versions of one project folder. Synchronous, on the storage's worker
// thread; failures throw HostError (or ProjectFormatError for a document
// that does not read).
class VersionFolder {
  public:
    VersionFolder(const host::FileService& files, std::filesystem::path projectFolder);

    std::filesystem::path folder() const { return m_folder; }
    // Newest first; files of other names are not versions.
    std::vector<VersionTime> times() const;
    std::optional<VersionTime> newest() const;
    // Keeps `text` (a project.json) as the version made at `at`, unless the
    // newest version holds the same text; then drops what the keeping rule
    // no longer keeps.
    void keep(const std::string& text, VersionTime at);
    // Every version that reads, newest first; one that does not is skipped.
    std::vector<ProjectVersion> list() const;
    std::string read(VersionTime at) const;

  private:
    std::filesystem::path file(VersionTime at) const;
    void drop(const std::vector<VersionTime>& dropped, const std::vector<VersionTime>& kept);

    const host::FileService& m_files;
    std::filesystem::path m_project;
    std::filesystem::path m_folder;
};

// The file names under media/ that the document names: its copies and
// their peaks.
std::vector<std::string> mediaFilesOf(const Project& project);

} // namespace ruvo
