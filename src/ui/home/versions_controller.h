#pragma once

// The "Versiones anteriores" sheet of one project: its kept versions, newest
// first, each with when it was made, its length and a still of its first
// frame; one of them chosen, and restoring it, which keeps the current
// document as a version first so that the restore can itself be undone from
// the same list. Interface thread only.

#include "desktop_project_store.h"
#include "toast.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace ruvo {

class VersionsController : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen")
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY chosenChanged)
  public:
    enum Role { LabelRole = Qt::UserRole + 1, DurationRole, ThumbRole, HasThumbRole, NameRole };
    Q_ENUM(Role)

    using Clock = std::function<QDateTime()>;

    // `restored` is told once a version has become the project's document.
    VersionsController(DesktopProjectStore& store, Toast& toast, Clock clock,
                       std::function<void()> restored, QObject* parent = nullptr);

    bool open() const { return m_open; }
    // False until the list of the shown project has arrived.
    bool loaded() const { return m_loaded; }
    // "Todavía no hay versiones de este proyecto." shows once known.
    bool empty() const { return m_loaded && m_versions.empty(); }
    // The chosen row, or -1.
    int chosen() const { return m_chosen; }
    bool canRestore() const { return m_chosen >= 0 && !m_restoring; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Opens the sheet over the project of that id and lists its versions.
    void show(const QString& projectId);
    Q_INVOKABLE void choose(int row);
    // Makes the chosen version the project; on success the sheet closes.
    Q_INVOKABLE void restore();
    Q_INVOKABLE void close();

  signals:
    void openChanged();
    void listChanged();
    void chosenChanged();

  private:
    void setChosen(int row);

    DesktopProjectStore& m_store;
    Toast& m_toast;
    Clock m_clock;
    std::function<void()> m_restored;
    QString m_projectId;
    std::vector<ProjectVersion> m_versions;
    QDateTime m_listedAt;
    bool m_open = false;
    bool m_loaded = false;
    bool m_restoring = false;
    int m_chosen = -1;
};

// The thumb of the media that the main track starts with, else of the
// first media record that has one: what the version's first frame shows.
std::optional<std::string> firstFrameThumb(const Project& project);

} // namespace ruvo
