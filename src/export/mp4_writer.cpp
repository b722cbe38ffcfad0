/*
 * Muxes encoded packets into an MP4 held in memory, deciding the interleaving itself. Tracks are
 * declared first, start() writes the header, add() and close() queue packets and write whatever
 * has become ready, and finish() drains the queues, writes the trailer and hands over the bytes.
 * Each round of writeReady() settles a video chunk, writes the audio that starts before it, then
 * the chunk. FFmpeg reaches the bytes through callbacks that move a cursor over the memory file.
 */
#include "mp4_writer.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace ruvo::exporting {

namespace {

constexpr double chunkSeconds = 0.5;
constexpr int ioBufferSize = 1 << 16;

// One open view of the file. Each has its own position, so reading through one does not move
// another that is writing.
struct Cursor {
    MemoryFile* file;
    std::int64_t position = 0;
};

int readBytes(void* opaque, std::uint8_t* buffer, int size) {
    auto* cursor = static_cast<Cursor*>(opaque);
    const std::size_t count =
        cursor->file->read(cursor->position, buffer, static_cast<std::size_t>(size));
    // FFmpeg expects this code at the end of the data, not a count of 0.
    if (count == 0) return AVERROR_EOF;
    cursor->position += static_cast<std::int64_t>(count);
    return static_cast<int>(count);
}

int writeBytes(void* opaque, std::uint8_t* buffer, int size) {
    auto* cursor = static_cast<Cursor*>(opaque);
    cursor->file->write(cursor->position, buffer, static_cast<std::size_t>(size));
    cursor->position += size;
    return size;
}

std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence) {
    auto* cursor = static_cast<Cursor*>(opaque);
    const std::int64_t size = cursor->file->size();
    // AVSEEK_FORCE is a flag bit that may accompany any mode, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        // A size query must leave the position alone.
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += cursor->position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    // A position past the end is accepted; a write there leaves a gap of zeros.
    cursor->position = offset;
    return offset;
}

AVIOContext* openCursor(MemoryFile& file, bool writable) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    auto* cursor = new Cursor{&file};
    AVIOContext* io = avio_alloc_context(buffer, ioBufferSize, writable ? 1 : 0, cursor, readBytes,
                                         writable ? writeBytes : nullptr, seekBytes);
    // Without a context nothing else owns the buffer and the cursor, so both are released here.
    if (!io) {
        av_free(buffer);
        delete cursor;
    }
    return io;
}

