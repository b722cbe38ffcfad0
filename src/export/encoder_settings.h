#pragma once

// What the encoders are told: output size, quantizers, bitrates, levels and
// key frames, as pure functions of the export's choices. Any thread.

#include <cstdint>
#include <string_view>

namespace ruvo::exporting {

enum class VideoCodec { Avc, Vp9 };
enum class AudioCodec { Aac, Opus };

// "avc", "vp9", "aac", "opus": the names results and console lines use.
std::string_view codecName(VideoCodec codec);
std::string_view codecName(AudioCodec codec);

struct OutputSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const OutputSize&, const OutputSize&) = default;
};

// The canvas scaled so that its shorter side is shortSide, each side rounded
// to an even number of at least 2 (halves up).
OutputSize outputSize(int canvasWidth, int canvasHeight, int shortSide);

// The constant quantizer of quality "high": 22 on AVC's 0-51 scale, 28 on
// VP9's 0-63 scale.
int videoQuantizer(VideoCodec codec);

// The variable-bitrate target of quality "high" in bits per second; it also
// bounds the level.
std::int64_t videoBitrateTarget(VideoCodec codec, int width, int height);

// The lowest AVC level (level_idc, 31 for 3.1) whose frame size in
// macroblocks, bitrate and macroblock rate at fps frames per second admit
// the output; 1b is never chosen.
int avcLevel(int width, int height, int fps);
// The lowest VP9 level (31 for 3.1) whose picture size and bitrate admit
// the output.
int vp9Level(int width, int height);

// Audio bitrate of quality "high": 192000 for AAC, 130000 for Opus.
int audioBitrate(AudioCodec codec);

inline constexpr int audioSampleRate = 48000;
inline constexpr int audioChannels = 2;

// True for frame 0 and for every frame whose 2 s period of media time
// differs from the previous frame's.
bool isKeyFrame(std::int64_t frameIndex, int fps);

} // namespace ruvo::exporting
