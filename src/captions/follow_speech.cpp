/*
 * Ties subtitle words to the stretch of media they were heard in and rebuilds the subtitle lines
 * when that media changes. attachWordSources sets the tie; followSpeech later compares two states
 * of a project, settles edits to the subtitles themselves first and then, if a lane that is not
 * text differs, runs relayoutSubtitles. That pass finds the item now playing each word, sorts the
 * words by time, groups them into lines and swaps the new items for the old. The word's source is
 * what connects the steps: a single word without one keeps its whole subtitle out of the pass.
 */
#include "follow_speech.h"

#include "caption_building.h"
#include "caption_fit.h"
#include "finders.h"
#include "item_time.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ruvo::captions {

namespace {

bool isSubtitles(const Track& track) {
    return track.subtitles.value_or(false);
}

// The first subtitles track is the one used; subtitles on a second such track are not laid out
// again.
std::optional<std::size_t> subtitlesTrack(const Project& project) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i)
        if (isSubtitles(*project.tracks[i])) return i;
    return std::nullopt;
}

// The test for an empty list matters: all_of is true for no words, and a subtitle emptied of its
// words would otherwise count as following and be erased by the next relayout.
bool followsSpeech(const TextItem& item) {
    return item.isSubtitle && item.words && !item.words->empty() &&
           std::all_of(item.words->begin(), item.words->end(),
                       [](const Word& word) { return word.source.has_value(); });
}

bool sounds(const MediaItem& item) {
    return !item.freeze.value_or(false);
}

// The item's duration is timeline time, so it is multiplied by the speed to get the span of source
// used. With in 10, duration 4 and speed 2 it covers 10 up to, but not including, 18. The open end
// keeps a time on a cut from belonging to both halves.
bool coversSource(const MediaItem& item, double sourceTime) {
    return sourceTime >= item.in && sourceTime < item.in + item.duration * speedFactor(item);
}

// The inverse step: with start 100, in 10 and speed 2, source time 14 lands on 100 + 4 / 2 = 102.
// The clamp serves words that a cut runs through: their middle is inside the item, but one end may
// lie outside it and is pulled to the item's edge.
Micros timelineTimeOf(const MediaItem& item, Micros sourceTime) {
    const Micros t = roundHalfUp(item.start + (sourceTime - item.in) / speedFactor(item));
    return std::clamp(t, item.start, item.start + item.duration);
}

// The media items of every lane that may play a word's sound, by media
// record, in track order and then item order.
using SoundIndex = std::unordered_map<std::string, std::vector<const MediaItem*>>;

// The index holds plain pointers into the project's items, so it is good only while those items
// are left unchanged.
SoundIndex soundIndex(const Project& project) {
    SoundIndex index;
    for (const auto& track : project.tracks)
        for (const auto& item : track->items)
            if (const auto* media = std::get_if<MediaItem>(&*item); media && sounds(*media))
                index[media->mediaId].push_back(media);
    return index;
}

// The item now playing the middle of the word's sound: the one it was heard
// in when that still plays it, else the first that does (a split's right
// half, a reordered piece).
const MediaItem* soundOf(const SoundIndex& index, const WordSource& source) {
    const auto found = index.find(source.media);
    if (found == index.end()) return nullptr;
    // Testing the middle gives a word cut in two to the piece that plays its larger part, and
    // drops it when that part is gone.
    const double middle = (source.start + source.end) / 2;
    const MediaItem* first = nullptr;
    for (const MediaItem* item : found->second) {
        if (!coversSource(*item, middle)) continue;
        if (item->id == source.item) return item;
        if (!first) first = item;
    }
    return first;
}

struct PlacedWord {
    RecognizedWord word; // on the timeline, in seconds
    WordSource source;
    const TextItem* from;
};

// Words come out in timeline order whatever subtitle they came from, which the forward search in
// relaidItems needs. Each item passed in must have words that all have a source, as followsSpeech
// checks, since both are dereferenced untested.
std::vector<PlacedWord> placedWords(const std::vector<const TextItem*>& items,
                                    const SoundIndex& index) {
    std::vector<PlacedWord> placed;
    for (const TextItem* item : items) {
        for (const Word& word : *item->words) {
            const MediaItem* sound = soundOf(index, *word.source);
            if (!sound) continue;
            WordSource source = *word.source;
            // The word is tied to the piece that plays it now, so the next relayout prefers this
            // piece over another that covers the same source.
            source.item = sound->id;
            const Micros start = timelineTimeOf(*sound, source.start);
            const Micros end = timelineTimeOf(*sound, source.end);
            placed.push_back({{word.text, start / kSecond, end / kSecond}, source, item});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedWord& a, const PlacedWord& b) {
        return a.word.start < b.word.start;
    });
    return placed;
}

