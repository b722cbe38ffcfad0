#pragma once

// Whether this machine can encode a codec at a size or sample layout, found
// by opening the encoder once with that configuration. Answers are cached
// for the life of the program. Any thread.

#include "encoder_settings.h"

namespace ruvo::exporting {

// An odd width or height is never encodable as AVC.
bool canEncodeVideo(VideoCodec codec, int width, int height);
bool canEncodeAudio(AudioCodec codec, int channels, int sampleRate);

} // namespace ruvo::exporting
