/*
 * Loads a speech recogniser on a thread of its own and runs recognition requests on it. A message
 * goes from post() through the thread's event queue to handle(), and ensure() holds it until a
 * model is loaded; the load downloads the files, opens them and falls back from the GPU setup to
 * the CPU one. Answers travel back through m_send, queued on the handle, to deliver(). abort() is
 * called across threads directly, so the flag it sets is atomic and the recogniser pointer it
 * reads is guarded by a mutex.
 */
#include "speech_worker.h"

#include "damaged_model_file.h"
#include "onnx_runtime.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

namespace ruvo::captions {

// The worker thread's side: the recogniser, its load and the download
// progress table. Everything here runs on the worker thread except
// abort(), which the interface thread calls.
class SpeechWorkerCore : public QObject {
  public:
    SpeechWorkerCore(SpeechWorkerOptions options, std::function<void(FromWorker)> send)
        : m_options(std::move(options)), m_send(std::move(send)) {}

    void handle(ToWorker message) {
        if (m_aborted) return;
        if (std::holds_alternative<LoadMessage>(message)) {
            ensure([this] { m_send(ReadyMessage{m_device}); },
                   [this](const SpeechFailure& failure) {
                       m_send(ErrorMessage{failure, std::nullopt});
                   });
            return;
        }
        // Both callbacks share this one message, so the samples, up to 480000 floats, are not
        // copied along with each std::function.
        auto run = std::make_shared<RunMessage>(std::get<RunMessage>(std::move(message)));
        ensure([this, run] { recognize(*run); },
               [this, run](const SpeechFailure& failure) {
                   m_send(ErrorMessage{failure, run->id});
               });
    }

    // The flag is set before the lock is taken. A recogniser already stored is told to stop; one
    // that open() stores later goes unused, because finishLoad() checks the flag before it calls
    // anyone.
    void abort() {
        m_aborted = true;
        const std::lock_guard lock(m_mutex);
        if (m_recognizer) m_recognizer->abort();
    }

  private:
    // A request held back until the load ends. One of the two callbacks is called then, or neither
    // after abort().
    struct Waiting {
        std::function<void()> ready;
        std::function<void(const SpeechFailure&)> failed;
    };

    // Only the first waiting request starts a load; those that arrive while it downloads just join
    // the list. A load message followed by a run is thus answered in that order once the model is
    // there.
    void ensure(std::function<void()> ready, std::function<void(const SpeechFailure&)> failed) {
        if (m_recognizer) return ready();
        m_waiting.push_back({std::move(ready), std::move(failed)});
        if (m_waiting.size() == 1) startLoad();
    }

    void startLoad() {
        // Sums are per load: a GPU attempt's files count on in the CPU
        // attempt, but a load that failed earlier counts no more.
        m_files.clear();
        // Without the runtime the model files would be fetched for nothing.
        try {
            whisper::ensureOnnxRuntime();
        } catch (const std::exception& error) {
            // A missing runtime ends the load here with no CPU attempt, since both setups depend
            // on it.
            return finishLoad(SpeechFailure{error.what()});
        }
        bool gpu = false;
        try {
            gpu = whisper::gpuAvailable();
        } catch (const std::exception&) {
            // A probe that fails means no GPU.
        }
        if (gpu) return loadSetup(kGpuSetup);
        loadSetup(kCpuSetup);
    }