// Grouping skips empty words and joins punctuation to the word before it;
// a token starts where the word that opened it starts.
std::size_t wordOpening(const std::vector<PlacedWord>& placed, std::size_t next, double start) {
    // Exact comparison of doubles works because the token's start is the same number, carried
    // through the grouping and not computed again. The search runs forward only, and reaching the
    // end means no match.
    while (next < placed.size() && placed[next].word.start != start)
        ++next;
    return next;
}

void takeLook(TextItem& item, const TextItem& from) {
    item.style = from.style;
    item.transform = from.transform;
    item.keyframes = from.keyframes;
    item.animIn = from.animIn;
    item.animOut = from.animOut;
    item.extra = from.extra;
}

// The caption preset a subtitle is drawn in: the one whose look it has
// (restyling sets every part a preset sets), the plainest when none.
std::string_view captionPresetOf(const TextItem& item) {
    for (const CaptionPreset& preset : captionPresets) {
        // The preset is applied to a copy and only the style is compared, so a subtitle with
        // another position or animation still finds its preset.
        TextItem styled = item;
        applyCaptionPreset(styled, preset.id);
        if (styled.style == item.style) return preset.id;
    }
    return "classic";
}

std::vector<TextItem> relaidItems(const Project& project, const std::vector<PlacedWord>& placed) {
    std::vector<RecognizedWord> words;
    words.reserve(placed.size());
    for (const PlacedWord& word : placed)
        words.push_back(word.word);
    // One line rule serves all the lines, taken from the subtitle that holds the earliest word;
    // the look is then given line by line further down.
    const std::string_view preset =
        placed.empty() ? std::string_view("classic") : captionPresetOf(*placed.front().from);
    const auto groups = groupWords(words, lineRule(project, preset));
    std::vector<TextItem> items = buildSubtitleItems(groups, "classic", 0);
    std::unordered_set<std::string> usedIds;
    // This position carries on from one line to the next, so words that have the same start time
    // are matched one after the other and not all to the first.
    std::size_t next = 0;
    for (std::size_t g = 0; g < items.size(); ++g) {
        TextItem& item = items[g];
        const TextItem* from = nullptr;
        for (std::size_t w = 0; w < item.words->size(); ++w) {
            next = wordOpening(placed, next, groups[g].words[w].start);
            if (next == placed.size()) break;
            (*item.words)[w].source = placed[next].source;
            // The first word matched decides which subtitle the line takes its look and perhaps
            // its id from.
            if (!from) from = placed[next].from;
            ++next;
        }
        if (!from) continue;
        takeLook(item, *from);
        // An id goes to the first line that comes from its subtitle. If S now fills two lines, the
        // first stays S and the second keeps the id it was built with, so no two lines share S.
        // Keeping it lets followSubtitleEdits match the line by id later.
        if (usedIds.insert(from->id).second) item.id = from->id;
    }
    return items;
}

std::vector<std::string> textPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A moved-from string has unspecified content, so it must be cleared before the next
            // piece is gathered.
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// Words added at the end of a text share the time of the last word they
// follow, and the span of its sound, in equal parts.
void shareLastWord(std::vector<Word>& words, std::size_t kept) {
    // The last kept word counts as one of the sharers. With 2 words kept and 4 in all, count is 3,
    // and a last word from 600 to 900 becomes 600-700, 700-800 and 800-900. There must be at least
    // one kept word.
    const std::size_t count = words.size() - kept + 1;
    // This has to be a copy, because the first round of the loop overwrites the very word whose
    // times are being divided.
    const Word last = words[kept - 1];
    for (std::size_t k = 0; k < count; ++k) {
        Word& word = words[kept - 1 + k];
        const auto part = [&](Micros from, Micros to, std::size_t at) {
            return roundHalfUp(from + (to - from) * static_cast<double>(at) / count);
        };
        word.start = part(last.start, last.end, k);
        word.end = part(last.start, last.end, k + 1);
        if (!last.source) continue;
        word.source->start = part(last.source->start, last.source->end, k);
        word.source->end = part(last.source->start, last.source->end, k + 1);
    }
}

// The text's pieces on the item's words, matched by position.
void matchWords(TextItem& item) {
    std::vector<Word>& words = *item.words;
    const std::vector<std::string> pieces = textPieces(item.text);
    const std::size_t kept = std::min(words.size(), pieces.size());
    if (kept == 0) {
        // With its words cleared, the subtitle no longer passes followsSpeech, so a later relayout
        // leaves it alone.
        words.clear();
        return;
    }
    const Word last = words[kept - 1];
    // With fewer pieces than words, this cuts the surplus words and their time off the end. With
    // more, the new words start as copies of the last kept one, so they have a source exactly when
    // it has one.
    words.resize(pieces.size(), last);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        words[i].text = pieces[i];
    if (pieces.size() > kept) shareLastWord(words, kept);
}

