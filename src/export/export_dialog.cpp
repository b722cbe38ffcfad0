/*
 * Drives an export from the choices to the saved file through the phases Pick, Run, Done and
 * Error. launch() hands the project to the runner, finished() passes the resulting bytes to the
 * saver, and the saver's answer sets the next phase. Callbacks are tied to a generation number,
 * which lets the dialog ignore reports of a cancelled run. A start made while such a run is still
 * ending waits in phase Run until ended() launches it.
 */
#include "export_dialog.h"

#include "export_file_name.h"
#include "file_manager.h"

#include <QPointer>
#include <QVariantMap>
#include <QtDebug>

#include <cmath>

namespace ruvo::exporting {

ExportDialog::ExportDialog(Project project, ExportRunner run, VideoSaver save, QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_run(std::move(run)),
      m_save(std::move(save)) {}

QString ExportDialog::phase() const {
    switch (m_phase) {
    case Phase::Pick:
        return QStringLiteral("pick");
    case Phase::Run:
        return QStringLiteral("run");
    case Phase::Done:
        return QStringLiteral("done");
    case Phase::Error:
        return QStringLiteral("error");
    }
    return {};
}

namespace {

QVariantList choices(std::initializer_list<std::pair<const char*, int>> offered) {
    QVariantList list;
    for (const auto& [label, value] : offered)
        list.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                                {QStringLiteral("value"), value}});
    return list;
}

} // namespace

QVariantList ExportDialog::resolutionChoices() const {
    return choices({{"720p", 720}, {"1080p", 1080}, {"4K", 2160}});
}

QVariantList ExportDialog::frameRateChoices() const {
    return choices({{"30", 30}, {"60", 60}});
}

int ExportDialog::percent() const {
    return static_cast<int>(std::lround(m_progress * 100));
}

QString ExportDialog::errorText() const {
    return m_phase == Phase::Error ? QStringLiteral("No se pudo guardar: ") + m_message : QString();
}

void ExportDialog::chooseResolution(int shortSide) {
    if (m_phase != Phase::Pick || m_resolution == shortSide) return;
    // The same sides that resolutionChoices() offers; a new one has to be added in both places.
    if (shortSide != 720 && shortSide != 1080 && shortSide != 2160) return;
    m_resolution = shortSide;
    emit choicesChanged();
}

void ExportDialog::chooseFrameRate(int fps) {
    if (m_phase != Phase::Pick || m_frameRate == fps) return;
    if (fps != 30 && fps != 60) return;
    m_frameRate = fps;
    emit choicesChanged();
}

void ExportDialog::setEvenLoudness(bool on) {
    if (m_phase != Phase::Pick || m_evenLoudness == on) return;
    m_evenLoudness = on;
    emit choicesChanged();
}

// Wraps a callback so that it does nothing once the dialog is destroyed or the generation has
// moved on; the number is copied at wrapping time. The definition stands before its uses because
// an auto return type must be deduced first.
template <typename F> auto ExportDialog::forThisRun(F report) {
    return [self = QPointer(this), generation = m_generation, report](auto&&... args) {
        if (!self || self->m_generation != generation) return;
        report(*self, std::forward<decltype(args)>(args)...);
    };
}

template <typename F> auto ExportDialog::lastOfThisRun(F report) {
    // For the runner's closing reports, success or failure: a stale one is not passed on, but
    // still tells ended() that its run is over.
    return [self = QPointer(this), generation = m_generation, report](auto&&... args) {
        if (!self) return;
        if (self->m_generation == generation) {
            report(*self, std::forward<decltype(args)>(args)...);
            return;
        }
        self->ended(generation);
    };
}

void ExportDialog::start() {
    if (m_phase != Phase::Pick) return;
    // Set directly, because setProgress() ignores values until the phase is Run.
    m_progress = 0;
    setPhase(Phase::Run);
    emit progressChanged();
    if (m_ending) {
        m_startWaiting = true;
        return;
    }
    launch();
}

void ExportDialog::launch() {
    // Raised before the callbacks are wrapped below, since they copy it. The new token keeps an
    // earlier cancel from stopping this run.
    ++m_generation;
    m_token = std::make_shared<std::atomic<bool>>(false);
    m_elapsed.start();
    ExportOptions options{m_resolution, m_frameRate, m_token,
                          forThisRun([](ExportDialog& d, double p) { d.setProgress(p); }),
                          m_evenLoudness};
    m_run(m_project, std::move(options),
          lastOfThisRun([](ExportDialog& d, const ExportResult& r) { d.finished(r); }),
          lastOfThisRun([](ExportDialog& d, const ExportFailure& f) {
              // A run that ends as cancelled while its generation is still current is no error, so
              // the choices come back.
              if (f.cancelled())
                  d.setPhase(Phase::Pick);
              else
                  d.failed(f.message);
          }));
}

void ExportDialog::ended(std::uint64_t generation) {
    // Only the cancelled run can be ending while another generation is
    // current; whatever it reports is dropped.
    if (!m_ending || generation >= m_generation) return;
    // If run 1 is cancelled, the generation becomes 2; its last report calls ended(1), and a
    // waiting start then launches as 3.
    m_ending = false;
    if (!m_startWaiting) return;
    m_startWaiting = false;
    launch();
}

void ExportDialog::finished(const ExportResult& result) {
    qInfo().noquote() << exportSummary(result, m_elapsed.elapsed() / 1000.0);
    m_save(result.bytes, exportFileName(QString::fromStdString(m_project.name)),
           forThisRun([](ExportDialog& d, const std::optional<SavedVideo>& saved) {
               // An empty answer is not a failure: the dialog goes back to the choices without a
               // message.
               if (!saved) return d.setPhase(Phase::Pick);
               d.m_saved = *saved;
               d.setPhase(Phase::Done);
           }),
           forThisRun([](ExportDialog& d, const QString& message) { d.failed(message); }));
}

void ExportDialog::failed(const QString& message) {
    m_message = message;
    setPhase(Phase::Error);
}

void ExportDialog::cancel() {
    if (m_phase != Phase::Run) return;
    // A waiting start has launched nothing yet, so dropping the wait is enough; m_ending stays set
    // for the earlier run.
    if (m_startWaiting) {
        m_startWaiting = false;
    } else {
        m_token->store(true);
        // From here on the reports of this run are stale, whatever the runner still sends.
        ++m_generation;
        m_ending = true;
    }
    setPhase(Phase::Pick);
}

void ExportDialog::retry() {
    if (m_phase == Phase::Error) setPhase(Phase::Pick);
}

bool ExportDialog::canShowFile() const {
    return !notice().isEmpty() && !m_saved.file.empty();
}

void ExportDialog::showFile() {
    // Asked again here, so a call without a saved file does nothing.
    if (canShowFile()) host::showInFileManager(m_saved.file);
}

void ExportDialog::requestClose() {
    if (closable()) emit closeRequested();
}

void ExportDialog::setPhase(Phase phase) {
    m_phase = phase;
    emit phaseChanged();
}

void ExportDialog::setProgress(double progress) {
    // Values outside Run are dropped, and an equal value sends no signal.
    if (m_phase != Phase::Run || progress == m_progress) return;
    m_progress = progress;
    emit progressChanged();
}

} // namespace ruvo::exporting
