/*
 * Answers whether a codec works by building the real encoder once and remembering the outcome.
 */
#include "encode_support.h"

#include "audio_encoder.h"
#include "video_encoder.h"

#include <map>
#include <mutex>
#include <tuple>

namespace ruvo::exporting {

namespace {

template <typename Key, typename Trial> bool cachedTrial(const Key& key, Trial trial) {
    static std::mutex mutex;
    static std::map<Key, bool> answers;
    // Held during the trial too, so that two threads asking at once do not both open an encoder.
    std::lock_guard lock(mutex);
    if (const auto found = answers.find(key); found != answers.end()) return found->second;
    // Only an ExportError counts as no; another exception leaves the function with nothing cached.
    bool answer = false;
    try {
        answer = trial();
    } catch (const ExportError&) {
    }
    answers.emplace(key, answer);
    return answer;
}

} // namespace

bool canEncodeVideo(VideoCodec codec, int width, int height) {
    if (width < 2 || height < 2) return false;
    if (codec == VideoCodec::Avc && (width % 2 != 0 || height % 2 != 0)) return false;
    // The key has no frame rate: the trial at 30 answers for the codec and size alone.
    return cachedTrial(std::tuple{codec, width, height}, [&] {
        VideoEncoder trial(codec, width, height, 30);
        return true;
    });
}

bool canEncodeAudio(AudioCodec codec, int channels, int sampleRate) {
    // The encoder is only ever configured as the export uses it.
    if (channels != audioChannels || sampleRate != audioSampleRate) return false;
    return cachedTrial(codec, [&] {
        AudioEncoder trial(codec);
        return true;
    });
}

} // namespace ruvo::exporting
