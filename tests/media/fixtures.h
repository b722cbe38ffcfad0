#pragma once

#include <QImage>

#include <filesystem>
#include <string>

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(RUVO_MEDIA_FIXTURES) / name;
}

// Runs the ffmpeg command line with `arguments` (quiet, overwriting); false
// when it fails. For media a test makes itself in a folder of its own.
bool runFfmpeg(const std::string& arguments);

// Peak signal-to-noise ratio in dB over the red, green and blue of two
// pictures; 0 when their sizes differ.
double psnr(const QImage& a, const QImage& b);
