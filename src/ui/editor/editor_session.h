#pragma once

// The open project: the services it is edited with (the store, the media
// handles, the player, the toast) and the controllers of one subject each
// that the screen's views take (transport, import, sheets, arrangement,
// editing, leaving). Opening makes the player and starts the autosave;
// leaving saves the project (or removes it when it was left untouched)
// before the store is closed. Interface thread only.

#include "arrangement_controller.h"
#include "desktop_project_store.h"
#include "editing_controller.h"
#include "editor_store.h"
#include "filmstrip_queue.h"
#include "import_controller.h"
#include "leaving_controller.h"
#include "media_sources.h"
#include "preview_player.h"
#include "sheets_controller.h"
#include "toast.h"
#include "transport_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>

namespace ruvo {

class EditorSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    Q_PROPERTY(ruvo::TransportController* transport READ transportPointer CONSTANT)
    Q_PROPERTY(ruvo::ImportController* imports READ importsPointer CONSTANT)
    Q_PROPERTY(ruvo::SheetsController* sheets READ sheetsPointer CONSTANT)
    Q_PROPERTY(ruvo::ArrangementController* arrangement READ arrangementPointer CONSTANT)
    Q_PROPERTY(ruvo::EditingController* editing READ editingPointer CONSTANT)
    Q_PROPERTY(ruvo::LeavingController* leaving READ leavingPointer CONSTANT)
  public:
    using TimerFactory = LeavingController::TimerFactory;
    using Exporting = SheetsController::Exporting;

    // Voice takes are recorded in `takes` (see voice_takes.h).
    EditorSession(EditorStore& editor, DesktopProjectStore& store, MediaSources& media,
                  Toast& toast, TimerFactory timers, Exporting exporting,
                  std::filesystem::path takes = {}, QObject* parent = nullptr);
    ~EditorSession() override;

    // Opens the project in the store, makes the player and starts the
    // autosave.
    void begin(Snapshot project);

    EditorStore& store() { return m_editor; }
    MediaSources& media() { return m_media; }
    Toast& toast() { return m_toast; }
    const std::filesystem::path& takesFolder() const { return m_imports.takesFolder(); }
    // The screen's player; exists from begin() until the editor is left.
    PreviewPlayer& player() { return *m_player; }
    bool hasPlayer() const { return m_player != nullptr; }

    TransportController& transport() { return m_transport; }
    ImportController& imports() { return m_imports; }
    SheetsController& sheets() { return m_sheets; }
    ArrangementController& arrangement() { return m_arrangement; }
    EditingController& editing() { return m_editing; }
    LeavingController& leaving() { return m_leaving; }

  signals:
    // The project is saved and closed; the home screen shows again.
    void left();

  private:
    TransportController* transportPointer() { return &m_transport; }
    ImportController* importsPointer() { return &m_imports; }
    SheetsController* sheetsPointer() { return &m_sheets; }
    ArrangementController* arrangementPointer() { return &m_arrangement; }
    EditingController* editingPointer() { return &m_editing; }
    LeavingController* leavingPointer() { return &m_leaving; }
    void storeChanged();
    void close();

    EditorStore& m_editor;
    MediaSources& m_media;
    Toast& m_toast;
    std::unique_ptr<PreviewPlayer> m_player;
    TransportController m_transport;
    ArrangementController m_arrangement;
    SheetsController m_sheets;
    ImportController m_imports;
    EditingController m_editing;
    LeavingController m_leaving;
    FilmstripQueue m_filmstrips;
    StoreSubscription m_subscription;
};

} // namespace ruvo
