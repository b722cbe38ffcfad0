#include "video_reader.h"

#include "conversion_thread.h"
#include "ffmpeg.h"
#include "frame_converter.h"
#include "media_error.h"
#include "tone_map.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace ruvo {

namespace {

// A cursor holds two frames (the current one and the next); the rest of
// kHeldFrames waits decoded.
constexpr std::size_t kWaiting = FrameSequence::kHeldFrames - 2;
// The first step back when a seek lands after its target; it doubles on
// every further try.
constexpr double kFirstStepBack = 0.5;

// Frame threads per decoder: one per core, up to 8. The pictures they hold
// inside the decoder are bounded by measured memory, not by kHeldFrames.
int decoderThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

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

// Stands for one reader on the shelf below, and keeps its track's tone map
// for the sequences to come.
struct DecoderShelf {
    ToneMapCache toneMaps;
};

namespace {

// The opened demuxers and decoders that finished sequences left, each for
// the next sequence of its own reader. Only the latest few in the process
// are kept, as many as the preview walks at once, so readers that sit idle
// do not each hold a decoder's buffers. A shelved decoder is flushed and
// keeps no pictures.
class Shelf {
  public:
    struct Opened {
        ff::Format format;
        ff::Codec decoder;
    };

    static Shelf& instance() {
        static Shelf shelf;
        return shelf;
    }

    std::optional<Opened> take(const std::shared_ptr<const DecoderShelf>& owner) {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& kept) {
            return kept.owner.lock() == owner;
        });
        if (found == m_kept.end()) return std::nullopt;
        Opened taken = std::move(found->opened);
        m_kept.erase(found);
        return taken;
    }

    void put(const std::shared_ptr<const DecoderShelf>& owner, Opened opened) {
        std::deque<Kept> dropped; // freed after the lock, as that waits for their threads
        std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end();)
            if (it->owner.expired()) {
                dropped.push_back(std::move(*it));
                it = m_kept.erase(it);
            } else {
                ++it;
            }
        m_kept.push_back({owner, std::move(opened)});
        while (m_kept.size() > kKept) {
            dropped.push_back(std::move(m_kept.front()));
            m_kept.pop_front();
        }
    }

  private:
    static constexpr std::size_t kKept = 3;
    struct Kept {
        std::weak_ptr<const DecoderShelf> owner;
        Opened opened;
    };
    std::mutex m_mutex;
    std::deque<Kept> m_kept;
};

} // namespace

FrameSequence::FrameSequence(std::filesystem::path path, TrackInfo track,
                             std::shared_ptr<const std::atomic<bool>> closed, double start,
                             std::shared_ptr<DecoderShelf> shelf, QSize cover)
    : m_path(std::move(path)), m_track(std::move(track)), m_closed(std::move(closed)),
      m_start(start), m_shelf(std::move(shelf)), m_cover(cover), m_thread([this] { decode(); }) {}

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

// The decoding thread of one sequence: opens its own demuxer and decoder,
// seeks before the start (further back when the seek lands after it), skips
// what is never shown and offers every picture from the one shown at start.
class SequenceDecoder {
  public:
    explicit SequenceDecoder(FrameSequence& sequence)
        : m_sequence(sequence), m_track(sequence.m_track),
          m_start(sequence.m_start + m_track.origin),
          m_converter(m_track, sequence.m_cover, sequence.m_shelf->toneMaps) {
        if (auto shelved = Shelf::instance().take(m_sequence.m_shelf)) {
            m_format = std::move(shelved->format);
            m_decoder = std::move(shelved->decoder);
            m_stream = m_format->streams[m_track.index];
            m_atTrackStart = false;
            return;
        }
        openDemuxer();
        m_decoder = ff::openDecoder(*m_track.parameters, m_stream->time_base, decoderThreads());
    }

    // Leaves the demuxer and decoder for the next sequence; only after a
    // run that did not fail, so a decoder in a doubtful state is not reused.
    void shelve() {
        avcodec_flush_buffers(m_decoder.get());
        m_decoder->skip_frame = AVDISCARD_DEFAULT;
        Shelf::instance().put(m_sequence.m_shelf, {std::move(m_format), std::move(m_decoder)});
    }

