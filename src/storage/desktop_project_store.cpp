#include "desktop_project_store.h"

#include "media_path.h"
#include "project_json.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo {

namespace {

constexpr const char* kDocument = "project.json";
constexpr const char* kTemporary = "project.json.tmp";

// The user's picked file, read in chunks; closed however the copy ends.
class SourceFile {
  public:
    explicit SourceFile(const std::filesystem::path& path)
        : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0) fail("No se pudo abrir el archivo ");
    }
    ~SourceFile() { ::close(m_fd); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) {
        for (;;) {
            const ssize_t count = ::read(m_fd, buffer, capacity);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) fail("No se pudo leer el archivo ");
        }
    }

  private:
    [[noreturn]] void fail(const char* sentence) const {
        throw host::HostError(sentence + m_path.string() + ": " + std::strerror(errno));
    }
    std::filesystem::path m_path;
    int m_fd;
};

} // namespace

DesktopProjectStore::DesktopProjectStore(host::FileService files, std::filesystem::path appData)
    : m_files(std::move(files)), m_appData(std::move(appData)) {}

std::filesystem::path DesktopProjectStore::root() {
    // Made once, by whichever worker gets here first; a failure is retried
    // by the next operation.
    std::call_once(m_rootMade, [this] {
        const auto root = m_appData / "projects";
        m_files.makeDirectory(root);
        m_root = root;
    });
    return m_root;
}

std::filesystem::path DesktopProjectStore::projectFolder(const std::string& projectId) {
    return root() / checkedProjectFolderName(projectId);
}

std::filesystem::path DesktopProjectStore::mediaFile(const std::string& projectId,
                                                     const std::string& path) {
    return projectFolder(projectId) / "media" / mediaFileName(path);
}

template <class T, class Work>
void DesktopProjectStore::run(SerialQueue& queue, QObject* context, Reply<T> reply, Work work) {
    queue.post([context = QPointer<QObject>(context), reply = std::move(reply),
                work = std::move(work)]() mutable {
        Outcome<T> outcome;
        try {
            outcome.value = work();
        } catch (const std::exception& error) {
            outcome.error = error.what();
        }
        if (!context) return;
        QMetaObject::invokeMethod(
            context.data(),
            [reply = std::move(reply), outcome = std::move(outcome)] { reply(outcome); },
            Qt::QueuedConnection);
    });
}

void DesktopProjectStore::list(QObject* context, Reply<std::vector<Snapshot>> reply) {
    run(m_documents, context, std::move(reply), [this] {
        std::vector<Snapshot> projects;
        const auto folder = root();
        for (const auto& entry : m_files.readDirectory(folder)) {
            if (!entry.isDirectory) continue;
            try {
                projects.emplace_back(
                    readProjectJson(m_files.readTextFile(folder / entry.name / kDocument)));
            } catch (const std::exception&) {
                // Unreadable or not a project: not listed, nothing else lost.
            }
        }
        return projects;
    });
}

void DesktopProjectStore::save(Snapshot project, QObject* context, Reply<std::monostate> reply) {
    run(m_documents, context, std::move(reply), [this, project = std::move(project)] {
        const auto folder = projectFolder(project->id);
        m_files.makeDirectory(folder / "media");
        m_files.writeTextFile(folder / kTemporary, writeProjectJson(*project));
        m_files.rename(folder / kTemporary, folder / kDocument);
        return std::monostate{};
    });
}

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
        [this, projectId = std::move(projectId), path = std::move(path),
         source = std::move(source), cancelled = std::move(cancelled)] {
            const auto target = mediaFile(projectId, path);
            m_files.makeDirectory(target.parent_path());
            SourceFile file(source);
            try {
                m_files.writeFileFromStream(target, [&](char* buffer, std::size_t capacity) {
                    if (cancelled && cancelled->load())
                        throw host::HostError("Copia cancelada: " + target.string());
                    return file.read(buffer, capacity);
                });
            } catch (...) {
                // A partial copy would pass for the whole file later.
                std::error_code ignored;
                std::filesystem::remove(target, ignored);
                throw;
            }
            return std::monostate{};
        });
}

void DesktopProjectStore::locate(std::string projectId, std::string path, QObject* context,
                                 Reply<MediaLocation> reply) {
    run(m_documents, context, std::move(reply),
        [this, projectId = std::move(projectId), path = std::move(path)] {
            return MediaLocation{m_files.fileUrl(mediaFile(projectId, path))};
        });
}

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

bool isUntouched(const Project& project) {
    return project.media->empty() &&
           std::all_of(project.tracks.begin(), project.tracks.end(),
                       [](const auto& track) { return track->items.empty(); });
}

} // namespace ruvo
