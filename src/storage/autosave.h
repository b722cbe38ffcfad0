#pragma once

// Saves the open project 800 ms after the last change, while it is dirty.
// A burst of changes gives one save; a change made while a save is in flight
// is saved by the next one; two saves never overlap; `dirty` is cleared only
// when the snapshot written is still the open one. The editor screen holds
// one while a project is open. Interface thread only.

#include "desktop_project_store.h"
#include "editor_store.h"
#include "restartable_timer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <string>

namespace ruvo {

class Autosave : public QObject {
  public:
    static constexpr std::chrono::milliseconds kDelay{800};

    // `failed` receives the error's own text of a failed save (naming the
    // file and the step); the interface puts its sentence before it.
    Autosave(EditorStore& editor, DesktopProjectStore& store, RestartableTimer& timer,
             std::function<void(const std::string&)> failed);
    ~Autosave() override;

    // No further saves start; one in flight still finishes. Leaving the
    // editor stops the autosave so that no save can follow the removal of an
    // untouched project, and resumes it if leaving failed.
    void stop();
    void resume();
    bool saving() const { return m_saving; }

  private:
    void changed();
    void fire();
    void finished(const Snapshot& written, const Outcome<std::monostate>& outcome);

    EditorStore& m_editor;
    DesktopProjectStore& m_store;
    RestartableTimer& m_timer;
    std::function<void(const std::string&)> m_failed;
    StoreSubscription m_subscription;
    const void* m_seen = nullptr;
    bool m_saving = false;
    bool m_stopped = false;
};

} // namespace ruvo
