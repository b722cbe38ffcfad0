#pragma once

// The loudness outline of a media file's sound, for drawing its waveform:
// the peak level of every 1/200 s of the decoded sound. Computed once per
// media record on a worker thread and kept beside the project's copy of the
// file ("media/<id>.peaks"), so a reopened project reads it back instead of
// decoding the sound again. A fresh import read in place from the user's
// file keeps its peaks in memory only: nothing is written outside the
// project.

#include "media_sources.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ruvo {

struct WaveformPeaks {
    double perSecond = 0;
    // The loudest sample of each span over all channels, 0 (silence) to 255
    // (full scale), rounded up so that any sound shows.
    std::vector<std::uint8_t> values;
    bool operator==(const WaveformPeaks&) const = default;
};

inline constexpr double kPeaksPerSecond = 200;

// Decodes the whole audio track of the file. Any thread; throws MediaError.
WaveformPeaks computeWaveformPeaks(const std::filesystem::path& file);

// The stored form: a tag, the rate, the count and the values. Writing goes
// through host::OutputFile and throws its HostError. Reading goes through
// host::InputFile and gives nothing for a file that is missing, of another
// form, cut short or longer than its count, larger than a day of peaks, or
// not a regular file (a link, a named pipe); it never waits.
void writeWaveformPeaks(const std::filesystem::path& file, const WaveformPeaks& peaks);
std::optional<WaveformPeaks> readWaveformPeaks(const std::filesystem::path& file);

// The peaks of the open project's audio and video records, computed one
// after another in the background. Interface thread only.
class WaveformLibrary {
  public:
    explicit WaveformLibrary(MediaSources& media);
    ~WaveformLibrary();

    // The peaks of the record when they are known; otherwise nothing, and the
    // first ask starts reading or computing them. `arrived` is told on the
    // interface thread whenever new peaks are known.
    const WaveformPeaks* peaksFor(const std::string& projectId, const MediaAsset& media);
    void onArrived(std::function<void()> arrived) { m_arrived = std::move(arrived); }

  private:
    struct Job {
        std::string projectId;
        MediaAsset media;
    };
    void startNext();
    void finish(const std::string& mediaId, Outcome<WaveformPeaks> outcome);

    MediaSources& m_media;
    QObject m_context; // replies land here, and are dropped with it
    std::map<std::string, WaveformPeaks> m_known;
    std::set<std::string> m_asked;
    std::vector<Job> m_queue;
    bool m_running = false;
    std::function<void()> m_arrived;
};

} // namespace ruvo
