#pragma once

// The recording panel: idle, recording or error; the 200 ms clock of the
// take; the take's name; and handing the take to the editor's import on the
// audio lane at the playhead of the moment it started, which removes the
// take once its copy is in the project. Closing the panel while recording
// (destroying the controller) still adds the take. Interface thread only.

#include "panel_model.h"
#include "restartable_timer.h"
#include "voice_recorder.h"

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <memory>

namespace ruvo {

// "Voz 14:05.webm": the local time in the Mexican Spanish short style.
QString takeName(const QTime& time, const QString& extension);
// "m:ss" of whole elapsed seconds, minutes not padded.
QString elapsedText(std::chrono::milliseconds elapsed);

class RecordPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::RecordPanel::State state READ state NOTIFY changed)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY changed)
    // The error line, "" unless in error.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The line under the button: what recording does, or the error.
    Q_PROPERTY(QString status READ status NOTIFY changed)
  public:
    enum class State { Idle, Recording, Error };
    Q_ENUM(State)

    struct Setup {
        std::function<std::unique_ptr<RestartableTimer>()> timer;
        std::function<QTime()> now;
        // Where takes are written before the import copies them; empty for
        // the editor's takes folder.
        std::filesystem::path folder;
    };
    // With Qt timers, the local clock and the editor's takes folder.
    explicit RecordPanel(QObject* parent = nullptr);
    ~RecordPanel() override;
    void setup(Setup setup);

    bool hasSubject() const override { return project() != nullptr; }
    State state() const;
    QString elapsed() const { return elapsedText(m_elapsed); }
    QString message() const;
    QString status() const;

    // The button: starts in idle or error, stops while recording.
    Q_INVOKABLE void toggle();

  signals:
    // A take handed over: its file and where it goes on the timeline.
    void recorded(const QString& file, double atMicros);

  private:
    void start();
    void tick();
    void stop();

    Setup m_setup;
    std::unique_ptr<RestartableTimer> m_timer;
    std::unique_ptr<VoiceRecorder> m_recorder;
    std::filesystem::path m_take; // the file of the take recorded last
    std::chrono::milliseconds m_elapsed{0};
    Micros m_placeAt = 0;
    std::optional<QString> m_error;
    bool m_closing = false;
};

} // namespace ruvo
