#pragma once

// The open project's saving: the autosave while it is open, and leaving,
// which saves the project (or removes it when it was left untouched) before
// the session closes it. Interface thread only.

#include "autosave.h"
#include "desktop_project_store.h"
#include "toast.h"
#include "transport_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace ruvo {

class LeavingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
  public:
    using TimerFactory = std::function<std::unique_ptr<RestartableTimer>()>;

    // `close` closes the project once it is saved or removed.
    LeavingController(TransportController& transport, DesktopProjectStore& projects, Toast& toast,
                      TimerFactory timers, std::function<void()> close, QObject* parent = nullptr);

    bool leaving() const { return m_leaving; }

    // Starts the autosave of the project just opened.
    void begin();
    Q_INVOKABLE void leave();

  signals:
    void leavingChanged();
    void left();

  private:
    void finishLeaving(const Outcome<std::monostate>& outcome);
    void showSaveError(const std::string& error);

    TransportController& m_transport;
    EditorStore& m_store;
    DesktopProjectStore& m_projects;
    Toast& m_toast;
    TimerFactory m_timers;
    std::function<void()> m_close;
    std::unique_ptr<RestartableTimer> m_autosaveTimer;
    std::unique_ptr<Autosave> m_autosave;
    bool m_leaving = false;
};

} // namespace ruvo
