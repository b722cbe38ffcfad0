#pragma once

// Word times from the decoder's cross-attentions: the alignment heads'
// weights, normalised, median-filtered and averaged, are followed by dynamic
// time warping; each token's time is where the path first reaches its row.

#include "bpe_tokenizer.h"

#include <string>
#include <vector>

namespace ruvo::captions::whisper {

// A rows x cols matrix, row-major.
struct Matrix {
    int rows = 0;
    int cols = 0;
    std::vector<float> values;
    float at(int r, int c) const { return values[static_cast<std::size_t>(r) * cols + c]; }
    float& at(int r, int c) { return values[static_cast<std::size_t>(r) * cols + c]; }
};

// The cheapest monotonic path from (0, 0) to (rows-1, cols-1) through
// `cost`, as (row, col) pairs in order.
std::vector<std::pair<int, int>> dynamicTimeWarp(const Matrix& cost);

// Each row filtered along its columns with a window of odd `width`, the
// ends reflected.
void medianFilter(Matrix& matrix, int width);

// One matrix per alignment head, tokens x audio positions (already cropped to
// the real audio). Drops the first `skipRows` rows (the prompt) and the last
// (the end token) after normalising, and returns, for every kept row, the
// time in seconds at which the path first reaches it.
std::vector<double> jumpTimes(std::vector<Matrix> heads, int skipRows, int filterWidth,
                              double secondsPerPosition);

struct TimedWord {
    std::string text; // with its leading space, as decoded
    double start = 0;
    double end = 0;
};

// The text tokens made into words (a new word at a space, a punctuation
// mark or a special token; tokens cut inside a UTF-8 sequence stay
// together), timed from `times` (one more entry than tokens), with opening
// marks joined to the next word and closing marks to the previous one.
std::vector<TimedWord> timedWords(const std::vector<int>& textTokens,
                                  const std::vector<double>& times, const BpeTokenizer& tokenizer);

} // namespace ruvo::captions::whisper
