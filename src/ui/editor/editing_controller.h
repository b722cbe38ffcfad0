#pragma once

// The edits of the open project and what the screen shows of it: the
// selection and the open tool panel, the commands of the tool bar, the
// keyboard and the panels, undo and redo, and the project's name, meta line,
// media bin and information view. Every document change goes through the
// store. Interface thread only.

#include "arrangement_controller.h"
#include "media_sources.h"
#include "row_model.h"
#include "sheets_controller.h"
#include "toast.h"
#include "transport_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>

namespace ruvo {

struct ProgramCaptions;

class EditingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
    // The project and the lists built from it, the selection and the playing
    // flag: they follow documentChanged only, so that the playhead moving
    // during playback does not rebuild them.
    Q_PROPERTY(QString projectName READ projectName NOTIFY documentChanged)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY documentChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY documentChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY documentChanged)
    // Roles: assetId, kind, kindName, thumb (a data URL or ""), durationText.
    Q_PROPERTY(ruvo::RowModel* assets READ assets CONSTANT)
    Q_PROPERTY(QString infoHeading READ infoHeading NOTIFY documentChanged)
    // Roles: label, value.
    Q_PROPERTY(ruvo::RowModel* infoRows READ infoRows CONSTANT)
    Q_PROPERTY(QString infoNote READ infoNote NOTIFY documentChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    // The selection and the open tool panel ("" for none).
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString openPanel READ openPanel WRITE setOpenPanel NOTIFY panelChanged)
  public:
    EditingController(TransportController& transport, ArrangementController& arrangement,
                      SheetsController& sheets, MediaSources& media, Toast& toast,
                      QObject* parent = nullptr);

    // The open project's store and services, for the views and panels that
    // edit it.
    EditorStore& store() { return m_store; }
    MediaSources& media() { return m_media; }
    Toast& toast() { return m_toast; }
    TransportController& transport() { return m_transport; }
    // The program's captions for the captions panel, or null.
    const ProgramCaptions* captions() const { return m_captions; }
    void setCaptions(const ProgramCaptions* captions) { m_captions = captions; }

    QString projectName() const;
    QString metaLine() const;
    int itemCount() const;
    bool canExport() const { return !m_transport.empty(); }
    RowModel* assets() { return &m_assets; }
    QString infoHeading() const;
    RowModel* infoRows() { return &m_infoRows; }
    QString infoNote() const;
    // Undo and redo rest during playback.
    bool canUndo() const { return m_store.canUndo() && !m_transport.playing(); }
    bool canRedo() const { return m_store.canRedo() && !m_transport.playing(); }
    QString selectedId() const;
    bool hasSelection() const;
    QString openPanel() const { return m_openPanel; }

    // The commands, numbered as on the editor screen.
    Q_INVOKABLE void split();                                        // 2
    Q_INVOKABLE void deleteSelected();                               // 3
    Q_INVOKABLE void duplicate();                                    // 4
    Q_INVOKABLE void toggleMute();                                   // 5
    Q_INVOKABLE void freeze();                                       // 6
    Q_INVOKABLE void extractAudio();                                 // 7
    Q_INVOKABLE void selectUnderPlayhead(const QString& panel = {}); // 8
    Q_INVOKABLE void togglePanel(const QString& kind);               // 9
    Q_INVOKABLE void closePanel() { setOpenPanel({}); }
    void setOpenPanel(const QString& kind);
    Q_INVOKABLE void addSticker(const QString& emoji);   // 11
    Q_INVOKABLE void addFromBin(const QString& assetId); // 12
    Q_INVOKABLE void select(const QString& id);
    // Pauses, selects the item and opens the transition panel.
    Q_INVOKABLE void transitionAt(const QString& itemId);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The Escape key: leaves fullscreen, else closes the panel and clears
    // the selection.
    Q_INVOKABLE void escape();
    // A key pressed in the window outside text fields and sliders; true when
    // the editor acted on it (its default action is then suppressed).
    Q_INVOKABLE bool keyPressed(int key, int modifiers);

    // A change of the store: panels about a selection that went close, and
    // the signals of what changed.
    void storeChanged();
    // A new project opens: no panel.
    void opened();
    // The project is left: no panel, without a word.
    void reset() { m_openPanel.clear(); }

  signals:
    void documentChanged();
    void historyChanged();
    void selectionChanged();
    void panelChanged();

  private:
    std::optional<std::string> shownSelection() const;
    // One edit on the selected item; `op` gives the id to select afterwards.
    void
    editSelected(const std::function<std::optional<std::string>(Project&, const std::string&)>& op,
                 const QString& toast);

    TransportController& m_transport;
    ArrangementController& m_arrangement;
    SheetsController& m_sheets;
    EditorStore& m_store;
    MediaSources& m_media;
    Toast& m_toast;
    const ProgramCaptions* m_captions = nullptr;
    QString m_openPanel;
    RowModel m_assets{{"assetId", "kind", "kindName", "thumb", "durationText"}};
    RowModel m_infoRows{{"label", "value"}};
    // What the signals last told about.
    struct DocumentKey {
        const Project* project = nullptr;
        std::optional<std::string> selectedId;
        bool playing = false;
        bool operator==(const DocumentKey&) const = default;
    } m_lastDocument;
    std::pair<bool, bool> m_lastHistory{false, false};
};

} // namespace ruvo
