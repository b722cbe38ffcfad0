#include "export_video.h"

#include "clip_audio.h"
#include "encode_pipe.h"
#include "finders.h"
#include "fonts.h"
#include "frame.h"
#include "frame_cursor.h"
#include "item_time.h"
#include "loudness.h"
#include "media_error.h"
#include "media_sources.h"
#include "mp4_encoding.h"
#include "worker.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>
#include <map>
#include <memory>

namespace ruvo::exporting {

namespace {

using OpenedMap = std::map<std::string, OpenedPtr>;

// Thrown at a cancellation point that finds the token triggered.
struct Cancelled {};

// Everything one run holds; shared by the steps on the interface thread and
// handed whole to the worker.
struct Run {
    Project project;
    ExportOptions options;
    std::function<void(ExportResult)> done;
    std::function<void(ExportFailure)> failed;
    EncodeSupport support;
    OpenedMap opened;
    // Lives on the interface thread; the worker's reports are queued to it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

// Queues f onto the interface thread.
template <typename F> void post(Run& run, F f) {
    postTo(run.context.get(), std::move(f));
}

// Ends the run on the interface thread with a failure; the run is released
// there, after the report.
void fail(const std::shared_ptr<Run>& run, ExportFailure failure) {
    post(*run, [run, failure] {
        run->failed(failure);
        run->context.release()->deleteLater();
    });
}

void checkCancelled(const ExportOptions& options) {
    if (options.signal && options.signal->load()) throw Cancelled{};
}

QString sizeRefusal(OutputSize size) {
    return QStringLiteral("Este equipo no puede codificar video a %1\u00d7%2. Prueba una "
                          "resolución menor.")
        .arg(size.width)
        .arg(size.height);
}

bool hasSound(const std::vector<MediaItem>& items, const OpenedMap& opened) {
    for (const MediaItem& item : items) {
        const auto found = opened.find(item.mediaId);
        if (item.volume > 0 && found != opened.end() && found->second->audioSink) return true;
    }
    return false;
}

std::optional<AudioCodec> audioCodecFor(const EncodeSupport& support) {
    for (const AudioCodec codec : {AudioCodec::Aac, AudioCodec::Opus})
        if (support.audio(codec, audioChannels, audioSampleRate)) return codec;
    return std::nullopt;
}

// Decodes, for each visible clip, the frame its source time shows: one
// cursor per visible clip, walking forward from frame to frame and closed as
// soon as its clip leaves the picture.
class ClipFrames {
  public:
    explicit ClipFrames(const OpenedMap& opened) : m_opened(opened) {}

    void advance(const render::VisibleSet& visible) {
        m_frames.clear();
        std::erase_if(m_cursors, [&](const auto& entry) {
            return std::none_of(
                visible.media.begin(), visible.media.end(),
                [&](const render::MediaEntry& e) { return e.clip->id == entry.first; });
        });
        for (const render::MediaEntry& entry : visible.media) {
            const OpenedMedia* media = mediaOf(*entry.clip);
            if (!media || !media->videoSink) continue;
            auto& cursor = m_cursors[entry.clip->id];
            if (!cursor) cursor = std::make_unique<FrameCursor>(media->videoSink);
            m_frames[entry.clip->id] = cursor->seekExact(entry.srcT / 1e6);
        }
    }

    void closeAll() {
        m_frames.clear();
        m_cursors.clear();
    }

    std::optional<render::FrameSource> frameFor(const MediaItem& clip) const {
        if (const OpenedMedia* media = mediaOf(clip); media && media->image)
            return render::FrameSource{*media->image, nullptr};
        const auto found = m_frames.find(clip.id);
        if (found == m_frames.end() || !found->second) return std::nullopt;
        return render::FrameSource{found->second->image, found->second, found->second->rotation};
    }

  private:
    const OpenedMedia* mediaOf(const MediaItem& clip) const {
        const auto found = m_opened.find(clip.mediaId);
        return found == m_opened.end() ? nullptr : found->second.get();
    }

