#pragma once

// A hold on SDL's audio subsystem: initialised when made, released when
// destroyed, counted by SDL so that the output and the microphone may hold
// it at once. SDL would otherwise install its own SIGINT and SIGTERM
// handlers along with it, which only queue an SDL_QUIT event that nothing
// here reads: a program that had played sound would then ignore those
// signals. The program's own handlers stay. SDL's initialisation is not
// thread-safe: make and destroy holds on one thread (the interface thread).

namespace ruvo {

class SdlAudio {
  public:
    // Throws MediaError with SDL's message.
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
};

} // namespace ruvo
