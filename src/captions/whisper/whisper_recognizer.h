#pragma once

// The Whisper model on ONNX Runtime: loaded once from a folder of model
// files, then asked to turn chunks of at most 30 s into timed words.
//
// Thread safety: construct and recognise on one thread (the speech
// worker's); abort() may be called from any thread.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::captions::whisper {

struct RecognizerOptions {
    int threads = 4;
    bool gpu = false; // a GPU execution provider; loading fails without one
};

// A word as the recogniser hands it out: seconds from the chunk's start.
struct WordChunk {
    std::string text;
    double start = 0;
    std::optional<double> end;
};

// Where the time of the last recognise call went.
struct RecognizerTimes {
    double total = 0;     // seconds for the whole call
    double inference = 0; // seconds inside ONNX Runtime
    int decodedTokens = 0;
};

// Whether this ONNX Runtime can run on a GPU here. Throws when the
// library is missing.
bool gpuAvailable();

class WhisperRecognizer {
  public:
    // `folder` holds the JSON files; the two model files may lie anywhere.
    // Throws DamagedModelFile for a model file that is there but unusable,
    // std::runtime_error with a readable text for anything else.
    WhisperRecognizer(const std::filesystem::path& folder, const std::filesystem::path& encoder,
                      const std::filesystem::path& decoder, const RecognizerOptions& options = {});
    ~WhisperRecognizer();
    WhisperRecognizer(const WhisperRecognizer&) = delete;
    WhisperRecognizer& operator=(const WhisperRecognizer&) = delete;

    // `language` is a code such as "es", or nothing to detect it. Throws
    // std::runtime_error.
    std::vector<WordChunk> recognize(const float* audio, std::size_t count,
                                     const std::optional<std::string>& language);
    // Ends a recognise call under way at its next model run.
    void abort();
    const RecognizerTimes& lastTimes() const { return m_times; }

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    RecognizerTimes m_times;
};

} // namespace ruvo::captions::whisper
