/*
 * Checks the path from recognised words to the subtitles on screen. Timed words go into groupWords
 * with a rule, which is a character budget plus an optional test of the drawn line, and come out
 * as caption groups with their final times. lineRule works out that rule from the project's frame
 * and the preset, and buildSubtitleItems turns the groups into text items in the preset's style.
 * Later tests draw those items to see that they stay inside the frame, and check that a preset can
 * be recognised again from the style it left on an item.
 */
#include "caption_building.h"
#include "caption_fit.h"
#include "text.h"

#include "factories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ruvo;
using namespace ruvo::captions;

namespace {

// The part of a CaptionGroup that the grouping cases compare. It leaves out the group's words, so
// an expected line can be written as two times and a text.
struct Span {
    double start;
    double end;
    std::string text;
};

std::vector<Span> spansOf(const std::vector<CaptionGroup>& groups) {
    std::vector<Span> spans;
    for (const auto& group : groups)
        spans.push_back({group.start, group.end, group.text});
    return spans;
}

// `count` words "abcd" of 0.1 s each, 0.05 s apart, from `start`.
std::vector<RecognizedWord> evenWords(int count, double start, const std::string& text = "abcd") {
    std::vector<RecognizedWord> words;
    // Word i starts at start + i * 0.15. Four words from 0 therefore start at 0, 0.15, 0.3 and
    // 0.45, and the last ends at 0.55, just before the extra words that the cases add at 0.6.
    for (int i = 0; i < count; ++i)
        words.push_back({text, start + i * 0.15, start + i * 0.15 + 0.1});
    return words;
}

// Lets a table row append its special words to a run from evenWords. The left side is taken by
// value, so the caller's vector is not changed.
std::vector<RecognizedWord> operator+(std::vector<RecognizedWord> a,
                                      const std::vector<RecognizedWord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Runs each list of words through groupWords and compares the resulting lines with a table. A rule
// for closing a line usually has a neighbour case just on the other side of its limit, such as a
// pause of 0.6 s against one of exactly 0.5 s, so moving a limit breaks one of the two.
TEST(GroupWords, BreaksOnPausesLengthDurationAndPunctuation) {
    struct Case {
        const char* name;
        std::vector<RecognizedWord> words;
        int budget;
        // The end of a span is often not the end of its last word. A gap of 0.2 s to the next line
        // is closed, so "a." ending at 1.5 lasts until 1.7. A line shorter than 0.4 s grows to
        // that length, so "b." from 1.7 to 2.0 ends at 2.1. An end past the next start is cut back
        // to it, as with "c." from 3.4 to 3.2.
        std::vector<Span> expected;
        // Left empty, only the budget limits the length. When given, it can refuse a line that the
        // budget would allow: "abcd abcd abcd abcd fin." has 24 characters, within the 22 plus 9
        // of a sentence end, but over the 20 of the drawn line, so "fin." moves on.
        std::function<bool(const std::string&)> fits = {};
    };
    // A drawn line that holds 20 characters.
    const auto twenty = [](const std::string& line) { return line.size() <= 20; };
    // Two limits depend on how a word ends. A comma closes a line only from half the budget on:
    // "Hola," has 5 characters of 22 and stays open, while "abcdefghij," has 11 of 20 and closes.
    // A sentence end may run longer than other words: "d" ending 2.9 s after the line's start is
    // put on a new line, but "d." ending 3.6 s after it is kept.
    const Case cases[] = {
        {"comma joins, clause too short to close, sentence closes",
         {{"Hola", 0.0, 0.3}, {",", 0.3, 0.32}, {" qué", 0.4, 0.6}, {"tal?", 0.62, 0.9}},
         22,
         {{0.0, 0.9, "Hola, qué tal?"}}},
        {"pause of 0.6 s starts a line",
         {{"uno", 0.0, 0.5}, {"dos", 1.1, 1.6}},
         22,
         {{0.0, 0.5, "uno"}, {1.1, 1.6, "dos"}}},
        {"pause of exactly 0.5 s does not",
         {{"uno", 0.3, 0.8}, {"dos", 1.3, 1.8}},
         22,
         {{0.3, 1.8, "uno dos"}}},
        // Four words of 4 and 3 spaces: 19 characters, plus " abc" = 23 > 22.
        {"length over the budget closes before",
         evenWords(4, 0) + std::vector<RecognizedWord>{{"abc", 0.6, 0.7}},
         22,
         {{0.0, 0.6, "abcd abcd abcd abcd"}, {0.6, 1.0, "abc"}}},
        {"a sentence end may reach the budget plus 9",
         evenWords(4, 0) + std::vector<RecognizedWord>{{"a", 0.6, 0.65}, {"fin.", 0.7, 0.8}},
         22,
         {{0.0, 0.8, "abcd abcd abcd abcd a fin."}}},
        {"a plain word taking the line to 27 closes before it",
         evenWords(4, 0) + std::vector<RecognizedWord>{{"a", 0.6, 0.65}, {"final", 0.7, 0.8}},
         22,
         {{0.0, 0.7, "abcd abcd abcd abcd a"}, {0.7, 1.1, "final"}}},
        {"duration over 2.8 s closes",
         {{"a", 10.0, 10.4}, {"b", 10.5, 11.0}, {"c", 11.4, 11.9}, {"d", 12.3, 12.9}},
         38,
         {{10.0, 11.9, "a b c"}, {12.3, 12.9, "d"}}},
        {"a sentence end may last up to 3.6 s",
         {{"a", 10.0, 10.4}, {"b", 10.5, 11.0}, {"c", 11.4, 11.9}, {"d.", 12.3, 13.6}},
         38,
         {{10.0, 13.6, "a b c d."}}},
        {"a clause closes a line at half the budget",
         {{"abcdefghij,", 0.0, 0.2}, {"b", 0.3, 0.4}},
         20,
         {{0.0, 0.3, "abcdefghij,"}, {0.3, 0.7, "b"}}},
        {"a leading punctuation word stands alone, empty words are skipped",
         {{" ¿", 0.0, 0.1}, {"  ", 0.1, 0.2}, {"sí", 0.15, 0.3}},
         22,
         {{0.0, 0.4, "¿ sí"}}},
        {"one short word grows to 0.4 s but stops at the next",
         {{"a.", 0.0, 0.1}, {"b.", 0.25, 1.0}},
         38,
         {{0.0, 0.25, "a."}, {0.25, 1.0, "b."}}},
        {"short gap stretched, overlap cut",
         {{"a.", 1.0, 1.5}, {"b.", 1.7, 2.0}, {"c.", 2.5, 3.4}, {"d.", 3.2, 3.5}},
         38,
         {{1.0, 1.7, "a."}, {1.7, 2.1, "b."}, {2.5, 3.2, "c."}, {3.2, 3.6, "d."}}},
        {"a sentence end that would not fit the drawn line starts the next one",
         evenWords(4, 0) + std::vector<RecognizedWord>{{"fin.", 0.6, 0.7}},
         22,
         {{0.0, 0.6, "abcd abcd abcd abcd"}, {0.6, 1.0, "fin."}},
         twenty},
        {"a word that cannot fit alone stands alone",
         {{"a", 0.0, 0.1}, {"electroencefalografista", 0.2, 0.9}, {"b", 1.0, 1.1}},
         22,
         {{0.0, 0.2, "a"}, {0.2, 1.0, "electroencefalografista"}, {1.0, 1.4, "b"}},
         twenty},
        {"a quoted sentence end",
         {{"dijo «ya.»", 0.0, 0.5}, {"otra", 0.6, 0.8}},
         38,
         {{0.0, 0.6, "dijo «ya.»"}, {0.6, 1.0, "otra"}}},
    };
    for (const Case& c : cases) {
        const auto spans = spansOf(groupWords(c.words, {c.budget, c.fits}));
        // The loop below indexes both lists with the same i, so the sizes must match first. A
        // failure here leaves the whole test, and the cases after it are not run.
        ASSERT_EQ(spans.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.expected[i].text) << c.name;
            // The times come from sums such as 0.6 + 0.4, which are not exact in binary, hence the
            // tolerance.
            EXPECT_NEAR(spans[i].start, c.expected[i].start, 1e-9) << c.name;
            EXPECT_NEAR(spans[i].end, c.expected[i].end, 1e-9) << c.name;
        }
    }
}

// The first word ends at 0.9, before its own start at 1.0, and gets the end 1.05. The check reads
// the word inside the group, because the group's own end would not show the repair: both words
// share one line that ends with "b".
TEST(GroupWords, AWordEndingTooSoonLastsFiftyMilliseconds) {
    const auto groups = groupWords({{"a", 1.0, 0.9}, {"b", 1.1, 1.5}}, {22});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_NEAR(groups[0].words[0].end, 1.05, 1e-12);
}

// The budget is what the preset's font at its size holds of usual speech
// in the frame's wrap width: a portrait or square frame of 1080 px holds 16
// characters of karaoke captions (a fixed 22 and 28 made most lines wrap),
// fewer in the larger pop preset, more without the highlight's gaps.
TEST(LineRule, BudgetsComeFromTheMeasuredFont) {
    struct Case {
        const char* aspect;
        std::string_view preset;
        int budget;
    };
    // The expected numbers are exact, so a change to the font, a preset's size or the wrap width
    // shows up here. With the same preset, 9:16, 4:5 and 1:1 give the same budget, which shows
    // that the height of the frame does not count.
    const Case cases[] = {
        {"9:16", "karaoke", 16}, {"9:16", "pop", 13},    {"9:16", "classic", 18},
        {"4:5", "karaoke", 16},  {"1:1", "karaoke", 16}, {"1:1", "box", 17},
        {"16:9", "karaoke", 29}, {"16:9", "pop", 24},    {"16:9", "neon", 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineRule(createProject("p", c.aspect), c.preset).budget, c.budget)
            << c.aspect << " " << c.preset;
}

// Speech of a short clip, as the recogniser gives it, with words too long
// for any line: the fixed budget of 22 characters grouped it into 16
// subtitles on a portrait frame, of which 9 wrapped onto two lines, 7 of
// them leaving one word alone there.
std::vector<RecognizedWord> clipSpeech() {
    const char* const texts[] = {"Hola",
                                 "a",
                                 "todos,",
                                 "hoy",
                                 "les",
                                 "quiero",
                                 "mostrar",
                                 "cómo",
                                 "quedó",
                                 "el",
                                 "viaje",
                                 "que",
                                 "hicimos",
                                 "a",
                                 "la",
                                 "montaña",
                                 "con",
                                 "mis",
                                 "amigos.",
                                 "Fue",
                                 "una",
                                 "experiencia",
                                 "extraordinariamente",
                                 "buena",
                                 "y",
                                 "aprendimos",
                                 "muchísimo",
                                 "sobre",
                                 "la",
                                 "otorrinolaringología",
                                 "del",
                                 "guía.",
                                 "¿Quieren",
                                 "ver",
                                 "las",
                                 "fotos",
                                 "que",
                                 "tomamos",
                                 "desde",
                                 "arriba?",
                                 "Entonces",
                                 "suscríbanse",
                                 "y",
                                 "nos",
                                 "vemos",
                                 "en",
                                 "el",
                                 "próximo",
                                 "video."};
    std::vector<RecognizedWord> words;
    double at = 0.2;
    for (const char* text : texts) {
        // strlen counts UTF-8 bytes, so an accented letter counts twice: "Hola" lasts 0.12 + 4 *
        // 0.03 = 0.24 s, and "cómo", with 5 bytes, 0.27 s. The lengths only need to be plausible
        // and the same on each run.
        const double length = 0.12 + 0.03 * static_cast<double>(std::strlen(text));
        words.push_back({text, at, at + length});
        // The 0.6 s after a full stop is a long enough pause to start a new line by itself. The
        // 0.05 s after other words, question marks included, is not, so there the line breaks must
        // come from length, duration or punctuation.
        at += length + (std::string_view(text).ends_with('.') ? 0.6 : 0.05);
    }
    return words;
}

// Every subtitle the grouping makes of that speech shows on one line inside
// the frame, in every preset and frame shape; a word too long for a line
// stands alone and is drawn scaled down to it.
TEST(LineRule, EveryCaptionShowsOnOneLineInsideTheFrame) {
    const std::vector<RecognizedWord> speech = clipSpeech();
    for (const char* aspect : {"9:16", "1:1", "16:9"}) {
        const Project project = createProject("p", aspect);
        const int W = project.canvas.width / 4, H = project.canvas.height / 4;
        for (const CaptionPreset& preset : captionPresets) {
            // Uses the same preset for the rule and for the style. A budget measured for one
            // preset says nothing about the width of text drawn in another.
            const std::vector<TextItem> items = buildSubtitleItems(
                groupWords(speech, lineRule(project, preset.id)), preset.id, 0.5);
            for (const TextItem& item : items) {
                const std::string what =
                    std::string(aspect) + " " + std::string(preset.id) + ": " + item.text;
                QImage frame(W, H, QImage::Format_ARGB32_Premultiplied);
                // Starting from a fully transparent frame, a pixel with alpha above zero can only
                // come from the drawn text.
                frame.fill(Qt::transparent);
                render::Canvas canvas(frame);
                // Drawn at a quarter of the size (texts scale with the frame).
                const render::TextLayout layout = render::layoutText(canvas, item, W, H);
                EXPECT_EQ(layout.lines.size(), 1) << what;
                // A single word has no space to break at, so it may be scaled down to fit. Lines
                // of several words may not lean on that scaling.
                const bool alone =
                    render::splitWords(QString::fromStdString(item.text)).size() == 1;
                if (!alone) {
                    // A scale close to 1 shows that the grouping itself kept the line short
                    // enough, and that it was not squeezed into the frame afterwards.
                    EXPECT_GT(layout.lineScales[0], 0.97) << what;
                }
                // Each word lit up in turn.
                for (const Word& word : *item.words)
                    render::drawText(canvas, W, H, item, item.start + word.start);
                // The draws above pile up in one frame, so a single scan covers the highlight on
                // every word. Looking at the first and last columns is enough, since text running
                // out of the frame at a side has to cross one of them.
                for (int y = 0; y < H; ++y)
                    EXPECT_TRUE(qAlpha(frame.pixel(0, y)) == 0 &&
                                qAlpha(frame.pixel(W - 1, y)) == 0)
                        << what;
            }
        }
    }
}

// Word times turn from seconds on the timeline into microseconds from the item's start. The first
// group lasts only 0.1 s and its item is given 200000. "tú" starts 0.4 microseconds after the
// item, which rounds to 0, and "fin" starts 0.2 s before its group and is held at 0.
TEST(SubtitleItems, CarryWordsRelativeToTheItemAndAtLeast200ms) {
    const std::vector<CaptionGroup> groups{
        {1.0, 1.1, "Hola tú", {{"Hola", 1.0, 1.05}, {"tú", 1.0000004, 1.1}}},
        {1.1, 2.0, "fin", {{"fin", 0.9, 2.0}}},
    };
    const auto items = buildSubtitleItems(groups, "pop", 0.5);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].isSubtitle);
    EXPECT_EQ(items[0].text, "Hola tú");
    EXPECT_EQ(items[0].start, 1000000);
    EXPECT_EQ(items[0].duration, 200000);
    EXPECT_EQ(items[0].words, (std::vector<Word>{{"Hola", 0, 50000, {}}, {"tú", 0, 100000, {}}}));
    EXPECT_EQ(items[0].transform.y, 0.5);
    EXPECT_EQ(items[0].style.size, 0.058);
    EXPECT_EQ(items[1].start, 1100000);
    EXPECT_EQ(items[1].duration, 900000);
    EXPECT_EQ(items[1].words->front().start, 0); // never negative
    // Later edits find a subtitle by its id, so two items built in one call must not share one.
    EXPECT_NE(items[0].id, items[1].id);
}

