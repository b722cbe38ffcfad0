#pragma once

// The encoders and the memory MP4 writer of one export, wired together:
// the run hands it the mixed audio once and then the drawn frames in order,
// and takes the file's bytes at the end. Dropping it unfinished discards
// everything encoded so far.
//
// Not thread safe; the export's worker thread drives it.

#include "audio_encoder.h"
#include "encoder_settings.h"
#include "mp4_writer.h"
#include "video_encoder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <vector>

class QImage;

namespace ruvo::exporting {

class Mp4Encoding {
  public:
    // Opens the encoders, declares the tracks (no audio track without an
    // audio codec) and starts the writer. Throws ExportError.
    Mp4Encoding(VideoCodec videoCodec, std::optional<AudioCodec> audioCodec, OutputSize size,
                int fps, std::chrono::system_clock::time_point creationTime,
                const char* x264Preset = defaultX264Preset);
    ~Mp4Encoding();
    Mp4Encoding(const Mp4Encoding&) = delete;
    Mp4Encoding& operator=(const Mp4Encoding&) = delete;

    // Encodes the whole mixed sound (48000 Hz, both channels of equal
    // length), whose first sample is at time 0; only with an audio track,
    // and before the first frame. It is encoded on a thread of its own while
    // the frames are.
    void addAudio(std::vector<float> left, std::vector<float> right);
    // Encodes the surface as frame n, from n / fps for 1 / fps seconds.
    void addFrame(const QImage& surface, std::int64_t n);
    // Flushes the video encoder and returns the whole file.
    MemoryFile finish();

  private:
    VideoEncoder m_video;
    std::optional<AudioEncoder> m_audio;
    std::atomic<bool> m_abandoned = false;
    std::future<std::vector<PacketPtr>> m_audioPackets;
    Mp4Writer m_writer;
    int m_videoTrack = -1;
    int m_audioTrack = -1;
};

} // namespace ruvo::exporting
