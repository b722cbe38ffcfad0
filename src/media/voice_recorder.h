#pragma once

// A voice-over from the default microphone: captured through SDL2, cleaned
// by speexdsp's echo cancellation and noise suppression and encoded to Opus in a WebM file as it
// arrives, so a long take costs a few kilobytes of memory, not its length.
// One object per take. Construct, stop and destroy on one thread (the
// interface thread); the capture and the encoding run on a thread of the
// recorder's own.

#include "echo_reference.h"
#include "micros.h"
#include "sdl_audio.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace ruvo {

// The cleaning and encoding half of a recording: 16-bit mono samples at
// 48 kHz in, noise-suppressed Opus in a WebM file out, written in pieces as
// the samples come. With `cancelEcho`, each stretch of samples comes with
// the far end heard meanwhile, whose echo is taken out. One thread at a time.
class VoiceEncoder {
  public:
    // Throws MediaError when the file or the encoder cannot be opened.
    explicit VoiceEncoder(const std::filesystem::path& file, bool cancelEcho = false);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    // `farEnd`, as many samples as `samples`, counts only when cancelling
    // echo; null is silence. Throws MediaError.
    void add(const int16_t* samples, std::size_t count, const int16_t* farEnd = nullptr);
    // Encodes what is left and closes the file. Throws MediaError.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

class VoiceRecorder {
  public:
    // The file's extension: the take is Opus in WebM.
    static constexpr const char* kExtension = "webm";
    static constexpr int kSampleRate = 48000;

    struct Take {
        std::filesystem::path file;
        Micros duration = 0;
    };

    // Opens the default microphone and starts writing `file`, taking the
    // echo of what `echo` plays out of the take when given. Throws
    // MediaError with the platform's own message when there is no
    // microphone, it is refused, or the encoder cannot start.
    explicit VoiceRecorder(std::filesystem::path file, std::shared_ptr<OutputTap> echo = nullptr);
    // Stops as stop() does when still recording, dropping any error.
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    // Stops capturing, releases the microphone and finishes the file. The
    // take, or nothing when no sound arrived (the file is then removed).
    // Throws MediaError when the file could not be finished.
    std::optional<Take> stop();

  private:
    void run();

    std::filesystem::path m_file;
    std::optional<SdlAudio> m_sdl; // from the start until stop()
    std::unique_ptr<VoiceEncoder> m_encoder;
    std::optional<EchoReference> m_farEnd;
    unsigned m_device = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<long long> m_samples{0};
    std::string m_failure; // set by the encoding thread, read after join
    std::thread m_thread;
    bool m_stopped = false;
};

} // namespace ruvo
