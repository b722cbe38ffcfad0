/*
 * Keeps each project as a folder under one root, holding its document, its media files and its
 * kept versions. Public operations wrap their work in run, which posts it to a queue and hands the
 * result or the error back to the caller's context object. Work on documents and versions shares
 * one queue, while media copies have their own, so a long copy does not hold up a save. Paths are
 * built inside the queued work, and the first one to be built also creates the root folder.
 */
#include "desktop_project_store.h"

#include "factories.h"
#include "input_file.h"
#include "media_path.h"
#include "project_json.h"
#include "worker.h"

#include <QMetaObject>
#include <QtDebug>

#include <algorithm>

namespace ruvo {

namespace {

constexpr const char* kDocument = "project.json";

} // namespace

// Both constructors take a path, and the AtRoot tag tells them apart: this one adds "projects" to
// the application's folder, the other uses the path as the root itself.
DesktopProjectStore::DesktopProjectStore(host::FileService files, std::filesystem::path appData,
                                         Clock clock)
    : DesktopProjectStore(AtRoot{}, std::move(files), appData / "projects", std::move(clock)) {}

DesktopProjectStore::DesktopProjectStore(AtRoot, host::FileService files,
                                         std::filesystem::path root, Clock clock)
    : m_files(std::move(files)), m_rootPath(std::move(root)), m_clock(std::move(clock)) {}

std::unique_ptr<DesktopProjectStore>
DesktopProjectStore::overFolder(host::FileService files, std::filesystem::path root, Clock clock) {
    return std::unique_ptr<DesktopProjectStore>(
        new DesktopProjectStore(AtRoot{}, std::move(files), std::move(root), std::move(clock)));
}

std::filesystem::path DesktopProjectStore::root() {
    // Made once, by whichever worker gets here first; a failure is retried
    // by the next operation.
    std::call_once(m_rootMade, [this] {
        // If this throws, call_once does not count as done, and m_root is still unset. Other
        // workers arriving meanwhile wait here, so they read m_root only after it has been
        // assigned.
        m_files.makeDirectory(m_rootPath);
        m_root = m_rootPath;
    });
    return m_root;
}

// The ids that callers pass become paths only here, after checkedProjectFolderName. New operations
// should come through here too instead of joining an id to the root themselves.
std::filesystem::path DesktopProjectStore::projectFolder(const std::string& projectId) {
    return root() / checkedProjectFolderName(projectId);
}

VersionFolder DesktopProjectStore::versions(const std::string& projectId) {
    return VersionFolder(m_files, projectFolder(projectId));
}

// Cut to whole milliseconds. Operations call it while building their work, so a version bears the
// time of the request and not the time the queue reached it.
VersionTime DesktopProjectStore::now() const {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(m_clock());
}

// copyMedia and locate both come here, so a file is looked up under the same name it was copied
// to.
std::filesystem::path DesktopProjectStore::mediaFile(const std::string& projectId,
                                                     const std::string& path) {
    return projectFolder(projectId) / "media" / mediaFileName(path);
}

// Each work reports failure by throwing, and attempt turns its result or error into the outcome
// that handBack delivers. The works capture `this`, so the store must outlive whatever is still
// queued.
template <class T, class Work>
void DesktopProjectStore::run(SerialQueue& queue, QObject* context, Reply<T> reply, Work work) {
    // The context may be destroyed while the work waits; QPointer then becomes null, where a raw
    // pointer would dangle.
    queue.post([context = QPointer<QObject>(context), reply = std::move(reply),
                work = std::move(work)]() mutable {
        handBack(context, attempt<T>(work), reply, "[proyectos]");
    });
}

void DesktopProjectStore::list(QObject* context, Reply<std::vector<Snapshot>> reply) {
    run(m_documents, context, std::move(reply), [this] {
        std::vector<Snapshot> projects;
        const auto folder = root();
        for (const auto& entry : m_files.readDirectory(folder)) {
            if (!entry.isDirectory) continue;
            // Stands outside the try because it handles its own errors: debris that cannot be
            // removed must not keep a project off the list.
            removeLeftovers(folder / entry.name);
            try {
                projects.emplace_back(readProject(folder, entry.name));
            } catch (const std::exception& error) {
                // Unreadable or not a project: not listed, nothing else lost.
                qWarning().noquote()
                    << "[proyectos] no se lista" << QString::fromStdString(entry.name) << "porque"
                    << error.what();
            }
        }
        return projects;
    });
}

Project DesktopProjectStore::readProject(const std::filesystem::path& folder,
                                         const std::string& name) const {
    Project project =
        readProjectJson(m_files.readTextFile(folder / name / kDocument, kMaxDocumentBytes));
    // The folder is the project's identity: a copied or received folder
    // keeps the id of its original inside, and taking that id would make
    // saving or deleting one reach the other.
    project.id = name;
    return project;
}

void DesktopProjectStore::read(std::string projectId, QObject* context, Reply<Snapshot> reply) {
    run(m_documents, context, std::move(reply), [this, projectId = std::move(projectId)] {
        const auto folder = projectFolder(projectId);
        removeLeftovers(folder);
        // The folder is split again into parent and name because readProject takes the id from the
        // folder's name.
        return Snapshot(readProject(folder.parent_path(), folder.filename().string()));
    });
}

void DesktopProjectStore::removeLeftovers(const std::filesystem::path& projectFolder) {
    for (const auto& folder :
         {projectFolder, projectFolder / "media", projectFolder / "versions"}) {
        // The try is inside the loop, so trouble in one of the three folders does not leave the
        // others uncleaned.
        try {
            if (!m_files.exists(folder)) continue;
            for (const auto& entry : m_files.readDirectory(folder))
                if (!entry.isDirectory && host::isLeftoverTemporary(entry.name))
                    m_files.removeRecursive(folder / entry.name);
        } catch (const std::exception& error) {
            // The project still opens; the debris waits for the next list.
            qWarning().noquote() << "[proyectos] no se pudieron quitar los archivos temporales:"
                                 << error.what();
        }
    }
}

void DesktopProjectStore::save(Snapshot project, QObject* context, Reply<std::monostate> reply) {
    // Creating the media folder first also gives a new project its own folder, which the document
    // needs. The version comes last and receives the very text just written, so it matches the
    // document exactly.
    run(m_documents, context, std::move(reply), [this, project = std::move(project), at = now()] {
        const auto folder = projectFolder(project->id);
        m_files.makeDirectory(folder / "media");
        const std::string text = writeProjectJson(*project);
        m_files.writeTextFile(folder / kDocument, text);
        keepWhenDue(project->id, text, at);
        return std::monostate{};
    });
}

void DesktopProjectStore::keepWhenDue(const std::string& projectId, const std::string& text,
                                      VersionTime at) {
    // The document is safe on disk by now: a version that cannot be kept (a
    // full disk) is missed, and the save still succeeded.
    try {
        VersionFolder kept = versions(projectId);
        const auto newest = kept.newest();
        // The first save always keeps a version. Were the interval ten minutes, a save nine
        // minutes after the newest version would keep none and one at ten minutes would. If the
        // clock was set back, the difference is negative and none is kept until it catches up.
        if (!newest || at - *newest >= kVersionInterval) kept.keep(text, at);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[versiones] no se guardó una versión:" << error.what();
    }
}

// Keeps the document as it stands on disk, whatever the time since the newest version; edits not
// yet saved are not in it. Unlike in keepWhenDue, a failure here reaches the caller, who asked for
// the version.
void DesktopProjectStore::keepVersion(std::string projectId, QObject* context,
                                      Reply<std::monostate> reply) {
    run(m_documents, context, std::move(reply),
        [this, projectId = std::move(projectId), at = now()] {
            const std::string text =
                m_files.readTextFile(projectFolder(projectId) / kDocument, kMaxDocumentBytes);
            // What is kept must be restorable.
            readProjectJson(text);
            versions(projectId).keep(text, at);
            return std::monostate{};
        });
}

void DesktopProjectStore::listVersions(std::string projectId, QObject* context,
                                       Reply<std::vector<ProjectVersion>> reply) {
    run(m_documents, context, std::move(reply), [this, projectId = std::move(projectId)] {
        auto found = versions(projectId).list();
        // Versions in a copied folder still carry the id of the original project, so they get the
        // folder's id, as in readProject. Those that already match are left unwritten.
        for (auto& version : found)
            if (version.project->id != projectId) version.project.write().id = projectId;
        return found;
    });
}

void DesktopProjectStore::restoreVersion(std::string projectId, VersionTime at, QObject* context,
                                         Reply<Snapshot> reply) {
    run(m_documents, context, std::move(reply),
        [this, projectId = std::move(projectId), at, stamp = now()] {
            VersionFolder kept = versions(projectId);
            // The chosen version is read and parsed before anything is written, so a damaged one
            // fails with the current document intact.
            Project restored = readProjectJson(kept.read(at));
            restored.id = projectId;
            // The new time puts the restored project at the top of listProjects.
            restored.updatedAt = isoTimestamp(stamp);
            const auto document = projectFolder(projectId) / kDocument;
            // The current document is kept before it is overwritten, so a restore can itself be
            // undone. If keeping it fails, the exception skips the write and the document stays as
            // it was.
            kept.keep(m_files.readTextFile(document, kMaxDocumentBytes), stamp);
            m_files.writeTextFile(document, writeProjectJson(restored));
            return Snapshot(std::move(restored));
        });
}

// Removing a project that has no folder succeeds. A save posted after the removal would create the
// folder again, so callers must stop saving first.
void DesktopProjectStore::remove(std::string projectId, QObject* context,
                                 Reply<std::monostate> reply) {
    run(m_documents, context, std::move(reply), [this, projectId = std::move(projectId)] {
        const auto folder = projectFolder(projectId);
        if (m_files.exists(folder)) m_files.removeRecursive(folder);
        return std::monostate{};
    });
}

void DesktopProjectStore::copyMedia(std::string projectId, std::string path,
                                    std::filesystem::path source, QObject* context,
                                    Reply<std::monostate> reply,
                                    std::shared_ptr<const std::atomic<bool>> cancelled) {
    run(m_copies, context, std::move(reply),
        [this, projectId = std::move(projectId), path = std::move(path), source = std::move(source),
         cancelled = std::move(cancelled)] {
            const auto target = mediaFile(projectId, path);
            m_files.makeDirectory(target.parent_path());
            host::InputFile file(source);
            // The write goes through a temporary file, so a cancelled or
            // failed copy leaves nothing that could pass for the whole file.
            m_files.writeFileFromStream(target, [&](char* buffer, std::size_t capacity) {
                // Checked before each block, so a cancel takes effect at the next read and comes
                // too late once the last one is done. Without a flag the copy cannot be cancelled.
                if (cancelled && cancelled->load())
                    throw host::HostError("Copia cancelada: " + target.string());
                return file.read(buffer, capacity);
            });
            return std::monostate{};
        });
}

// A file that does not exist still gives a location; only something present at that path is
// checked.
void DesktopProjectStore::locate(std::string projectId, std::string path, QObject* context,
                                 Reply<MediaLocation> reply) {
    run(m_documents, context, std::move(reply),
        [this, projectId = std::move(projectId), path = std::move(path)] {
            const auto file = mediaFile(projectId, path);
            MediaLocation location{m_files.fileUrl(file)};
            // The media readers would wait forever on a named pipe there,
            // and follow a link placed there to another file.
            std::error_code missing;
            // symlink_status looks at the link itself, so even a link to nothing counts as present
            // and is refused. The InputFile is opened only for the error it throws and is closed
            // at once.
            if (std::filesystem::exists(std::filesystem::symlink_status(file, missing)))
                host::InputFile{file, host::InputFile::Links::refuse};
            return location;
        });
}

// Newest first; the stable sort keeps projects with equal times in the order the store listed
// them. A failed outcome has no value and passes through unchanged.
void listProjects(DesktopProjectStore& store, QObject* context,
                  Reply<std::vector<Snapshot>> reply) {
    store.list(context, [reply = std::move(reply)](Outcome<std::vector<Snapshot>> outcome) {
        if (outcome.value)
            std::stable_sort(
                outcome.value->begin(), outcome.value->end(),
                [](const Snapshot& a, const Snapshot& b) { return a->updatedAt > b->updatedAt; });
        reply(std::move(outcome));
    });
}

// Only media and track items count, so a project that was merely renamed is still untouched, as is
// one with no tracks at all.
bool isUntouched(const Project& project) {
    return project.media->empty() &&
           std::all_of(project.tracks.begin(), project.tracks.end(),
                       [](const auto& track) { return track->items.empty(); });
}

} // namespace ruvo
