#pragma once

// The real-time audio output on an SDL2 device. Its clock is the number of
// frames the device has played. Players are added from any thread; the
// device callback takes them over without ever waiting for a lock another
// thread holds, renders them and retires those that have ended. The
// callback neither allocates nor frees: its lists are reserved up front, and
// retired players are handed back to be released by the next start or
// stopAll, on the caller's thread.

#include "audio_graph.h"
#include "sample_ring.h"
#include "sdl_audio.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvo {

class AudioOutput {
  public:
    // The device's buffer; with SDL's dummy driver only this size keeps
    // pace with the wall clock.
    static constexpr int kBufferFrames = 1024;
    // Players that can sound at once; more wait for room.
    static constexpr std::size_t kMaxPlayers = 4096;

    // Opens and starts the default device with 32-bit float samples; what
    // it plays is also copied into `tap`, when given, which must have the
    // same format. Throws MediaError with SDL's message.
    AudioOutput(int sampleRate = 48000, int channels = 2, std::shared_ptr<OutputTap> tap = nullptr);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // Seconds played so far. Any thread.
    double clock() const;

    // Any thread. The player plays through `gain` until it ends or stopAll.
    void start(BufferPlayer player, std::shared_ptr<const GainParam> gain);
    // Stops every player started so far. Any thread.
    void stopAll();
    // Players started and not yet ended or stopped. Any thread.
    int playing() const { return m_playingCount.load(); }

  private:
    struct Scheduled {
        BufferPlayer player;
        std::shared_ptr<const GainParam> gain;
        int generation; // the number of stopAll calls before it started
    };
    static void fill(void* self, uint8_t* stream, int bytes);
    void render(float* out, int frames);
    void renderBlock(float* out, int frames);
    void exchange();
    void retire(int stops, double now);

    SdlAudio m_sdl; // first made, last gone
    int m_sampleRate;
    int m_channels;
    uint32_t m_device = 0;
    std::atomic<int64_t> m_played = 0;
    std::atomic<int> m_playingCount = 0;
    std::mutex m_pendingMutex; // the callback only tries it
    std::vector<Scheduled> m_pending;
    std::vector<Scheduled> m_released; // retired by the callback, freed by the others
    std::atomic<int> m_stops = 0;
    // Owned by the callback; reserved, so that it never allocates.
    std::vector<Scheduled> m_playing;
    std::vector<Scheduled> m_retired;
    std::vector<std::vector<float>> m_planar; // kBufferFrames per channel
    std::shared_ptr<OutputTap> m_tap;
};

} // namespace ruvo
