#pragma once

// The speech worker: one thread of its own that loads the recogniser on
// first use (downloading the model files into the cache when missing) and
// recognises chunks, talking with the interface thread only through
// ordered messages.
//
// The handle is used on the interface thread only; the listener is called
// there too. After terminate() nothing more is delivered.

#include "model_download.h"
#include "model_files.h"
#include "speech_messages.h"
#include "whisper_recognizer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace ruvo::captions {

class SpeechWorkerCore;

struct SpeechWorkerOptions {
    ModelSource source;
    int threads = 4;
    // How long a model download may go without a byte.
    std::chrono::milliseconds downloadStall = kDownloadStall;
};

// The program's own: the hub address setting, the cache under the data
// folder, and up to 4 threads for the model.
SpeechWorkerOptions defaultSpeechWorkerOptions();

class SpeechWorker : public QObject {
  public:
    explicit SpeechWorker(SpeechWorkerOptions options, QObject* parent = nullptr);
    // Terminates the thread and gives it a moment to end, so that a
    // program closing during recognition does not pull the model away from
    // under it.
    ~SpeechWorker() override;

    void post(ToWorker message);
    // Messages from the worker, and the failure of the thread itself (its
    // text, possibly empty).
    void setListener(std::function<void(const FromWorker&)> onMessage,
                     std::function<void(const QString&)> onFailure);
    // Ends the thread at once: a download is dropped, a recognition stops at
    // its next model step, and the loaded model is discarded.
    void terminate();

  private:
    void deliver(const FromWorker& message);
    void fail(const QString& failure);

    QPointer<QThread> m_thread;         // deletes itself once finished
    SpeechWorkerCore* m_core = nullptr; // lives on m_thread
    std::function<void(const FromWorker&)> m_onMessage;
    std::function<void(const QString&)> m_onFailure;
    bool m_terminated = false;
};

// A recognised word chunk as the worker answers it: without an end, it
// lasts 0.3 s.
RecognizedWord recognizedWord(const whisper::WordChunk& chunk);

// "spanish" -> "es"; nothing for detection. Throws for an unknown name.
std::optional<std::string> languageCode(const std::optional<std::string>& name);

} // namespace ruvo::captions
