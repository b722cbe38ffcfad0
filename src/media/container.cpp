/*
 * Surveys a media file once and keeps only facts about it. Container::open describes each video
 * and audio stream as a TrackInfo, works out the file's end and first timestamp, then picks the
 * preferred video and, depending on that, the preferred audio. The input is released when open
 * returns, so readers reopen the file by its path and use the codec parameters copied into the
 * track. Times have each track's origin subtracted.
 */
#include "container.h"

#include "ffmpeg.h"
#include "media_error.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace ruvo {

namespace {

// Codecs outside the table get FFmpeg's own name, and an unidentified one gets an empty string.
std::string shortCodecName(AVCodecID id) {
    static const std::map<AVCodecID, std::string> names = {
        {AV_CODEC_ID_H264, "avc"},
        {AV_CODEC_ID_HEVC, "hevc"},
        {AV_CODEC_ID_VP8, "vp8"},
        {AV_CODEC_ID_VP9, "vp9"},
        {AV_CODEC_ID_AV1, "av1"},
        {AV_CODEC_ID_PRORES, "prores"},
        {AV_CODEC_ID_AAC, "aac"},
        {AV_CODEC_ID_OPUS, "opus"},
        {AV_CODEC_ID_MP3, "mp3"},
        {AV_CODEC_ID_VORBIS, "vorbis"},
        {AV_CODEC_ID_FLAC, "flac"},
        {AV_CODEC_ID_AC3, "ac3"},
        {AV_CODEC_ID_EAC3, "eac3"},
        {AV_CODEC_ID_PCM_S16LE, "pcm-s16"},
        {AV_CODEC_ID_PCM_S16BE, "pcm-s16be"},
        {AV_CODEC_ID_PCM_S24LE, "pcm-s24"},
        {AV_CODEC_ID_PCM_S24BE, "pcm-s24be"},
        {AV_CODEC_ID_PCM_S32LE, "pcm-s32"},
        {AV_CODEC_ID_PCM_S32BE, "pcm-s32be"},
        {AV_CODEC_ID_PCM_F32LE, "pcm-f32"},
        {AV_CODEC_ID_PCM_F32BE, "pcm-f32be"},
        {AV_CODEC_ID_PCM_F64LE, "pcm-f64"},
        {AV_CODEC_ID_PCM_U8, "pcm-u8"},
        {AV_CODEC_ID_PCM_MULAW, "ulaw"},
        {AV_CODEC_ID_PCM_ALAW, "alaw"},
    };
    if (id == AV_CODEC_ID_NONE) return {};
    if (const auto found = names.find(id); found != names.end()) return found->second;
    return avcodec_get_name(id);
}

int displayRotation(const AVStream& stream) {
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    // The matrix turns counter-clockwise; the picture is brought upright by
    // turning the other way.
    const double turn = -av_display_rotation_get(matrix);
    // A matrix that cannot be inverted gives NaN, which has no meaningful rounding.
    if (std::isnan(turn)) return 0;
    // Snaps to the nearest quarter turn and brings it into 0, 90, 180 or 270. A turn of -90 gives
    // quarter -1; since % keeps the sign in C++, adding 4 makes it 3, hence 270.
    const int quarter = static_cast<int>(std::lround(turn / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

// Opens a decoder for real and drops it at once. This shows that the codec and its parameters are
// accepted, not that the packets will decode. Exceptions other than MediaError pass through.
bool decodable(const AVStream& stream) {
    try {
        ff::openDecoder(*stream.codecpar, stream.time_base, 1);
        return true;
    } catch (const MediaError&) {
        return false;
    }
}

// The MP3 reader puts a track's start at the encoder delay it has the
// decoder skip, on a timeline whose first frame stands at 0: that lead is
// the decoder's to skip, not a pause at the file's start. Every other reader
// keeps its container's timeline, leading empty time included.
double skippedLead(const AVFormatContext& format, const AVStream& stream) {
    if (std::string_view(format.iformat->name) != "mp3" || stream.start_time == AV_NOPTS_VALUE)
        return 0;
    return ff::seconds(stream.start_time, stream.time_base);
}

TrackInfo describe(const AVFormatContext& format, AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    TrackInfo track;
    track.index = stream.index;
    track.isVideo = parameters.codec_type == AVMEDIA_TYPE_VIDEO;
    track.codec = shortCodecName(parameters.codec_id);
    track.canDecode = decodable(stream);
    track.isDefault = (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    // Set for codecs in which every frame is a key frame; primaryVideo uses it to rank tracks. A
    // codec without a descriptor counts as not being one.
    track.keyFramesOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    track.bitrate = parameters.bit_rate;
    // A copy, because the stream's own parameters go away with the input while the track lives on.
    track.parameters = ff::copyParameters(parameters);
    track.origin = skippedLead(format, stream);
    if (stream.start_time != AV_NOPTS_VALUE) {
        // For an MP3 whose start is 0.025 s, the origin is the same 0.025 and the first time
        // becomes 0. For other formats the origin is 0 and the stream's start stays. Without a
        // start time both firstTime and endTime remain unset, even if a duration is known.
        track.firstTime = ff::seconds(stream.start_time, stream.time_base) - track.origin;
        if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
            track.endTime = *track.firstTime + ff::seconds(stream.duration, stream.time_base);
    }
    if (track.isVideo) {
        const AVRational aspect = av_guess_sample_aspect_ratio(nullptr, &stream, nullptr);
        // An unknown pixel shape comes as a zero numerator and counts as square. Only the width is
        // stretched: 1440 by 1080 with 4:3 pixels becomes 1920 by 1080.
        const double stretch = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
        const int width = static_cast<int>(std::lround(parameters.width * stretch));
        track.rotation = displayRotation(stream);
        // True for 90 and 270. The sides are swapped after the stretch, because the pixel shape
        // applies to the stored picture: 1920 by 1080 is then shown as 1080 by 1920.
        const bool quarterTurn = track.rotation % 180 != 0;
        track.width = quarterTurn ? parameters.height : width;
        track.height = quarterTurn ? width : parameters.height;
        // The average rate comes first and the stream's base rate is the fallback. 30000/1001
        // gives about 0.0334 s per frame; with neither rate known, frameDuration keeps its
        // default.
        const AVRational rate =
            stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        if (rate.num > 0 && rate.den > 0) track.frameDuration = 1.0 / av_q2d(rate);
    } else {
        track.sampleRate = parameters.sample_rate;
        track.channels = parameters.ch_layout.nb_channels;
    }
    return track;
}

template <class Pick>
std::optional<TrackInfo> firstOf(const std::vector<TrackInfo>& tracks, bool video, Pick pick) {
    for (const auto& track : tracks)
        if (track.isVideo == video && pick(track)) return track;
    return std::nullopt;
}

// Only a strictly higher rate replaces the best so far, so the earlier track wins a tie, including
// when no bitrate is known and all are 0.
std::optional<TrackInfo> highestBitrate(const std::vector<TrackInfo>& tracks, bool video) {
    std::optional<TrackInfo> best;
    for (const auto& track : tracks)
        if (track.isVideo == video && (!best || track.bitrate > best->bitrate)) best = track;
    return best;
}

bool any(const TrackInfo&) {
    return true;
}

} // namespace

// A track marked default wins. Failing that, a file with sound gives its first video track,
// whatever its kind. Without sound, the first track that is not made of key frames only is
// preferred, and the highest bitrate decides when there is none. The result is empty when the file
// has no video.
std::optional<TrackInfo> primaryVideo(const std::vector<TrackInfo>& tracks) {
    if (auto track = firstOf(tracks, true, [](const TrackInfo& t) { return t.isDefault; }))
        return track;
    if (firstOf(tracks, false, any))
        if (auto track = firstOf(tracks, true, any)) return track;
    if (auto track = firstOf(tracks, true, [](const TrackInfo& t) { return !t.keyFramesOnly; }))
        return track;
    return highestBitrate(tracks, true);
}

std::optional<TrackInfo> primaryAudio(const std::vector<TrackInfo>& tracks,
                                      const std::optional<TrackInfo>& video) {
    // Beside a video the first audio track in file order is taken, even if a later one is marked
    // default. The default mark and the bitrate matter only for files without video.
    if (video)
        if (auto track = firstOf(tracks, false, any)) return track;
    if (auto track = firstOf(tracks, false, [](const TrackInfo& t) { return t.isDefault; }))
        return track;
    return highestBitrate(tracks, false);
}

// Closing does not interrupt work in progress: readers call this between steps, so they notice it
// at the next one.
void throwIfClosed(const std::atomic<bool>& closed) {
    if (closed.load()) throw MediaError("El archivo ya está cerrado");
}

std::shared_ptr<Container> Container::open(const std::filesystem::path& path) {
    const ff::Format format = ff::openInput(path);
    auto container = std::make_shared<Container>();
    container->m_path = path;
    const std::string_view demuxer = format->iformat->name;
    // FFmpeg's single-image readers have names such as png_pipe.
    container->m_stillImage = demuxer.ends_with("_pipe");
    // Optional, so that a file without any start time is told apart from one that starts at 0.
    // Starts may be negative: tracks at 0 and -0.02 give -0.02.
    std::optional<double> first;
    double end = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream& stream = *format->streams[i];
        const auto type = stream.codecpar->codec_type;
        // Cover art of a music file is a picture, not a video track.
        if (type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        TrackInfo track = describe(*format, stream);
        if (track.firstTime) first = std::min(first.value_or(*track.firstTime), *track.firstTime);
        if (track.endTime) end = std::max(end, *track.endTime);
        container->m_tracks.push_back(std::move(track));
    }
    // Containers without per-track lengths (Matroska, WebM, Ogg) give the
    // whole file's.
    if (end == 0 && format->duration != AV_NOPTS_VALUE && !container->m_tracks.empty()) {
        const double start = format->start_time != AV_NOPTS_VALUE
                                 ? ff::seconds(format->start_time, AV_TIME_BASE_Q)
                                 : 0;
        end = start + ff::seconds(format->duration, AV_TIME_BASE_Q);
    }
    container->m_duration = std::max(0.0, end);
    container->m_firstTimestamp = first.value_or(0);
    // The video must be chosen first, since primaryAudio decides by whether there is one.
    container->m_video = primaryVideo(container->m_tracks);
    container->m_audio = primaryAudio(container->m_tracks, container->m_video);
    return container;
}

} // namespace ruvo
