/*
 * Turns one picked file into a media record, along either a picture path or a container path. The
 * declared type or the extension picks the path, but a container that proves to be a still image
 * crosses over to the picture path with the same record. A video track that gives no picture still
 * yields a record, with a warning beside it, while a file with nothing to play ends in MediaError.
 */
#include "probe.h"

#include "factories.h"
#include "image_decode.h"
#include "media_error.h"
#include "snapshots.h"

#include <fmt/format.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>

namespace ruvo {

namespace {

// The warning for a video track that gives no picture here.
std::string unreadableVideo(const PickedFile& file, const TrackInfo& video) {
    return fmt::format("No pudimos leer el video de \"{}\" ({}) en este equipo.", file.name,
                       video.codec.empty() ? "formato desconocido" : video.codec);
}

struct VideoLook {
    bool decodes = false;
    std::optional<std::string> thumb;
};

// Whether the first picture of the video track decodes, and the thumbnail,
// which the same decoding walks on to. A thumbnail that fails is left out.
VideoLook lookAtVideo(const std::shared_ptr<Container>& container) {
    // The reader and its cursor live only in this call, so they are gone before probeContainer
    // closes the container. The caller must have checked that there is a video track.
    SnapshotReader snapshots(std::make_shared<VideoReader>(container, *container->video()), 160,
                             160);
    VideoLook look;
    look.decodes = snapshots.firstPictureDecodes();
    if (!look.decodes) return look;
    try {
        if (const QImage* surface = snapshots.at(thumbnailTime(*container)))
            look.thumb = encodeJpegDataUrl(*surface, 0.7);
    } catch (const MediaError& failure) {
        std::fprintf(stderr, "[medios] sin miniatura: %s\n", failure.what());
    }
    return look;
}

ProbeResult probeImage(MediaAsset media, const PickedFile& file) {
    const QImage image = decodeImage(file.path);
    media.kind = "image";
    media.width = image.width();
    media.height = image.height();
    media.thumb = makeThumbnail(image);
    return {std::move(media), file, std::nullopt};
}

ProbeResult probeContainer(MediaAsset media, const PickedFile& file) {
    const auto container = Container::open(file.path);
    if (container->isStillImage()) return probeImage(std::move(media), file);
    const auto& video = container->video();
    const auto& audio = container->audio();
    // An undecodable video passes here even without sound, so that it ends in a warning below; an
    // undecodable audio track alone throws.
    if (!video && !(audio && audio->canDecode))
        throw MediaError("El archivo no tiene video ni sonido que se puedan reproducir");
    media.kind = video ? "video" : "audio";
    media.durationUs = toMicros(container->duration());
    if (video) {
        media.width = video->width;
        media.height = video->height;
    }
    // The conditional makes a temporary string, which the const reference keeps alive. The video's
    // codec wins over the audio's.
    const std::string& codec = video ? video->codec : audio ? audio->codec : std::string();
    if (!codec.empty()) media.codec = codec;
    media.hasAudio = audio.has_value();
    std::optional<std::string> warning;
    // Tested before the length, so an undecodable video of zero length gives a warning instead of
    // throwing.
    if (video && !video->canDecode) {
        warning = unreadableVideo(file, *video);
    } else if (container->duration() <= 0) {
        throw MediaError("El archivo no dura nada");
    } else if (video) {
        VideoLook look = lookAtVideo(container);
        if (!look.decodes) warning = unreadableVideo(file, *video);
        media.thumb = std::move(look.thumb);
    }
    container->close();
    return {std::move(media), file, std::move(warning)};
}

} // namespace

bool isImageFile(const PickedFile& file) {
    if (file.type.starts_with("image/")) return true;
    // The name decides only when the declared type is not an image; lowercasing lets "A.JPG" match
    // ".jpg".
    const std::string name = QString::fromStdString(file.name).toLower().toStdString();
    static constexpr std::array<std::string_view, 6> endings = {".jpg",  ".jpeg", ".png",
                                                                ".webp", ".gif",  ".heic"};
    return std::any_of(endings.begin(), endings.end(),
                       [&](std::string_view ending) { return name.ends_with(ending); });
}

// A 1.5 s clip starting at 0.2 gives 0.2 + 0.5 = 0.7; from 3 s on the offset stays at 1 s.
double thumbnailTime(const Container& container) {
    return container.firstTimestamp() + std::min(1.0, container.duration() / 3);
}

ProbeResult probeFile(const PickedFile& file) {
    MediaAsset media;
    media.id = newId();
    return isImageFile(file) ? probeImage(std::move(media), file)
                             : probeContainer(std::move(media), file);
}

} // namespace ruvo
