#pragma once

// The export dialog's state: the chosen resolution and frame rate, and the
// phase of the run (pick, run with its progress, done with where the file
// went, error with why). The sheet in QML binds to these properties and
// calls the intents; every decision is taken here.
//
// Interface thread only. The run and the save are given at construction;
// reports of a run that was cancelled or superseded are ignored. A cancelled
// run may still be drawing its last frames: a new run starts only once it
// has reported its end, so two runs never overlap.
//
// Exposed to QML by the interface module, which registers it.

#include "document.h"
#include "export_run.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>

namespace ruvo::exporting {

class ExportDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int resolution READ resolution NOTIFY choicesChanged)
    Q_PROPERTY(int frameRate READ frameRate NOTIFY choicesChanged)
    Q_PROPERTY(bool evenLoudness READ evenLoudness NOTIFY choicesChanged)
    Q_PROPERTY(QString evenLoudnessLabel READ evenLoudnessLabel CONSTANT)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel CONSTANT)
    Q_PROPERTY(QVariantList resolutionChoices READ resolutionChoices CONSTANT)
    Q_PROPERTY(QString frameRateLabel READ frameRateLabel CONSTANT)
    Q_PROPERTY(QVariantList frameRateChoices READ frameRateChoices CONSTANT)
    Q_PROPERTY(QString where READ where NOTIFY phaseChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY phaseChanged)
    Q_PROPERTY(bool canShowFile READ canShowFile NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    Q_PROPERTY(bool closable READ closable NOTIFY phaseChanged)

  public:
    enum class Phase { Pick, Run, Done, Error };

    ExportDialog(Project project, ExportRunner run, VideoSaver save, QObject* parent = nullptr);

    QString title() const { return QStringLiteral("Guardar video"); }
    int resolution() const { return m_resolution; }
    int frameRate() const { return m_frameRate; }
    // "Volumen uniforme": the mix brought to the networks' loudness; on
    // unless switched off.
    bool evenLoudness() const { return m_evenLoudness; }
    QString evenLoudnessLabel() const { return QStringLiteral("Volumen uniforme"); }
    // "pick", "run", "done" or "error".
    QString phase() const;
    Phase phaseValue() const { return m_phase; }
    double progress() const { return m_progress; }
    // round(progress x 100).
    int percent() const;
    // "37%".
    QString percentText() const { return QString::number(percent()) + QLatin1Char('%'); }
    // The two choice groups: their labels, and each choice as {label, value}
    // in the order shown.
    QString resolutionLabel() const { return QStringLiteral("Resolución"); }
    QVariantList resolutionChoices() const;
    QString frameRateLabel() const { return QStringLiteral("Cuadros por segundo"); }
    QVariantList frameRateChoices() const;
    QString where() const { return m_saved.label; }
    // Done, but not where the user chose: which file could not be written
    // and why, before where the video went instead.
    QString notice() const { return m_phase == Phase::Done ? m_saved.notice : QString(); }
    // Whether "Mostrar en la carpeta" shows the video that went elsewhere.
    bool canShowFile() const;
    // "No se pudo guardar: " and the failure's message, in the error phase.
    QString errorText() const;
    // False while running: Escape and the backdrop do nothing then.
    bool closable() const { return m_phase != Phase::Run; }

    // 720, 1080 or 2160; 30 or 60. Only while picking.
    Q_INVOKABLE void chooseResolution(int shortSide);
    Q_INVOKABLE void chooseFrameRate(int fps);
    Q_INVOKABLE void setEvenLoudness(bool on);
    // "Guardar video": starts the export with the choices, as soon as a
    // cancelled run has ended.
    Q_INVOKABLE void start();
    // "Cancelar" while running: stops the run and goes back to the choices.
    Q_INVOKABLE void cancel();
    // "Reintentar": back to the choices, which are kept.
    Q_INVOKABLE void retry();
    // "Mostrar en la carpeta": the saved video in the file manager.
    Q_INVOKABLE void showFile();
    // The sheet's close request (Escape, backdrop, "Cancelar" while
    // picking, "Seguir editando", "Cerrar"): emits closeRequested unless
    // running.
    Q_INVOKABLE void requestClose();

  signals:
    void choicesChanged();
    void phaseChanged();
    void progressChanged();
    void closeRequested();

  private:
    void setPhase(Phase phase);
    void setProgress(double progress);
    void finished(const ExportResult& result);
    void failed(const QString& message);
    // Hands the choices to the runner.
    void launch();
    // A run of this generation has reported its end.
    void ended(std::uint64_t generation);
    // Wraps a report of the current run so that it is dropped once the run
    // is cancelled or superseded.
    template <typename F> auto forThisRun(F report);
    // The same for the run's last report, which also lets a waiting start go.
    template <typename F> auto lastOfThisRun(F report);

    Project m_project;
    ExportRunner m_run;
    VideoSaver m_save;
    int m_resolution = 1080;
    int m_frameRate = 30;
    bool m_evenLoudness = true;
    Phase m_phase = Phase::Pick;
    double m_progress = 0;
    SavedVideo m_saved;
    QString m_message;
    CancelToken m_token;
    std::uint64_t m_generation = 0;
    // A cancelled run has not yet reported its end.
    bool m_ending = false;
    // start() was asked while a cancelled run was ending.
    bool m_startWaiting = false;
    QElapsedTimer m_elapsed;
};

} // namespace ruvo::exporting
