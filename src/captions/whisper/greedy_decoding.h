#pragma once

// The choice of the next token: the blank, suppression and timestamp rules
// applied to one row of logits, then the most likely token.

#include "whisper_config.h"

#include <span>
#include <vector>

namespace ruvo::captions::whisper {

// `sampled` holds the tokens chosen so far after the prompt. Changes the
// row in place; the row has at least config.firstTimestamp entries.
void filterLogits(std::span<float> logits, const std::vector<int>& sampled,
                  const WhisperConfig& config);

// Index of the largest value; the first of equals.
int argmax(std::span<const float> values);

// The language token with the largest logit.
int likeliestLanguage(std::span<const float> logits, const WhisperConfig& config);

} // namespace ruvo::captions::whisper
