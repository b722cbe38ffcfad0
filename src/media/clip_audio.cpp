/*
 * Places the sound of media items on an output clock and either mixes it offline or feeds it to
 * the live output. Both paths run through readItemAudio, which pulls decoded chunks and turns each
 * into a player with a start, an offset and a stop. The volume and fades are programmed separately
 * into one gain per item that all its players share. mixdown gathers an item's players before
 * rendering them, while scheduleAudio starts them one by one and waits whenever it gets too far
 * ahead of the clock.
 */
#include "clip_audio.h"

#include "item_time.h"
#include "media_error.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ruvo {

namespace {

constexpr double kAhead = 1.5;
// Much shorter than kAhead: a wait begun with more than 1.5 s in hand still leaves about 1.35 s,
// and a changed token is noticed soon.
constexpr std::chrono::milliseconds kPacing{150};

struct Breakpoint {
    double time;
    double value;
};

// The list is never empty and its times never go back, which envelopeAt and applyGainEnvelope rely
// on. For a 4 s clip at volume 0.8 with fades of 3 s and 1 s, the fade-in is cut to 2 s and the
// points are 0 at t0, 0.8 at t0+2, 0.8 at t0+3 and 0 at t0+4. Two fades of half the clip meet at
// one time.
std::vector<Breakpoint> breakpoints(const MediaItem& item, double t0) {
    const double v = item.volume;
    const double length = item.duration / kSecond;
    const double fadeIn = std::min(item.fadeIn / kSecond, length / 2);
    const double fadeOut = std::min(item.fadeOut / kSecond, length / 2);
    if (fadeIn <= 0 && fadeOut <= 0) return {{t0, v}};
    std::vector<Breakpoint> points;
    if (fadeIn > 0)
        points.insert(points.end(), {{t0, 0}, {t0 + fadeIn, v}});
    else
        points.push_back({t0, v});
    if (fadeOut > 0) points.insert(points.end(), {{t0 + length - fadeOut, v}, {t0 + length, 0}});
    return points;
}

// Straight lines between the points, and the end values outside them: between 0 at 10 s and 0.8 at
// 12 s, x = 11 gives 0.4.
double envelopeAt(const std::vector<Breakpoint>& points, double x) {
    if (x <= points.front().time) return points.front().value;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Breakpoint& a = points[i - 1];
        const Breakpoint& b = points[i];
        if (x > b.time) continue;
        if (b.time == a.time) return b.value;
        return a.value + (b.value - a.value) * (x - a.time) / (b.time - a.time);
    }
    return points.back().value;
}

// Reads the item's chunks and hands each placed player on; `keepGoing`
// is asked before each chunk.
template <class Started, class KeepGoing>
void readItemAudio(const MediaItem& item, const OpenedMedia& media, Micros s0, double c0,
                   bool fromPlaybackStart, KeepGoing keepGoing, Started started) {
    // The placement and every placeChunk call must get the same s0 and c0, or the chunks would
    // shift against the clip's edges.
    const AudioPlacement placement = placeItemAudio(item, s0, c0, fromPlaybackStart);
    const auto chunks = media.audioSink->chunks(placement.sourceStart, placement.sourceEnd);
    while (keepGoing()) {
        const ChunkPtr chunk = chunks->pull();
        if (!chunk) break;
        if (auto player = placeChunk(item, placement, s0, c0, chunk)) started(std::move(*player));
    }
}

} // namespace

void applyGainEnvelope(GainParam& gain, const MediaItem& item, double t0) {
    const auto points = breakpoints(item, t0);
    // The clip may have begun before clock zero, so the envelope starts with the value it has
    // reached by then. With t0 = -1, a 2 s fade-in and volume 0.8, the gain is set to 0.4 at 0 and
    // ramps to 0.8 at 1.
    const double from = std::max(0.0, points.front().time);
    gain.setValueAtTime(envelopeAt(points, from), from);
    for (const Breakpoint& point : points)
        if (point.time > from) gain.linearRampToValueAtTime(point.value, point.time);
}

// To be asked before readItemAudio, which uses audioSink without checking it.
bool isSilentItem(const MediaItem& item, const OpenedMedia& media) {
    return !media.audioSink || item.volume <= 0 || item.freeze.value_or(false);
}

