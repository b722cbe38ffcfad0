#include "waveform_peaks.h"

#include "input_file.h"
#include "media_error.h"
#include "output_file.h"
#include "picked_files.h"
#include "worker.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace ruvo {

namespace {

constexpr char kTag[8] = {'R', 'V', 'P', 'E', 'A', 'K', 'S', '1'};

// "<id>.peaks" beside the media copy. The id comes from a project file, so
// one that could name another folder is refused.
std::string peaksFileName(const std::string& mediaId) {
    if (mediaId.empty() || mediaId.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw MediaError("Identificador de medio no válido");
    return mediaId + ".peaks";
}

constexpr std::size_t kHeaderBytes = sizeof kTag + sizeof(std::uint32_t) + sizeof(std::uint64_t);
// More than a day of sound is no file of ours, and a file larger than a day
// of our own peaks is not even read.
constexpr std::uint64_t kLongestSeconds = 86400;
constexpr std::size_t kMaxStoredBytes =
    kHeaderBytes + kLongestSeconds * static_cast<std::size_t>(kPeaksPerSecond);

// The header's count is believed only when the file holds exactly that many
// values, so that nothing is made of a count larger than the file.
std::optional<WaveformPeaks> parsedPeaks(std::string_view bytes) {
    if (bytes.size() < kHeaderBytes ||
        bytes.substr(0, sizeof kTag) != std::string_view(kTag, sizeof kTag))
        return std::nullopt;
    std::uint32_t perSecond = 0;
    std::uint64_t count = 0;
    std::memcpy(&perSecond, bytes.data() + sizeof kTag, sizeof perSecond);
    std::memcpy(&count, bytes.data() + sizeof kTag + sizeof perSecond, sizeof count);
    if (perSecond == 0 || count != bytes.size() - kHeaderBytes ||
        count > kLongestSeconds * perSecond)
        return std::nullopt;
    WaveformPeaks peaks;
    peaks.perSecond = perSecond;
    peaks.values.assign(bytes.begin() + kHeaderBytes, bytes.end());
    return peaks;
}

std::uint8_t level(float peak) {
    return static_cast<std::uint8_t>(std::clamp(std::ceil(peak * 255.0f), 0.0f, 255.0f));
}

} // namespace

WaveformPeaks computeWaveformPeaks(const std::filesystem::path& file) {
    const auto container = Container::open(file);
    const auto& track = container->audio();
    if (!track || !track->canDecode) throw MediaError("El archivo no tiene sonido legible");
    const AudioReader reader(container, *track);
    auto chunks = reader.chunks(0, std::numeric_limits<double>::infinity());
    WaveformPeaks peaks;
    peaks.perSecond = kPeaksPerSecond;
    if (container->duration() > 0)
        peaks.values.reserve(static_cast<std::size_t>(container->duration() * kPeaksPerSecond) + 1);
    // A running sample count places each span; the first chunk's own time
    // places the start, so a track that begins late lines up with its file.
    double first = -1;
    std::uint64_t frames = 0;
    int rate = 0;
    std::size_t bucket = 0;
    float loudest = 0;
    while (const ChunkPtr chunk = chunks->pull()) {
        if (chunk->sampleRate <= 0 || chunk->frames() == 0) continue;
        if (first < 0) {
            first = std::max(0.0, chunk->timestamp);
            rate = chunk->sampleRate;
            frames = static_cast<std::uint64_t>(std::llround(first * rate));
            bucket = static_cast<std::size_t>(first * kPeaksPerSecond);
            peaks.values.resize(bucket, 0);
        }
        const std::size_t count = chunk->frames();
        std::size_t i = 0;
        while (i < count) {
            // Samples up to the end of the current span, checked in one run.
            const auto spanEnd = static_cast<std::uint64_t>(
                std::ceil(static_cast<double>(bucket + 1) * rate / kPeaksPerSecond));
            const std::size_t run =
                std::min<std::uint64_t>(count - i, spanEnd > frames ? spanEnd - frames : 1);
            for (const auto& channel : chunk->buffer) {
                const float* samples = channel.data() + i;
                float high = loudest;
                for (std::size_t k = 0; k < run; ++k)
                    high = std::max(high, std::fabs(samples[k]));
                loudest = high;
            }
            i += run;
            frames += run;
            if (frames >= spanEnd) {
                peaks.values.push_back(level(loudest));
                loudest = 0;
                ++bucket;
            }
        }
    }
    if (loudest > 0) peaks.values.push_back(level(loudest));
    return peaks;
}

void writeWaveformPeaks(const std::filesystem::path& file, const WaveformPeaks& peaks) {
    const auto perSecond = static_cast<std::uint32_t>(peaks.perSecond);
    const auto count = static_cast<std::uint64_t>(peaks.values.size());
    host::OutputFile out(file);
    out.write(kTag, sizeof kTag);
    out.write(reinterpret_cast<const char*>(&perSecond), sizeof perSecond);
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write(reinterpret_cast<const char*>(peaks.values.data()), peaks.values.size());
    out.commit();
}

std::optional<WaveformPeaks> readWaveformPeaks(const std::filesystem::path& file) {
    std::error_code unknown;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, unknown)))
        return std::nullopt;
    std::string bytes;
    try {
        // A link is no file of ours: we write the peaks in place.
        bytes = host::readWholeFile(file, kMaxStoredBytes, host::InputFile::Links::refuse);
    } catch (const host::HostError& failure) {
        std::fprintf(stderr, "[forma de onda] %s\n", failure.what());
        return std::nullopt;
    }
    return parsedPeaks(bytes);
}