void closeCursor(AVIOContext* io) {
    if (!io) return;
    // Flushed first, because the buffered bytes reach the file through the cursor deleted next.
    // The buffer is then freed through io, as FFmpeg may have replaced the one first allocated.
    avio_flush(io);
    delete static_cast<Cursor*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

// The file's bytes and the cursor the muxer writes through; the fast-start
// pass opens further cursors over the same bytes by name.
struct Mp4Writer::Memory {
    MemoryFile bytes;
    AVIOContext* output = nullptr;

    ~Memory() { closeCursor(output); }

    static int open(AVFormatContext* format, AVIOContext** io, const char*, int flags,
                    AVDictionary**) {
        // The file name is ignored: each call gives a fresh cursor at position 0 over the same
        // bytes.
        auto* memory = static_cast<Memory*>(format->opaque);
        *io = openCursor(memory->bytes, (flags & AVIO_FLAG_WRITE) != 0);
        return *io ? 0 : AVERROR(ENOMEM);
    }

    static int close(AVFormatContext*, AVIOContext* io) {
        closeCursor(io);
        return 0;
    }
};

Mp4Writer::Mp4Writer(std::chrono::system_clock::time_point creationTime)
    : m_memory(std::make_unique<Memory>()) {
    check(avformat_alloc_output_context2(&m_format, nullptr, "mp4", nullptr),
          "No se pudo crear el archivo MP4");
    m_memory->output = openCursor(m_memory->bytes, true);
    if (!m_memory->output) throw ExportError("Sin memoria para el archivo MP4");
    m_format->pb = m_memory->output;
    // Tells FFmpeg that pb belongs to the caller, so it does not close it.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->opaque = m_memory.get();
    m_format->io_open = Memory::open;
    m_format->io_close2 = Memory::close;
    // Without it the muxer dates the file 1904.
    const auto micros = std::chrono::floor<std::chrono::microseconds>(creationTime);
    const std::string when = fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", micros);
    av_dict_set(&m_format->metadata, "creation_time", when.c_str(), 0);
}

Mp4Writer::~Mp4Writer() {
    avformat_free_context(m_format);
}

int Mp4Writer::addTrack(const AVCodecContext& encoder) {
    if (m_started) throw ExportError("Las pistas se declaran antes de empezar");
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    if (!stream) throw ExportError("Sin memoria para una pista");
    check(avcodec_parameters_from_context(stream->codecpar, &encoder),
          "No se pudo describir una pista");
    stream->time_base = encoder.time_base;
    // The encoder's time base is kept because writing the header may change the stream's. Tracks
    // and streams are appended together, so one index serves both.
    m_tracks.emplace_back().timeBase = encoder.time_base;
    return stream->index;
}

int Mp4Writer::addVideoTrack(const AVCodecContext& encoder, int fps, int level) {
    if (m_videoTrack >= 0) throw ExportError("El archivo ya tiene pista de video");
    m_videoTrack = addTrack(encoder);
    AVStream* stream = m_format->streams[m_videoTrack];
    stream->avg_frame_rate = {fps, 1};
    // A level reported by the encoder wins; the given one fills in when there is none.
    if (stream->codecpar->level <= 0) stream->codecpar->level = level;
    return m_videoTrack;
}

int Mp4Writer::addAudioTrack(const AVCodecContext& encoder) {
    if (m_audioTrack >= 0) throw ExportError("El archivo ya tiene pista de audio");
    m_audioTrack = addTrack(encoder);
    // 1024 samples at 48000 Hz make about 0.0213 s. The lower bounds of 1 avoid a division by
    // zero.
    m_audioPacketSeconds =
        static_cast<double>(std::max(encoder.frame_size, 1)) / std::max(encoder.sample_rate, 1);
    return m_audioTrack;
}

void Mp4Writer::start() {
    AVDictionary* options = nullptr;
    // The index is moved ahead of the media data when the trailer is written, which reads the file
    // back through Memory::open.
    av_dict_set(&options, "movflags", "faststart", 0);
    av_dict_set(&options, "movie_timescale", "57600", 0);
    // With the frame rate as timescale a frame lasts one tick: 1/30 s at 30 fps.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            av_dict_set_int(&options, "video_track_timescale",
                            m_format->streams[i]->avg_frame_rate.num, 0);
    const int result = avformat_write_header(m_format, &options);
    // Freed before the check, which may throw; FFmpeg leaves unused options in the dictionary.
    av_dict_free(&options);
    check(result, "No se pudo empezar el archivo MP4");
    m_started = true;
}

void Mp4Writer::add(int track, std::vector<PacketPtr> packets) {
    if (!m_started) throw ExportError("El archivo MP4 no empezó");
    Track& into = m_tracks.at(track);
    for (PacketPtr& packet : packets)
        into.packets.push_back(std::move(packet));
    writeReady();
}

void Mp4Writer::close(int track) {
    m_tracks.at(track).closed = true;
    writeReady();
}

double Mp4Writer::startOf(const Track& track, const AVPacket& packet) const {
    // Decode time, because packets are stored in decode order, which can differ from display
    // order.
    return packet.dts * av_q2d(track.timeBase);
}

double Mp4Writer::endOf(const Track& track, const AVPacket& packet) const {
    return (packet.dts + packet.duration) * av_q2d(track.timeBase);
}

