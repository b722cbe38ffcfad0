#include "editor_controller.h"

#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <algorithm>
#include <utility>

namespace ruvo {

EditorController::EditorController(EditorStore& editor, DesktopProjectStore& store, Toast& toast,
                                   TimerFactory timers, Exporting exporting, QObject* parent)
    : QObject(parent), m_editor(editor), m_store(store), m_toast(toast),
      m_timers(std::move(timers)), m_exporting(std::move(exporting)),
      m_subscription(editor.subscribe([this] { emit changed(); })) {}

EditorController::~EditorController() {
    m_editor.unsubscribe(m_subscription);
}

void EditorController::begin(Snapshot project) {
    m_autosave.reset();
    m_editor.open(std::move(project));
    m_autosaveTimer = m_timers();
    m_autosave = std::make_unique<Autosave>(
        m_editor, m_store, *m_autosaveTimer, [this](const std::string& error) {
            m_toast.showError("No pudimos guardar el proyecto: " + QString::fromStdString(error));
        });
}

QString EditorController::projectName() const {
    const auto& project = m_editor.project();
    return project ? QString::fromStdString((*project)->name) : QString();
}

int EditorController::itemCount() const {
    const auto& project = m_editor.project();
    if (!project) return 0;
    int count = 0;
    for (const auto& track : (*project)->tracks)
        count += static_cast<int>(track->items.size());
    return count;
}

bool EditorController::canExport() const {
    const auto& project = m_editor.project();
    return project && projectDuration(**project) > 0;
}

void EditorController::addText(const QString& text) {
    const Micros at = m_editor.playhead();
    m_editor.edit([&](Project& project) {
        const auto textTrack = findTextTrack(project);
        if (!textTrack) return;
        auto& items = project.tracks[*textTrack].write().items;
        items.emplace_back(createTextItem(text.toStdString(), at));
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return itemStart(*a) < itemStart(*b);
        });
    });
}

void EditorController::finishTextEntry(const QString& text) {
    addText(text);
    setTextEntryOpen(false);
}

void EditorController::setTextEntryOpen(bool open) {
    if (open == m_textEntryOpen) return;
    m_textEntryOpen = open;
    emit sheetChanged();
}

void EditorController::openExport() {
    const auto& project = m_editor.project();
    if (m_exportDialog || !project) return;
    m_editor.setPlaying(false);
    m_exportDialog =
        new exporting::ExportDialog(**project, m_exporting.run, m_exporting.save, this);
    connect(m_exportDialog, &exporting::ExportDialog::closeRequested, this,
            [this, dialog = m_exportDialog] {
                if (dialog == m_exportDialog) closeExport();
            });
    emit sheetChanged();
}

void EditorController::closeExport() {
    // The request comes from inside the dialog's own call.
    std::exchange(m_exportDialog, nullptr)->deleteLater();
    emit sheetChanged();
}

void EditorController::leave() {
    const auto& project = m_editor.project();
    if (m_leaving || !project || !m_autosave) return;
    m_leaving = true;
    emit leavingChanged();
    m_editor.setPlaying(false);
    m_autosave->stop();
    const Snapshot current = *project;
    auto done = [this](const Outcome<std::monostate>& outcome) { finishLeaving(outcome); };
    if (isUntouched(*current)) {
        m_store.remove(current->id, this, done);
    } else {
        m_store.save(current, this, done);
    }
}

void EditorController::finishLeaving(const Outcome<std::monostate>& outcome) {
    m_leaving = false;
    emit leavingChanged();
    if (!outcome.ok()) {
        m_toast.showError("No pudimos guardar el proyecto: " +
                          QString::fromStdString(outcome.error));
        m_autosave->resume();
        return;
    }
    m_autosave.reset();
    m_autosaveTimer.reset();
    m_editor.close();
    setTextEntryOpen(false);
    emit left();
}

} // namespace ruvo