WaveformLibrary::WaveformLibrary(MediaSources& media) : m_media(media) {}

WaveformLibrary::~WaveformLibrary() = default;

const WaveformPeaks* WaveformLibrary::peaksFor(const std::string& projectId,
                                               const MediaAsset& media) {
    if (const auto found = m_known.find(media.id); found != m_known.end()) return &found->second;
    const bool silent = media.kind == "image" || media.hasAudio == false;
    if (silent || !m_asked.insert(media.id).second) return nullptr;
    m_queue.push_back({projectId, media});
    startNext();
    return nullptr;
}

void WaveformLibrary::startNext() {
    if (m_running || m_queue.empty()) return;
    Job job = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    m_running = true;
    // The source is the picked file when one is known now; its copy may be
    // stored, and the picked file forgotten, before the source is given.
    const bool picked = m_media.pickedFile(job.media.id).has_value();
    m_media.openMediaSource(
        job.projectId, job.media,
        [this, guard = QPointer<QObject>(&m_context), id = job.media.id, job,
         picked](Outcome<std::filesystem::path> source) {
            // The media sources outlive this library; their reply may not.
            if (!guard) return;
            if (!source.ok()) return finish(id, {std::nullopt, source.error});
            std::optional<std::filesystem::path> stored;
            try {
                if (!picked) stored = source.value->parent_path() / peaksFileName(id);
            } catch (const std::exception& failure) {
                return finish(id, {std::nullopt, failure.what()});
            }
            runOnWorker<WaveformPeaks>(
                &m_context,
                [stored, file = *source.value] {
                    if (stored)
                        if (auto kept = readWaveformPeaks(*stored)) return *kept;
                    WaveformPeaks peaks = computeWaveformPeaks(file);
                    // Without a kept copy the peaks are simply computed
                    // again next time.
                    if (stored) try {
                            writeWaveformPeaks(*stored, peaks);
                        } catch (const std::exception& failure) {
                            std::fprintf(stderr, "[forma de onda] %s\n", failure.what());
                        }
                    return peaks;
                },
                [this, job, picked](Outcome<WaveformPeaks> peaks) {
                    // A picked file may go once its copy is stored; the copy
                    // is read then.
                    if (peaks.ok() || !picked || m_media.pickedFile(job.media.id))
                        return finish(job.media.id, std::move(peaks));
                    m_running = false;
                    m_queue.push_back(job);
                    startNext();
                });
        });
}

void WaveformLibrary::finish(const std::string& mediaId, Outcome<WaveformPeaks> outcome) {
    m_running = false;
    if (outcome.ok()) {
        m_known[mediaId] = std::move(*outcome.value);
        if (m_arrived) m_arrived();
    } else {
        // The stripes stay; the sound of a file that cannot be read is not
        // the timeline's to report.
        std::fprintf(stderr, "[forma de onda] %s\n", outcome.error.c_str());
    }
    startNext();
}

} // namespace ruvo
