#pragma once

// The transport of the open project: playing and pausing with sound, the
// playhead and its clock texts, and the still drawn at the playhead on the
// viewer while nothing plays. The session hands it the player it made for
// the project. Interface thread only.

#include "editor_store.h"
#include "preview_player.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class TransportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
    // Moves with every playhead tick: nothing else follows it.
    Q_PROPERTY(double playhead READ playhead NOTIFY playheadChanged)
    Q_PROPERTY(QString playheadText READ playheadText NOTIFY playheadChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(double duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)
  public:
    explicit TransportController(EditorStore& store, QObject* parent = nullptr);
    ~TransportController() override;

    EditorStore& store() { return m_store; }
    // The project's player, or null while no project is open.
    PreviewPlayer* player() const { return m_player; }
    void setPlayer(PreviewPlayer* player);

    // The viewer's surface, or null when it goes. The still at the playhead
    // is drawn on it at once.
    void setViewer(PreviewSurface* viewer);
    PreviewSurface* viewer() const { return m_viewer; }
    // The viewer changed size: the still is drawn again at once.
    void viewerResized();

    double playhead() const { return m_store.playhead(); }
    QString playheadText() const;
    bool playing() const { return m_store.playing(); }
    QString playLabel() const;
    bool empty() const { return durationMicros() <= 0; }
    double duration() const { return durationMicros(); }
    Micros durationMicros() const;
    QString durationText() const;

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seek(double micros);
    // Moves the playhead by `by`, within the project.
    void step(Micros by);
    void pause();
    // Stops the player whether or not it plays, and the playing flag.
    void stop();

    // A change of the store: the signals that changed, and the still.
    void storeChanged();

  signals:
    void playheadChanged();
    void stateChanged();
    // The viewer is about to change: display-frame requests made on it go.
    void viewerChanging();

  private:
    Micros stillTime() const;
    void scheduleStill();
    void renderStillNow();
    void cancelStill();

    EditorStore& m_store;
    PreviewPlayer* m_player = nullptr;
    PreviewSurface* m_viewer = nullptr;
    int m_stillRequest = 0; // the pending display-frame callback, 0 for none
    // What the last still was asked for, to ask again only on a change.
    struct StillKey {
        const Project* project = nullptr;
        Micros playhead = -1;
        bool playing = false;
        bool operator==(const StillKey&) const = default;
    } m_lastStill;
    // What the signals last told about.
    Micros m_lastPlayhead = 0;
    struct State {
        bool playing = false;
        Micros duration = 0;
        bool operator==(const State&) const = default;
    } m_lastState;
};

} // namespace ruvo
