#pragma once

// Decoded sound of one audio track. Any thread; one caller per sequence.

#include "container.h"
#include "ffmpeg.h"

#include <memory>
#include <vector>

namespace ruvo {

struct AudioChunk {
    // Planar 32-bit float, one vector per channel, at the track's own rate.
    std::vector<std::vector<float>> buffer;
    int sampleRate = 0;
    double timestamp = 0; // seconds
    double duration = 0;

    std::size_t frames() const { return buffer.empty() ? 0 : buffer.front().size(); }
};

using ChunkPtr = std::shared_ptr<const AudioChunk>;

// Chunks from the one that contains `start` to the last one stamped before
// `end`, decoded as they are pulled.
class ChunkSequence {
  public:
    ChunkSequence(const std::filesystem::path& path, const TrackInfo& track,
                  std::shared_ptr<const std::atomic<bool>> closed, double start, double end);

    // The next chunk; nullptr when done or ended. Chunks that fail to decode
    // are skipped and the sequence ends where the readable data does.
    // Throws MediaError when the container was closed, or when nothing at
    // all could be decoded.
    ChunkPtr pull();
    void end() { m_done = true; }

  private:
    ChunkPtr decoded();
    ChunkPtr convert();
    void remember(int code);

    std::shared_ptr<const std::atomic<bool>> m_closed;
    double m_start;
    double m_end;
    ff::Format m_format;
    ff::Codec m_decoder;
    ff::Resample m_resample;
    ff::Packet m_packet = ff::makePacket();
    ff::Frame m_frame = ff::makeFrame();
    AVRational m_timeBase{1, 1};
    int m_index = -1;
    double m_origin = 0; // see TrackInfo::origin
    double m_next = 0;   // where a chunk without a timestamp starts
    bool m_flushed = false;
    bool m_done = false;
    bool m_gaveAny = false;
    std::string m_failure; // the first decoding or reading failure
};

class AudioReader {
  public:
    AudioReader(std::shared_ptr<Container> container, TrackInfo track);
    const TrackInfo& track() const { return m_track; }
    // Throws MediaError.
    std::unique_ptr<ChunkSequence> chunks(double start, double end) const;

  private:
    std::shared_ptr<Container> m_container;
    TrackInfo m_track;
};

} // namespace ruvo
