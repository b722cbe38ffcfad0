#include "audio_output.h"

#include "media_error.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace ruvo {

AudioOutput::AudioOutput(int sampleRate, int channels)
    : m_sampleRate(sampleRate), m_channels(channels),
      m_planar(channels, std::vector<float>(kBufferFrames)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw MediaError(SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = kBufferFrames;
    want.callback = &AudioOutput::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw MediaError(error);
    }
    SDL_PauseAudioDevice(m_device, 0);
}

AudioOutput::~AudioOutput() {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double AudioOutput::clock() const {
    return static_cast<double>(m_played.load()) / m_sampleRate;
}

void AudioOutput::start(BufferPlayer player, std::shared_ptr<const GainParam> gain) {
    std::lock_guard lock(m_pendingMutex);
    m_pending.push_back({std::move(player), std::move(gain), m_stops.load()});
    ++m_playingCount;
}

void AudioOutput::stopAll() {
    std::lock_guard lock(m_pendingMutex);
    m_playingCount -= static_cast<int>(m_pending.size());
    m_pending.clear();
    ++m_stops;
}

void AudioOutput::fill(void* self, uint8_t* stream, int bytes) {
    auto& output = *static_cast<AudioOutput*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float)) / output.m_channels;
    output.render(reinterpret_cast<float*>(stream), frames);
}

void AudioOutput::render(float* out, int frames) {
    // Players started meanwhile wait for the next buffer when the lock is
    // busy; they start in the future, so nothing is heard late.
    if (std::unique_lock lock(m_pendingMutex, std::try_to_lock); lock) {
        std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_playing));
        m_pending.clear();
    }
    // Each player carries the stop count of its start, so a stop that comes
    // between two buffers drops exactly the players started before it.
    const int stops = m_stops.load();
    const auto stopped =
        std::remove_if(m_playing.begin(), m_playing.end(),
                       [stops](const Scheduled& s) { return s.generation != stops; });
    m_playingCount -= static_cast<int>(std::distance(stopped, m_playing.end()));
    m_playing.erase(stopped, m_playing.end());
    for (auto& channel : m_planar) {
        channel.resize(static_cast<std::size_t>(frames));
        std::fill(channel.begin(), channel.end(), 0.0f);
    }
    const int64_t first = m_played.load();
    for (const auto& scheduled : m_playing)
        renderPlayer(scheduled.player, *scheduled.gain, m_sampleRate, first,
                     static_cast<std::size_t>(frames), m_planar);
    for (int frame = 0; frame < frames; ++frame)
        for (int c = 0; c < m_channels; ++c)
            out[frame * m_channels + c] = m_planar[c][frame];
    m_played += frames;
    const double now = clock();
    const auto ended =
        std::remove_if(m_playing.begin(), m_playing.end(),
                       [now](const Scheduled& s) { return s.player.endTime() <= now; });
    m_playingCount -= static_cast<int>(std::distance(ended, m_playing.end()));
    m_playing.erase(ended, m_playing.end());
}

} // namespace ruvo
