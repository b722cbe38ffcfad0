/*
 * Records the microphone into a WebM file of Opus speech, cleaned of noise and, when an output tap
 * is given, of echo. SDL queues the samples; one thread takes them out, pairs them with as many
 * from the tap and passes both to the encoder, which cuts them into frames, cleans, encodes and
 * writes. The constructor starts that thread last, once device and encoder exist. Stopping pauses
 * the device, lets the thread empty the queue and finish the file, and then closes everything. A
 * failure on the thread is kept and thrown from stop().
 */
#include "voice_recorder.h"

#include "ffmpeg.h"
#include "media_error.h"

#include <SDL.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace ruvo {

namespace {

// Noise suppression works on 10 ms frames; Opus takes 20 ms ones.
constexpr int kCleanFrame = VoiceRecorder::kSampleRate / 100;
// A multiple of the cleaning frame, so a whole Opus frame splits into cleaning frames with nothing
// left over.
constexpr int kOpusFrame = 2 * kCleanFrame;
// The echo canceller's reach: echoes that come back later than this after
// the sound was played stay in.
constexpr int kEchoTail = VoiceRecorder::kSampleRate / 8;
// The file is written out at least this often, in pieces.
constexpr int kPieceSamples = VoiceRecorder::kSampleRate / 2;

struct PreprocessFreer {
    void operator()(SpeexPreprocessState* state) const { speex_preprocess_state_destroy(state); }
};
struct EchoFreer {
    void operator()(SpeexEchoState* state) const { speex_echo_state_destroy(state); }
};

} // namespace

// The file being written: muxer, Opus encoder and the noise suppressor.
struct VoiceEncoder::State {
    // Owned here as a raw pointer; the destructor closes its file and frees it.
    AVFormatContext* format = nullptr;
    ff::Codec codec;
    AVStream* stream = nullptr;
    ff::Frame frame = ff::makeFrame();
    ff::Packet packet = ff::makePacket();
    std::unique_ptr<SpeexPreprocessState, PreprocessFreer> clean;
    std::unique_ptr<SpeexEchoState, EchoFreer> echo; // null when not cancelling
    // Samples not yet encoded. Between calls less than one Opus frame stays here.
    std::vector<int16_t> pending;
    std::vector<int16_t> pendingFar; // beside `pending` while cancelling echo
    std::vector<int16_t> cancelled = std::vector<int16_t>(kCleanFrame);
    // Counted in samples, which is the encoder's time base.
    long long pts = 0;
    long long sinceFlush = 0;

    State(const std::filesystem::path& file, bool cancelEcho) {
        ff::check(avformat_alloc_output_context2(&format, nullptr, "webm", file.c_str()));
        const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
        if (!opus) throw MediaError("libopus no está disponible");
        codec.reset(avcodec_alloc_context3(opus));
        codec->sample_rate = VoiceRecorder::kSampleRate;
        codec->sample_fmt = AV_SAMPLE_FMT_S16;
        codec->bit_rate = 64000;
        av_channel_layout_default(&codec->ch_layout, 1);
        codec->time_base = AVRational{1, VoiceRecorder::kSampleRate};
        // Has to be set before the encoder opens, which is when it decides where its header goes.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "application", "voip", 0);
        const int opened = avcodec_open2(codec.get(), opus, &options);
        // Freed before the result is checked, so that a throw does not leak what is left of the
        // options.
        av_dict_free(&options);
        ff::check(opened);
        stream = avformat_new_stream(format, nullptr);
        if (!stream) throw MediaError("no se pudo crear la pista de audio");
        // Copied after opening, because the encoder fills in its header data then.
        ff::check(avcodec_parameters_from_context(stream->codecpar, codec.get()));
        stream->time_base = codec->time_base;
        ff::check(avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE));
        // The muxer may replace the stream's time base here, so packets are rescaled before they
        // are written.
        ff::check(avformat_write_header(format, nullptr));

