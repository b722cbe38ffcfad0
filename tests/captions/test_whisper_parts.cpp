/*
 * Checks the building blocks of speech recognition one at a time, without running a model. Mel
 * features, the Fourier transform and the word timing are compared with reference values or small
 * hand-made matrices, while the decoding rules are fed made-up logits. The tokenizer is loaded
 * once and shared, and the configuration is built from it. A helper turns text into token ids by
 * reading the vocabulary file itself, so decoding is judged against something other than the
 * tokenizer's own tables.
 */
#include "bpe_tokenizer.h"
#include "fft.h"
#include "greedy_decoding.h"
#include "log_mel.h"
#include "whisper_config.h"
#include "whisper_fixtures.h"
#include "word_alignment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>

using namespace ruvo::captions::whisper;

namespace {

// Built on first use and kept for the whole run, so the JSON is read by the tokenizer once.
// config() calls this function, which puts the tokenizer first whichever test runs first.
const BpeTokenizer& tokenizer() {
    static const BpeTokenizer instance(modelJson("tokenizer.json"));
    return instance;
}

const WhisperConfig& config() {
    static const WhisperConfig instance = readWhisperConfig(whisperFixture("tiny"), tokenizer());
    return instance;
}

// The GPT-2 byte alphabet, written out again here so the test does not
// lean on the code under test: bytes to vocabulary characters.
std::u32string byteCharacters(const std::string& utf8) {
    std::u32string table(256, 0);
    char32_t next = 0x100;
    for (int b = 0; b < 256; ++b) {
        // Bytes outside these ranges take the next free character from 0x100 up. Bytes 0 to 32 are
        // the first 33 of them, so a space (32) becomes 0x120, while 'A' (65) stays itself. The
        // order of the loop fixes the mapping.
        const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174;
        table[b] = printable ? static_cast<char32_t>(b) : next++;
    }
    std::u32string out;
    // Read as unsigned because a plain char may be negative from 0x80 up and would then index
    // outside the table.
    for (const unsigned char c : utf8)
        out += table[c];
    return out;
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        // Covers characters up to three bytes long. The byte alphabet ends at 0x143, so its
        // characters need at most two: 0x120 becomes 0xC4 0xA0.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Token ids covering the text, longest vocabulary entry first: any such
// cover decodes back to the text, whatever BPE's own merges would pick.
std::vector<int> coverOf(const std::string& utf8) {
    static const nlohmann::json vocab = [] {
        std::ifstream in(modelJson("tokenizer.json"));
        return nlohmann::json::parse(in).at("model").at("vocab");
    }();
    const std::u32string chars = byteCharacters(utf8);
    std::vector<int> ids;
    for (std::size_t at = 0; at < chars.size();) {
        // Tries the whole remaining text first and shortens it by one character until an entry
        // matches. The position moves only on a match, so each byte character in the text needs an
        // entry of its own.
        for (std::size_t length = chars.size() - at; length > 0; --length) {
            const auto found = vocab.find(toUtf8(chars.substr(at, length)));
            if (found != vocab.end()) {
                ids.push_back(found->get<int>());
                at += length;
                break;
            }
        }
    }
    return ids;
}

} // namespace

TEST(LogMel, MatchesTheNumpyReference) {
    const std::vector<float> audio = readFloats(whisperFixture("mel_audio.f32"));
    const std::vector<float> expected = readFloats(whisperFixture("mel_expected.f32"));
    const LogMel mel(config().mel);
    const std::vector<float> features = mel.compute(audio.data(), audio.size());
    ASSERT_EQ(features.size(), expected.size());
    // Keeps only the largest deviation, so a mismatch gives one failure instead of one for each
    // value.
    double worst = 0;
    for (std::size_t i = 0; i < features.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(features[i]) - expected[i]));
    EXPECT_LT(worst, 2e-3);
    // Frame 200 lies in the padding, clamped at 8 below the peak.
    const float peak = *std::max_element(expected.begin(), expected.end());
    // The features are stored as (log + 4) / 4, so peak * 4 - 4 recovers the logarithm of the peak
    // before the 8 is taken off and the result scaled again. A peak of 1.5 gives 6 - 4 = 2, then
    // -6, then -0.5.
    EXPECT_NEAR(features[200], (peak * 4 - 4 - 8 + 4) / 4, 1e-3);
}

