#pragma once

// The container reader: what a media file holds, read once when it is
// opened. Readers made from a container open their own demuxer on the same
// file, so several of them can decode at once from any thread; closing the
// container makes each of them fail on its next use.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace ruvo {

struct TrackInfo {
    int index = -1; // stream index in the file
    bool isVideo = false;
    // Short lower-case codec name ("avc", "opus", "pcm-s16", ...); empty
    // when the file names no codec the library knows.
    std::string codec;
    bool canDecode = false;
    bool isDefault = false;
    bool keyFramesOnly = false;
    int64_t bitrate = 0;
    // Seconds on the container's timeline, which starts at 0: a track that
    // starts late, or a file whose first timestamp is late (a transport
    // stream), keeps that leading empty time.
    std::optional<double> firstTime;
    std::optional<double> endTime;
    // What the file's own timestamps count beyond that timeline: the encoder
    // delay an MP3's reader counts as its start, which the decoder skips.
    // Timestamps read from the file minus `origin` are track times.
    double origin = 0;
    // Video: the size in display orientation, square pixels.
    int width = 0;
    int height = 0;
    // Video: clockwise degrees (0, 90, 180 or 270) that bring the stored
    // picture upright.
    int rotation = 0;
    double frameDuration = 1.0 / 30; // seconds, for frames that carry none
    // Audio.
    int sampleRate = 0;
    int channels = 0;
    // As the first full probe found them; readers decode with these.
    std::shared_ptr<const AVCodecParameters> parameters;
};

class Container {
  public:
    // Opens the file with every container format the library reads.
    // Throws MediaError when it is not recognised or cannot be read.
    static std::shared_ptr<Container> open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }
    const std::vector<TrackInfo>& tracks() const { return m_tracks; }
    const std::optional<TrackInfo>& video() const { return m_video; }
    const std::optional<TrackInfo>& audio() const { return m_audio; }
    // Times of the tracks, of their frames and of their chunks are on the
    // container's timeline (see TrackInfo::firstTime).
    // The latest end over all tracks; 0 when there are none.
    double duration() const { return m_duration; }
    // The earliest first timestamp over all tracks; 0 when there is none.
    double firstTimestamp() const { return m_firstTimestamp; }
    // A single picture read by one of the library's image readers (a photo
    // under a video file's name).
    bool isStillImage() const { return m_stillImage; }

    // Any thread. Readers made from this container fail from now on.
    void close() { m_closed->store(true); }
    std::shared_ptr<const std::atomic<bool>> closedFlag() const { return m_closed; }

  private:
    std::filesystem::path m_path;
    std::vector<TrackInfo> m_tracks;
    std::optional<TrackInfo> m_video;
    std::optional<TrackInfo> m_audio;
    double m_duration = 0;
    double m_firstTimestamp = 0;
    bool m_stillImage = false;
    std::shared_ptr<std::atomic<bool>> m_closed = std::make_shared<std::atomic<bool>>(false);
};

// The primary tracks of a file: video is the default one, else one that an
// audio track pairs with, else one not made only of key frames, else the
// highest bitrate; audio is one that pairs with that video, else the default
// one, else the highest bitrate. Any video and audio track of one file pair.
std::optional<TrackInfo> primaryVideo(const std::vector<TrackInfo>& tracks);
std::optional<TrackInfo> primaryAudio(const std::vector<TrackInfo>& tracks,
                                      const std::optional<TrackInfo>& video);

// Throws MediaError once the flag is set.
void throwIfClosed(const std::atomic<bool>& closed);

} // namespace ruvo