TEST(CaptionPresets, SetTheirStyleAndAreDetectedBack) {
    struct Case {
        std::string_view preset;
        // An empty optional is an expectation as well: after the preset is applied the item must
        // have no stroke, or no highlight.
        std::optional<Stroke> stroke;
        std::optional<Highlight> highlight;
        double size;
        std::string color;
    };
    const Case cases[] = {
        {"karaoke", Stroke{"#000000", 0.12, {}}, Highlight{"#FFE14D", "color", {}}, 0.05,
         "#FFFFFF"},
        {"highlight", Stroke{"#000000", 0.08, {}}, Highlight{"#2F6BFF", "box", {}}, 0.05,
         "#FFFFFF"},
        {"pop", Stroke{"#000000", 0.16, {}}, Highlight{"#22D3FF", "pop", {}}, 0.058, "#FFFFFF"},
        {"classic", Stroke{"#000000", 0.12, {}}, std::nullopt, 0.05, "#FFFFFF"},
        {"box", std::nullopt, Highlight{"#22D3FF", "color", {}}, 0.05, "#FFFFFF"},
        {"neon", std::nullopt, Highlight{"#22D3FF", "color", {}}, 0.05, "#E8FDFF"},
    };
    // A preset added to captionPresets without a row here fails at once instead of going
    // unchecked.
    ASSERT_EQ(std::size(captionPresets), std::size(cases));
    for (const Case& c : cases) {
        TextItem item = createTextItem("x", 0);
        // These values differ from what the presets set, so the checks below prove that font,
        // italic and alignment are overwritten. The sticker field is the opposite case and must
        // keep its value.
        item.style.font = "JetBrains Mono";
        item.style.italic = true;
        item.style.align = "left";
        item.style.sticker = false;
        applyCaptionPreset(item, c.preset);
        EXPECT_EQ(item.style.font, "Archivo") << c.preset;
        EXPECT_TRUE(item.style.bold);
        EXPECT_FALSE(item.style.italic);
        EXPECT_EQ(item.style.align, "center");
        EXPECT_EQ(item.style.sticker, false) << "other fields stay";
        EXPECT_EQ(item.style.stroke, c.stroke) << c.preset;
        EXPECT_EQ(item.style.highlight, c.highlight) << c.preset;
        EXPECT_EQ(item.style.size, c.size) << c.preset;
        EXPECT_EQ(item.style.color, c.color) << c.preset;
        EXPECT_EQ(item.style.background.has_value(), c.preset == "box");
        EXPECT_EQ(item.style.shadow.has_value(), c.preset == "neon");
        // Detection has only the style to go on, so the six looks must stay distinct from one
        // another. Giving two presets the same fields would break this.
        EXPECT_EQ(detectCaptionPreset(item.style), c.preset);
    }
    TextItem item = createTextItem("x", 0);
    applyCaptionPreset(item, "neon");
    // Going from one preset to another must also remove what the first one added: the shadow of
    // neon has to go, and the stroke that neon lacks has to come back.
    applyCaptionPreset(item, "karaoke");
    EXPECT_FALSE(item.style.shadow);
    EXPECT_EQ(item.style.stroke, (Stroke{"#000000", 0.12, {}}));
    // An id that is no preset does not leave the karaoke look in place. The item ends up with a
    // style that is detected as classic.
    applyCaptionPreset(item, "nada");
    EXPECT_EQ(detectCaptionPreset(item.style), "classic");
}
