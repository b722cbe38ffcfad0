#include "video_reader.h"

#include "ffmpeg.h"
#include "frame_converter.h"
#include "media_error.h"

#include <limits>

namespace ruvo {

namespace {

// Frame threads inside the decoder; the rest of kHeldFrames waits decoded.
constexpr int kDecoderThreads = 3;
constexpr std::size_t kWaiting = FrameSequence::kHeldFrames - kDecoderThreads;

double stampOf(const AVFrame& frame, AVRational timeBase) {
    const int64_t pts = frame.best_effort_timestamp;
    return pts == AV_NOPTS_VALUE ? 0 : ff::seconds(pts, timeBase);
}

// Which packets before the start need not become pictures. The frame shown
// at start is the last one not after it, so a packet is never shown once a
// later one in display order is known to be not after start; if nothing
// refers to its picture either, the decoder may skip it. Packets come in
// decode order, so the later one is known when it was read before (as the
// anchors of bidirectional pictures are). Only for H.264, where a picture
// marked unreferenced is so for every later one; an HEVC picture marked so
// may still serve pictures of a higher temporal layer.
class Preroll {
  public:
    Preroll(double start, const AVStream& stream)
        : m_start(start), m_timeBase(stream.time_base),
          m_active(stream.codecpar->codec_id == AV_CODEC_ID_H264) {}

    // Whether the packet's picture is never shown; the packet counts as
    // read from now on.
    bool unseen(const AVPacket& packet) {
        const int64_t pts = packet.pts;
        if (!m_active || pts == AV_NOPTS_VALUE) return false;
        const bool hidden = pts < m_latest;
        if (pts > m_latest && ff::seconds(pts, m_timeBase) <= m_start) m_latest = pts;
        return hidden;
    }
    // Pictures are placed by their best timestamp, which follows the
    // packets' only while those are sound; skipping stops for good once
    // the two part.
    void check(const AVFrame& frame) {
        if (frame.best_effort_timestamp != frame.pts) m_active = false;
    }

  private:
    double m_start;
    AVRational m_timeBase;
    bool m_active;
    // The latest packet read that is not after start.
    int64_t m_latest = std::numeric_limits<int64_t>::min();
};

} // namespace

FrameSequence::FrameSequence(std::filesystem::path path, TrackInfo track,
                             std::shared_ptr<const std::atomic<bool>> closed, double start)
    : m_path(std::move(path)), m_track(std::move(track)), m_closed(std::move(closed)),
      m_start(start), m_thread([this] { decode(); }) {}

FrameSequence::~FrameSequence() {
    end();
}

FramePtr FrameSequence::pull() {
    throwIfClosed(*m_closed);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished || m_ended; });
    if (m_ended) return nullptr;
    if (!m_ready.empty()) {
        FramePtr frame = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return frame;
    }
    if (!m_error.empty()) throw MediaError(m_error);
    return nullptr;
}

void FrameSequence::end() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_ready.clear();
    }
    m_changed.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id()) return;
    std::lock_guard join(m_joinMutex);
    if (m_thread.joinable()) m_thread.join();
}

bool FrameSequence::ended() {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool FrameSequence::offer(FramePtr frame) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready.size() < kWaiting || m_ended; });
    if (m_ended) return false;
    m_ready.push_back(std::move(frame));
    m_changed.notify_all();
    return true;
}

void FrameSequence::decode() {
    std::string error;
    try {
        ff::Format format = ff::reopenInput(m_path, m_track.index);
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != m_track.index) format->streams[i]->discard = AVDISCARD_ALL;
        const AVStream& stream = *format->streams[m_track.index];
        ff::Codec decoder = ff::openDecoder(*m_track.parameters, stream.time_base, kDecoderThreads);
        if (m_start > m_track.firstTime.value_or(0))
            // A failed seek leaves the demuxer at the start, which is slower
            // but still gives the right frames.
            av_seek_frame(format.get(), m_track.index, ff::toTimestamp(m_start, stream.time_base),
                          AVSEEK_FLAG_BACKWARD);
        FrameConverter converter(m_track);
        Preroll preroll(m_start, stream);
        ff::Packet packet = ff::makePacket();
        ff::Frame frame = ff::makeFrame();
        // The latest frame not after start, given once a later one shows up.
        ff::Frame candidate;
        bool giving = false;
        auto give = [&](const AVFrame& picture) {
            auto made = std::make_shared<VideoFrame>();
            made->timestamp = stampOf(picture, stream.time_base);
            made->duration = picture.pkt_duration > 0
                                 ? ff::seconds(picture.pkt_duration, stream.time_base)
                                 : m_track.frameDuration;
            made->image = converter.convert(picture);
            return offer(std::move(made));
        };
        auto take = [&]() -> bool {
            preroll.check(*frame);
            if (!giving && stampOf(*frame, stream.time_base) <= m_start) {
                if (!candidate) candidate = ff::makeFrame();
                av_frame_unref(candidate.get());
                av_frame_move_ref(candidate.get(), frame.get());
                return true;
            }
            if (!giving) {
                giving = true;
                if (candidate && !give(*candidate)) return false;
                candidate.reset();
            }
            const bool more = give(*frame);
            av_frame_unref(frame.get());
            return more;
        };
        // AVERROR_EXIT when the sequence was ended meanwhile.
        auto drain = [&]() -> int {
            for (;;) {
                const int got = avcodec_receive_frame(decoder.get(), frame.get());
                if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return got;
                ff::check(got);
                if (!take()) return AVERROR_EXIT;
            }
        };
        // False when the sequence was ended meanwhile. Pictures before the
        // start are decoded without being offered, so ending is also looked
        // for between packets.
        auto feed = [&]() -> bool {
            for (;;) {
                if (ended()) return false;
                throwIfClosed(*m_closed);
                const int read = av_read_frame(format.get(), packet.get());
                if (read == AVERROR_EOF) return true;
                ff::check(read);
                if (packet->stream_index == m_track.index) {
                    // Frame threads copy this setting when the packet is
                    // handed to one of them, so it holds for this packet.
                    decoder->skip_frame =
                        preroll.unseen(*packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                    const int sent = avcodec_send_packet(decoder.get(), packet.get());
                    // A damaged packet is skipped, as players do.
                    if (sent < 0 && sent != AVERROR_INVALIDDATA) ff::check(sent);
                    if (drain() == AVERROR_EXIT) return false;
                }
                av_packet_unref(packet.get());
            }
        };
        if (feed()) {
            avcodec_send_packet(decoder.get(), nullptr);
            if (drain() != AVERROR_EXIT && !giving && candidate) give(*candidate);
        }
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    std::lock_guard lock(m_mutex);
    m_error = std::move(error);
    m_finished = true;
    m_changed.notify_all();
}

VideoReader::VideoReader(std::shared_ptr<Container> container, TrackInfo track)
    : m_container(std::move(container)), m_track(std::move(track)) {}

std::unique_ptr<FrameSequence> VideoReader::framesFrom(double start) const {
    throwIfClosed(*m_container->closedFlag());
    return std::make_unique<FrameSequence>(m_container->path(), m_track, m_container->closedFlag(),
                                           start);
}

FramePtr VideoReader::frameAt(double t) const {
    const auto sequence = framesFrom(t);
    FramePtr frame = sequence->pull();
    if (frame && frame->timestamp > t) return nullptr;
    return frame;
}

} // namespace ruvo