        clean.reset(speex_preprocess_state_init(kCleanFrame, VoiceRecorder::kSampleRate));
        int on = 1;
        speex_preprocess_ctl(clean.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
        if (!cancelEcho) return;
        echo.reset(speex_echo_state_init(kCleanFrame, kEchoTail));
        int rate = VoiceRecorder::kSampleRate;
        speex_echo_ctl(echo.get(), SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        // The suppressor also takes out the echo the canceller leaves.
        speex_preprocess_ctl(clean.get(), SPEEX_PREPROCESS_SET_ECHO_STATE, echo.get());
    }

    ~State() {
        // Freeing the context does not close the file, so that comes first.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Cleans and encodes every whole Opus frame of what is pending; with
    // `last`, also the short rest, then drains the encoder.
    void encode(bool last) {
        std::size_t at = 0;
        // With 50 ms pending, two passes take 40 ms and 10 ms waits for the next call; with
        // `last`, a third pass sends those 10 ms as a short frame.
        while (pending.size() - at >= kOpusFrame || (last && at < pending.size())) {
            const int count = int(std::min<std::size_t>(kOpusFrame, pending.size() - at));
            int16_t* samples = pending.data() + at;
            // Only whole cleaning frames are cleaned: of a final 15 ms, the first 10 are, and the
            // last 5 are encoded as they came.
            for (int i = 0; i + kCleanFrame <= count; i += kCleanFrame) {
                if (echo) {
                    speex_echo_cancellation(echo.get(), samples + i, pendingFar.data() + at + i,
                                            cancelled.data());
                    // Copied back in place, since the suppressor and the encoder read from
                    // `samples`.
                    std::copy(cancelled.begin(), cancelled.end(), samples + i);
                }
                speex_preprocess_run(clean.get(), samples + i);
            }
            send(samples, count);
            at += std::size_t(count);
        }
        // Erased once after the loop, as `samples` points into this buffer. The far end drops the
        // same count and stays aligned.
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
        if (echo) pendingFar.erase(pendingFar.begin(), pendingFar.begin() + std::ptrdiff_t(at));
        if (!last) return;
        // A null frame makes the encoder give up what it still holds. It takes no frames after
        // that, so this is done once, before the trailer.
        ff::check(avcodec_send_frame(codec.get(), nullptr));
        receive();
        ff::check(av_write_trailer(format));
    }

    void send(const int16_t* samples, int count) {
        // Count, format and layout size the buffer allocated below. They are set for each frame
        // because the unref clears them.
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = VoiceRecorder::kSampleRate;
        ff::check(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout));
        ff::check(av_frame_get_buffer(frame.get(), 0));
        std::memcpy(frame->data[0], samples, std::size_t(count) * sizeof(int16_t));
        frame->pts = pts;
        pts += count;
        ff::check(avcodec_send_frame(codec.get(), frame.get()));
        av_frame_unref(frame.get());
        receive();
        sinceFlush += count;
        // Whole 20 ms frames reach the half second at the 25th.
        if (sinceFlush >= kPieceSamples) {
            avio_flush(format->pb);
            sinceFlush = 0;
        }
    }

    void receive() {
        for (;;) {
            const int got = avcodec_receive_packet(codec.get(), packet.get());
            // Either the encoder wants more input or, after the null frame, it is drained.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            ff::check(got);
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ff::check(av_interleaved_write_frame(format, packet.get()));
        }
    }
};

VoiceEncoder::VoiceEncoder(const std::filesystem::path& file, bool cancelEcho)
    : m_state(std::make_unique<State>(file, cancelEcho)) {}

VoiceEncoder::~VoiceEncoder() = default;

// The samples are copied, so the caller may reuse its buffers. `farEnd` holds `count` samples too;
// when null, silence stands in, keeping both pending buffers equally long.
void VoiceEncoder::add(const int16_t* samples, std::size_t count, const int16_t* farEnd) {
    m_state->pending.insert(m_state->pending.end(), samples, samples + count);
    if (m_state->echo) {
        auto& far = m_state->pendingFar;
        if (farEnd)
            far.insert(far.end(), farEnd, farEnd + count);
        else
            far.resize(far.size() + count, 0);
    }
    m_state->encode(false);
}

void VoiceEncoder::finish() {
    m_state->encode(true);
}

VoiceRecorder::VoiceRecorder(std::filesystem::path file, std::shared_ptr<OutputTap> echo)
    : m_file(std::move(file)) {
    m_sdl.emplace();
    try {
        m_encoder = std::make_unique<VoiceEncoder>(m_file, echo != nullptr);
        SDL_AudioSpec want{};
        want.freq = VoiceRecorder::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        // No changes are allowed in the open call, so SDL converts to the wanted format and `have`
        // needs no check.
        SDL_AudioSpec have{};
        // No callback: SDL queues what the microphone gives, and the
        // encoding thread takes it, so the device's thread never waits on us.
        m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (m_device == 0) throw MediaError(SDL_GetError());
    } catch (...) {
        // Closes the file before it is removed.
        m_encoder.reset();
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
        throw;
    }
    if (echo) m_farEnd.emplace(std::move(echo), kSampleRate);
    // SDL opens devices paused; samples start to queue here.
    SDL_PauseAudioDevice(m_device, 0);
    m_thread = std::thread([this] { run(); });
}

VoiceRecorder::~VoiceRecorder() {
    try {
        stop();
    } catch (const MediaError&) {
        // The take is lost either way; the destructor has no one to tell.
    }
}

void VoiceRecorder::run() {
    std::vector<int16_t> buffer(4096);
    // As long as `buffer`, so a full read from the microphone has room for its far end.
    std::vector<int16_t> farEnd(m_farEnd ? buffer.size() : 0);
    try {
        for (;;) {
            // Read before the queue is emptied: stop() pauses the device before setting the flag,
            // so the round that sees it takes the last samples. Read afterwards, samples queued in
            // between could be lost.
            const bool last = m_stopping.load();
            for (;;) {
                const Uint32 got = SDL_DequeueAudio(m_device, buffer.data(),
                                                    Uint32(buffer.size() * sizeof(int16_t)));
                if (got == 0) break;
                const std::size_t count = got / sizeof(int16_t);
                if (m_farEnd) m_farEnd->take(farEnd.data(), count);
                m_encoder->add(buffer.data(), count, m_farEnd ? farEnd.data() : nullptr);
                m_samples += (long long)count;
            }
            if (last) {
                m_encoder->finish();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (const std::exception& failure) {
        // An exception leaving the thread would end the process. stop() reads this after joining,
        // so it needs no lock.
        m_failure = failure.what();
    }
}

// Gives nothing when called again or when no sample arrived. After a failure the file is removed
// and the error thrown once; the destructor's later call returns at once.
std::optional<VoiceRecorder::Take> VoiceRecorder::stop() {
    if (m_stopped) return std::nullopt;
    m_stopped = true;
    SDL_PauseAudioDevice(m_device, 1);
    m_stopping = true;
    // The thread uses the device and the encoder, so both are released after it ends.
    m_thread.join();
    SDL_CloseAudioDevice(m_device);
    m_sdl.reset();
    m_encoder.reset();
    const long long samples = m_samples.load();
    if (!m_failure.empty() || samples == 0) {
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
        if (!m_failure.empty()) throw MediaError(m_failure);
        return std::nullopt;
    }
    // The length comes from the samples taken, not from a clock.
    return Take{m_file, toMicros(double(samples) / kSampleRate)};
}

} // namespace ruvo
