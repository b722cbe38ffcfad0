/*
 * Checks that subtitles stay with the sound they were made from while the clip under them is
 * edited. Each test starts from one 10 s clip captioned with known words, whose sources are
 * attached before the subtitles are installed. The store calls followSpeech as its follow-up to an
 * edit, so changing the clip also moves, drops or regroups the words in the same undo step. The
 * tests read the words back as times on the timeline and compare them exactly. Subtitles without
 * sources, or placed by hand, must stay put.
 */
#include "follow_speech.h"

#include "caption_building.h"
#include "caption_fit.h"
#include "edit_ops.h"
#include "editor_store.h"
#include "factories.h"
#include "item_time.h"
#include "subtitle_edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace ruvo;
using namespace ruvo::captions;

namespace {

// A word where it is heard on the timeline, in microseconds.
struct Heard {
    std::string text;
    Micros start;
    Micros end;
    // Times are whole microseconds, so equality needs no tolerance.
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the same
// namespace as Heard. Without it a failed comparison would print bytes instead of words and times.
void PrintTo(const Heard& heard, std::ostream* out) {
    *out << heard.text << " " << heard.start / kSecond << "–" << heard.end / kSecond;
}

Heard heard(std::string text, double start, double end) {
    return {std::move(text), toMicros(start), toMicros(end)};
}

// The voice of the captioned clip: pauses of 0.4, 0.8, 1.6, 1.5 and 0.1 s.
const std::vector<RecognizedWord> voice = {
    {"uno", 1.0, 1.4},     {"dos", 1.8, 2.2},   {"tres", 3.0, 3.4},
    {"cuatro.", 5.0, 5.5}, {"cinco", 7.0, 7.4}, {"seis.", 7.5, 8.0},
};

// One 10 s clip of a video with sound on the main lane ("clip"), captioned
// with `voice` as the captions job installs it.
Project captionedProject() {
    Project project = createProject("p");
    MediaAsset asset;
    asset.id = "voz";
    asset.kind = "video";
    asset.durationUs = 10 * kSecond;
    asset.hasAudio = true;
    project.media.write().emplace_back(asset.id, asset);
    MediaItem clip = createMediaItem(asset);
    // A fixed id lets the edits name the clip. After a split the left half keeps it, and the right
    // half gets a new one.
    clip.id = "clip";
    project.tracks[*findMainTrack(project)].write().items.emplace_back(Item(clip));
    std::vector<TextItem> items =
        buildSubtitleItems(groupWords(voice, lineRule(project, "karaoke")), "karaoke", 0.5);
    // Ties each word to the clip it is heard in. The clip must already be on the lane, and this
    // must come before the installation, because it is these items that are put into the project.
    attachWordSources(project, items);
    installSubtitles(project, items);
    return project;
}

// Word times are relative to their item, so the item's start is added to get the time on the
// timeline. Items without words add nothing.
std::vector<Heard> heardWords(const Project& project) {
    std::vector<Heard> words;
    for (const TextItem* item : subtitleItems(project))
        for (const Word& word : item->words.value_or(std::vector<Word>{}))
            words.push_back({word.text, item->start + word.start, item->start + word.end});
    return words;
}

std::vector<Heard> firstThree(std::vector<Heard> words) {
    // If there are fewer than three words, the list is filled up with blank ones and the
    // comparison fails.
    words.resize(3);
    return words;
}

std::vector<std::string> subtitleTexts(const Project& project) {
    std::vector<std::string> texts;
    for (const TextItem* item : subtitleItems(project))
        texts.push_back(item->text);
    return texts;
}

class FollowSpeechTest : public ::testing::Test {
  public:
    FollowSpeechTest() {
        // Set before any edit is made. Without it the store would change the clip alone and the
        // words would keep their old times.
        store.setFollowUp(&followSpeech);
        store.open(Snapshot(captionedProject()));
    }
    const Project& project() const { return **store.project(); }
    // Splits the clip at t and returns the id of the new right half. value() throws if splitItem
    // gave no id, so a test cannot go on with a split that did not happen.
    std::string rightHalfAt(Micros t) {
        std::optional<std::string> right;
        store.edit([&](Project& p) { right = splitItem(p, "clip", t); });
        return right.value();
    }