// The packets of the video chunk at the front, or 0 while the chunk may still
// grow. It leaves room for two audio packets: the audio chunk beside it can
// start up to one packet early, and the audio's last chunk also holds the
// encoder's final packet, which ends up to one packet after the video.
std::size_t Mp4Writer::videoChunkSize(const Track& video) const {
    if (video.packets.empty()) return 0;
    // With audio packets of 0.0213 s the limit is 0.4573 s: at 30 fps, 13 frames (0.4333 s) fit
    // and 14 (0.4667 s) do not. The 1e-9 absorbs rounding.
    const double limit = chunkSeconds - 2 * m_audioPacketSeconds + 1e-9;
    const double start = startOf(video, *video.packets.front());
    std::size_t count = 0;
    while (count < video.packets.size() && endOf(video, *video.packets[count]) - start <= limit)
        ++count;
    // Everything queued fits, so the next packet might too.
    if (count == video.packets.size() && !video.closed) return 0;
    // A packet longer than the limit goes alone; 0 would mean waiting, and it would never leave.
    return std::max<std::size_t>(count, 1);
}

// Whether every audio packet starting before time has arrived.
bool Mp4Writer::audioReaches(const Track& audio, double time) const {
    // Later packets start no earlier than the last one ends, so that end shows whether more can
    // come before time.
    return audio.closed || (!audio.packets.empty() && endOf(audio, *audio.packets.back()) >= time);
}

// Writes the waiting audio that starts before time, in chunks of at most
// 0.5 s.
void Mp4Writer::writeAudioBefore(double time) {
    if (m_audioTrack < 0) return;
    const Track& audio = m_tracks[m_audioTrack];
    while (!audio.packets.empty() && startOf(audio, *audio.packets.front()) < time) {
        const double start = startOf(audio, *audio.packets.front());
        std::size_t count = 0;
        while (count < audio.packets.size() && startOf(audio, *audio.packets[count]) < time &&
               endOf(audio, *audio.packets[count]) - start <= chunkSeconds + 1e-9)
            ++count;
        // At least one packet, or the loop would not advance. writePackets() shortens the queue
        // that the loop reads.
        writePackets(m_audioTrack, std::max<std::size_t>(count, 1));
    }
}

void Mp4Writer::writeReady() {
    const double never = std::numeric_limits<double>::infinity();
    if (m_videoTrack < 0) return writeAudioBefore(never);
    const Track& video = m_tracks[m_videoTrack];
    for (;;) {
        if (video.closed && video.packets.empty()) return writeAudioBefore(never);
        const std::size_t count = videoChunkSize(video);
        if (count == 0) return;
        const double start = startOf(video, *video.packets.front());
        // Packets land in the file in the order written, so the video waits until its earlier
        // audio is known.
        if (m_audioTrack >= 0 && !audioReaches(m_tracks[m_audioTrack], start)) return;
        // With 30 fps and 0.0213 s audio packets from time 0, the first 13 frames go out, then the
        // 21 audio packets starting before 0.4333 s, then the next frames.
        writeAudioBefore(start);
        writePackets(m_videoTrack, count);
    }
}

void Mp4Writer::writePackets(int track, std::size_t count) {
    Track& from = m_tracks[track];
    // Read after the header is written, when the stream's time base is final.
    const AVRational streamBase = m_format->streams[track]->time_base;
    for (std::size_t i = 0; i < count; ++i) {
        PacketPtr packet = std::move(from.packets.front());
        from.packets.pop_front();
        packet->stream_index = track;
        av_packet_rescale_ts(packet.get(), from.timeBase, streamBase);
        check(av_write_frame(m_format, packet.get()), "No se pudo escribir el archivo MP4");
    }
}

MemoryFile Mp4Writer::finish() {
    if (!m_started) throw ExportError("El archivo MP4 no empezó");
    // With each track closed, writeReady() stops waiting and empties the queues.
    for (Track& track : m_tracks)
        track.closed = true;
    writeReady();
    check(av_write_trailer(m_format), "No se pudo terminar el archivo MP4");
    m_started = false;
    // Closing flushes the last buffered bytes, so it precedes the move. The null left behind keeps
    // ~Memory() from closing it twice.
    closeCursor(std::exchange(m_memory->output, nullptr));
    m_format->pb = nullptr;
    return std::move(m_memory->bytes);
}

} // namespace ruvo::exporting
