#pragma once

// Projects on the user's machine: under <application data>/projects, one
// folder per project named by its id, holding project.json and media/.
//
// Every operation is asynchronous. Document operations (list, save, remove,
// locate) run in order on one worker thread, so two saves never overlap;
// media copies run on a second one, so that copying a large file does not
// hold back the autosave. Each reply is delivered on the interface thread
// and dropped if `context` is gone by then (a dropped failure is logged).
// Call from the interface thread.

#include "document.h"
#include "file_service.h"
#include "outcome.h"
#include "project_versions.h"
#include "serial_queue.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

// Where the media readers fetch a stored file from.
struct MediaLocation {
    std::string url;
};

class DesktopProjectStore {
  public:
    // When versions are made; read on the calling thread.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    DesktopProjectStore(host::FileService files, std::filesystem::path appData,
                        Clock clock = &std::chrono::system_clock::now);
    // Over the project folders held directly in `root`, wherever it lies
    // (a project folder given by path has its parent as root).
    static std::unique_ptr<DesktopProjectStore>
    overFolder(host::FileService files, std::filesystem::path root,
               Clock clock = &std::chrono::system_clock::now);

    // Every readable project, in no particular order, each with the name of
    // its folder as its id whatever its file says (so it is saved back
    // there); an unreadable project folder is skipped, an unreadable root
    // fails the call. The temporary files a killed run left in a listed
    // project's folders are removed on the way.
    void list(QObject* context, Reply<std::vector<Snapshot>> reply);
    // One project, read as list reads each (its folder's name as its id);
    // fails with the reader's text when it is missing or unreadable.
    void read(std::string projectId, QObject* context, Reply<Snapshot> reply);
    // project.json replaced whole through a temporary file (FileService's
    // writes), so a failure never leaves a half-written document. The
    // written document is kept as a version too when the newest version is
    // kVersionInterval old or more (or there is none); a version that cannot
    // be written is logged and the save still succeeds.
    void save(Snapshot project, QObject* context, Reply<std::monostate> reply);
    // Keeps the project's document as it is on disk as a version (opening a
    // project does, so the state it was opened in can always be had back).
    void keepVersion(std::string projectId, QObject* context, Reply<std::monostate> reply);
    // The project's versions, newest first, each with the folder's id.
    void listVersions(std::string projectId, QObject* context,
                      Reply<std::vector<ProjectVersion>> reply);
    // Makes the version made at `at` the project's document, stamped as
    // changed now, after keeping the current document as a version, so the
    // restore itself can be undone from the same list. Replies with the
    // document now on disk.
    void restoreVersion(std::string projectId, VersionTime at, QObject* context,
                        Reply<Snapshot> reply);
    // The project folder with everything in it; a missing one is no error.
    void remove(std::string projectId, QObject* context, Reply<std::monostate> reply);
    // Streams the user's file to the media record's path in the project; a
    // link at that path is replaced, never written through. Once `cancelled`
    // is set the copy stops and fails; a copy that fails leaves no partial
    // file behind.
    void copyMedia(std::string projectId, std::string path, std::filesystem::path source,
                   QObject* context, Reply<std::monostate> reply,
                   std::shared_ptr<const std::atomic<bool>> cancelled = nullptr);
    // A missing file still gives its URL (the reader reports it); a file
    // that is there but not a regular file, or is a link, fails.
    void locate(std::string projectId, std::string path, QObject* context,
                Reply<MediaLocation> reply);

    // The folder that holds the project folders (created on first use).
    std::filesystem::path root();

  private:
    struct AtRoot {};
    DesktopProjectStore(AtRoot, host::FileService files, std::filesystem::path root, Clock clock);
    Project readProject(const std::filesystem::path& folder, const std::string& name) const;
    // The temporary files a killed run left in the project's folders.
    void removeLeftovers(const std::filesystem::path& projectFolder);
    std::filesystem::path projectFolder(const std::string& projectId);
    VersionFolder versions(const std::string& projectId);
    VersionTime now() const;
    void keepWhenDue(const std::string& projectId, const std::string& text, VersionTime at);
    std::filesystem::path mediaFile(const std::string& projectId, const std::string& path);

    template <class T, class Work>
    void run(SerialQueue& queue, QObject* context, Reply<T> reply, Work work);

    host::FileService m_files;
    std::filesystem::path m_rootPath;
    Clock m_clock;
    std::once_flag m_rootMade;
    std::filesystem::path m_root;
    // Destroyed first, so that pending work finishes while the rest exists.
    SerialQueue m_copies;
    SerialQueue m_documents;
};

// list, newest first by updatedAt compared as text.
void listProjects(DesktopProjectStore& store, QObject* context, Reply<std::vector<Snapshot>> reply);

// A project with no media records and only empty tracks: closing it removes
// its folder instead of saving it.
bool isUntouched(const Project& project);

} // namespace ruvo
