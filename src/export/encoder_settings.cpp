/*
 * Works out the encoders' numbers from one fixed quality, highQuality. It sets the quantizer
 * directly and, through rateFactor(), the video and audio bitrates. The video bitrate in turn
 * feeds the level search together with the frame size, so a change to the quality can move the
 * levels as well.
 */
#include "encoder_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace ruvo::exporting {

namespace {

constexpr double highQuality = 0.75;

// The rate factor of quality "high".
double rateFactor() {
    // About 2.037 at quality 0.75; the video and audio bitrates scale with it before rounding and
    // limits.
    return 0.3 * std::exp(2.5538 * highQuality);
}

// Rounds to the nearest even number: 5 gives 6, 1280.6 gives 1280, and 0.4 is raised to 2.
int even(double x) {
    return std::max(2, static_cast<int>(std::floor(x / 2 + 0.5)) * 2);
}

struct Level {
    int id;
    std::int64_t maxSize; // macroblocks for AVC, luma samples for VP9
    std::int64_t maxBitrate;
    std::int64_t maxRate = 0; // macroblocks per second for AVC; unused for VP9
};

// ITU-T H.264 Table A-1: MaxFS, MaxBR x 1000 and MaxMBPS; level 1b left out.
constexpr std::array avcLevels{
    Level{10, 99, 64'000, 1485},
    Level{11, 396, 192'000, 3000},
    Level{12, 396, 384'000, 6000},
    Level{13, 396, 768'000, 11880},
    Level{20, 396, 2'000'000, 11880},
    Level{21, 792, 4'000'000, 19800},
    Level{22, 1620, 4'000'000, 20250},
    Level{30, 1620, 10'000'000, 40500},
    Level{31, 3600, 14'000'000, 108000},
    Level{32, 5120, 20'000'000, 216000},
    Level{40, 8192, 20'000'000, 245760},
    Level{41, 8192, 50'000'000, 245760},
    Level{42, 8704, 50'000'000, 522240},
    Level{50, 22080, 135'000'000, 589824},
    Level{51, 36864, 240'000'000, 983040},
    Level{52, 36864, 240'000'000, 2073600},
    Level{60, 139264, 240'000'000, 4177920},
    Level{61, 139264, 480'000'000, 8355840},
    Level{62, 139264, 800'000'000, 16711680},
};

// The published VP9 levels: maximum luma picture size and bitrate.
constexpr std::array vp9Levels{
    Level{10, 36864, 200'000},        Level{11, 73728, 800'000},
    Level{20, 122880, 1'800'000},     Level{21, 245760, 3'600'000},
    Level{30, 552960, 7'200'000},     Level{31, 983040, 12'000'000},
    Level{40, 2228224, 18'000'000},   Level{41, 2228224, 30'000'000},
    Level{50, 8912896, 60'000'000},   Level{51, 8912896, 120'000'000},
    Level{52, 8912896, 180'000'000},  Level{60, 35651584, 180'000'000},
    Level{61, 35651584, 240'000'000}, Level{62, 35651584, 480'000'000},
};

// Past the table's last row the top level is the best that can be said.
template <std::size_t N>
int lowestLevel(const std::array<Level, N>& levels, std::int64_t size, std::int64_t bitrate,
                std::int64_t rate = 0) {
    // The rows rise by id, so the first that admits all three values is the lowest level. VP9 rows
    // have maxRate 0 and vp9Level() passes no rate, so that test holds for them.
    const auto found = std::find_if(levels.begin(), levels.end(), [&](const Level& level) {
        return level.maxSize >= size && level.maxBitrate >= bitrate && level.maxRate >= rate;
    });
    return found == levels.end() ? levels.back().id : found->id;
}

} // namespace

std::string_view codecName(VideoCodec codec) {
    return codec == VideoCodec::Avc ? "avc" : "vp9";
}

std::string_view codecName(AudioCodec codec) {
    return codec == AudioCodec::Aac ? "aac" : "opus";
}

OutputSize outputSize(int canvasWidth, int canvasHeight, int shortSide) {
    // Both canvas sides must be above 0, as the shorter one divides. 1920x1080 at 720 has a scale
    // of 2/3 and gives 1280x720.
    const double scale = static_cast<double>(shortSide) / std::min(canvasWidth, canvasHeight);
    return {even(canvasWidth * scale), even(canvasHeight * scale)};
}

int videoQuantizer(VideoCodec codec) {
    const bool avc = codec == VideoCodec::Avc;
    const double worst = avc ? 41 : 52;
    const double best = avc ? 16 : 20;
    const int top = avc ? 51 : 63;
    // For AVC 41 - 25 * 0.75 = 22.25, rounded to 22; for VP9 52 - 32 * 0.75 = 28.
    return std::clamp(static_cast<int>(std::lround(worst + (best - worst) * highQuality)), 0, top);
}

std::int64_t videoBitrateTarget(VideoCodec codec, int width, int height) {
    const double pixels = static_cast<double>(width) * height;
    const double c = codec == VideoCodec::Avc ? 1.0 : 0.6;
    // At 1920x1080 the power is 1, so AVC gets 3,000,000 * 2.037, rounded up to 6,111,000, and VP9
    // gets 3,667,000. The exponent below 1 gives larger pictures fewer bits per pixel.
    const double target = 3'000'000 * std::pow(pixels / 2073600, 0.95) * c * rateFactor();
    return static_cast<std::int64_t>(std::ceil(target / 1000)) * 1000;
}

int avcLevel(int width, int height, int fps) {
    // Partial macroblocks count whole: 1920x1080 is 120 * 68 = 8160. At 30 fps that is 244,800 a
    // second, which level 40 admits; at 60 fps 489,600 needs level 42.
    const std::int64_t macroblocks =
        static_cast<std::int64_t>((width + 15) / 16) * ((height + 15) / 16);
    return lowestLevel(avcLevels, macroblocks, videoBitrateTarget(VideoCodec::Avc, width, height),
                       macroblocks * fps);
}

int vp9Level(int width, int height) {
    return lowestLevel(vp9Levels, static_cast<std::int64_t>(width) * height,
                       videoBitrateTarget(VideoCodec::Vp9, width, height));
}

int audioBitrate(AudioCodec codec) {
    const double f = rateFactor();
    if (codec == AudioCodec::Opus)
        return static_cast<int>(std::lround(std::max(6000.0, 64000 * f) / 1000)) * 1000;
    constexpr std::array steps{96000, 128000, 160000, 192000};
    // About 260,700, above the top step, so the nearest step is 192000.
    const double wanted = 128000 * f;
    return *std::min_element(steps.begin(), steps.end(), [&](int a, int b) {
        return std::abs(a - wanted) < std::abs(b - wanted);
    });
}

bool isKeyFrame(std::int64_t frameIndex, int fps) {
    // Needs its own test, because -1 / 60 is 0 just like 0 / 60. At 30 fps the period is 60
    // frames: 60 / 60 differs from 59 / 60, so frame 60 is a key frame and 61 is not.
    if (frameIndex == 0) return true;
    const std::int64_t period = 2 * static_cast<std::int64_t>(fps);
    return frameIndex / period != (frameIndex - 1) / period;
}

} // namespace ruvo::exporting
