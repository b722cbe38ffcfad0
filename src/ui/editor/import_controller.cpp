/*
 * Carries files from a picker request to items in the open project. pickFiles notes the accepted
 * types and the target, then emits pickRequested, at once or after a viewer refresh; filesPicked
 * uses up that target and passes the files on to importFiles, which can also be called directly.
 * The import replies later, so the project is identified by its id and checked again before the
 * store is edited. The items are added first, and the outcome of copying their files is reported
 * afterwards.
 */
#include "import_controller.h"

#include "file_filters.h"
#include "import.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <map>
#include <utility>

namespace ruvo {

namespace {

std::optional<ImportTarget> importTarget(const QString& target) {
    if (target == QLatin1String("main")) return ImportTarget::main;
    if (target == QLatin1String("overlay")) return ImportTarget::overlay;
    if (target == QLatin1String("audio")) return ImportTarget::audio;
    return std::nullopt;
}

} // namespace

ImportController::ImportController(TransportController& transport, DesktopProjectStore& projects,
                                   MediaSources& media, Toast& toast,
                                   std::filesystem::path takes, QObject* parent)
    : QObject(parent), m_transport(transport), m_store(transport.store()), m_projects(projects),
      m_media(media), m_toast(toast), m_takes(std::move(takes)) {
    connect(&transport, &TransportController::viewerChanging, this, &ImportController::viewerGoing);
}

ImportController::~ImportController() {
    // The pending refresh callback captures this, so it has to be cancelled before the controller
    // goes.
    viewerGoing();
}

void ImportController::viewerGoing() {
    // Zero means that no request is pending. The exchange clears the number as it is cancelled, so
    // a second call does nothing.
    if (m_requestedOn && m_pickRequest)
        m_requestedOn->cancelRefresh(std::exchange(m_pickRequest, 0));
    m_requestedOn = nullptr;
}

void ImportController::pickFiles(const QString& request) {
    // Accepted types and target for each request. The target is not always the request's own name:
    // "audio" offers audio files for "main", while "extract" offers videos for "audio".
    static const std::map<QString, std::pair<QString, QString>> requests = {
        {QStringLiteral("all"),
         {QStringLiteral("video/*,image/*,audio/*"), QStringLiteral("main")}},
        {QStringLiteral("overlay"), {QStringLiteral("video/*,image/*"), QStringLiteral("overlay")}},
        {QStringLiteral("audio"), {QStringLiteral("audio/*"), QStringLiteral("main")}},
        {QStringLiteral("extract"), {QStringLiteral("video/*"), QStringLiteral("audio")}},
    };
    const auto found = requests.find(request);
    if (found == requests.end()) return;
    std::tie(m_pickAccept, m_pickTarget) = found->second;
    const auto open = [this] {
        m_pickRequest = 0;
        emit pickRequested(pickFilters(), pickFolder());
    };
    PreviewSurface* viewer = m_transport.viewer();
    // Without a viewer there is no frame to wait for, so the picker is asked for right away.
    if (!viewer) return open();
    // Drops an earlier request still waiting for its frame, so that two quick calls don't open two
    // dialogs.
    viewerGoing();
    m_requestedOn = viewer;
    m_pickRequest = viewer->requestRefresh(open);
}

QStringList ImportController::pickFilters() const {
    return fileDialogFilters(m_pickAccept);
}

QString ImportController::pickFolder() const {
    // Looked up on disk each time, because the remembered folder may have been removed or
    // unmounted since.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir()) return m_lastFolder;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) return videos;
    return QDir::homePath();
}

void ImportController::filesPicked(const QList<QUrl>& files) {
    // Target and types go back to their defaults even when the list is empty, so one request's
    // choice doesn't leak into the next answer.
    const QString target = std::exchange(m_pickTarget, QStringLiteral("main"));
    m_pickAccept = QStringLiteral("video/*,image/*,audio/*");
    if (files.isEmpty()) return;
    if (files.first().isLocalFile())
        m_lastFolder = QFileInfo(files.first().toLocalFile()).absolutePath();
    // The playhead is read when the answer comes, not when the picker was asked for.
    importFiles(files, m_store.playhead(), target);
}

void ImportController::importFiles(const QList<QUrl>& files, double timeMicros,
                                   const QString& target) {
    importFiles(files, timeMicros, target, {});
}

void ImportController::importFiles(const QList<QUrl>& files, double timeMicros,
                                   const QString& target, ImportSettled settled) {
    // Lets each way out report without checking for a callback, which is empty when the
    // three-argument overload was used.
    const auto settle = [settled = std::move(settled)](bool stillRead) {
        if (settled) settled(stillRead);
    };
    const auto& project = m_store.project();
    const auto lane = importTarget(target);
    if (!project || !lane) return settle(false);
    std::vector<PickedFile> picked;
    for (const QUrl& url : files) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Folders and paths that no longer exist are skipped; the remaining files are still
        // imported.
        if (!QFileInfo(path).isFile()) continue;
        picked.push_back(pickFile(path.toStdString(), declaredMediaType(path).toStdString()));
    }
    if (picked.empty()) return settle(false);
    // Paused only once there is something to import, so a rejected drop leaves playback running.
    m_transport.pause();
    const std::string projectId = (*project)->id;
    // Copies go into this project's folder through the store.
    CopyMedia copy = [this, projectId](const std::string& path, const std::filesystem::path& source,
                                       std::shared_ptr<const std::atomic<bool>> cancelled,
                                       QObject* context, Reply<std::monostate> reply) {
        m_projects.copyMedia(projectId, path, source, context, std::move(reply),
                             std::move(cancelled));
    };
    ruvo::importFiles(m_media, std::move(copy), std::move(picked), roundHalfUp(timeMicros), *lane,
                      &m_context, [this, projectId, lane, settle](ImportResult result) {
                          for (const auto& warning : result.warnings)
                              m_toast.showError(QString::fromStdString(warning));
                          const auto& current = m_store.project();
                          // Nothing usable came back, or the project was closed or replaced
                          // meanwhile; applying the result now would edit the wrong one.
                          if (result.count <= 0 || !current || (*current)->id != projectId)
                              return settle(false);
                          m_store.edit(result.apply);
                          // Selected after the edit, since the item is not in the project before
                          // it. Imports into "main" leave the selection as it was.
                          if (*lane != ImportTarget::main && result.lastId())
                              m_store.select(result.lastId());
                          QPointer<QObject> guard(&m_context);
                          result.copies->then([this, guard, settle](const Done& copied) {
                              // Called before the guard is tested because settle holds only the
                              // callback, not the controller, and so still works once the
                              // controller is gone. A failed copy passes true: the project goes on
                              // reading the original file.
                              settle(!copied.ok());
                              if (!guard || copied.ok()) return;
                              m_toast.showError(
                                  QStringLiteral("No pudimos copiar un archivo al proyecto: ") +
                                  QString::fromStdString(copied.error));
                          });
                      });
}

} // namespace ruvo
