/*
 * Edits one row of logits so that a plain argmax yields a permitted token. Forbidden entries
 * become minus infinity; filterLogits applies the fixed lists first, then the timestamp rules,
 * which depend on the tokens sampled so far and finish by weighing timestamps against text.
 */
#include "greedy_decoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo::captions::whisper {

namespace {

constexpr float kNever = -std::numeric_limits<float>::infinity();

void forbid(std::span<float> logits, int from, int to) {
    // Clamping makes ranges past the row, or with `to` before `from`, harmless: they shrink or
    // become empty.
    from = std::clamp(from, 0, static_cast<int>(logits.size()));
    to = std::clamp(to, from, static_cast<int>(logits.size()));
    std::fill(logits.begin() + from, logits.begin() + to, kNever);
}

void forbid(std::span<float> logits, int id) {
    if (id >= 0 && id < static_cast<int>(logits.size())) logits[id] = kNever;
}

// log(sum(exp)) of values[from, to).
double logSumExp(std::span<const float> values, int from, int to) {
    float peak = kNever;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, values[i]);
    // With nothing left to sum, subtracting the peak would give NaN.
    if (peak == kNever) return kNever;
    double sum = 0;
    // Relative to the peak each exponent is at most 0, so exp cannot overflow. Two values of 1000
    // give 1000 + log(2).
    for (int i = from; i < to; ++i)
        sum += std::exp(static_cast<double>(values[i]) - peak);
    return peak + std::log(sum);
}

void applyTimestampRules(std::span<float> logits, const std::vector<int>& sampled,
                         const WhisperConfig& config) {
    const int ts = config.firstTimestamp;
    const int size = static_cast<int>(logits.size());
    forbid(logits, config.noTimestamps);
    const std::size_t n = sampled.size();
    const bool last = n >= 1 && sampled[n - 1] >= ts;
    // A lone first timestamp counts as a closed pair, so text must follow it.
    const bool penultimate = n < 2 || sampled[n - 2] >= ts;
    if (last) {
        if (penultimate)
            forbid(logits, ts, size); // a pair is closed: text next
        else
            forbid(logits, 0, config.endOfText); // a segment ends: timestamp or end
    }
    const auto lastTimestamp =
        std::find_if(sampled.rbegin(), sampled.rend(), [ts](int token) { return token >= ts; });
    if (lastTimestamp != sampled.rend()) {
        // Never backwards, and every segment lasts some time.
        const int floor = (last && !penultimate) ? *lastTimestamp : *lastTimestamp + 1;
        forbid(logits, ts, floor);
    }
    if (n == 0) {
        // The first token is a timestamp no later than maxInitialTimestampIndex, that index
        // included.
        forbid(logits, 0, ts);
        forbid(logits, ts + config.maxInitialTimestampIndex + 1, size);
    }
    // Compared as log-probabilities, the normalising sum cancels out, so
    // it is never computed over the whole vocabulary.
    const double timestamps = logSumExp(logits, ts, size);
    const float bestText = *std::max_element(logits.begin(), logits.begin() + ts);
    if (timestamps > static_cast<double>(bestText)) forbid(logits, 0, ts);
}

} // namespace

void filterLogits(std::span<float> logits, const std::vector<int>& sampled,
                  const WhisperConfig& config) {
    if (sampled.empty())
        for (const int id : config.beginSuppress)
            forbid(logits, id);
    for (const int id : config.suppress)
        forbid(logits, id);
    applyTimestampRules(logits, sampled, config);
}

int argmax(std::span<const float> values) {
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

int likeliestLanguage(std::span<const float> logits, const WhisperConfig& config) {
    // Needs at least one language, and the first one's id must lie inside the row. On a tie the
    // earlier entry stays.
    int best = config.languages.begin()->second;
    for (const auto& [code, id] : config.languages)
        if (id < static_cast<int>(logits.size()) && logits[id] > logits[best]) best = id;
    return best;
}

} // namespace ruvo::captions::whisper