// Without sources the subtitle fails followsSpeech, which is how a relayout knows to leave it
// where it is.
void unpin(TextItem& item) {
    for (Word& word : *item.words)
        word.source.reset();
}

// Edits the user made to subtitles themselves: a new text keeps the word
// timings; a subtitle moved or trimmed stays where it was put.
void followSubtitleEdits(const Project& before, Project& work) {
    const auto beforeTrack = subtitlesTrack(before);
    const auto workTrack = subtitlesTrack(work);
    if (!beforeTrack || !workTrack) return;
    const Shared<Track>& wasShared = before.tracks[*beforeTrack];
    const Track& was = *wasShared;
    // The keys are views of the ids inside `before`, which stays unchanged while the map is in
    // use.
    std::unordered_map<std::string_view, const TextItem*> previous;
    for (const auto& item : was.items)
        if (const auto* text = std::get_if<TextItem>(&*item); text && text->words)
            previous.emplace(text->id, text);
    // An untouched track is left here, before write() is asked for, as it can hold no edits.
    if (previous.empty() || work.tracks[*workTrack].same(wasShared)) return;
    for (auto& shared : work.tracks[*workTrack].write().items) {
        const auto* text = std::get_if<TextItem>(&*shared);
        if (!text || !text->words) continue;
        const auto found = previous.find(text->id);
        if (found == previous.end()) continue;
        const TextItem& old = *found->second;
        const bool retexted = text->text != old.text;
        // Decided before any change is made, while the words still have their sources. A subtitle
        // that does not follow has nothing to unpin.
        const bool moved =
            followsSpeech(*text) && (text->start != old.start || text->duration != old.duration);
        if (!retexted && !moved) continue;
        TextItem& edited = std::get<TextItem>(shared.write());
        if (retexted) matchWords(edited);
        if (moved) unpin(edited);
    }
}

// The identities of the lanes that can sound; equal lists mean no sound
// moved.
std::vector<const void*> soundLanes(const Project& project) {
    std::vector<const void*> lanes;
    for (const auto& track : project.tracks)
        if (track->kind != "text") lanes.push_back(track.identity());
    return lanes;
}

} // namespace

void attachWordSources(const Project& project, std::vector<TextItem>& items) {
    std::vector<MediaItem> playing = audibleItems(project);
    std::erase_if(playing, [](const MediaItem& item) { return !sounds(item) || item.volume <= 0; });
    for (TextItem& item : items) {
        if (!item.words) continue;
        for (Word& word : *item.words) {
            const Micros start = item.start + word.start;
            const Micros end = item.start + word.end;
            // The middle settles words that straddle a cut: one from 0.9 s to 1.3 s with a cut at
            // 1.0 s has its middle at 1.1 s and goes to the second item.
            const Micros middle = (start + end) / 2;
            const auto found =
                std::find_if(playing.begin(), playing.end(), [middle](const MediaItem& media) {
                    return middle >= media.start && middle < media.start + media.duration;
                });
            if (found == playing.end()) continue;
            word.source = WordSource{found->id,
                                     found->mediaId,
                                     sourceTimeAt(*found, start),
                                     sourceTimeAt(*found, end),
                                     {}};
        }
    }
}

void relayoutSubtitles(Project& project) {
    const auto at = subtitlesTrack(project);
    if (!at) return;
    std::vector<const TextItem*> following;
    for (const auto& item : project.tracks[*at]->items)
        if (const auto* text = std::get_if<TextItem>(&*item); text && followsSpeech(*text))
            following.push_back(text);
    if (following.empty()) return;
    // The new lines must be complete before the track is written to, because `following` and the
    // placed words point at the items that are about to be erased.
    std::vector<TextItem> relaid =
        relaidItems(project, placedWords(following, soundIndex(project)));

    Track& track = project.tracks[*at].write();
    // Subtitles that do not follow survive this and are merged with the new lines by the sort
    // below, which keeps the order of items with equal starts.
    std::erase_if(track.items, [](const Shared<Item>& item) {
        const auto* text = std::get_if<TextItem>(&*item);
        return text && followsSpeech(*text);
    });
    for (TextItem& item : relaid)
        track.items.emplace_back(Item(std::move(item)));
    std::stable_sort(
        track.items.begin(), track.items.end(),
        [](const Shared<Item>& a, const Shared<Item>& b) { return itemStart(*a) < itemStart(*b); });
}

void followSpeech(const Project& before, Project& work) {
    // Subtitle edits come first, so that a subtitle moved in the same step as its sound is already
    // unpinned when the relayout runs and keeps its place.
    followSubtitleEdits(before, work);
    if (soundLanes(before) != soundLanes(work)) relayoutSubtitles(work);
}

} // namespace ruvo::captions
