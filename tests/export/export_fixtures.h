#pragma once

// What the export tests feed the encoders and how they read the result
// back: synthetic pictures and sound, and ffprobe's report on a file.

#include "file_service.h"
#include "memory_file.h"
#include "save_exported_video.h"
#include "shown_dialog.h"
#include "temp_folder.h"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace ruvo::exporting::fixtures {

// A moving colour pattern with some noise, different on every frame.
QImage testPicture(int width, int height, std::int64_t frame);

// A stereo sine tone, one vector per channel.
struct Tone {
    std::vector<float> left;
    std::vector<float> right;
};
Tone testTone(std::int64_t samples);

// A file of size bytes, all 7.
std::shared_ptr<const MemoryFile> filledFile(std::int64_t size);

// A temporary home with a Videos folder and the application's data folder,
// and the desktop save host over them. Rejects a save dialog left open.
class SaveFolders : public ::testing::Test {
  protected:
    SaveFolders();
    void TearDown() override;

    TempFolder m_temp;
    host::Paths m_paths;
    host::FileService m_files{{m_temp.path()}};
    SaveHost m_host;
};

// Writes bytes to path.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// ffprobe's -show_format -show_streams -show_packets as JSON.
nlohmann::json probe(const std::filesystem::path& file);
// ffmpeg's complaints while decoding the whole file; empty when clean.
std::string decodeErrors(const std::filesystem::path& file);
// The picture ffmpeg decodes at that time; null when there is none.
QImage decodedFrame(const std::filesystem::path& file, double seconds);
// The audio track decoded to interleaved stereo floats; empty without one.
std::vector<float> decodedAudio(const std::filesystem::path& file);

// FFmpeg's own EBU R128 meter on the file's audio: integrated loudness in
// LUFS and true peak in dBTP.
struct MeasuredLoudness {
    double integrated = 0;
    double truePeak = 0;
};
MeasuredLoudness measuredLoudness(const std::filesystem::path& file);
// The MD5 of the audio track's packets as stored.
std::string audioPacketsDigest(const std::filesystem::path& file);

} // namespace ruvo::exporting::fixtures
