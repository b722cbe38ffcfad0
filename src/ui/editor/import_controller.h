#pragma once

// The import into the open project: the file picker's requests (which types
// it offers, which lane the files go to, the folder it opens in) and the
// files it answers with or that are dropped, copied into the project's
// folder through the store. Interface thread only.

#include "desktop_project_store.h"
#include "media_sources.h"
#include "toast.h"
#include "transport_controller.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>

namespace ruvo {

class ImportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
  public:
    // An import's word once it is done with the files it was given: whether
    // they are still read where they are, because the project holds them
    // but their copies into it failed.
    using ImportSettled = std::function<void(bool stillRead)>;

    // Voice takes are recorded in `takes` (see voice_takes.h), and imported
    // from there.
    ImportController(TransportController& transport, DesktopProjectStore& projects,
                     MediaSources& media, Toast& toast, std::filesystem::path takes = {},
                     QObject* parent = nullptr);
    ~ImportController() override;

    // "all", "overlay", "audio" or "extract"; the picker opens on the next
    // display frame (pickRequested).
    Q_INVOKABLE void pickFiles(const QString& request);
    // The picker's answer: the files of the request made by pickFiles.
    Q_INVOKABLE void filesPicked(const QList<QUrl>& files);
    // target: "main", "overlay" or "audio". Files that are not local are
    // left out.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files, double timeMicros,
                                 const QString& target);
    // The same, telling `settled` once the import is done with the files.
    void importFiles(const QList<QUrl>& files, double timeMicros, const QString& target,
                     ImportSettled settled);

    // The file dialog's name filters and target of the current request.
    QStringList pickFilters() const;
    const std::filesystem::path& takesFolder() const { return m_takes; }
    QString pickAccept() const { return m_pickAccept; }
    QString pickTarget() const { return m_pickTarget; }
    // Where the next file dialog opens: the last folder used, else the
    // user's Videos folder, else the home folder.
    QString pickFolder() const;

  signals:
    // The screen opens its file dialog with these filters in this folder.
    void pickRequested(const QStringList& filters, const QString& folder);

  private:
    // The viewer goes: a pending picker request goes with it.
    void viewerGoing();

    TransportController& m_transport;
    EditorStore& m_store;
    DesktopProjectStore& m_projects;
    MediaSources& m_media;
    Toast& m_toast;
    std::filesystem::path m_takes;
    PreviewSurface* m_requestedOn = nullptr;
    int m_pickRequest = 0;
    QString m_pickAccept = QStringLiteral("video/*,image/*,audio/*");
    QString m_pickTarget = QStringLiteral("main");
    QString m_lastFolder;
    QObject m_context; // replies of imports land here
};

} // namespace ruvo
