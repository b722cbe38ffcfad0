#pragma once

// The decoding handles of media files, opened once per run and shared by
// the preview, the export and the captions. Files come from the picked files
// while a fresh import's copy may still be on its way, else from the
// project's storage, which the sources reach only through the function they
// are given.
//
// Interface thread only: every call is made there and every reply arrives
// there. The handles themselves may be used from any thread.

#include "audio_reader.h"
#include "document.h"
#include "outcome.h"
#include "picked_files.h"
#include "video_reader.h"

#include <QFile>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

struct OpenedMedia {
    std::shared_ptr<Container> input; // none for images
    std::optional<TrackInfo> video;
    std::optional<TrackInfo> audio;
    // Present when the track exists and decodes here.
    std::shared_ptr<const VideoReader> videoSink;
    std::shared_ptr<const AudioReader> audioSink;
    std::optional<QImage> image; // for images only
};

using OpenedPtr = std::shared_ptr<const OpenedMedia>;
using Filmstrip = std::optional<std::vector<std::string>>;

class MediaSources {
  public:
    // Finds the stored copy of the file at a media record's `path` in a
    // project, replying on the thread of `context`.
    using LocateFile = std::function<void(const std::string& projectId, const std::string& path,
                                          QObject* context, Reply<std::filesystem::path> reply)>;

    explicit MediaSources(LocateFile locate);
    // Over a project store whose locate(projectId, path, context, reply)
    // replies with a location that has a file `url`.
    template <class Store>
    explicit MediaSources(Store& store)
        : MediaSources([&store](const std::string& projectId, const std::string& path,
                                QObject* context, Reply<std::filesystem::path> reply) {
              store.locate(projectId, path, context, [reply = std::move(reply)](auto located) {
                  if (!located.ok()) return reply({std::nullopt, located.error});
                  const QUrl url(QString::fromStdString(located.value->url));
                  // The bytes of the path, not its UTF-8 reading, name the file.
                  reply({std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString()),
                         {}});
              });
          }) {}
    // Cancels the work that can be (see cancelWork) and disposes of the
    // handles.
    ~MediaSources();
    MediaSources(const MediaSources&) = delete;
    MediaSources& operator=(const MediaSources&) = delete;

    // The readable file of a media record: the picked file, else the
    // located stored copy.
    void openMediaSource(const std::string& projectId, const MediaAsset& media,
                         Reply<std::filesystem::path> reply);
    void openImage(const std::string& projectId, const MediaAsset& media, Reply<QImage> reply);
    // The first call for an id opens it; later calls share that opening.
    // A failed opening is dropped as soon as it is known, so the next call
    // tries again; every caller waiting on it gets the failure.
    void openMedia(const std::string& projectId, const MediaAsset& media, Reply<OpenedPtr> reply);
    // Closes every container once its opening has finished; the cache is
    // empty at once.
    void disposeAllMedia();
    // The strip of a video record; none for other kinds, on failure, or
    // without a decodable video track.
    void filmstripFor(const std::string& projectId, const MediaAsset& media,
                      std::function<void(Filmstrip)> reply);

    // The picked file of a fresh import, read until its copy is stored and
    // forgotten then: media opened later reads the copy.
    void rememberPickedFile(const std::string& mediaId, const PickedFile& file);
    void forgetPickedFile(const std::string& mediaId) { m_picked.erase(mediaId); }
    std::optional<PickedFile> pickedFile(const std::string& mediaId) const;

    // Set by cancelWork: media copies and mixdowns started with it stop
    // early. Any thread may read it.
    std::shared_ptr<const std::atomic<bool>> cancelled() const { return m_cancelled; }
    // Stops the copies and mixdowns that watch cancelled(), as the program
    // quits; for good.
    void cancelWork() { m_cancelled->store(true); }

  private:
    struct Entry {
        std::optional<Outcome<OpenedPtr>> result;
        std::vector<Reply<OpenedPtr>> waiting;
        bool disposed = false;
    };
    void finish(const std::string& mediaId, const std::shared_ptr<Entry>& entry,
                Outcome<OpenedPtr> outcome);

    LocateFile m_locate;
    QObject m_context; // replies of the store and the workers land here
    std::map<std::string, std::shared_ptr<Entry>> m_cache;
    std::map<std::string, PickedFile> m_picked;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Opens a file as a media record of its kind. Any thread; throws.
OpenedPtr openMediaFile(const std::filesystem::path& path, const MediaAsset& media);

} // namespace ruvo
