#pragma once

// The messages between the interface thread and the speech worker, in
// each direction delivered in the order sent.

#include "recognized_word.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ruvo::captions {

// Make sure the recogniser is loaded; answered by ready, or error without id.
struct LoadMessage {};

// Recognise one chunk of at most 30 s of 16 kHz mono; answered by result or
// by error with the same id. The samples move to the worker.
struct RunMessage {
    int id = 0;
    std::vector<float> audio;
    std::optional<std::string> language; // "spanish", "english", "portuguese"; none detects
};

using ToWorker = std::variant<LoadMessage, RunMessage>;

struct DownloadMessage {
    double k = 0;
    std::int64_t loaded = 0;
    std::int64_t total = 0;
};

struct ReadyMessage {
    std::string device; // "webgpu" (a GPU) or "wasm" (the CPU)
};

// Word times in seconds from the chunk's start.
struct ResultMessage {
    int id = 0;
    std::vector<RecognizedWord> words;
};

// Why loading or recognising failed.
struct SpeechFailure {
    std::string text;
    // The model files are there but would not load, even fetched once more.
    bool damagedModel = false;
};

struct ErrorMessage {
    SpeechFailure failure;
    std::optional<int> id; // set when it answers a run
};

using FromWorker = std::variant<DownloadMessage, ReadyMessage, ResultMessage, ErrorMessage>;

} // namespace ruvo::captions
