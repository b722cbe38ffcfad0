#include "autosave.h"

namespace ruvo {

Autosave::Autosave(EditorStore& editor, DesktopProjectStore& store, RestartableTimer& timer,
                   std::function<void(const std::string&)> failed)
    : m_editor(editor), m_store(store), m_timer(timer), m_failed(std::move(failed)),
      m_subscription(editor.subscribe([this] { changed(); })) {
    if (m_editor.project()) m_seen = m_editor.project()->identity();
}

Autosave::~Autosave() {
    m_timer.stop();
}

void Autosave::stop() {
    m_stopped = true;
    m_timer.stop();
}

void Autosave::resume() {
    m_stopped = false;
    if (m_editor.project() && m_editor.dirty()) m_timer.start(kDelay, [this] { fire(); });
}

void Autosave::changed() {
    const auto& project = m_editor.project();
    const void* now = project ? project->identity() : nullptr;
    if (now == m_seen) return; // the selection or the playhead moved
    m_seen = now;
    if (!m_stopped && project && m_editor.dirty()) m_timer.start(kDelay, [this] { fire(); });
}

void Autosave::fire() {
    const auto& project = m_editor.project();
    if (m_stopped || !project || !m_editor.dirty()) return;
    // One save at a time: the one in flight restarts the wait when it ends.
    if (m_saving) return;
    m_saving = true;
    const Snapshot written = *project;
    m_store.save(written, this, [this, written](const Outcome<std::monostate>& outcome) {
        finished(written, outcome);
    });
}

void Autosave::finished(const Snapshot& written, const Outcome<std::monostate>& outcome) {
    m_saving = false;
    if (!outcome.ok()) m_failed(outcome.error);
    const auto& project = m_editor.project();
    if (!project) return;
    if (project->same(written)) {
        if (outcome.ok()) m_editor.markSaved();
        return; // after a failure, the next change tries again
    }
    // Changed while the save was in flight: that change must reach the disk too.
    if (!m_stopped && m_editor.dirty()) m_timer.start(kDelay, [this] { fire(); });
}

} // namespace ruvo
