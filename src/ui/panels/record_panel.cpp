#include "record_panel.h"

#include "editing_controller.h"
#include "host_error.h"
#include "import_controller.h"
#include "media_error.h"
#include "voice_takes.h"

#include <QFile>
#include <QLocale>
#include <QUrl>

#include <cstdio>

namespace ruvo {

namespace {

// The sound the preview plays, taken out of a take recorded while it plays.
std::shared_ptr<OutputTap> playerTap(EditingController* editing) {
    PreviewPlayer* player = editing ? editing->transport().player() : nullptr;
    return player ? player->outputTap() : nullptr;
}

constexpr std::chrono::milliseconds kTick{200};

} // namespace

QString takeName(const QTime& time, const QString& extension) {
    return "Voz " + QLocale(QStringLiteral("es_MX")).toString(time, QLocale::ShortFormat) + "." +
           extension;
}

QString elapsedText(std::chrono::milliseconds elapsed) {
    const long long seconds = elapsed.count() / 1000;
    return QString::number(seconds / 60) + ":" +
           QString::number(seconds % 60).rightJustified(2, '0');
}

RecordPanel::RecordPanel(QObject* parent) : PanelModel(parent) {
    setup({[] { return std::make_unique<QtRestartableTimer>(); },
           [] { return QTime::currentTime(); },
           {}});
}

RecordPanel::~RecordPanel() {
    // The panel closing while recording still adds the take; nothing is
    // told of the state of a panel that is going.
    m_closing = true;
    if (m_recorder) stop();
}

void RecordPanel::setup(Setup setup) {
    m_setup = std::move(setup);
}

RecordPanel::State RecordPanel::state() const {
    if (m_recorder) return State::Recording;
    return m_error ? State::Error : State::Idle;
}

QString RecordPanel::message() const {
    if (!m_error || m_recorder) return {};
    return "No pudimos usar el micrófono. Revisa el permiso de micrófono de Ruvo. (" + *m_error +
           ")";
}

QString RecordPanel::status() const {
    switch (state()) {
    case State::Recording:
        return QStringLiteral("Grabando… toca para terminar");
    case State::Error:
        return message();
    case State::Idle:
        break;
    }
    return QStringLiteral("La voz entra en la pista de audio, donde está el cabezal.");
}

void RecordPanel::toggle() {
    if (m_recorder)
        stop();
    else
        start();
}

void RecordPanel::start() {
    if (!store()) return;
    m_placeAt = store()->playhead();
    const QString name = takeName(m_setup.now(), QString::fromLatin1(VoiceRecorder::kExtension));
    const auto takes =
        m_setup.folder.empty() && imports() ? imports()->takesFolder() : m_setup.folder;
    try {
        m_take = newTakeFolder(takes) / QFile::encodeName(name).toStdString();
    } catch (const host::HostError& failure) {
        // The program's own folders stay out of the panel.
        std::fprintf(stderr, "[voz] %s\n", failure.what());
        m_error = QStringLiteral("no se pudo preparar la carpeta de las grabaciones");
        emit changed();
        return;
    }
    try {
        // The preview may play while the voice is recorded; its sound is
        // taken out of the take.
        m_recorder = std::make_unique<VoiceRecorder>(m_take, playerTap(editing()));
    } catch (const MediaError& failure) {
        removeTake(m_take);
        m_error = QString::fromStdString(failure.what());
        emit changed();
        return;
    }
    m_error.reset();
    m_elapsed = std::chrono::milliseconds(0);
    m_timer = m_setup.timer();
    tick();
    emit changed();
}

void RecordPanel::tick() {
    // The timer is single-shot: each tick starts the next one, as its last
    // step, since starting replaces the callback that is running.
    m_timer->start(kTick, [this] {
        m_elapsed += kTick;
        emit changed();
        tick();
    });
}

void RecordPanel::stop() {
    m_timer.reset();
    std::unique_ptr<VoiceRecorder> recorder = std::move(m_recorder);
    std::optional<VoiceRecorder::Take> take;
    try {
        take = recorder->stop();
    } catch (const MediaError& failure) {
        m_error = QString::fromStdString(failure.what());
    }
    recorder.reset();
    if (!m_closing) emit changed();
    if (!take) return removeTake(m_take);
    const QString file = QFile::decodeName(take->file.c_str());
    if (!m_closing) emit recorded(file, m_placeAt);
    if (ImportController* import = imports())
        import->importFiles({QUrl::fromLocalFile(file)}, m_placeAt, QStringLiteral("audio"),
                            [taken = take->file](bool stillRead) {
                                if (!stillRead) removeTake(taken);
                            });
    if (EditingController* screen = editing()) screen->closePanel();
}

} // namespace ruvo
