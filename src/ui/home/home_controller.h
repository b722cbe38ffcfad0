#pragma once

// What the home screen shows and does: the saved projects as cards, newest
// first, the one delete confirmation that may be open, and creating, opening
// and deleting projects. Interface thread only.

#include "desktop_project_store.h"
#include "toast.h"
#include "versions_controller.h"

#include <QDateTime>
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
    Q_PROPERTY(bool loaded READ loaded NOTIFY projectsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString menuFor READ menuFor NOTIFY menuForChanged)
    Q_PROPERTY(ruvo::VersionsController* versions READ versions CONSTANT)
    Q_PROPERTY(QVariantList quickFormats READ quickFormats CONSTANT)
    Q_PROPERTY(QString defaultAspect READ defaultAspect CONSTANT)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY busyChanged)
    Q_PROPERTY(QString countBadge READ countBadge NOTIFY projectsChanged)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY projectsChanged)
    Q_PROPERTY(qreal cardSpacing READ cardSpacing CONSTANT)
  public:
    // The narrowest a card may be, and the gap between cards.
    static constexpr qreal kMinCardWidth = 150;
    static constexpr qreal kCardSpacing = 12;

    using Clock = std::function<QDateTime()>;
    using Open = std::function<void(Snapshot)>;

    HomeController(DesktopProjectStore& store, Toast& toast, Open open,
                   Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);

    // Each entry a card: id, name, thumb (a picture of our own or empty),
    // hasThumb, aspect, duration, updated, and the accessible names
    // openName and deleteName. The relative times are those of the moment
    // the list was loaded.
    QVariantList projects() const { return m_cards; }
    // False until the first list has arrived, so that nothing shows before.
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    // The id of the project whose delete confirmation shows, or empty.
    QString confirming() const { return m_confirming; }
    // The id of the project whose card menu shows, or empty.
    QString menuFor() const { return m_menuFor; }
    VersionsController* versions() { return &m_versions; }
    // aspect, icon, label and hint of each quick format button.
    QVariantList quickFormats() const;
    // What the large new-project button creates.
    QString defaultAspect() const { return QStringLiteral("9:16"); }
    // The large button's title: it says when a project is being prepared.
    QString heroTitle() const;
    // The number of projects beside the heading, or empty when none shows.
    QString countBadge() const;
    // "Aún no tienes proyectos." shows once the list is known to be empty.
    bool showEmptyState() const { return m_loaded && m_cards.isEmpty(); }
    qreal cardSpacing() const { return kCardSpacing; }
    // As many columns of cards as fit in width, at least one.
    Q_INVOKABLE int columnsFor(qreal width) const;
    const std::vector<Snapshot>& listed() const { return m_projects; }

    Q_INVOKABLE void reload();
    // Saves a new project of that aspect and opens it once saved; a press
    // while a creation is under way is ignored.
    Q_INVOKABLE void createProject(const QString& aspectKey = QStringLiteral("9:16"));
    // Opens the project, keeping the document it is opened with as a version.
    Q_INVOKABLE void openProject(const QString& id);
    // Shows that card's menu, hiding any other menu and confirmation.
    Q_INVOKABLE void openMenu(const QString& id);
    Q_INVOKABLE void closeMenu() { setMenuFor({}); }
    // The menu's "Versiones anteriores": the sheet of that project.
    Q_INVOKABLE void showVersions(const QString& id);
    // Shows that project's delete confirmation, hiding any other.
    Q_INVOKABLE void askDelete(const QString& id);
    Q_INVOKABLE void cancelDelete() { setConfirming({}); }
    // Removes the project; when that fails the confirmation stays open and
    // an error toast gives the reason.
    Q_INVOKABLE void deleteProject(const QString& id);

  signals:
    void projectsChanged();
    void busyChanged();
    void confirmingChanged();
    void menuForChanged();

  private:
    void setBusy(bool busy);
    void setConfirming(const QString& id);
    void setMenuFor(const QString& id);

    DesktopProjectStore& m_store;
    Toast& m_toast;
    Open m_open;
    Clock m_clock;
    std::vector<Snapshot> m_projects;
    QVariantList m_cards;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_confirming;
    QString m_menuFor;
    VersionsController m_versions;
};

} // namespace ruvo