    // `refetched` once a damaged file of this setup was fetched again.
    void loadSetup(const ModelSetup& setup, bool refetched = false) {
        // The previous attempt may be the caller, still on the stack.
        if (m_download) m_download.release()->deleteLater();
        m_download = std::make_unique<ModelDownload>(m_options.downloadStall);
        m_download->fetch(
            m_options.source, modelFiles(setup),
            [this](const std::string& file, qint64 loaded, qint64 total) {
                progress(file, loaded, total);
            },
            [this, setup, refetched](QString error) {
                if (m_aborted) return;
                // One load makes at most four attempts: the GPU setup, the same again after a
                // damaged file, then the CPU setup with a second try of its own.
                std::optional<SpeechFailure> failure;
                if (!error.isEmpty())
                    failure = SpeechFailure{error.toStdString()};
                else
                    failure = open(setup);
                if (!failure) return finishLoad({});
                // open() has already tried to delete the damaged file, so this fetch can replace
                // it. The flag passed on stops a file that arrives damaged every time from looping
                // for ever.
                if (failure->damagedModel && !refetched) {
                    qWarning().noquote() << "[voz] se descarga de nuevo el modelo dañado:"
                                         << QString::fromStdString(failure->text);
                    return loadSetup(setup, true);
                }
                // Any failure of the GPU setup leads here, a failed download included. The CPU
                // setup starts with refetched false again.
                if (setup.gpu) {
                    qWarning().noquote() << "WebGPU no disponible para Whisper, uso WASM"
                                         << QString::fromStdString(failure->text);
                    return loadSetup(kCpuSetup);
                }
                finishLoad(failure);
            });
    }

    // The recogniser of the cached files; the failure, or nothing. A file
    // the recogniser cannot use is removed, so the next download fetches it.
    std::optional<SpeechFailure> open(const ModelSetup& setup) {
        const auto& cache = m_options.source.cache;
        try {
            whisper::RecognizerOptions options;
            options.threads = m_options.threads;
            options.gpu = setup.gpu;
            auto recognizer = std::make_unique<whisper::WhisperRecognizer>(
                cache, cache / modelPartFile("encoder_model", setup.encoder),
                cache / modelPartFile("decoder_model_merged", setup.decoder), options);
            // The lock covers only the hand-over. Building the recogniser happens before it, so
            // abort() on the interface thread does not wait for a model to load.
            const std::lock_guard lock(m_mutex);
            m_recognizer = std::move(recognizer);
            m_device = setup.gpu ? "webgpu" : "wasm";
            return std::nullopt;
        } catch (const whisper::DamagedModelFile& error) {
            std::error_code removed;
            // The error_code overload does not throw when the file cannot be deleted; the damage
            // is still reported, and the failed removal only logged.
            std::filesystem::remove(error.file(), removed);
            if (removed)
                qWarning().noquote()
                    << "[voz] no se pudo borrar" << QFile::decodeName(error.file().c_str())
                    << QString::fromStdString(removed.message());
            return SpeechFailure{error.what(), true};
        } catch (const std::exception& error) {
            return SpeechFailure{error.what()};
        }
    }

    // Nothing for a load that succeeded.
    void finishLoad(const std::optional<SpeechFailure>& failure) {
        // The list must be empty before the next ensure(), which starts a load only when its entry
        // is the first. After a failure this is what lets a later message try again.
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const Waiting& entry : waiting) {
            // Checked for each entry, as abort() may come while an earlier one is being
            // recognised; the rest are then dropped unanswered.
            if (m_aborted) return;
            if (!failure)
                entry.ready();
            else
                entry.failed(*failure); // the load is forgotten: the next asks again
        }
    }

    void progress(const std::string& file, qint64 loaded, qint64 total) {
        if (m_aborted) return;
        // Counts replace the file's earlier ones, as they are running totals and not increments.
        // Files at 30 of 100 and 50 of 300 bytes give 80 of 400, so k is 0.2; k can fall when a
        // further file joins the table.
        m_files[file] = {loaded, total};
        DownloadMessage message;
        for (const auto& [name, counts] : m_files) {
            message.loaded += counts.first;
            message.total += counts.second;
        }
        message.k = message.total > 0 ? static_cast<double>(message.loaded) / message.total : 0.0;
        m_send(message);
    }

    void recognize(const RunMessage& run) {
        try {
            // No lock is held here, or abort() could not reach a running recognition. Reading the
            // pointer is fine without it, because only this thread changes it. An unknown language
            // throws inside the try and so becomes an error with the run's id.
            const auto chunks = m_recognizer->recognize(run.audio.data(), run.audio.size(),
                                                        languageCode(run.language));
            ResultMessage result{run.id, {}};
            for (const auto& chunk : chunks)
                result.words.push_back(recognizedWord(chunk));
            // Checked again because abort() may have come during the recognition.
            if (!m_aborted) m_send(std::move(result));
        } catch (const std::exception& error) {
            if (!m_aborted) m_send(ErrorMessage{SpeechFailure{error.what()}, run.id});
        }
    }

