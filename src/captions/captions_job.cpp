/*
 * Runs a captions job from the project's sound to installed subtitles. start takes a snapshot and
 * a new generation number, has the speech audio prepared, and passes the samples to the speech
 * service, whose callbacks lead to progress, install or fail. Those three drop a call whose
 * generation is no longer the current one, so starting again or cancelling silences the earlier
 * job.
 */
#include "captions_job.h"

#include "caption_building.h"
#include "caption_fit.h"
#include "counted.h"
#include "follow_speech.h"
#include "speech_audio.h"
#include "subtitle_edits.h"

#include <QDebug>
#include <QRegularExpression>

namespace ruvo::captions {

// An unknown phase reads as preparing the audio.
QString phaseText(const QString& phase) {
    if (phase == QLatin1String("download"))
        return QStringLiteral("Descargando el modelo de voz (solo la primera vez)…");
    if (phase == QLatin1String("listen")) return QStringLiteral("Escuchando y escribiendo…");
    return QStringLiteral("Preparando el audio…");
}

// Matches anywhere in the text and in either case, so "Failed to fetch" gives the connection
// advice. Other errors are shown with their own text after the prefix.
QString failureMessage(const QString& error) {
    static const QRegularExpression downloadLike(
        QStringLiteral("fetch|network|Failed to load|404|ERR_"),
        QRegularExpression::CaseInsensitiveOption);
    if (downloadLike.match(error).hasMatch())
        return QStringLiteral(
            "No se pudo descargar el modelo de voz. Revisa tu conexión e inténtalo de nuevo.");
    return QStringLiteral("No se pudieron generar: ") + error;
}

CaptionsJob::CaptionsJob(EditorStore& store, MediaSources& sources, SpeechService& speech,
                         std::function<void(const QString&)> notify, QObject* parent)
    : QObject(parent), m_store(store), m_sources(sources), m_speech(speech),
      m_notify(std::move(notify)) {}

void CaptionsJob::startCaptions(const QVariant& language, const QString& style, double y) {
    std::optional<std::string> id;
    // A null from QML leaves the id empty, which asks for detection.
    if (!language.isNull() && language.isValid()) id = language.toString().toStdString();
    start(std::move(id), style.toStdString(), y);
}

void CaptionsJob::start(std::optional<std::string> language, std::string style, double y) {
    if (!m_store.project()) return;
    // The job holds on to this snapshot, so edits made while it runs change neither the frame the
    // lines are measured for nor the id checked at the end.
    const Snapshot project = *m_store.project();
    const int generation = ++m_generation;
    m_status = QStringLiteral("running");
    m_phase = QStringLiteral("audio");
    m_k = 0;
    m_detail.clear();
    m_message.clear();
    m_damagedModel = false;
    emit stateChanged();

    prepareSpeechAudio(
        m_sources, *project, this,
        [this, generation, project, language = std::move(language), style = std::move(style),
         y](Outcome<SpeechSamples> samples) mutable {
            // Checked before the outcome, so a late error from a replaced job is not shown as the
            // new job's.
            if (!current(generation)) return;
            if (!samples.ok()) return fail(generation, SpeechFailure{samples.error});
            m_speech.transcribeChunks(
                std::move(*samples.value), language,
                [this, generation](const SpeechProgress& report) { progress(generation, report); },
                [this, generation, project, style, y](std::vector<RecognizedWord> words) {
                    install(generation, *project, style, y, std::move(words));
                },
                [this, generation](const SpeechFailure& failure) { fail(generation, failure); });
        });
}

void CaptionsJob::progress(int generation, const SpeechProgress& report) {
    if (!current(generation)) return;
    m_phase = QString::fromStdString(report.phase);
    m_k = report.k;
    m_detail = report.detail ? QString::fromStdString(*report.detail) : QString();
    emit stateChanged();
}

void CaptionsJob::install(int generation, const Project& project, const std::string& style,
                          double y, std::vector<RecognizedWord> words) {
    if (!current(generation)) return;
    const std::vector<CaptionGroup> groups = groupWords(words, lineRule(project, style));
    // Nothing but blank words also ends here, and the subtitles already in the project are left
    // alone.
    if (groups.empty()) {
        m_status = QStringLiteral("error");
        m_message = QStringLiteral("No se escuchó voz en el video.");
        emit stateChanged();
        return;
    }
    const auto& open = m_store.project();
    // Another project may have been opened during recognition; the result is then dropped without
    // a message rather than put into the wrong one.
    if (!open || (*open)->id != project.id) {
        m_status = QStringLiteral("idle");
        emit stateChanged();
        return;
    }
    std::vector<TextItem> items = buildSubtitleItems(groups, style, y);
    // The items are captured by reference, which relies on edit running the function before it
    // returns.
    m_store.edit([&items](Project& working) {
        attachWordSources(working, items);
        installSubtitles(working, items);
    });
    m_status = QStringLiteral("done");
    m_count = static_cast<int>(groups.size());
    emit stateChanged();
    if (m_notify)
        m_notify(QStringLiteral("Listo: %1. Toca uno para corregir el texto.")
                     .arg(counted(m_count, QStringLiteral("subtítulo"),
                                  QStringLiteral("subtítulos"))));
}

// Logs the original text, since the panel may show a friendlier message in its place. The
// damaged-model flag outranks the text, so such a failure is not reported as a connection problem
// even if its wording matches one.
void CaptionsJob::fail(int generation, const SpeechFailure& failure) {
    if (!current(generation)) return;
    const QString text = QString::fromStdString(failure.text);
    qCritical().noquote() << "[subtítulos]" << text;
    m_status = QStringLiteral("error");
    m_damagedModel = failure.damagedModel;
    m_message = m_damagedModel ? QString::fromUtf8(kDamagedModelMessage) : failureMessage(text);
    emit stateChanged();
}

void CaptionsJob::forgetModel() {
    // A job under way would be left without its worker.
    cancelCaptions();
    m_speech.forgetModel();
}

void CaptionsJob::cancelCaptions() {
    // Raised before the worker is stopped, so that whatever the ending worker still reports is
    // already out of date.
    ++m_generation;
    m_speech.terminateWorker();
    m_status = QStringLiteral("idle");
    m_k = 0;
    emit stateChanged();
}

} // namespace ruvo::captions