    // Throws MediaError when the container is closed, or when nothing could
    // be decoded at all.
    void run() {
        const double first = m_track.firstTime.value_or(0) + m_track.origin;
        double aim = m_start;
        for (double step = kFirstStepBack;; step *= 2) {
            const bool fromTrackStart = aim <= first;
            if (!fromTrackStart)
                seekTo(aim);
            else if (aim == m_start && m_atTrackStart)
                restart(); // a fresh demuxer stands at the track's start
            else
                rewind();
            const Pass pass = decodePass(!fromTrackStart);
            if (pass != Pass::late) break;
            aim = m_start - step;
        }
        if (!m_gaveAny && !m_failure.empty()) throw MediaError(m_failure);
    }

  private:
    enum class Pass { finished, ended, late };

    void openDemuxer() {
        m_format = ff::reopenInput(m_sequence.m_path, m_track.index);
        m_atTrackStart = true;
        for (unsigned i = 0; i < m_format->nb_streams; ++i)
            if (static_cast<int>(i) != m_track.index) m_format->streams[i]->discard = AVDISCARD_ALL;
        m_stream = m_format->streams[m_track.index];
    }

    // A failed seek leaves the demuxer where it was, which is slower but
    // still gives the right frames.
    void seekTo(double aim) {
        av_seek_frame(m_format.get(), m_track.index, ff::toTimestamp(aim, m_stream->time_base),
                      AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_decoder.get());
        m_atTrackStart = false;
        restart();
    }

    // Back to the track's start. Seeking there is not exact in every
    // container (transport streams land a key frame or more later), a
    // fresh demuxer is.
    void rewind() {
        openDemuxer();
        avcodec_flush_buffers(m_decoder.get());
        restart();
    }

    void restart() {
        m_preroll.emplace(m_start, *m_stream);
        m_candidate.reset();
        m_giving = false;
        m_receivedAny = false;
    }