TEST(BpeTokenizer, DecodesAccentsEmojiAndBrokenBytes) {
    const std::string texts[] = {" ¿Qué tal, señora? ¡Ánimo, pingüino!", " Hola 👋🏽 mundo",
                                 " 漢字 ç"};
    for (const std::string& text : texts) {
        const auto ids = coverOf(text);
        EXPECT_EQ(tokenizer().decode(ids), text);
    }
    // The emoji's four bytes spread over byte tokens: half of it is broken.
    const auto wave = coverOf("👋");
    ASSERT_GE(wave.size(), 2u);
    // These three bytes are U+FFFD, the replacement character. The size check above makes sure the
    // first token holds only part of the emoji.
    EXPECT_EQ(tokenizer().decode({wave.front()}), "\xEF\xBF\xBD");
    // Special and timestamp tokens give no text.
    EXPECT_EQ(tokenizer().decode({50258, 22637, 50364, 7968, 50257}), " Hola mundo");
    EXPECT_EQ(tokenizer().addedToken("<|es|>"), 50262);
    EXPECT_EQ(tokenizer().firstAdded(), 50257);
}

TEST(WhisperConfig, ComesFromTheModelFiles) {
    const WhisperConfig& c = config();
    EXPECT_EQ(c.mel, MelSettings{});
    EXPECT_EQ(c.vocabSize, 51865);
    EXPECT_EQ(c.startOfTranscript, 50258);
    EXPECT_EQ(c.endOfText, 50257);
    EXPECT_EQ(c.transcribe, 50359);
    EXPECT_EQ(c.noTimestamps, 50363);
    EXPECT_EQ(c.firstTimestamp, 50364);
    EXPECT_EQ(c.languages.at("es"), 50262);
    EXPECT_EQ(c.languages.at("pt"), 50267);
    EXPECT_EQ(c.alignmentHeads, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(c.medianFilterWidth, 7);
    // Only membership is checked, so the list may hold further ids in another order.
    for (const int id : {1, 50358, 50359, 50360, 50361, 50362})
        EXPECT_NE(std::find(c.suppress.begin(), c.suppress.end(), id), c.suppress.end()) << id;
}

TEST(GreedyDecoding, FollowsTheBlankSuppressionAndTimestampRules) {
    const WhisperConfig& c = config();
    const int ts = c.firstTimestamp;
    struct Case {
        const char* name;
        std::vector<int> sampled;
        std::vector<std::pair<int, float>> logits; // all others 0
        int expected;
    };
    // Each case gives a tempting token the highest logit and expects the best one the rules still
    // allow. In the first, ts + 60 stands for 1.2 s and loses to ts + 50, exactly 1 s, although
    // its logit is higher.
    const Case cases[] = {
        {"first token is a timestamp at most 1 s",
         {},
         {{22637, 9}, {ts + 60, 8}, {ts + 50, 7}},
         ts + 50},
        {"no blank nor end first", {}, {{220, 9}, {c.endOfText, 9}, {ts + 3, 1}}, ts + 3},
        {"suppressed tokens never", {ts}, {{1, 9}, {50359, 9}, {22637, 2}}, 22637},
        {"never no-timestamps", {ts}, {{c.noTimestamps, 9}, {22637, 2}}, 22637},
        {"after a timestamp pair, text",
         {ts, 22637, ts + 10, ts + 10},
         {{ts + 20, 9}, {7968, 2}},
         7968},
        {"after text and one timestamp, a timestamp or the end",
         {ts, 22637, ts + 10},
         {{7968, 20}, {c.endOfText, 9}},
         c.endOfText},
        {"timestamps never go back",
         {ts, 22637, ts + 10, 7968},
         {{ts + 5, 9}, {ts + 12, 8}},
         ts + 12},
        {"a segment is never empty", {ts + 10, 22637}, {{ts + 10, 9}, {ts + 11, 8}}, ts + 11},
        {"timestamps together likelier than any text", {ts, 22637}, {{7968, 3}}, ts + 1},
    };
    for (const Case& test : cases) {
        std::vector<float> logits(c.vocabSize, 0.0f);
        if (test.name == std::string("timestamps together likelier than any text")) {
            // 1501 timestamps at 0 outweigh one text token at 3.
            std::fill(logits.begin(), logits.begin() + ts, -50.0f);
        }
        // Set after the fill, which would otherwise overwrite the text token's value.
        for (const auto& [id, value] : test.logits)
            logits[id] = value;
        filterLogits(logits, test.sampled, c);
        EXPECT_EQ(argmax(logits), test.expected) << test.name;
    }
    // The highest logit belongs to an ordinary text token, so the answer is right only if the
    // choice is limited to language ids.
    std::vector<float> languages(c.vocabSize, 0.0f);
    languages[22637] = 10;
    languages[50267] = 3;
    EXPECT_EQ(likeliestLanguage(languages, c), 50267);
}

TEST(WordAlignment, TimeWarpFollowsTheCheapestPath) {
    // Cheap cells: row 0 at columns 0-1, row 1 at 2-4, row 2 at 5.
    Matrix cost{3, 6, {0, 0, 9, 9, 9, 9, 9, 9, 0, 0, 0, 9, 9, 9, 9, 9, 9, 0}};
    // Pairs are row and column. The path visits each column in order and adds up to 0, whereas
    // leaving the cheap cells would cost 9 a step.
    const std::vector<std::pair<int, int>> expected{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}};
    EXPECT_EQ(dynamicTimeWarp(cost), expected);
    // With a single column the path can only go down, so several rows share column 0.
    Matrix tall{3, 1, {0, 0, 0}};
    EXPECT_EQ(dynamicTimeWarp(tall), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(WordAlignment, MedianFilterReflectsAtTheEnds) {
    Matrix row{1, 7, {5, 1, 1, 9, 1, 1, 1}};
    medianFilter(row, 3);
    // Reflection puts 1 before the first 5: median(1, 5, 1) = 1.
    EXPECT_EQ(row.values, (std::vector<float>{1, 1, 1, 1, 1, 1, 1}));
    // A step must survive the filter. At index 3 the window holds four zeros and three ones,
    // giving 0; at index 4 it holds three zeros and four ones, giving 1.
    Matrix step{1, 8, {0, 0, 0, 0, 1, 1, 1, 1}};
    medianFilter(step, 7);
    EXPECT_EQ(step.values, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST(WordAlignment, JumpTimesAndWordsFromAttentionBoxes) {
    // Prompt of 2 rows, three text rows attending to positions 0-2, 3-5 and
    // 6-9, then the end row; uniform rows elsewhere.
    Matrix head{6, 10, std::vector<float>(60, 0.1f)};
    const int boxes[][2] = {{0, 3}, {3, 6}, {6, 10}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            head.at(r + 2, c) = (c >= boxes[r][0] && c < boxes[r][1]) ? 1.0f : 0.0f;
    // Each time is the column where a row's box begins, times 0.02 s: the second text row starts
    // at column 3, hence 0.06.
    const auto times = jumpTimes({head, head}, 2, 1, 0.02);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.00, 1e-9);
    EXPECT_NEAR(times[1], 0.06, 1e-9);
    EXPECT_NEAR(times[2], 0.12, 1e-9);

    // " Hola" "," " qu" "é" " tal" "?" with their jumps.
    const std::vector<int> tokens{22637, 11, 421, 526, 4023, 30};
    // There is one more time than tokens, because the last token needs an end. Punctuation joins a
    // word's text but not its duration: " Hola," ends at 0.3, where the comma begins, and " tal?"
    // at 0.9 rather than 0.96.
    const std::vector<double> at{0.0, 0.3, 0.4, 0.5, 0.62, 0.9, 0.96};
    const auto words = timedWords(tokens, at, tokenizer());
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, " Hola,");
    EXPECT_DOUBLE_EQ(words[0].start, 0.0);
    EXPECT_DOUBLE_EQ(words[0].end, 0.3);
    EXPECT_EQ(words[1].text, " qué");
    EXPECT_DOUBLE_EQ(words[1].start, 0.4);
    EXPECT_DOUBLE_EQ(words[1].end, 0.62);
    EXPECT_EQ(words[2].text, " tal?");
    EXPECT_DOUBLE_EQ(words[2].end, 0.9);

    // An opening mark joins the next word; an emoji cut across byte tokens
    // stays one piece.
    std::vector<int> marked = coverOf(" ¿");
    // Covered apart from the mark, so that a token border falls between the two.
    const auto rest = coverOf(" Sí 👋");
    marked.insert(marked.end(), rest.begin(), rest.end());
    const auto joined =
        timedWords(marked, std::vector<double>(marked.size() + 1, 0.0), tokenizer());
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].text, " ¿ Sí");
    EXPECT_EQ(joined[1].text, " 👋");
}

TEST(Fft, MatchesTheDirectTransform) {
    // The sizes include a product of small primes, a prime and the trivial length 1.
    for (const int size : {400, 12, 7, 1}) {
        std::vector<Fft::Complex> in(size), out(size);
        for (int t = 0; t < size; ++t)
            in[t] = {std::sin(0.3f * t) + 0.1f * t, std::cos(1.7f * t)};
        Fft(size).transform(in.data(), out.data());
        for (int k = 0; k < size; ++k) {
            std::complex<double> direct = 0;
            // The defining sum, taken in double precision so that its own rounding stays well
            // under the tolerance.
            for (int t = 0; t < size; ++t)
                direct += std::complex<double>(in[t]) * std::polar(1.0, -2 * M_PI * k * t / size);
            // The tolerance grows with the size because more terms are added: 0.4 for 400 samples,
            // 0.001 for one.
            EXPECT_NEAR(std::abs(direct - std::complex<double>(out[k])), 0, 1e-3 * size)
                << size << " " << k;
        }
    }
}

TEST(LogMel, RefusesSettingsThatReadPastTheAudio) {
    MelSettings settings;
    settings.frames = 3100;
    EXPECT_THROW(LogMel{settings}, std::invalid_argument);
    // Back to the defaults, so that the zero hop alone causes the second refusal.
    settings = MelSettings{};
    settings.hop = 0;
    EXPECT_THROW(LogMel{settings}, std::invalid_argument);
}
