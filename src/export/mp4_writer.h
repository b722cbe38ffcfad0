#pragma once

// The MP4 file of an export, built entirely in memory with FFmpeg's mov
// muxer in its fast-start mode: ftyp, then moov with the complete sample
// tables, then one mdat. Samples of the tracks are stored in timestamp
// order, in chunks of at most 0.5 s of one track's media time.
//
// Not thread safe; one thread drives a writer from construction to finish
// or cancel.

#include "av_util.h"
#include "memory_file.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ruvo::exporting {

class Mp4Writer {
  public:
    // creationTime becomes the creation and modification time of the movie
    // and of every track.
    explicit Mp4Writer(std::chrono::system_clock::time_point creationTime);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Tracks are declared before start, from their open encoders; each
    // returns the track's number for add. The video track's timescale is
    // fps; level goes to the sample description where the codec's own
    // configuration does not carry it.
    int addVideoTrack(const AVCodecContext& encoder, int fps, int level);
    int addAudioTrack(const AVCodecContext& encoder);
    void start();

    // Takes one track's packets in decode order, in its encoder's time base.
    // Writing may wait for the other track to catch up, so that chunks keep
    // timestamp order; memory grows with what waits.
    //
    // The muxer merges consecutive chunks of one track into one, so the two
    // tracks must alternate: the video track sets the pace with chunks a
    // little shorter than 0.5 s, and each audio chunk holds the audio from
    // one video chunk's start to the next's, which keeps it within 0.5 s.
    // Audio that outlasts the video by more than a packet would end in one
    // longer chunk; an export's audio never does.
    void add(int track, std::vector<PacketPtr> packets);
    // No more packets will come for track.
    void close(int track);

    // Writes what waits and the sample tables, and returns the whole file.
    // The writer is spent afterwards.
    MemoryFile finish();

  private:
    struct Track {
        AVRational timeBase{};
        std::deque<PacketPtr> packets; // not yet written
        bool closed = false;
    };
    struct Memory;

    int addTrack(const AVCodecContext& encoder);
    double startOf(const Track& track, const AVPacket& packet) const;
    double endOf(const Track& track, const AVPacket& packet) const;
    std::size_t videoChunkSize(const Track& video) const;
    bool audioReaches(const Track& audio, double time) const;
    void writeAudioBefore(double time);
    void writeReady();
    void writePackets(int track, std::size_t count);

    std::unique_ptr<Memory> m_memory;
    AVFormatContext* m_format = nullptr;
    // A deque: a track holds move-only packets and must not be relocated.
    std::deque<Track> m_tracks;
    int m_videoTrack = -1;
    int m_audioTrack = -1;
    // The longest audio packet, in seconds; video chunks leave room for it.
    double m_audioPacketSeconds = 0;
    bool m_started = false;
};

} // namespace ruvo::exporting
