/*
 * Turns the project's sound into mono samples for speech recognition and cuts them into chunks.
 * prepareSpeechAudio opens the media and then runs mixSpeech on a worker; splitSpeechChunks works
 * on finished samples alone, with rootMeanSquare deciding both where to cut and what is too quiet
 * to keep. No state is kept between calls.
 */
#include "speech_audio.h"

#include "audible_media.h"
#include "finders.h"
#include "item_time.h"
#include "worker.h"

#include <algorithm>
#include <cmath>

namespace ruvo::captions {

namespace {

constexpr std::size_t kMaxChunk = 480000;    // 30 s
constexpr std::size_t kSearchStart = 288000; // 18 s
constexpr std::size_t kQuietWindow = 4800;   // 0.3 s
constexpr std::size_t kSearchStep = 1600;    // 0.1 s
// A chunk of exactly this length (0.3 s), or of exactly the loudness below, is dropped too: both
// tests use <=.
constexpr std::size_t kMinKeptLength = 4800;
constexpr double kMinKeptLoudness = 0.002;

// The start of the quietest window between 18 s and 30 s into a chunk that
// starts at i; the earlier window wins a tie.
std::size_t quietestWindow(const SpeechSamples& samples, std::size_t i) {
    std::size_t best = i + kSearchStart;
    double lowest = rootMeanSquare(samples, best, best + kQuietWindow);
    // The last window starts at i + 475200 and ends exactly at the 30 s limit. More than kMaxChunk
    // samples must remain from i, as the end of the buffer is not checked here.
    for (std::size_t w = best + kSearchStep; w + kQuietWindow <= i + kMaxChunk; w += kSearchStep) {
        const double value = rootMeanSquare(samples, w, w + kQuietWindow);
        if (value < lowest) {
            lowest = value;
            best = w;
        }
    }
    return best;
}

} // namespace

double rootMeanSquare(const SpeechSamples& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // An empty range divides by 1 and so gives 0 instead of NaN.
    const double count = to > from ? static_cast<double>(to - from) : 1.0;
    return std::sqrt(sum / count);
}

std::vector<SpeechChunk> splitSpeechChunks(const SpeechSamples& samples) {
    const std::size_t length = samples.size();
    std::vector<SpeechChunk> chunks;
    for (std::size_t i = 0; i < length;) {
        if (length - i <= kMaxChunk) {
            chunks.push_back({i, length});
            break;
        }
        // The cut falls in the middle of the quiet window. With 640000 samples and the quietest
        // window at 320000, the chunks are [0, 322400) and [322400, 640000).
        const std::size_t cut = quietestWindow(samples, i) + kQuietWindow / 2;
        chunks.push_back({i, cut});
        i = cut;
    }
    // Filtering comes after all the cuts, so a dropped chunk does not shift the bounds of the
    // others.
    std::erase_if(chunks, [&](const SpeechChunk& chunk) {
        return chunk.to - chunk.from <= kMinKeptLength ||
               rootMeanSquare(samples, chunk.from, chunk.to) <= kMinKeptLoudness;
    });
    return chunks;
}

SpeechSamples mixSpeech(const std::vector<MediaItem>& items,
                        const std::map<std::string, OpenedPtr>& opened, Micros duration) {
    AudioBuffer mixed = mixdown(items, opened, duration, kSpeechRate, 1);
    return std::move(mixed[0]);
}

void prepareSpeechAudio(MediaSources& sources, const Project& project, QObject* context,
                        Reply<SpeechSamples> reply) {
    openAudibleMedia(sources, project, context,
                     [context, project, reply = std::move(reply)](Outcome<OpenedMap> opened) {
                         if (!opened.ok()) return reply({std::nullopt, opened.error});
                         runOnWorker<SpeechSamples>(
                             context,
                             [project, opened = std::move(*opened.value)] {
                                 return mixSpeech(audibleItems(project), opened,
                                                  projectDuration(project));
                             },
                             reply);
                     });
}

} // namespace ruvo::captions
