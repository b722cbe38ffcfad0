/*
 * Ties SDL's audio subsystem to an object's life; the hint must precede the initialisation that
 * reads it.
 */
#include "sdl_audio.h"

#include "media_error.h"

#include <SDL.h>

namespace ruvo {

SdlAudio::SdlAudio() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw MediaError(SDL_GetError());
}

SdlAudio::~SdlAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace ruvo
