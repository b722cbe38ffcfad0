#pragma once

// The decoding handles of media files, opened once per run and shared by
// the preview, the export and the captions. Files come from pickedFiles
// while a fresh import's copy may still be on its way, else from the
// project's storage.
//
// Interface thread only: every call is made there and every reply arrives
// there. The handles themselves may be used from any thread.

#include "audio_reader.h"
#include "desktop_project_store.h"
#include "video_reader.h"

#include <QImage>
#include <QObject>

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
    explicit MediaSources(DesktopProjectStore& store);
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

  private:
    struct Entry {
        std::optional<Outcome<OpenedPtr>> result;
        std::vector<Reply<OpenedPtr>> waiting;
        bool disposed = false;
    };
    void finish(const std::string& mediaId, const std::shared_ptr<Entry>& entry,
                Outcome<OpenedPtr> outcome);

    DesktopProjectStore& m_store;
    QObject m_context; // replies of the store and the workers land here
    std::map<std::string, std::shared_ptr<Entry>> m_cache;
};

// Opens a file as a media record of its kind. Any thread; throws.
OpenedPtr openMediaFile(const std::filesystem::path& path, const MediaAsset& media);

} // namespace ruvo
