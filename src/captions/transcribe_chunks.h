#pragma once

// The interface side of recognition: at most one speech worker, kept with
// its loaded model between jobs; the project's speech cut into chunks and
// sent one by one; words shifted to project time; credit lines dropped.
// Interface thread only.

#include "recognized_word.h"
#include "speech_audio.h"
#include "speech_worker.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ruvo::captions {

struct SpeechProgress {
    std::string phase; // "download" or "listen"
    double k = 0;
    std::optional<std::string> detail; // "35 de 198 MB"
};

// Whether a chunk's joined text is one of the lines the model invents over
// silence or music (subtitling credits, calls to subscribe).
bool isCreditLine(const std::string& text);

// "35 de 198 MB": each count in megabytes, rounded, halves up.
std::string downloadDetail(std::int64_t loaded, std::int64_t total);

// Request ids: one counter for the whole run of the program, from 1.
int nextRequestId();

class SpeechService {
  public:
    explicit SpeechService(std::function<SpeechWorkerOptions()> options);
    ~SpeechService();

    // Exactly one of done and failed is called later, unless the worker is
    // terminated first, after which neither is.
    void transcribeChunks(SpeechSamples samples, std::optional<std::string> language,
                          std::function<void(const SpeechProgress&)> progress,
                          std::function<void(std::vector<RecognizedWord>)> done,
                          std::function<void(SpeechFailure)> failed);
    // Terminates the worker and forgets it; the next job makes a new one.
    void terminateWorker();
    // Terminates the worker and deletes the cached model files, so that the
    // next job downloads them all again.
    void forgetModel();
    bool hasWorker() const { return m_worker != nullptr; }

  private:
    struct Job;
    std::function<SpeechWorkerOptions()> m_options;
    std::unique_ptr<SpeechWorker> m_worker;
};

} // namespace ruvo::captions
