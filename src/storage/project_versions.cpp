/*
 * Keeps a project's earlier documents as files named by their time, and thins them out as they
 * age. keep() does the writing: it lists the folder, writes the new text, lets versionsToKeep()
 * choose what stays and hands the rest to drop(), which also removes media files that no remaining
 * document names. The folder is the only record of the versions, so each call lists it afresh.
 * Times travel newest first throughout, and both the age rule and the comparison of kept with
 * listed times rest on that order.
 */
#include "project_versions.h"

#include "media_path.h"
#include "project_json.h"

#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <set>
#include <tuple>

namespace ruvo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kExtension = ".json";

// Takes only a whole non-negative number before the extension: "1700000000000.json" gives a time,
// while ".json", "-5.json", "12a.json" and a number too large for a long long give none.
std::optional<VersionTime> timeOfName(std::string_view name) {
    if (!name.ends_with(kExtension)) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - kExtension.size());
    long long ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || ms < 0)
        return std::nullopt;
    return VersionTime(std::chrono::milliseconds(ms));
}

// The span a version shares with the others of its age: none in the last
// hour (each is kept), then its hour, its day, its week.
std::optional<std::tuple<int, long long>> bucketOf(VersionTime at, VersionTime now) {
    const auto age = now - at;
    const auto since = at.time_since_epoch();
    if (age < 1h) return std::nullopt;
    // The leading number keeps spans of different lengths apart in one set, so hour 5 never counts
    // as day 5. Spans are counted from the epoch in UTC, not back from `now`: at 12:30, versions
    // of 11:05 and 11:10 share hour 11 and only 11:10 stays.
    if (age < 24h) return std::tuple{1, std::chrono::floor<std::chrono::hours>(since).count()};
    if (age < 24h * 7) return std::tuple{2, std::chrono::floor<std::chrono::days>(since).count()};
    return std::tuple{3, std::chrono::floor<std::chrono::weeks>(since).count()};
}

} // namespace

std::vector<VersionTime> versionsToKeep(std::vector<VersionTime> times, VersionTime now) {
    // std::unique only removes neighbours, so equal times must be sorted together first.
    std::sort(times.begin(), times.end(), std::greater<>());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::set<std::tuple<int, long long>> taken;
    std::vector<VersionTime> kept;
    for (const VersionTime at : times) {
        // The walk goes from new to old, so the limit cuts the oldest: with 60 versions in the
        // last hour, the newest 50 stay and nothing older does.
        if (kept.size() == kMaxVersions) break;
        const auto bucket = bucketOf(at, now);
        // Newest first, so the first of a span is its newest.
        if (!bucket || taken.insert(*bucket).second) kept.push_back(at);
    }
    return kept;
}

std::vector<std::string> mediaFilesOf(const Project& project) {
    std::vector<std::string> names;
    for (const auto& [key, asset] : *project.media) {
        try {
            names.push_back(mediaFileName(asset->path));
        } catch (const std::invalid_argument&) {
            // Names no file of this project.
        }
        // Built from the id alone, so it is added even when the asset's path was refused above.
        names.push_back(asset->id + ".peaks");
    }
    return names;
}

VersionFolder::VersionFolder(const host::FileService& files, fs::path projectFolder)
    : m_files(files), m_project(std::move(projectFolder)), m_folder(m_project / "versions") {}

fs::path VersionFolder::file(VersionTime at) const {
    return m_folder / (std::to_string(at.time_since_epoch().count()) + std::string(kExtension));
}

std::vector<VersionTime> VersionFolder::times() const {
    std::vector<VersionTime> found;
    // The folder is first made by keep(), so a project without versions has none to read.
    if (!m_files.exists(m_folder)) return found;
    for (const auto& entry : m_files.readDirectory(m_folder))
        if (const auto at = timeOfName(entry.name); at && !entry.isDirectory) found.push_back(*at);
    std::sort(found.begin(), found.end(), std::greater<>());
    return found;
}

std::optional<VersionTime> VersionFolder::newest() const {
    const auto all = times();
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::string VersionFolder::read(VersionTime at) const {
    return m_files.readTextFile(file(at), kMaxDocumentBytes);
}

void VersionFolder::keep(const std::string& text, VersionTime at) {
    auto all = times();
    if (!all.empty() && read(all.front()) == text) return;
    // Two versions in one millisecond (a restore right after an open) must
    // not replace each other.
    if (!all.empty() && at <= all.front()) at = all.front() + 1ms;
    m_files.makeDirectory(m_folder);
    // Written before anything is dropped, so a write that throws costs no earlier version.
    m_files.writeTextFile(file(at), text);
    all.insert(all.begin(), at);
    // Passing `at` as the present gives the new version age zero, so it is always kept.
    const auto kept = versionsToKeep(all, at);
    std::vector<VersionTime> dropped;
    // Both lists run newest first, so the difference needs the same descending comparison.
    std::set_difference(all.begin(), all.end(), kept.begin(), kept.end(),
                        std::back_inserter(dropped), std::greater<>());
    if (!dropped.empty()) drop(dropped, kept);
}

void VersionFolder::drop(const std::vector<VersionTime>& dropped,
                         const std::vector<VersionTime>& kept) {
    std::set<std::string> orphans;
    for (const VersionTime version : dropped) {
        try {
            // The names must be gathered before the file goes. A version that does not read is
            // removed all the same, but the media only it named stays on disk.
            for (auto& name : mediaFilesOf(readProjectJson(read(version))))
                orphans.insert(std::move(name));
        } catch (const std::exception& error) {
            qWarning().noquote() << "[versiones] se quita una versión que no se lee:"
                                 << error.what();
        }
        m_files.removeRecursive(file(version));
    }
    try {
        const auto protect = [&](const std::string& text) {
            for (const auto& name : mediaFilesOf(readProjectJson(text)))
                orphans.erase(name);
        };
        // The document first: media records are seldom dropped from it, so
        // it alone usually protects every file.
        if (!orphans.empty())
            protect(m_files.readTextFile(m_project / "project.json", kMaxDocumentBytes));
        // Each document read strikes its names off the orphans; once none are left, the other
        // versions need no reading.
        for (auto version = kept.begin(); version != kept.end() && !orphans.empty(); ++version)
            protect(read(*version));
    } catch (const std::exception& error) {
        // Without knowing what every document needs, no media file goes.
        qWarning().noquote() << "[versiones] no se quitan medios:" << error.what();
        // The dropped versions are already gone here; only their media is left behind.
        return;
    }
    for (const auto& name : orphans)
        m_files.removeRecursive(m_project / "media" / name);
}

std::vector<ProjectVersion> VersionFolder::list() const {
    std::vector<ProjectVersion> versions;
    for (const VersionTime at : times()) {
        try {
            versions.push_back({at, Snapshot(readProjectJson(read(at)))});
        } catch (const std::exception& error) {
            qWarning().noquote() << "[versiones] no se lista una versión porque" << error.what();
        }
    }
    return versions;
}

} // namespace ruvo
