/*
 * Resolves a media record to a readable path, then decodes it on a worker and hands the result
 * back through m_context. Openings are shared: the cache keeps one Entry per media id, which
 * collects waiting replies until finish stores the outcome and answers them together. Disposal
 * empties the cache while workers may still run, so finish has to handle an entry the map no
 * longer holds.
 */
#include "media_sources.h"

#include "image_decode.h"
#include "media_error.h"
#include "snapshots.h"
#include "worker.h"

namespace ruvo {

OpenedPtr openMediaFile(const std::filesystem::path& path, const MediaAsset& media) {
    // The decoders' own words for a missing file are English.
    std::error_code error;
    // The error_code overload turns a failed status query into "not a file" instead of a
    // filesystem_error.
    if (!std::filesystem::is_regular_file(path, error))
        throw MediaError("No se encontró el archivo " + path.filename().string());
    auto opened = std::make_shared<OpenedMedia>();
    // An image is decoded whole here and has no container, which is why the closing code tests
    // `input` first.
    if (media.kind == "image") {
        opened->image = decodeImage(path);
        return opened;
    }
    opened->input = Container::open(path);
    opened->video = opened->input->video();
    opened->audio = opened->input->audio();
    // A track that cannot be decoded keeps its TrackInfo but gets no reader, so users have to test
    // the sink and not just the track.
    if (opened->video && opened->video->canDecode)
        opened->videoSink = std::make_shared<VideoReader>(opened->input, *opened->video);
    if (opened->audio && opened->audio->canDecode)
        opened->audioSink = std::make_shared<AudioReader>(opened->input, *opened->audio);
    return opened;
}

MediaSources::MediaSources(LocateFile locate) : m_locate(std::move(locate)) {}

MediaSources::~MediaSources() {
    cancelWork();
    disposeAllMedia();
}

void MediaSources::rememberPickedFile(const std::string& mediaId, const PickedFile& file) {
    m_picked[mediaId] = file;
}

std::optional<PickedFile> MediaSources::pickedFile(const std::string& mediaId) const {
    const auto found = m_picked.find(mediaId);
    if (found == m_picked.end()) return std::nullopt;
    return found->second;
}

void MediaSources::openMediaSource(const std::string& projectId, const MediaAsset& media,
                                   Reply<std::filesystem::path> reply) {
    if (const auto picked = pickedFile(media.id)) {
        postTo(&m_context, [path = picked->path, reply = std::move(reply)] { reply({path, {}}); });
        return;
    }
    m_locate(projectId, media.path, &m_context, std::move(reply));
}

// Bypasses the cache: each call finds the file and decodes it again.
void MediaSources::openImage(const std::string& projectId, const MediaAsset& media,
                             Reply<QImage> reply) {
    openMediaSource(
        projectId, media, [this, reply = std::move(reply)](Outcome<std::filesystem::path> source) {
            if (!source.ok()) return reply({std::nullopt, source.error});
            runOnWorker<QImage>(
                &m_context, [path = *source.value] { return decodeImage(path); }, reply);
        });
}

void MediaSources::openMedia(const std::string& projectId, const MediaAsset& media,
                             Reply<OpenedPtr> reply) {
    if (const auto found = m_cache.find(media.id); found != m_cache.end()) {
        const auto& entry = found->second;
        // No result yet means the opening is still running; the reply joins the list that finish
        // drains.
        if (!entry->result) return entry->waiting.push_back(std::move(reply));
        // The posted call carries its own copy of the outcome, so it does not depend on the entry
        // staying in the cache.
        postTo(&m_context, [result = *entry->result, reply = std::move(reply)] { reply(result); });
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->waiting.push_back(std::move(reply));
    // Cached before the search for the file starts, so that a second call for the id joins this
    // entry and finish can recognise it.
    m_cache[media.id] = entry;
    openMediaSource(projectId, media, [this, entry, media](Outcome<std::filesystem::path> source) {
        if (!source.ok()) return finish(media.id, entry, {std::nullopt, source.error});
        runOnWorker<OpenedPtr>(
            &m_context, [path = *source.value, media] { return openMediaFile(path, media); },
            [this, entry, id = media.id](Outcome<OpenedPtr> opened) {
                finish(id, entry, std::move(opened));
            });
    });
}

void MediaSources::finish(const std::string& mediaId, const std::shared_ptr<Entry>& entry,
                          Outcome<OpenedPtr> outcome) {
    const auto found = m_cache.find(mediaId);
    // The id alone is not enough. If disposeAllMedia clears the map during opening A and a new
    // call caches entry B under the same id, a failure of A must not erase B.
    const bool current = found != m_cache.end() && found->second == entry;
    if (!outcome.ok() && current) m_cache.erase(found);
    // disposeAllMedia had no result to close while this opening ran, so the container is closed
    // here. The waiters still get the outcome.
    if (outcome.ok() && entry->disposed && (*outcome.value)->input)
        (*outcome.value)->input->close();
    entry->result = outcome;
    // The list is moved out and the result stored before the first waiter runs. A waiter may call
    // openMedia for the same id again: after a success it finds the result, after a failure it
    // starts a new opening.
    for (auto& waiter : std::exchange(entry->waiting, {}))
        waiter(outcome);
}

void MediaSources::disposeAllMedia() {
    for (auto& [id, entry] : m_cache) {
        // Callbacks of a running opening share the entry, so the flag reaches finish after the map
        // is cleared.
        entry->disposed = true;
        if (entry->result && entry->result->ok() && (*entry->result->value)->input)
            (*entry->result->value)->input->close();
    }
    m_cache.clear();
}

void MediaSources::filmstripFor(const std::string& projectId, const MediaAsset& media,
                                std::function<void(Filmstrip)> reply) {
    if (media.kind != "video") {
        postTo(&m_context, [reply] { reply(std::nullopt); });
        return;
    }
    // A record without a duration is treated as one second long.
    const double seconds = media.durationUs ? *media.durationUs / 1000000 : 1.0;
    openMedia(projectId, media, [this, seconds, reply](Outcome<OpenedPtr> opened) {
        if (!opened.ok() || !(*opened.value)->video) return reply(std::nullopt);
        const OpenedPtr media = *opened.value;
        runOnWorker<Filmstrip>(
            &m_context,
            [media, seconds] {
                return makeFilmstrip(media->videoSink, media->input->firstTimestamp(), seconds);
            },
            [reply](Outcome<Filmstrip> strip) { reply(strip.ok() ? *strip.value : std::nullopt); });
    });
}

} // namespace ruvo
