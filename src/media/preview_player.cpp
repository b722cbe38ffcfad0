#include "preview_player.h"

#include "clip_audio.h"
#include "frame.h"
#include "item_time.h"
#include "media_error.h"
#include "worker.h"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace ruvo {

namespace {

// The start lies this far ahead of the clock, so that the first sounds can
// be scheduled in time.
constexpr double kStartAhead = 0.08;

// The box a clip's frames are decoded to cover (see FrameCursor): the frame,
// grown by the clip's own scale rounded up to a power of two, so that
// scaling it in the panel does not restart its decoding at every step.
// Poses that enlarge it for a moment (a zoom, a pulse) draw it a little
// soft; the export decodes at full size.
QSize drawnCover(const FrameSize& frame, const MediaItem& clip) {
    const double scale = clip.transform.scale;
    const double grown = scale > 1 ? std::exp2(std::ceil(std::log2(scale))) : 1;
    return {static_cast<int>(std::ceil(frame.width * grown)),
            static_cast<int>(std::ceil(frame.height * grown))};
}

// The clip's cursor, made anew when the box its frames cover has changed.
// Gives the cursor it replaced, if any.
std::unique_ptr<FrameCursor> cursorFor(std::unique_ptr<FrameCursor>& cursor,
                                       const std::shared_ptr<const VideoReader>& reader,
                                       QSize cover) {
    std::unique_ptr<FrameCursor> replaced;
    if (cursor && cursor->cover() != cover) replaced = std::move(cursor);
    if (!cursor) cursor = std::make_unique<FrameCursor>(reader, cover);
    return replaced;
}

} // namespace

FrameSize previewFrameSize(QSizeF box, double pixelRatio, int canvasWidth, int canvasHeight) {
    const double q = std::min(pixelRatio > 0 ? pixelRatio : 1.0, 2.0);
    const double aspect = double(canvasWidth) / std::max(1, canvasHeight);
    double w = box.width();
    double h = w / aspect;
    if (h > box.height()) {
        h = box.height();
        w = h * aspect;
    }
    return {std::max(2, int(std::lround(w * q))), std::max(2, int(std::lround(h * q)))};
}

struct PreviewPlayer::Still {
    Snapshot project;
    Micros t = 0;
    int seq = 0;
    Failed failed;
    struct Fetch {
        std::string clipId;
        std::shared_ptr<const VideoReader> reader;
        double at = 0; // source seconds
        QSize cover;
    };
    std::vector<Fetch> fetches;
    std::map<std::string, FramePtr> frames; // this still's own, by clip id
};

struct PreviewPlayer::Playback {
    Snapshot project;
    Micros from = 0;
    std::function<void(Micros)> onTime;
    std::function<void()> onEnd;
    Failed failed;
    int token = 0;
    Micros duration = 0;
    Micros s = 0;
    double c = 0;
    double lastClock = -1;    // the clock at the refresh before, in seconds
    double period = 1.0 / 60; // between refreshes, as measured
};

PreviewPlayer::PreviewPlayer(MediaSources& media)
    : m_media(media), m_stillWorker(std::make_unique<QThreadPool>()),
      m_closer(std::make_unique<QThreadPool>()) {
    // One still at a time, in order: a still that lands ahead of the one
    // before continues its decoding, and a superseded one is skipped.
    m_stillWorker->setMaxThreadCount(1);
    m_closer->setMaxThreadCount(2);
    m_wallClock.start();
}

PreviewPlayer::~PreviewPlayer() {
    stop();
    ++m_scrubSeq;
    m_stillWorker->waitForDone();
    m_stillCursors.clear();
    m_closer->waitForDone();
    reapAudioThreads(true);
}

void PreviewPlayer::setSurface(PreviewSurface* surface) {
    if (surface == m_surface) return;
    if (m_surface && m_raf) m_surface->cancelRefresh(std::exchange(m_raf, 0));
    m_surface = surface;
}

void PreviewPlayer::prepare(const Snapshot& project, std::function<void(const Done&)> done) {
    for (const auto& [id, media] : *project->media) {
        if (m_opened.count(id)) continue;
        // The sources outlive the player, whose screen may be left while
        // the opening runs.
        m_media.openMedia(project->id, *media,
                          [this, guard = QPointer<QObject>(&m_context), project, id,
                           done](Outcome<OpenedPtr> outcome) {
                              if (!guard) return;
                              if (!outcome.ok()) return done(Done{std::nullopt, outcome.error});
                              m_opened.emplace(id, std::move(*outcome.value));
                              prepare(project, done);
                          });
        return;
    }
    done(Done{std::monostate{}, {}});
}

