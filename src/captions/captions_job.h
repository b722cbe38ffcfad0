#pragma once

// The one captions job of the program: speech audio, recognition on the
// speech worker, caption building, and the subtitles installed in one
// undoable edit. Its state is read-only properties for the panel to bind;
// the ui module registers the single instance with QML.
//
// Interface thread only. A job is current while the generation counter
// keeps the value it took at the start; every continuation checks it
// before touching the state.

#include "editor_store.h"
#include "media_sources.h"
#include "transcribe_chunks.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>

namespace ruvo::captions {

// The Spanish text of a phase ("audio", "download", "listen").
QString phaseText(const QString& phase);

// The user's message for a failure's own text.
QString failureMessage(const QString& error);

// The user's message for model files that stay damaged.
inline constexpr const char* kDamagedModelMessage =
    "El modelo de voz está dañado; vuelve a descargarlo.";

class CaptionsJob : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QString phaseText READ currentPhaseText NOTIFY stateChanged)
    Q_PROPERTY(double k READ k NOTIFY stateChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Whether the error is model files that would not load even fetched
    // again, which only downloading them all afresh mends.
    Q_PROPERTY(bool damagedModel READ damagedModel NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)

  public:
    // `notify` shows an info toast.
    CaptionsJob(EditorStore& store, MediaSources& sources, SpeechService& speech,
                std::function<void(const QString&)> notify, QObject* parent = nullptr);

    QString status() const { return m_status; }
    QString phase() const { return m_phase; }
    QString currentPhaseText() const { return phaseText(m_phase); }
    double k() const { return m_k; }
    QString detail() const { return m_detail; }
    QString message() const { return m_message; }
    bool damagedModel() const { return m_damagedModel; }
    int count() const { return m_count; }
    int generation() const { return m_generation; }

    // `language` is a language id or null for detection.
    Q_INVOKABLE void startCaptions(const QVariant& language, const QString& style, double y);
    Q_INVOKABLE void cancelCaptions();
    void start(std::optional<std::string> language, std::string style, double y);
    // Cancels any job and deletes the cached model files, so that the next
    // start downloads them all again.
    void forgetModel();

  signals:
    void stateChanged();

  private:
    bool current(int generation) const { return generation == m_generation; }
    void progress(int generation, const SpeechProgress& report);
    void install(int generation, const Project& project, const std::string& style, double y,
                 std::vector<RecognizedWord> words);
    void fail(int generation, const SpeechFailure& failure);

    EditorStore& m_store;
    MediaSources& m_sources;
    SpeechService& m_speech;
    std::function<void(const QString&)> m_notify;

    QString m_status = QStringLiteral("idle");
    QString m_phase = QStringLiteral("audio");
    double m_k = 0;
    QString m_detail;
    QString m_message;
    bool m_damagedModel = false;
    int m_count = 0;
    int m_generation = 0;
};

} // namespace ruvo::captions
