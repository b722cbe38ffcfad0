#include "home_controller.h"

#include "factories.h"
#include "project_name.h"

namespace ruvo {

HomeController::HomeController(DesktopProjectStore& store, Toast& toast, Open open, Clock clock,
                               QObject* parent)
    : QObject(parent), m_store(store), m_toast(toast), m_open(std::move(open)),
      m_clock(std::move(clock)) {}

QVariantList HomeController::projects() const {
    QVariantList list;
    for (const auto& project : m_projects)
        list.append(QVariantMap{{"id", QString::fromStdString(project->id)},
                                {"name", QString::fromStdString(project->name)},
                                {"updatedAt", QString::fromStdString(project->updatedAt)}});
    return list;
}

void HomeController::reload() {
    listProjects(m_store, this, [this](Outcome<std::vector<Snapshot>> outcome) {
        m_projects = outcome.value.value_or(std::vector<Snapshot>{});
        if (!outcome.ok())
            m_toast.showError("No pudimos leer tus proyectos: " +
                              QString::fromStdString(outcome.error));
        emit projectsChanged();
    });
}

void HomeController::createProject(const QString& aspectKey) {
    if (m_busy) return;
    setBusy(true);
    const QDateTime now = m_clock();
    const std::chrono::system_clock::time_point at{
        std::chrono::milliseconds(now.toMSecsSinceEpoch())};
    const Snapshot project =
        ruvo::createProject(newProjectName(now).toStdString(), aspectKey.toStdString(), at);
    m_store.save(project, this, [this, project](const Outcome<std::monostate>& outcome) {
        setBusy(false);
        if (!outcome.ok()) {
            m_toast.showError("No pudimos crear el proyecto: " +
                              QString::fromStdString(outcome.error));
            return;
        }
        m_open(project);
    });
}

void HomeController::openProject(const QString& id) {
    for (const auto& project : m_projects)
        if (project->id == id.toStdString()) return m_open(project);
}

void HomeController::deleteProject(const QString& id) {
    m_store.remove(id.toStdString(), this, [this](const Outcome<std::monostate>& outcome) {
        if (!outcome.ok()) return; // the confirmation stays; no message
        reload();
        m_toast.show(QStringLiteral("Video borrado"));
    });
}

void HomeController::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace ruvo
