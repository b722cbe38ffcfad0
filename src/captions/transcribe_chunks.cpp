/*
 * Turns one recording into timed words by feeding its chunks to a speech worker one at a time.
 * transcribeChunks prepares a Job and posts a load request; the worker's ready message starts the
 * first run, and each matching result stores its words and sends the next chunk. The two listeners
 * share ownership of the Job, whose `over` flag makes it ignore whatever arrives after its end.
 * The worker is kept when a job ends normally, so a later call reuses it.
 */
#include "transcribe_chunks.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace ruvo::captions {

namespace {

// A volunteer subtitling community whose credit the model has learnt to
// write over quiet passages.
constexpr const char* kCreditDomain = "amara.org";

} // namespace

bool isCreditLine(const std::string& text) {
    // The domain is escaped so that its dot matches only a dot. The pattern is not anchored: a
    // credit anywhere in the text counts.
    static const QRegularExpression pattern(
        QRegularExpression::escape(QString::fromLatin1(kCreditDomain)) +
            QStringLiteral(
                "|subt[ií]tul(os|ado)s?\\s+(realizados\\s+)?por|suscr[ií]bete|gracias por ver"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

std::string downloadDetail(std::int64_t loaded, std::int64_t total) {
    const auto megabytes = [](std::int64_t bytes) {
        // Megabytes are decimal. 34500000 bytes give floor(34.5 + 0.5) = 35, and 198400000 give
        // floor(198.9) = 198.
        return std::to_string(static_cast<std::int64_t>(std::floor(bytes / 1e6 + 0.5)));
    };
    return megabytes(loaded) + " de " + megabytes(total) + " MB";
}

int nextRequestId() {
    static int counter = 0;
    return ++counter;
}

// One call of transcribeChunks, fed by the worker's messages.
struct SpeechService::Job {
    SpeechSamples samples;
    std::optional<std::string> language;
    std::vector<SpeechChunk> chunks;
    std::size_t index = 0;
    bool ready = false;
    // Results with another id are ignored, so this must be set before the run is posted.
    int waitingFor = 0; // the request id of the run under way
    std::vector<RecognizedWord> words;
    std::function<void(const SpeechProgress&)> progress;
    std::function<void(std::vector<RecognizedWord>)> done;
    std::function<void(SpeechFailure)> failed;
    bool over = false;

    void finish(const SpeechFailure& failure) {
        // The first ending wins: a failure reported after the words were delivered, or after
        // another failure, reaches nobody.
        if (over) return;
        over = true;
        failed(failure);
    }

    void sendNext(SpeechWorker& worker) {
        const std::size_t count = chunks.size();
        // Reached after the last chunk, or at once when the recording gave no chunks, in which
        // case done receives an empty list.
        if (index == count) {
            over = true;
            progress({"listen", 1, std::nullopt});
            return done(std::move(words));
        }
        progress({"listen",
                  static_cast<double>(index) / static_cast<double>(std::max<std::size_t>(1, count)),
                  std::nullopt});
        const SpeechChunk& chunk = chunks[index];
        waitingFor = nextRequestId();
        std::vector<float> audio(samples.begin() + static_cast<std::ptrdiff_t>(chunk.from),
                                 samples.begin() + static_cast<std::ptrdiff_t>(chunk.to));
        worker.post(RunMessage{waitingFor, std::move(audio), language});
    }

    void take(const ResultMessage& result) {
        // The worker times words from the start of the chunk it was given. A chunk starting at
        // sample 3 * kSpeechRate has offset 3, so a word at 0.5 lands at 3.5.
        const double offset = static_cast<double>(chunks[index].from) / kSpeechRate;
        std::string joined;
        for (const RecognizedWord& word : result.words)
            joined += word.text;
        // The chunk is judged as a whole: one match drops every word in it. The words are joined
        // without separators, so the spaces the pattern asks for must come from the words' own
        // text.
        if (!isCreditLine(joined))
            for (const RecognizedWord& word : result.words)
                words.push_back({word.text, word.start + offset, word.end + offset});
        ++index;
    }

    void receive(SpeechWorker& worker, const FromWorker& message) {
        if (over) return;
        if (const auto* error = std::get_if<ErrorMessage>(&message)) return finish(error->failure);
        if (const auto* download = std::get_if<DownloadMessage>(&message)) {
            // Once the model is ready the job reports only the listen phase, so progress does not
            // fall back to downloading.
            if (ready) return;
            std::optional<std::string> detail;
            // A total of 0 leaves the detail out, while the fraction is still passed on.
            if (download->total != 0) detail = downloadDetail(download->loaded, download->total);
            return progress({"download", download->k, detail});
        }
        if (std::holds_alternative<ReadyMessage>(message)) {
            // A repeated ready message must not send the current chunk a second time.
            if (ready) return;
            ready = true;
            return sendNext(worker);
        }
        const auto& result = std::get<ResultMessage>(message);
        if (!ready || result.id != waitingFor) return; // a late answer of an abandoned job
        take(result);
        sendNext(worker);
    }
};

SpeechService::SpeechService(std::function<SpeechWorkerOptions()> options)
    : m_options(std::move(options)) {}

SpeechService::~SpeechService() = default;

void SpeechService::transcribeChunks(SpeechSamples samples, std::optional<std::string> language,
                                     std::function<void(const SpeechProgress&)> progress,
                                     std::function<void(std::vector<RecognizedWord>)> done,
                                     std::function<void(SpeechFailure)> failed) {
    if (!m_worker) m_worker = std::make_unique<SpeechWorker>(m_options());
    auto job = std::make_shared<Job>();
    // The split has to come before the samples are moved into the job on the next line.
    job->chunks = splitSpeechChunks(samples);
    job->samples = std::move(samples);
    job->language = std::move(language);
    job->progress = std::move(progress);
    job->done = std::move(done);
    job->failed = std::move(failed);
    SpeechWorker* worker = m_worker.get();
    worker->setListener(
        [job, worker](const FromWorker& message) { job->receive(*worker, message); },
        [this, job](const QString& failure) {
            // A failed thread takes the worker with it; the
            // handle is still on the stack.
            m_worker.release()->deleteLater();
            // m_worker is already empty here, so a new job started from the failed callback makes
            // a fresh worker.
            job->finish(SpeechFailure{failure.isEmpty() ? "El motor de voz se detuvo."
                                                        : failure.toStdString()});
        });
    job->progress({"download", 0, std::nullopt});
    // No audio goes out yet: the first chunk waits for the ready message, also when the worker is
    // being reused.
    worker->post(LoadMessage{});
}

void SpeechService::terminateWorker() {
    m_worker.reset();
}

void SpeechService::forgetModel() {
    // The worker's thread is done with the files once the handle is gone.
    terminateWorker();
    // The options are asked for again, so the source is the one in force now, not the one the
    // worker was made with.
    removeModelFiles(m_options().source);
}

} // namespace ruvo::captions
