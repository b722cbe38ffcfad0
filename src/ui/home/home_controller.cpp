/*
 * Feeds the home screen from the project store and turns its presses into store requests. The
 * results come back in callbacks, which report failures in a toast or, when a version could not be
 * kept, in the log. reload fills m_projects and m_cards from the same list and in the same order,
 * so the id on a card can be looked up in m_projects when it is opened. A delete, and a restore in
 * the versions sheet, end in reload, while a new project goes straight to m_open once it is saved.
 */
#include "home_controller.h"

#include "factories.h"
#include "project_card.h"
#include "project_name.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace ruvo {

// m_clock takes a copy because the same parameter is moved into m_versions afterwards. Members are
// initialised in the order they are declared, so m_versions must stay declared after m_clock.
HomeController::HomeController(DesktopProjectStore& store, Toast& toast, Open open, Clock clock,
                               QObject* parent)
    : QObject(parent), m_store(store), m_toast(toast), m_open(std::move(open)), m_clock(clock),
      m_versions(store, toast, std::move(clock), [this] { reload(); }) {}

QVariantList HomeController::quickFormats() const {
    auto format = [](const char* aspect, const char* icon, const char* label, const char* hint) {
        return QVariantMap{{"aspect", aspect}, {"icon", icon}, {"label", label}, {"hint", hint}};
    };
    return {format("9:16", "phone", "Vertical", "9:16 · reels"),
            format("16:9", "monitor", "Horizontal", "16:9 · YouTube"),
            format("1:1", "square", "Cuadrado", "1:1 · feed")};
}

QString HomeController::heroTitle() const {
    return m_busy ? QStringLiteral("Preparando…") : QStringLiteral("Nuevo proyecto");
}

QString HomeController::countBadge() const {
    return m_cards.isEmpty() ? QString() : QString::number(m_cards.size());
}

// n cards need n * 150 + (n - 1) * 12 pixels, which is the same as n <= (width + 12) / 162. A
// width of 474 gives 486 / 162 = 3 columns and 473 gives 2; at 0 the floor is 0 and max lifts it
// to 1.
int HomeController::columnsFor(qreal width) const {
    return std::max(1, int(std::floor((width + kCardSpacing) / (kMinCardWidth + kCardSpacing))));
}

void HomeController::reload() {
    listProjects(m_store, this, [this](Outcome<std::vector<Snapshot>> outcome) {
        // A result without a value becomes an empty list, so cards from an earlier load do not
        // linger after an error.
        m_projects = outcome.value.value_or(std::vector<Snapshot>{});
        if (!outcome.ok())
            m_toast.showError("No pudimos leer tus proyectos: " +
                              QString::fromStdString(outcome.error));
        // Read once, so that the relative times of the whole list are measured from the same
        // moment.
        const QDateTime now = m_clock();
        m_cards.clear();
        for (const auto& project : m_projects) {
            const ProjectCard card = projectCard(*project, now);
            m_cards.append(QVariantMap{{"id", card.id},
                                       {"name", card.name},
                                       {"thumb", card.thumb},
                                       {"hasThumb", !card.thumb.isEmpty()},
                                       {"aspect", card.aspect},
                                       {"duration", card.duration},
                                       {"updated", card.updated},
                                       {"openName", "Abrir " + card.name},
                                       {"deleteName", "Borrar " + card.name}});
        }
        // Set before the signal, because loaded and showEmptyState are read again when
        // projectsChanged arrives.
        m_loaded = true;
        emit projectsChanged();
    });
}

void HomeController::createProject(const QString& aspectKey) {
    if (m_busy) return;
    setBusy(true);
    // One reading of the clock serves both the name and the creation time, so the two cannot
    // disagree.
    const QDateTime now = m_clock();
    const std::chrono::system_clock::time_point at{
        std::chrono::milliseconds(now.toMSecsSinceEpoch())};
    // The ruvo:: is needed: inside this class the plain name finds the member function and not the
    // factory.
    const Snapshot project =
        ruvo::createProject(newProjectName(now).toStdString(), aspectKey.toStdString(), at);
    m_store.save(project, this, [this, project](const Outcome<std::monostate>& outcome) {
        // Cleared before the outcome is looked at, so a failed save also lets the user press
        // again.
        setBusy(false);
        if (!outcome.ok()) {
            m_toast.showError("No pudimos crear el proyecto: " +
                              QString::fromStdString(outcome.error));
            return;
        }
        m_open(project);
    });
}

// Searches the list of the last reload; an id that is not in it does nothing.
void HomeController::openProject(const QString& id) {
    for (const auto& project : m_projects) {
        if (project->id != id.toStdString()) continue;
        // Queued before any save of the editor, so it holds the document
        // as it was before this session's first change.
        m_store.keepVersion(project->id, this, [](const Outcome<std::monostate>& outcome) {
            if (!outcome.ok())
                qWarning().noquote() << "[versiones] no se guardó la versión al abrir:"
                                     << QString::fromStdString(outcome.error);
        });
        // Does not wait for the version's outcome: a failure to keep it is logged and does not
        // stop the project from opening.
        return m_open(project);
    }
}

// This and openMenu clear the other's id before setting their own, so a menu and a confirmation do
// not show together.
void HomeController::askDelete(const QString& id) {
    setMenuFor({});
    setConfirming(id);
}

void HomeController::openMenu(const QString& id) {
    setConfirming({});
    setMenuFor(id);
}

void HomeController::showVersions(const QString& id) {
    setMenuFor({});
    m_versions.show(id);
}

void HomeController::deleteProject(const QString& id) {
    m_store.remove(id.toStdString(), this, [this](const Outcome<std::monostate>& outcome) {
        if (!outcome.ok()) {
            // The confirmation stays, so the user can try again.
            m_toast.showError("No pudimos borrar el proyecto: " +
                              QString::fromStdString(outcome.error));
            return;
        }
        setConfirming({});
        reload();
        m_toast.show(QStringLiteral("Video borrado"));
    });
}

// Like the two setters below, signals only on a real change, so callers may set a value without
// checking it first.
void HomeController::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
}

void HomeController::setMenuFor(const QString& id) {
    if (id == m_menuFor) return;
    m_menuFor = id;
    emit menuForChanged();
}

void HomeController::setConfirming(const QString& id) {
    if (id == m_confirming) return;
    m_confirming = id;
    emit confirmingChanged();
}

} // namespace ruvo
