#pragma once

// The project on the editor's preview surface: single stills at the playhead
// while the user edits or scrubs (a newer still overtakes an older one, which
// then draws nothing), and real-time playback with sound, where the audio
// output's clock is the master and each display refresh draws the frame for
// the clock's time from whatever the per-clip cursors have decoded by then.
// The player never changes the project.
//
// Interface thread only: every call is made there, and every callback (the
// display refresh, onTime, onEnd, the replies) arrives there. Decoding runs
// on the cursors' own threads and on one still worker; the frame loop never
// waits for it.

#include "audio_output.h"
#include "frame_cursor.h"
#include "media_sources.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSizeF>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QThreadPool;

namespace ruvo {

// Where the preview shows: the on-screen box, its pixel ratio, the display's
// refresh callbacks and the drawn frames. Interface thread only.
class PreviewSurface {
  public:
    virtual ~PreviewSurface() = default;
    // The surface's on-screen size in layout units.
    virtual QSizeF box() const = 0;
    // The device pixel ratio; 1 when the platform gives none.
    virtual double pixelRatio() const = 0;
    // Calls `callback` once, at the next display refresh. Gives an id for
    // cancelRefresh.
    virtual int requestRefresh(std::function<void()> callback) = 0;
    virtual void cancelRefresh(int id) = 0;
    // Shows a drawn frame until the next one.
    virtual void present(const QImage& frame) = 0;
};

struct FrameSize {
    int width = 2;
    int height = 2;
    bool operator==(const FrameSize&) const = default;
};

// The pixel size of the frame for a canvas of canvasWidth x canvasHeight in
// a box of layout units at a pixel ratio: fitted into the box, times the
// ratio capped at 2, rounded, at least 2 x 2.
FrameSize previewFrameSize(QSizeF box, double pixelRatio, int canvasWidth, int canvasHeight);

class PreviewPlayer {
  public:
    using Failed = std::function<void(const std::string& error)>;

    // Stills and playback keep the surface's frames drawn; without a surface
    // nothing is drawn.
    explicit PreviewPlayer(MediaSources& media);
    // Stops playback and waits for the still worker and the closing cursors.
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    void setSurface(PreviewSurface* surface);
    PreviewSurface* surface() const { return m_surface; }

    // Opens, one at a time and in table order, each media of the project not
    // opened yet; `done` gets the first failure, or success.
    void prepare(const Snapshot& project, std::function<void(const Done&)> done);
    // The frame size to draw now, resizing the canvas when it differs.
    FrameSize size(const Project& project);

    // Draws the frame at t once, unless a newer still overtakes it. `failed`
    // gets a failed opening or decoding.
    void renderStill(Snapshot project, Micros t, Failed failed = {});
    // Plays from t (from 0 when t is at or past the end). onTime gets the
    // time of every drawn frame; at the end, onTime(duration) and then onEnd.
    // A failed opening ends it before it starts, reported to `failed`.
    void play(Snapshot project, Micros t, std::function<void(Micros)> onTime,
              std::function<void()> onEnd, Failed failed = {});
    // Ends playback at once; the audio output stays open.
    void stop();

    // For tests and benchmarks.
    int token() const { return m_token.load(); }
    int scrubSeq() const { return m_scrubSeq.load(); }
    // Stills drawn so far, and the time of the last one.
    int stillsDrawn() const { return m_stillsDrawn; }
    Micros lastStillTime() const { return m_lastStillTime; }
    // Stills that decoded from a key frame rather than continuing the
    // decoding of the still before.
    int stillRestarts() const { return m_stillRestarts.load(); }
    // The clips that have a playback cursor now, and the box the frames of
    // one cover (empty without a cursor): the frame's size, times its scale.
    std::vector<std::string> cursorIds() const;
    QSize cursorCover(const std::string& clipId) const;
    const QImage& canvas() const { return m_canvas; }
    // The output's clock in seconds; 0 before the first play.
    double audioClock() const;
    // A copy of what the output plays, for one recorder at a time to cancel
    // its echo; it stays silent while nothing plays.
    const std::shared_ptr<OutputTap>& outputTap() const { return m_tap; }
    // How far behind the clock the last playback frame's pictures were: the
    // largest source time asked minus the time of the frame shown, over its
    // videos, in seconds; infinity while one has no frame yet.
    double lastFrameLag() const { return m_lastLag; }
    // The timeline time drawn by the last playback frame.
    Micros lastPlayedTime() const { return m_lastPlayed; }

  private:
    struct Still;
    struct Playback;
    void fetchStill(const std::shared_ptr<Still>& still);
    void drawStill(const std::shared_ptr<Still>& still);
    void startPlayback(const std::shared_ptr<Playback>& playback);
    void playFrame(const std::shared_ptr<Playback>& playback);
    void draw(const Project& project, Micros t, const std::map<std::string, FramePtr>& frames);
    void closeCursor(std::unique_ptr<FrameCursor> cursor);
    void reapAudioThreads(bool all);

    MediaSources& m_media;
    PreviewSurface* m_surface = nullptr;
    QImage m_canvas;
    std::shared_ptr<OutputTap> m_tap = std::make_shared<OutputTap>(48000, 2);
    std::unique_ptr<AudioOutput> m_ac;
    bool m_noAudio = false; // no sound device: the wall clock leads
    QElapsedTimer m_wallClock;
    std::map<std::string, std::unique_ptr<FrameCursor>> m_cursors;
    std::map<std::string, OpenedPtr> m_opened;
    int m_raf = 0; // 0 when none is pending
    std::atomic<int> m_token = 0;
    std::atomic<int> m_scrubSeq = 0;
    // The still worker's cursors, by clip id: a still that lands a little
    // ahead of the previous one of the same clip continues its decoding.
    // Touched only on the still worker.
    std::map<std::string, std::unique_ptr<FrameCursor>> m_stillCursors;
    std::unique_ptr<QThreadPool> m_stillWorker;
    std::atomic<int> m_stillRestarts = 0;
    std::unique_ptr<QThreadPool> m_closer;
    struct AudioThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<AudioThread> m_audioThreads;
    QObject m_context; // replies land here; gone with the player
    int m_stillsDrawn = 0;
    Micros m_lastStillTime = -1;
    Micros m_lastPlayed = -1;
    double m_lastLag = 0;
};

} // namespace ruvo