FrameSize PreviewPlayer::size(const Project& project) {
    const FrameSize size = m_surface ? previewFrameSize(m_surface->box(), m_surface->pixelRatio(),
                                                        project.canvas.width, project.canvas.height)
                                     : FrameSize{};
    if (m_canvas.width() != size.width || m_canvas.height() != size.height) {
        m_canvas = QImage(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
        m_canvas.fill(Qt::black);
    }
    return size;
}

void PreviewPlayer::renderStill(Snapshot project, Micros t, Failed failed) {
    auto still = std::make_shared<Still>();
    still->project = std::move(project);
    still->t = t;
    still->seq = ++m_scrubSeq;
    still->failed = std::move(failed);
    prepare(still->project, [this, still](const Done& done) {
        if (!done.ok()) {
            if (still->failed && still->seq == m_scrubSeq) still->failed(done.error);
            return;
        }
        if (still->seq != m_scrubSeq) return;
        const FrameSize frame = size(*still->project);
        for (const auto& entry : render::visibleAt(*still->project, still->t).media) {
            const auto opened = m_opened.find(entry.clip->mediaId);
            if (opened == m_opened.end() || !opened->second->videoSink) continue;
            still->fetches.push_back({entry.clip->id, opened->second->videoSink,
                                      entry.srcT / kSecond, drawnCover(frame, *entry.clip)});
        }
        if (still->fetches.empty()) return drawStill(still);
        fetchStill(still);
    });
}

// A clip whose frame fails to decode draws nothing in this still, the rest
// draws; the first failure then reaches the caller.
void PreviewPlayer::fetchStill(const std::shared_ptr<Still>& still) {
    m_stillWorker->start([this, still] {
        std::string error;
        std::set<std::string> shown;
        for (const auto& fetch : still->fetches) {
            if (still->seq != m_scrubSeq) return; // superseded: its frames go with it
            shown.insert(fetch.clipId);
            try {
                // A cursor replaced for another size closes here.
                auto& cursor = m_stillCursors[fetch.clipId];
                cursorFor(cursor, fetch.reader, fetch.cover);
                // The cursor walks on from its frame to a target up to 1.5 s
                // ahead, and starts again from a key frame otherwise.
                const FramePtr last = cursor->current();
                if (!last || fetch.at + FrameCursor::kTolerance < last->timestamp ||
                    fetch.at - last->timestamp > FrameCursor::kJumpThreshold)
                    ++m_stillRestarts;
                // Before the first frame this gives that first frame, as a
                // fresh sequence from there would.
                still->frames[fetch.clipId] = cursor->seekExact(fetch.at);
            } catch (const std::exception& failure) {
                if (error.empty()) error = failure.what();
            }
        }
        // Cursors of clips this still no longer shows hold decoders for
        // nothing.
        std::erase_if(m_stillCursors, [&](const auto& entry) { return !shown.count(entry.first); });
        postTo(&m_context, [this, still, error] {
            if (still->seq != m_scrubSeq) return;
            drawStill(still);
            if (!error.empty() && still->failed) still->failed(error);
        });
    });
}

void PreviewPlayer::drawStill(const std::shared_ptr<Still>& still) {
    if (!m_surface || still->seq != m_scrubSeq) return;
    draw(*still->project, still->t, still->frames);
    still->frames.clear();
    ++m_stillsDrawn;
    m_lastStillTime = still->t;
}

void PreviewPlayer::draw(const Project& project, Micros t,
                         const std::map<std::string, FramePtr>& frames) {
    const FrameSize frame = size(project);
    {
        render::Canvas canvas(m_canvas);
        render::drawFrame(canvas, frame.width, frame.height, project, t,
                          [&](const MediaItem& clip) -> std::optional<render::FrameSource> {
                              const auto opened = m_opened.find(clip.mediaId);
                              if (opened == m_opened.end()) return std::nullopt;
                              if (opened->second->image)
                                  return render::FrameSource{*opened->second->image, nullptr};
                              const auto found = frames.find(clip.id);
                              if (found == frames.end() || !found->second) return std::nullopt;
                              return render::FrameSource{found->second->image, found->second,
                                                         found->second->rotation};
                          });
    }
    m_surface->present(m_canvas);
}

void PreviewPlayer::play(Snapshot project, Micros t, std::function<void(Micros)> onTime,
                         std::function<void()> onEnd, Failed failed) {
    stop();
    auto playback = std::make_shared<Playback>();
    playback->project = std::move(project);
    playback->from = t;
    playback->onTime = std::move(onTime);
    playback->onEnd = std::move(onEnd);
    playback->failed = std::move(failed);
    playback->token = ++m_token;
    prepare(playback->project, [this, playback](const Done& done) {
        if (playback->token != m_token) return;
        if (!done.ok()) {
            if (playback->failed) playback->failed(done.error);
            return;
        }
        startPlayback(playback);
    });
}

double PreviewPlayer::audioClock() const {
    if (m_ac) return m_ac->clock();
    return m_wallClock.nsecsElapsed() / 1e9;
}

void PreviewPlayer::startPlayback(const std::shared_ptr<Playback>& playback) {
    if (!m_surface) {
        if (playback->failed) playback->failed("la vista previa no está en pantalla");
        return;
    }
    if (!m_ac && !m_noAudio) {
        try {
            m_ac = std::make_unique<AudioOutput>(m_tap->sampleRate, m_tap->channels, m_tap);
        } catch (const MediaError& failure) {
            // Without a sound device the picture still plays, on the wall
            // clock.
            std::fprintf(stderr, "[vista previa] sin salida de sonido: %s\n", failure.what());
            m_noAudio = true;
        }
    }
    const Project& project = *playback->project;
    playback->duration = projectDuration(project);
    playback->s = playback->from >= playback->duration ? 0 : playback->from;
    playback->c = audioClock() + kStartAhead;
    if (m_ac) {
        reapAudioThreads(false);
        for (const auto& track : project.tracks) {
            if (track->muted) continue;
            for (const auto& item : track->items) {
                const MediaItem* media = std::get_if<MediaItem>(&*item);
                if (!media || itemEnd(*item) <= playback->s) continue;
                const auto opened = m_opened.find(media->mediaId);
                if (opened == m_opened.end()) continue;
                auto done = std::make_shared<std::atomic<bool>>(false);
                m_audioThreads.push_back({std::thread([item = *media, opened = opened->second,
                                                       playback, done, output = m_ac.get(), this] {
                                              scheduleAudio(item, *opened, playback->s, playback->c,
                                                            output, m_token, playback->token);
                                              *done = true;
                                          }),
                                          done});
            }
        }
    }
    m_raf = m_surface->requestRefresh([this, playback] { playFrame(playback); });
}

void PreviewPlayer::playFrame(const std::shared_ptr<Playback>& playback) {
    m_raf = 0;
    if (playback->token != m_token) return;
    const Micros now = playback->s + std::max(0.0, audioClock() - playback->c) * double(kSecond);
    if (now >= playback->duration) {
        stop();
        if (playback->onTime) playback->onTime(playback->duration);
        if (playback->onEnd) playback->onEnd();
        return;
    }
    // Decoding takes time, so each cursor is asked for the time of the
    // next refresh: by then its frame is the one to show.
    const double clock = audioClock();
    if (playback->lastClock >= 0 && clock > playback->lastClock)
        playback->period = std::clamp(clock - playback->lastClock, 0.004, 0.05);
    playback->lastClock = clock;
    const Project& project = *playback->project;
    const FrameSize frame = size(project);
    std::map<std::string, FramePtr> frames;
    std::set<std::string> noted;
    m_lastLag = 0;
    for (const auto& entry : render::visibleAt(project, now).media) {
        noted.insert(entry.clip->id);
        const auto opened = m_opened.find(entry.clip->mediaId);
        if (opened == m_opened.end() || !opened->second->videoSink) continue;
        auto& cursor = m_cursors[entry.clip->id];
        if (auto replaced =
                cursorFor(cursor, opened->second->videoSink, drawnCover(frame, *entry.clip)))
            closeCursor(std::move(replaced));
        const double lead = entry.clip->reverse ? 0 : playback->period * speedFactor(*entry.clip);
        cursor->request(entry.srcT / kSecond + lead);
        const FramePtr shown = cursor->current();
        frames[entry.clip->id] = shown;
        m_lastLag = std::max(m_lastLag, shown ? entry.srcT / kSecond - shown->timestamp
                                              : std::numeric_limits<double>::infinity());
    }
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (noted.count(it->first)) {
            ++it;
            continue;
        }
        closeCursor(std::move(it->second));
        it = m_cursors.erase(it);
    }
    draw(project, now, frames);
    m_lastPlayed = now;
    if (playback->onTime) playback->onTime(now);
    if (playback->token != m_token || !m_surface) return;
    m_raf = m_surface->requestRefresh([this, playback] { playFrame(playback); });
}

void PreviewPlayer::stop() {
    ++m_token;
    if (m_raf && m_surface) m_surface->cancelRefresh(m_raf);
    m_raf = 0;
    if (m_ac) m_ac->stopAll();
    for (auto& [id, cursor] : m_cursors)
        closeCursor(std::move(cursor));
    m_cursors.clear();
}

QSize PreviewPlayer::cursorCover(const std::string& clipId) const {
    const auto found = m_cursors.find(clipId);
    return found == m_cursors.end() ? QSize() : found->second->cover();
}

std::vector<std::string> PreviewPlayer::cursorIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : m_cursors)
        ids.push_back(entry.first);
    return ids;
}

void PreviewPlayer::closeCursor(std::unique_ptr<FrameCursor> cursor) {
    // Closing waits for the cursor's decoder to stop, which the frame loop
    // must not.
    std::shared_ptr<FrameCursor> closing(std::move(cursor));
    m_closer->start([closing] { closing->close(); });
}

void PreviewPlayer::reapAudioThreads(bool all) {
    std::erase_if(m_audioThreads, [all](AudioThread& audio) {
        if (!all && !*audio.done) return false;
        audio.thread.join();
        return true;
    });
}

} // namespace ruvo