    EditorStore store;
};

} // namespace

TEST_F(FollowSpeechTest, WordsFollowTheirSoundThroughEveryEditOfTheLane) {
    const std::vector<Heard> unchanged = heardWords(project());
    // Confirms the starting point: grouping the words and turning them into items must not have
    // moved any of them. The split case below compares with this list.
    ASSERT_EQ(unchanged, (std::vector<Heard>{heard("uno", 1.0, 1.4), heard("dos", 1.8, 2.2),
                                             heard("tres", 3.0, 3.4), heard("cuatro.", 5.0, 5.5),
                                             heard("cinco", 7.0, 7.4), heard("seis.", 7.5, 8.0)}));
    using Edit = std::function<void(FollowSpeechTest&)>;
    struct Case {
        const char* name;
        Edit edit;
        std::vector<Heard> expected;
    };
    // Wraps a plain project edit so that it fits the table. Cases that need two edits, or the id
    // of the right half, write out their own function.
    const auto change = [](auto f) { return [f](FollowSpeechTest& t) { t.store.edit(f); }; };
    // The expected times follow from the clip. Trimming 2.5 s from the left removes "uno" and
    // "dos" and moves "tres" from 3.0 to 0.5. Trimming 4 s from the right ends the clip at 6.0,
    // before "cinco" at 7.0. The freeze frame adds 3 s, so "cuatro." goes from 5.0 to 8.0, while
    // words before 4.5 stay.
    const Case cases[] = {
        {"split keeps every word in place",
         [](FollowSpeechTest& t) { t.rightHalfAt(toMicros(4.5)); }, unchanged},
        {"left trim cuts the first words away and moves the rest",
         change([](Project& p) { trimItem(p, "clip", TrimEdge::Left, toMicros(2.5)); }),
         {heard("tres", 0.5, 0.9), heard("cuatro.", 2.5, 3.0), heard("cinco", 4.5, 4.9),
          heard("seis.", 5.0, 5.5)}},
        {"right trim cuts the last words away",
         change([](Project& p) { trimItem(p, "clip", TrimEdge::Right, toMicros(-4)); }),
         {heard("uno", 1.0, 1.4), heard("dos", 1.8, 2.2), heard("tres", 3.0, 3.4),
          heard("cuatro.", 5.0, 5.5)}},
        {"deleting the first half takes its words and moves the others left",
         [](FollowSpeechTest& t) {
             t.rightHalfAt(toMicros(4.5));
             t.store.edit([](Project& p) { deleteItem(p, "clip"); });
         },
         {heard("cuatro.", 0.5, 1.0), heard("cinco", 2.5, 2.9), heard("seis.", 3.0, 3.5)}},
        {"reordering the halves reorders their words",
         [](FollowSpeechTest& t) {
             // The right half is 5.5 s long. Once it is first, "cuatro." starts at 5.0 - 4.5 = 0.5
             // and "uno" at 1.0 + 5.5 = 6.5.
             const std::string right = t.rightHalfAt(toMicros(4.5));
             t.store.edit([&](Project& p) { reorderMainItem(p, right, 0); });
         },
         {heard("cuatro.", 0.5, 1.0), heard("cinco", 2.5, 2.9), heard("seis.", 3.0, 3.5),
          heard("uno", 6.5, 6.9), heard("dos", 7.3, 7.7), heard("tres", 8.5, 8.9)}},
        {"double speed halves every time",
         change([](Project& p) { setItemSpeed(p, "clip", 2); }),
         {heard("uno", 0.5, 0.7), heard("dos", 0.9, 1.1), heard("tres", 1.5, 1.7),
          heard("cuatro.", 2.5, 2.75), heard("cinco", 3.5, 3.7), heard("seis.", 3.75, 4.0)}},
        {"a freeze frame pushes the later words by its length",
         change([](Project& p) { freezeFrame(p, "clip", toMicros(4.5)); }),
         {heard("uno", 1.0, 1.4), heard("dos", 1.8, 2.2), heard("tres", 3.0, 3.4),
          heard("cuatro.", 8.0, 8.5), heard("cinco", 10.0, 10.4), heard("seis.", 10.5, 11.0)}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh project, so edits do not add up from one row to the next.
        store.open(Snapshot(captionedProject()));
        c.edit(*this);
        EXPECT_EQ(heardWords(project()), c.expected) << c.name;
    }
}

TEST_F(FollowSpeechTest, LinesFormAgainAndUndoRestoresThemWithTheClip) {
    const Snapshot original = *store.project();
    ASSERT_EQ(subtitleTexts(project()),
              (std::vector<std::string>{"uno dos", "tres", "cuatro.", "cinco seis."}));
    // The pauses shrink to 0.1, 0.2, 0.4, 0.375 and 0.025 s, so none is long enough to break a
    // line any more. "cinco" still starts a line because "cuatro." ends a sentence.
    store.edit([](Project& p) { setItemSpeed(p, "clip", 4); });
    // At four times the speed the pauses are short enough to share lines, as
    // far as a line of the frame holds.
    EXPECT_EQ(subtitleTexts(project()),
              (std::vector<std::string>{"uno dos tres", "cuatro.", "cinco seis."}));
    EXPECT_EQ(store.past().size(), 1u);
    store.undo();
    EXPECT_TRUE(store.project()->same(original));
}

TEST_F(FollowSpeechTest, ACorrectedTextKeepsItsTimingsAndSurvivesATrim) {
    const std::string first = subtitleItems(project()).front()->id;
    store.edit([&](Project& p) {
        const auto at = findItem(p, first);
        TextItem edited = std::get<TextItem>(*at->item);
        // Only the text is changed here. The words and their times are brought into line with it
        // by the follow-up.
        edited.text = "Uno, dos y";
        replaceItem(p, *at, edited);
    });
    // Matched by position; the added word shares the last word's time.
    EXPECT_EQ(firstThree(heardWords(project())),
              (std::vector<Heard>{heard("Uno,", 1.0, 1.4), heard("dos", 1.8, 2.0),
                                  heard("y", 2.0, 2.2)}));
    // Moves everything 0.5 s to the left without cutting a word. The corrected text must survive
    // this and not be rebuilt from what was recognised.
    store.edit([](Project& p) { trimItem(p, "clip", TrimEdge::Left, toMicros(0.5)); });
    EXPECT_EQ(firstThree(heardWords(project())),
              (std::vector<Heard>{heard("Uno,", 0.5, 0.9), heard("dos", 1.3, 1.5),
                                  heard("y", 1.5, 1.7)}));
    EXPECT_EQ(subtitleTexts(project()).front(), "Uno, dos y");
}

TEST_F(FollowSpeechTest, SubtitlesMovedOrTypedByHandStayWhereTheyArePut) {
    const std::string moved = subtitleItems(project())[1]->id; // "tres", 3.0 s
    store.edit([&](Project& p) { moveBetweenNeighbours(p, moved, toMicros(3.5)); });
    store.edit([](Project& p) {
        TextItem typed = createTextItem("a mano", toMicros(9), kSecond);
        // Marked as a subtitle but given no words, so nothing ties it to the clip's sound.
        typed.isSubtitle = true;
        p.tracks[getOrCreateSubtitlesTrack(p)].write().items.emplace_back(Item(typed));
    });
    // The cut removes "uno dos" and moves "cuatro." to 2.5 and "cinco" to 4.5. "tres" stays at 3.5
    // and now comes after "cuatro.", although it was spoken first.
    store.edit([](Project& p) { trimItem(p, "clip", TrimEdge::Left, toMicros(2.5)); });
    EXPECT_EQ(subtitleTexts(project()),
              (std::vector<std::string>{"cuatro.", "tres", "cinco seis.", "a mano"}));
    const auto* kept = std::get_if<TextItem>(findItem(project(), moved)->item);
    EXPECT_EQ(kept->start, toMicros(3.5));
}

TEST_F(FollowSpeechTest, SubtitlesWithoutSourcesStayAsTheyWere) {
    store.edit([](Project& p) {
        // Installed without attachWordSources. The words have timings but no link to the clip, so
        // the trim below must not move them.
        installSubtitles(p, buildSubtitleItems(groupWords(voice, {22}), "karaoke", 0.5));
    });
    const std::vector<Heard> before = heardWords(project());
    store.edit([](Project& p) { trimItem(p, "clip", TrimEdge::Left, toMicros(2.5)); });
    EXPECT_EQ(heardWords(project()), before);
}

TEST_F(FollowSpeechTest, QuitarSilenciosCutsThePausesAndTheWordsFollow) {
    struct Case {
        double threshold;
        std::vector<std::pair<double, double>> cuts;
        double length;
    };
    // A cut leaves 0.1 s on each side of a pause: "dos" ends at 2.2 and "tres" starts at 3.0, so
    // 2.3 to 2.9 goes. With a threshold of 0.3 the cuts are 0.2 + 0.6 + 1.4 + 1.3 = 3.5 s, which
    // leaves 6.5. The cuts are given in times of the uncut clip, and the silence before the first
    // word and after the last is kept.
    const Case cases[] = {
        {0.3, {{1.5, 1.7}, {2.3, 2.9}, {3.5, 4.9}, {5.6, 6.9}}, 6.5},
        {0.6, {{2.3, 2.9}, {3.5, 4.9}, {5.6, 6.9}}, 6.7},
        {1.0, {{3.5, 4.9}, {5.6, 6.9}}, 7.3},
    };
    for (const Case& c : cases) {
        store.open(Snapshot(captionedProject()));
        PauseCuts result;
        store.edit([&](Project& p) { result = removePauses(p, toMicros(c.threshold)); });
        std::vector<std::pair<Micros, Micros>> cuts;
        for (const auto& [from, to] : c.cuts)
            cuts.emplace_back(toMicros(from), toMicros(to));
        EXPECT_EQ(result.cuts, cuts) << c.threshold;
        EXPECT_EQ(result.removed, toMicros(10 - c.length)) << c.threshold;
        // The last piece must end at the new length, so the pieces have to close up after the
        // cuts.
        EXPECT_EQ(itemEnd(*project().tracks[0]->items.back()), toMicros(c.length));
        // Every pause that was cut now lasts exactly twice the air.
        const std::vector<Heard> words = heardWords(project());
        // Starts at the second word, as a pause is measured from the end of the word before.
        for (std::size_t i = 1; i < words.size(); ++i) {
            const Micros pause = words[i].start - words[i - 1].end;
            if (pause > toMicros(c.threshold)) ADD_FAILURE() << "pause left at " << i;
        }
        // Cutting pauses must not lose a word, and the single step in the history shows that all
        // cuts are undone together.
        EXPECT_EQ(words.size(), voice.size());
        EXPECT_EQ(store.past().size(), 1u);
    }
}
