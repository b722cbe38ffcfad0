#pragma once

// What decoding needs to know about the model, read from its own files at
// load time (config.json, generation_config.json, preprocessor_config.json
// and the added tokens of tokenizer.json).

#include "bpe_tokenizer.h"
#include "log_mel.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ruvo::captions::whisper {

struct WhisperConfig {
    MelSettings mel;
    int vocabSize = 0;
    int maxTargetPositions = 0;
    int medianFilterWidth = 7;
    int maxInitialTimestampIndex = 50;

    int startOfTranscript = 0;
    int endOfText = 0;
    int transcribe = 0;
    int noTimestamps = 0;
    int firstTimestamp = 0;
    std::vector<int> beginSuppress;
    // suppress_tokens plus the task, start-of-transcript, previous-text,
    // language-model and no-speech tokens.
    std::vector<int> suppress;
    std::map<std::string, int> languages;            // "es" -> its token
    std::vector<std::pair<int, int>> alignmentHeads; // layer, head
};

// Throws std::runtime_error naming the file and the field at fault.
WhisperConfig readWhisperConfig(const std::filesystem::path& folder, const BpeTokenizer& tokenizer);

} // namespace ruvo::captions::whisper