// For an item from 2 s to 6 s, with s0 at 3 s and c0 = 10, t0 is 9, lo is 10 and e is 13. The
// item's duration is timeline time, so the source span is that times the speed.
AudioPlacement placeItemAudio(const MediaItem& item, Micros s0, double c0, bool fromPlaybackStart) {
    const double r = speedFactor(item);
    AudioPlacement placement;
    placement.t0 = c0 + (item.start - s0) / kSecond;
    placement.e = c0 + (item.start + item.duration - s0) / kSecond;
    placement.lo = c0 + (std::max(item.start, s0) - s0) / kSecond;
    placement.sourceStart = fromPlaybackStart
                                ? sourceTimeAt(item, std::max(s0, item.start)) / kSecond
                                : item.in / kSecond;
    placement.sourceEnd = (item.in + item.duration * r) / kSecond;
    return placement;
}

std::optional<BufferPlayer> placeChunk(const MediaItem& item, const AudioPlacement& placement,
                                       Micros s0, double c0, ChunkPtr chunk) {
    const double r = speedFactor(item);
    BufferPlayer player;
    player.rate = r;
    // From source time to timeline time to clock time. At speed 2, with in at 1 s, start at 2 s,
    // s0 at 3 s and c0 = 10, a chunk stamped 2.9 starts at 9.95. If lo is 10, it is moved there
    // with an offset of 0.1, since offsets count source seconds and 0.05 s of clock covers twice
    // as much source.
    player.when = c0 + (item.start + (chunk->timestamp * kSecond - item.in) / r - s0) / kSecond;
    if (player.when < placement.lo) {
        player.offset = (placement.lo - player.when) * r;
        player.when = placement.lo;
    }
    if (player.offset >= chunk->duration) return std::nullopt;
    // The last chunk is chosen by its start alone and may run past the clip's end, so the player
    // is cut there.
    player.stopAt = placement.e;
    player.chunk = std::move(chunk);
    return player;
}

AudioBuffer mixdown(const std::vector<MediaItem>& items,
                    const std::map<std::string, OpenedPtr>& opened, Micros durationUs,
                    int sampleRate, int channels, const std::atomic<bool>* cancelled) {
    const auto frames = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(durationUs * sampleRate / kSecond)));
    const auto going = [cancelled] { return !cancelled || !cancelled->load(); };
    AudioBuffer output(channels, std::vector<float>(frames));
    for (const MediaItem& item : items) {
        const auto found = opened.find(item.mediaId);
        if (found == opened.end() || isSilentItem(item, *found->second)) continue;
        GainParam gain;
        applyGainEnvelope(gain, item, item.start / kSecond);
        std::vector<BufferPlayer> players;
        readItemAudio(item, *found->second, 0, 0, false, going,
                      [&](BufferPlayer player) { players.push_back(std::move(player)); });
        // A cancelled read returns like a finished one, so this check keeps a partly read item
        // from being rendered.
        if (!going()) throw MediaCancelled();
        for (const auto& player : players)
            renderPlayer(player, gain, sampleRate, 0, frames, output);
    }
    return output;
}

void scheduleAudio(const MediaItem& item, const OpenedMedia& media, Micros s, double c,
                   AudioOutput* output, const std::atomic<int>& playToken, int token,
                   const PacingWait& wait) {
    if (!output || isSilentItem(item, media)) return;
    // Shared, because the players go on sounding after this function has returned.
    auto gain = std::make_shared<GainParam>();
    applyGainEnvelope(*gain, item, c + (item.start - s) / kSecond);
    const PacingWait pause =
        wait ? wait : [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
    const auto current = [&] { return playToken.load() == token; };
    try {
        readItemAudio(item, media, s, c, true, current, [&](BufferPlayer player) {
            // A place already past starts at once, from the offset computed
            // for it.
            const double place = player.when;
            player.when = std::max(player.when, output->clock());
            output->start(std::move(player), gain);
            // A chunk placed at 12.0 holds the reading until the clock reaches 10.5. A new token
            // ends the wait and then the reading; players already started stay until they end or
            // stopAll is called.
            while (current() && place - output->clock() > kAhead)
                pause(kPacing);
        });
    } catch (const MediaError&) {
        // What was scheduled plays on; the rest of this item stays silent.
    }
}

} // namespace ruvo
