#pragma once

// Recognised words turned into short readable lines, the subtitle items
// made from them, and the six looks those items can take.

#include "document.h"
#include "recognized_word.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::captions {

// One word with trimmed text, perhaps with punctuation appended; seconds.
struct CaptionToken {
    std::string text;
    double start = 0;
    double end = 0;
    bool operator==(const CaptionToken&) const = default;
};

struct CaptionGroup {
    double start = 0;
    double end = 0;
    std::string text; // the tokens' texts joined by single spaces
    std::vector<CaptionToken> words;
    bool operator==(const CaptionGroup&) const = default;
};

struct CaptionPreset {
    std::string_view id;
    std::string_view label;
};

// In the order the panel shows them.
inline constexpr CaptionPreset captionPresets[] = {
    {"karaoke", "Karaoke"}, {"highlight", "Resalte"}, {"pop", "Pop"},
    {"classic", "Clásico"}, {"box", "Caja"},          {"neon", "Neón"},
};

// How long a line may grow: `budget` characters of usual speech (a
// sentence's end may take a few more, a clause's end closes a line of half
// of them), and never past what `fits` on one drawn line, when given: a
// word that would not fit starts the next line instead of being left alone
// on a second one.
struct LineRule {
    int budget = 0;
    std::function<bool(const std::string& line)> fits;
};

std::vector<CaptionGroup> groupWords(const std::vector<RecognizedWord>& words, const LineRule& rule,
                                     double maxDuration = 2.8, double maxPause = 0.5);

// One subtitle item per group, its words timed from the item's start.
std::vector<TextItem> buildSubtitleItems(const std::vector<CaptionGroup>& groups,
                                         std::string_view preset, double y);

// An unknown id leaves only the settings common to every preset.
void applyCaptionPreset(TextItem& item, std::string_view preset);

std::string detectCaptionPreset(const TextStyle& style);

} // namespace ruvo::captions
