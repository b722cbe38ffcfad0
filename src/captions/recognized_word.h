#pragma once

#include <string>

namespace ruvo::captions {

// One recognised word, its text untrimmed, its times in seconds: from the
// chunk's start inside the worker, on the project timeline after
// transcribeChunks.
struct RecognizedWord {
    std::string text;
    double start = 0;
    double end = 0;
    bool operator==(const RecognizedWord&) const = default;
};

} // namespace ruvo::captions