    // Reads and decodes to the end of the readable data. `mayBeLate`: the
    // seek aimed after the track's start, so a first picture after the start,
    // or none at all, means it landed too late.
    Pass decodePass(bool mayBeLate) {
        m_mayBeLate = mayBeLate;
        ff::Packet packet = ff::makePacket();
        for (;;) {
            // Pictures before the start are decoded without being offered,
            // so ending is also looked for between packets.
            if (m_sequence.ended()) return Pass::ended;
            throwIfClosed(*m_sequence.m_closed);
            const int read = av_read_frame(m_format.get(), packet.get());
            // A read error is where the readable data ends, as for players.
            if (read < 0) {
                if (read != AVERROR_EOF) remember(read);
                break;
            }
            if (packet->stream_index == m_track.index) {
                // Frame threads copy this setting when the packet is handed
                // to one of them, so it holds for this packet.
                m_decoder->skip_frame =
                    m_preroll->unseen(*packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                // A damaged packet is skipped, as players do.
                if (const int sent = avcodec_send_packet(m_decoder.get(), packet.get()); sent < 0)
                    remember(sent);
                if (const Pass pass = drain(); pass != Pass::finished) return pass;
            }
            av_packet_unref(packet.get());
        }
        avcodec_send_packet(m_decoder.get(), nullptr);
        if (const Pass pass = drain(); pass != Pass::finished) return pass;
        // A seek past the last key frame gives nothing.
        if (!m_receivedAny && m_mayBeLate) return Pass::late;
        if (!m_giving && m_candidate && !give(*m_candidate)) return Pass::ended;
        return offerConverted() ? Pass::finished : Pass::ended;
    }

    // Takes every picture the decoder has ready.
    Pass drain() {
        ff::Frame& frame = m_frame;
        int failures = 0;
        for (;;) {
            const int got = avcodec_receive_frame(m_decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return Pass::finished;
            // A picture that fails to decode is skipped; a decoder that
            // keeps failing waits for the next packet.
            if (got < 0) {
                remember(got);
                if (++failures > FrameSequence::kHeldFrames) return Pass::finished;
                continue;
            }
            failures = 0;
            const Pass pass = take(*frame);
            av_frame_unref(frame.get());
            if (pass != Pass::finished) return pass;
        }
    }

    // Holds back the latest picture not after start until a later one shows
    // up; from then on offers every picture.
    Pass take(AVFrame& frame) {
        m_preroll->check(frame);
        const bool beforeStart = stampOf(frame, m_stream->time_base) <= m_start;
        const bool first = !m_receivedAny;
        m_receivedAny = true;
        if (first && !beforeStart && m_mayBeLate) return Pass::late;
        if (!m_giving && beforeStart) {
            if (!m_candidate) m_candidate = ff::makeFrame();
            av_frame_unref(m_candidate.get());
            av_frame_move_ref(m_candidate.get(), &frame);
            return Pass::finished;
        }
        if (!m_giving) {
            m_giving = true;
            if (m_candidate && !give(*m_candidate)) return Pass::ended;
            m_candidate.reset();
        }
        return give(frame) ? Pass::finished : Pass::ended;
    }

    // Converts on the conversion thread while this one goes on decoding, so the
    // decoder's frame threads are not kept waiting for the colour conversion:
    // the picture given now is offered when the next one is given or the
    // pass ends. False when the sequence was ended meanwhile.
    bool give(const AVFrame& picture) {
        std::shared_ptr<AVFrame> held(av_frame_clone(&picture),
                                      [](AVFrame* frame) { av_frame_free(&frame); });
        if (!held) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
        if (!offerConverted()) return false;
        m_converting.start([this, held] {
            auto made = std::make_shared<VideoFrame>();
            made->timestamp = stampOf(*held, m_stream->time_base) - m_track.origin;
            made->duration = held->pkt_duration > 0
                                 ? ff::seconds(held->pkt_duration, m_stream->time_base)
                                 : m_track.frameDuration;
            made->image = m_converter.convert(*held);
            made->rotation = m_track.rotation;
            return FramePtr(std::move(made));
        });
        m_gaveAny = true;
        return true;
    }

    // Offers the picture being converted, once it is; true when there was
    // none.
    bool offerConverted() {
        if (!m_converting.pending()) return true;
        return m_sequence.offer(m_converting.take());
    }

    void remember(int code) {
        if (m_failure.empty()) m_failure = ff::errorText(code);
    }

    FrameSequence& m_sequence;
    const TrackInfo& m_track;
    double m_start; // on the file's own timeline, as the packets are
    ff::Format m_format;
    const AVStream* m_stream = nullptr;
    ff::Codec m_decoder;
    bool m_atTrackStart = false; // nothing was read since the demuxer opened
    FrameConverter m_converter;
    std::optional<Preroll> m_preroll;
    ff::Frame m_frame = ff::makeFrame();
    ff::Frame m_candidate; // the latest picture not after start
    bool m_giving = false;
    bool m_receivedAny = false;
    bool m_mayBeLate = false;
    bool m_gaveAny = false;
    std::string m_failure; // the first decoding or reading failure
    // Declared last, so that a conversion still running is waited for
    // before what it uses goes.
    ConversionThread m_converting;
};

void FrameSequence::decode() {
    std::string error;
    try {
        SequenceDecoder decoder(*this);
        decoder.run();
        decoder.shelve();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    std::lock_guard lock(m_mutex);
    m_error = std::move(error);
    m_finished = true;
    m_changed.notify_all();
}

VideoReader::VideoReader(std::shared_ptr<Container> container, TrackInfo track)
    : m_container(std::move(container)), m_track(std::move(track)),
      m_shelf(std::make_shared<DecoderShelf>()) {}

std::unique_ptr<FrameSequence> VideoReader::framesFrom(double start, QSize cover) const {
    throwIfClosed(*m_container->closedFlag());
    return std::make_unique<FrameSequence>(m_container->path(), m_track, m_container->closedFlag(),
                                           start, m_shelf, cover);
}

FramePtr VideoReader::frameAt(double t) const {
    const auto sequence = framesFrom(t);
    FramePtr frame = sequence->pull();
    if (frame && frame->timestamp > t) return nullptr;
    return frame;
}

} // namespace ruvo
