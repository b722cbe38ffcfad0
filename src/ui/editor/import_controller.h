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

namespace ruvo {

class ImportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
  public:
    ImportController(TransportController& transport, DesktopProjectStore& projects,
                     MediaSources& media, Toast& toast, QObject* parent = nullptr);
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

    // The file dialog's name filters and target of the current request.
    QStringList pickFilters() const;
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
    PreviewSurface* m_requestedOn = nullptr;
    int m_pickRequest = 0;
    QString m_pickAccept = QStringLiteral("video/*,image/*,audio/*");
    QString m_pickTarget = QStringLiteral("main");
    QString m_lastFolder;
    QObject m_context; // replies of imports land here
};

} // namespace ruvo
