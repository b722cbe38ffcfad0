/*
 * Decodes one audio track on demand into planar float chunks. AudioReader::chunks makes
 * independent sequences, each with its own input and decoder, that share only the container's
 * closed flag. pull drops what lies outside the asked span; decoded feeds packets to the decoder
 * until a frame comes out, and convert turns that frame into a stamped chunk. Times are in seconds
 * with the track's origin subtracted.
 */
#include "audio_reader.h"

#include "media_error.h"

#include <algorithm>

namespace ruvo {

namespace {

// Decoding starts this much before the asked start, which covers the
// pre-roll of every codec read here (Opus asks for 80 ms).
constexpr double kPreRoll = 0.2;

} // namespace

ChunkSequence::ChunkSequence(const std::filesystem::path& path, const TrackInfo& track,
                             std::shared_ptr<const std::atomic<bool>> closed, double start,
                             double end)
    : m_closed(std::move(closed)), m_start(start), m_end(end),
      m_format(ff::reopenInput(path, track.index)), m_index(track.index),
      m_origin(track.origin) {
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_index) m_format->streams[i]->discard = AVDISCARD_ALL;
    const AVStream& stream = *m_format->streams[m_index];
    m_timeBase = stream.time_base;
    m_decoder = ff::openDecoder(*track.parameters, stream.time_base, 1);
    // seek_preroll counts samples, so it is scaled by the sample rate: 3840 at 48000 Hz is 0.08 s,
    // below kPreRoll, and 0.2 s is used. The inner max keeps an unknown rate of 0 out of the
    // denominator.
    const double preRoll = std::max(
        kPreRoll, ff::seconds(stream.codecpar->seek_preroll, {1, std::max(1, track.sampleRate)}));
    // Starts near the track's beginning skip the seek and read from the top: with a first time of
    // 0, a start of 0.1 gives -0.1. Otherwise the origin is added back, because the demuxer works
    // on the file's own timeline. The seek lands at or before the target, and pull discards the
    // surplus.
    if (start - preRoll > track.firstTime.value_or(0))
        av_seek_frame(m_format.get(), m_index,
                      ff::toTimestamp(start - preRoll + track.origin, m_timeBase),
                      AVSEEK_FLAG_BACKWARD);
    // Layout and rate are the same on both sides, so only the sample format changes and no samples
    // are held back between frames.
    SwrContext* resample = nullptr;
    AVChannelLayout* layout = &m_decoder->ch_layout;
    ff::check(swr_alloc_set_opts2(&resample, layout, AV_SAMPLE_FMT_FLTP, m_decoder->sample_rate,
                                  layout, m_decoder->sample_fmt, m_decoder->sample_rate, 0,
                                  nullptr));
    m_resample.reset(resample);
    ff::check(swr_init(m_resample.get()));
}

ChunkPtr ChunkSequence::pull() {
    while (!m_done) {
        throwIfClosed(*m_closed);
        ChunkPtr chunk = decoded();
        if (!chunk || chunk->timestamp >= m_end) {
            m_done = true;
            break;
        }
        // A chunk that straddles the start is returned whole: for a start of 1.0, one covering
        // 0.99 to 1.01 passes. placeChunk trims the excess.
        if (chunk->timestamp + chunk->duration > m_start) return chunk;
    }
    return nullptr;
}

// Frames are taken out before another packet goes in, so the decoder has room when it is fed.
// EAGAIN merely means that it needs more input.
ChunkPtr ChunkSequence::decoded() {
    for (;;) {
        const int got = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (got == 0) {
            m_gaveAny = true;
            return convert();
        }
        if (got == AVERROR_EOF) break;
        // A chunk that fails to decode is skipped, as players do.
        if (got != AVERROR(EAGAIN)) remember(got);
        if (m_flushed) break;
        const int read = av_read_frame(m_format.get(), m_packet.get());
        // A read error is where the readable data ends.
        if (read < 0) {
            if (read != AVERROR_EOF) remember(read);
            m_flushed = true;
            // The null packet starts draining: the frames still held in the decoder come out on
            // the next rounds, and m_flushed prevents any further reading.
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (m_packet->stream_index == m_index)
            if (const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get()); sent < 0)
                remember(sent);
        av_packet_unref(m_packet.get());
    }
    // One good chunk is enough to make later failures a quiet end. A track without frames and
    // without failures also just ends.
    if (!m_gaveAny && !m_failure.empty()) throw MediaError(m_failure);
    return nullptr;
}

void ChunkSequence::remember(int code) {
    if (m_failure.empty()) m_failure = ff::errorText(code);
}

ChunkPtr ChunkSequence::convert() {
    auto chunk = std::make_shared<AudioChunk>();
    const int channels = m_frame->ch_layout.nb_channels;
    const int frames = m_frame->nb_samples;
    chunk->sampleRate = m_frame->sample_rate;
    chunk->buffer.assign(channels, std::vector<float>(frames));
    std::vector<uint8_t*> planes(channels);
    for (int c = 0; c < channels; ++c)
        planes[c] = reinterpret_cast<uint8_t*>(chunk->buffer[c].data());
    const int made =
        ff::check(swr_convert(m_resample.get(), planes.data(), frames,
                              const_cast<const uint8_t**>(m_frame->extended_data), frames));
    for (auto& channel : chunk->buffer)
        channel.resize(made);
    // A frame without a timestamp continues where the previous one ended: after 1024 samples at
    // 48000 Hz stamped 2.0, it starts at about 2.0213.
    const int64_t pts = m_frame->best_effort_timestamp;
    chunk->timestamp = pts == AV_NOPTS_VALUE ? m_next : ff::seconds(pts, m_timeBase) - m_origin;
    chunk->duration = static_cast<double>(made) / std::max(1, chunk->sampleRate);
    m_next = chunk->timestamp + chunk->duration;
    av_frame_unref(m_frame.get());
    return chunk;
}

AudioReader::AudioReader(std::shared_ptr<Container> container, TrackInfo track)
    : m_container(std::move(container)), m_track(std::move(track)) {}

std::unique_ptr<ChunkSequence> AudioReader::chunks(double start, double end) const {
    throwIfClosed(*m_container->closedFlag());
    return std::make_unique<ChunkSequence>(m_container->path(), m_track, m_container->closedFlag(),
                                           start, end);
}

} // namespace ruvo