    const OpenedMap& m_opened;
    std::map<std::string, std::unique_ptr<FrameCursor>> m_cursors;
    std::map<std::string, ruvo::FramePtr> m_frames;
};

// Everything after the opening, on the worker thread. Throws Cancelled,
// ExportError, MediaError or another std::exception whose text is for the
// user.
ExportResult encodeProject(Run& run, const std::function<void(double)>& progress) {
    const Project& project = run.project;
    const ExportOptions& options = run.options;
    const Micros duration = projectDuration(project);
    const OutputSize size =
        outputSize(project.canvas.width, project.canvas.height, options.shortSide);

    VideoCodec videoCodec = VideoCodec::Avc;
    if (!run.support.video(VideoCodec::Avc, size.width, size.height)) {
        if (!run.support.video(VideoCodec::Vp9, size.width, size.height))
            throw ExportError(sizeRefusal(size).toStdString());
        videoCodec = VideoCodec::Vp9;
    }
    const std::vector<MediaItem> audible = audibleItems(project);
    const std::optional<AudioCodec> audioCodec =
        hasSound(audible, run.opened) ? audioCodecFor(run.support) : std::nullopt;

    Mp4Encoding encoding(videoCodec, audioCodec, size, options.fps,
                         std::chrono::system_clock::now());
    if (audioCodec) {
        // A long mixdown stops soon after the token fires instead of first
        // reading every clip's sound.
        AudioBuffer mixed = [&] {
            try {
                return mixdown(audible, run.opened, duration, audioSampleRate, audioChannels,
                               options.signal.get());
            } catch (const MediaCancelled&) {
                throw Cancelled{};
            }
        }();
        checkCancelled(options);
        if (options.evenLoudness) evenLoudness(mixed, audioSampleRate);
        encoding.addAudio(std::move(mixed[0]), std::move(mixed[1]));
    }
    progress(0.05);

    const auto frames =
        static_cast<std::int64_t>(std::ceil(static_cast<double>(duration) / 1e6 * options.fps));
    ClipFrames clips(run.opened);
    EncodePipe pipe(encoding, size);
    // What the drawing keeps from frame to frame belongs to this run and
    // goes with it.
    render::RenderCache cache;
    const render::FrameFor frameFor = [&](const MediaItem& clip) { return clips.frameFor(clip); };
    for (std::int64_t n = 0; n < frames; ++n) {
        checkCancelled(options);
        const auto t =
            static_cast<Micros>(std::llround(static_cast<double>(n) / options.fps * 1e6));
        clips.advance(render::visibleAt(project, t));
        {
            // A canvas per frame costs nothing with the run's cache; its
            // painter ends before the encoder reads.
            render::Canvas canvas(pipe.surface(), cache);
            render::drawFrame(canvas, size.width, size.height, project, t, frameFor);
        }
        pipe.submit(n);
        if (n % 5 == 0) progress(0.05 + static_cast<double>(n) / frames * 0.93);
    }
    clips.closeAll();
    pipe.finish();
    MemoryFile file = encoding.finish();
    return {std::make_shared<const MemoryFile>(std::move(file)), size.width, size.height,
            videoCodec, audioCodec};
}

// On the shared pool, which the application waits for when it ends; a run
// still going then is cancelled, so that it stops at its next frame instead
// of drawing while the program comes apart.
void startWorker(const std::shared_ptr<Run>& run) {
    if (!run->options.signal) run->options.signal = std::make_shared<std::atomic<bool>>(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, run->context.get(),
                         [token = run->options.signal] { token->store(true); });
    QThreadPool::globalInstance()->start([run] {
        const auto progress = [&run](double fraction) {
            post(*run, [run, fraction] {
                if (run->options.onProgress) run->options.onProgress(fraction);
            });
        };
        try {
            ExportResult result = encodeProject(*run, progress);
            progress(1);
            post(*run, [run, result = std::move(result)]() mutable {
                run->done(std::move(result));
                run->context.release()->deleteLater();
            });
        } catch (const Cancelled&) {
            fail(run, cancelledFailure());
        } catch (const std::exception& error) {
            fail(run, {QStringLiteral("Error"), QString::fromStdString(error.what())});
        }
    });
}

// Opens the records one after the other, then hands the run to the worker.
void openFrom(MediaSources& sources, const std::shared_ptr<Run>& run, std::size_t index) {
    const MediaMap& media = *run->project.media;
    if (index == media.size()) return startWorker(run);
    const auto& [id, asset] = media[index];
    sources.openMedia(
        run->project.id, *asset, [&sources, run, index, id = id](Outcome<OpenedPtr> outcome) {
            if (!outcome.ok())
                return fail(run, {QStringLiteral("Error"), QString::fromStdString(outcome.error)});
            run->opened[id] = *outcome.value;
            openFrom(sources, run, index + 1);
        });
}

} // namespace

void exportVideo(MediaSources& sources, const Project& project, ExportOptions options,
                 std::function<void(ExportResult)> done, std::function<void(ExportFailure)> failed,
                 EncodeSupport support) {
    auto run = std::make_shared<Run>();
    run->project = project;
    run->options = std::move(options);
    run->done = std::move(done);
    run->failed = std::move(failed);
    run->support = std::move(support);
    // Text faces must be registered here before the worker draws.
    render::ensureFonts();
    if (projectDuration(project) <= 0)
        return fail(run, {QStringLiteral("Error"), QStringLiteral("El proyecto está vacío.")});
    openFrom(sources, run, 0);
}

ExportRunner exportRunner(MediaSources& sources) {
    return [&sources](const Project& project, ExportOptions options, auto done, auto failed) {
        exportVideo(sources, project, std::move(options), std::move(done), std::move(failed));
    };
}

} // namespace ruvo::exporting
