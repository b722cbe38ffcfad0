#pragma once

// What the home screen shows and does: the saved projects, newest first, and
// creating, opening and deleting them. Interface thread only.

#include "desktop_project_store.h"
#include "toast.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace ruvo {

class HomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    Q_PROPERTY(QVariantList projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    using Clock = std::function<QDateTime()>;
    using Open = std::function<void(Snapshot)>;

    HomeController(DesktopProjectStore& store, Toast& toast, Open open,
                   Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);

    // Each entry: id, name, updatedAt.
    QVariantList projects() const;
    bool busy() const { return m_busy; }
    const std::vector<Snapshot>& listed() const { return m_projects; }

    Q_INVOKABLE void reload();
    // Saves a new project of that aspect and opens it once saved; a second
    // press while busy is ignored.
    Q_INVOKABLE void createProject(const QString& aspectKey = QStringLiteral("9:16"));
    Q_INVOKABLE void openProject(const QString& id);
    Q_INVOKABLE void deleteProject(const QString& id);

  signals:
    void projectsChanged();
    void busyChanged();

  private:
    void setBusy(bool busy);

    DesktopProjectStore& m_store;
    Toast& m_toast;
    Open m_open;
    Clock m_clock;
    std::vector<Snapshot> m_projects;
    bool m_busy = false;
};

} // namespace ruvo
