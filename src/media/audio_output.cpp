#include "audio_output.h"

#include "media_error.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace ruvo {

AudioOutput::AudioOutput(int sampleRate, int channels, std::shared_ptr<OutputTap> tap)
    : m_sampleRate(sampleRate), m_channels(channels),
      m_planar(channels, std::vector<float>(kBufferFrames)), m_tap(std::move(tap)) {
    if (m_tap && (m_tap->sampleRate != sampleRate || m_tap->channels != channels))
        throw MediaError("la copia de la salida de sonido no tiene su formato");
    m_pending.reserve(kMaxPlayers);
    m_released.reserve(kMaxPlayers);
    m_playing.reserve(kMaxPlayers);
    m_retired.reserve(kMaxPlayers);
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = kBufferFrames;
    want.callback = &AudioOutput::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) throw MediaError(SDL_GetError());
    SDL_PauseAudioDevice(m_device, 0);
}

AudioOutput::~AudioOutput() {
    SDL_CloseAudioDevice(m_device);
}

double AudioOutput::clock() const {
    return static_cast<double>(m_played.load()) / m_sampleRate;
}

void AudioOutput::start(BufferPlayer player, std::shared_ptr<const GainParam> gain) {
    std::lock_guard lock(m_pendingMutex);
    m_released.clear();
    m_pending.push_back({std::move(player), std::move(gain), m_stops.load()});
    ++m_playingCount;
}

void AudioOutput::stopAll() {
    std::lock_guard lock(m_pendingMutex);
    m_released.clear();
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
    if (std::unique_lock lock(m_pendingMutex, std::try_to_lock); lock) exchange();
    for (int done = 0; done < frames; done += kBufferFrames)
        renderBlock(out + static_cast<std::ptrdiff_t>(done) * m_channels,
                    std::min(kBufferFrames, frames - done));
}

// Under the pending lock: takes the players started since, as far as there
// is room, and hands the retired ones over to be freed. Moves only.
void AudioOutput::exchange() {
    while (!m_retired.empty() && m_released.size() < m_released.capacity()) {
        m_released.push_back(std::move(m_retired.back()));
        m_retired.pop_back();
    }
    std::size_t taken = 0;
    while (taken < m_pending.size() && m_playing.size() < m_playing.capacity())
        m_playing.push_back(std::move(m_pending[taken++]));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(taken));
}

// Moves the players stopped or ended by `now` to the retired list, as far as
// it has room; the others stay, silent, until it has.
void AudioOutput::retire(int stops, double now) {
    for (Scheduled& scheduled : m_playing) {
        // Each player carries the stop count of its start, so a stop that
        // comes between two buffers drops exactly the players started before.
        const bool over = scheduled.generation != stops || scheduled.player.endTime() <= now;
        if (!over || m_retired.size() == m_retired.capacity()) continue;
        m_retired.push_back(std::move(scheduled));
        --m_playingCount;
    }
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(),
                                   [](const Scheduled& s) { return !s.gain; }),
                    m_playing.end());
}

void AudioOutput::renderBlock(float* out, int frames) {
    retire(m_stops.load(), clock());
    const auto count = static_cast<std::size_t>(frames);
    for (auto& channel : m_planar)
        std::fill(channel.begin(), channel.begin() + frames, 0.0f);
    const int64_t first = m_played.load();
    const int stops = m_stops.load();
    for (const auto& scheduled : m_playing)
        if (scheduled.generation == stops)
            renderPlayer(scheduled.player, *scheduled.gain, m_sampleRate, first, count, m_planar);
    for (int frame = 0; frame < frames; ++frame)
        for (int c = 0; c < m_channels; ++c)
            out[frame * m_channels + c] = m_planar[c][frame];
    if (m_tap) m_tap->samples.write(out, count * static_cast<std::size_t>(m_channels));
    m_played += frames;
    retire(m_stops.load(), clock());
}

} // namespace ruvo