    SpeechWorkerOptions m_options;
    std::function<void(FromWorker)> m_send;
    std::atomic<bool> m_aborted = false;
    std::mutex m_mutex; // guards m_recognizer against abort()
    std::unique_ptr<whisper::WhisperRecognizer> m_recognizer;
    // Set together with m_recognizer, so it is valid whenever ensure() finds one.
    std::string m_device;
    std::vector<Waiting> m_waiting;
    std::unique_ptr<ModelDownload> m_download;
    std::map<std::string, std::pair<qint64, qint64>> m_files; // loaded, total
};

SpeechWorker::SpeechWorker(SpeechWorkerOptions options, QObject* parent) : QObject(parent) {
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech worker"));
    QPointer<SpeechWorker> self(this);
    m_core = new SpeechWorkerCore(std::move(options), [self](FromWorker message) {
        // Queued on the handle, which checks on its own thread that it
        // still exists.
        postWhileAlive(self, [message = std::move(message)](SpeechWorker& worker) {
            worker.deliver(message);
        });
    });
    // The core has no parent, which moveToThread() requires. It is deleted on its own thread as
    // that finishes, while the thread object is deleted on the thread that created it.
    m_core->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_core, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

SpeechWorker::~SpeechWorker() {
    terminate();
    // A model step ends within a fraction of a second once terminated.
    if (m_thread) m_thread->wait(QDeadlineTimer(3000));
}

void SpeechWorker::post(ToWorker message) {
    if (m_terminated) return;
    SpeechWorkerCore* core = m_core;
    QPointer<SpeechWorker> self(this);
    postTo(core, [core, self, message = std::move(message)]() mutable {
        // Stays empty when something other than a std::exception was thrown.
        QString failure;
        try {
            core->handle(std::move(message));
            return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
        }
        // Whatever escapes a handler ends the thread, as a crash of the
        // worker would, and the interface is told.
        QThread::currentThread()->quit();
        postWhileAlive(self, [failure](SpeechWorker& worker) { worker.fail(failure); });
    });
}

void SpeechWorker::setListener(std::function<void(const FromWorker&)> onMessage,
                               std::function<void(const QString&)> onFailure) {
    m_onMessage = std::move(onMessage);
    m_onFailure = std::move(onFailure);
}

void SpeechWorker::terminate() {
    if (m_terminated) return;
    m_terminated = true;
    // quit() takes effect only once the running handler returns to the event loop, so the
    // recognition is told to stop first.
    m_core->abort();
    if (m_thread) m_thread->quit();
}

// Messages queued before terminate() can still arrive after it; the flag drops them here.
void SpeechWorker::deliver(const FromWorker& message) {
    if (!m_terminated && m_onMessage) m_onMessage(message);
}

void SpeechWorker::fail(const QString& failure) {
    if (m_terminated) return;
    // Set before the listener is called, so the failure is reported once and later posts are
    // ignored.
    m_terminated = true;
    if (m_onFailure) m_onFailure(failure);
}

SpeechWorkerOptions defaultSpeechWorkerOptions() {
    // 16 cores give 4 threads, 2 cores give 2.
    return {defaultModelSource(), std::clamp(QThread::idealThreadCount(), 1, 4)};
}

RecognizedWord recognizedWord(const whisper::WordChunk& chunk) {
    // A word starting at 4.0 s without an end gets 4.3 s.
    return {chunk.text, chunk.start, chunk.end.value_or(chunk.start + 0.3)};
}

std::optional<std::string> languageCode(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    static const std::map<std::string, std::string> codes{
        {"spanish", "es"}, {"english", "en"}, {"portuguese", "pt"}};
    const auto found = codes.find(*name);
    // Names must match exactly, lower case included.
    if (found == codes.end()) throw std::runtime_error("idioma desconocido: " + *name);
    return found->second;
}

} // namespace ruvo::captions
