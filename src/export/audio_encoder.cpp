/*
 * Turns a whole stereo float buffer into a list of compressed packets. The constructor picks a
 * float sample format and opens the encoder; encodeAll() then cuts the buffer into frames, has
 * fillFrame() lay out the samples for that format, and gathers packets after each frame and again
 * after the final flush. That flush ends the encoder's stream, so an AudioEncoder serves for one
 * complete encodeAll().
 */
#include "audio_encoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

#include <fmt/format.h>

namespace ruvo::exporting {

namespace {

// Copies samples [from, from + count) of buffer into frame, in whichever
// of the two float layouts the encoder takes.
void fillFrame(AVFrame* frame, StereoBuffer buffer, std::size_t from, int count) {
    const float* left = buffer.left.data() + from;
    const float* right = buffer.right.data() + from;
    if (frame->format == AV_SAMPLE_FMT_FLTP) {
        std::copy_n(left, count, reinterpret_cast<float*>(frame->data[0]));
        std::copy_n(right, count, reinterpret_cast<float*>(frame->data[1]));
        return;
    }
    auto* interleaved = reinterpret_cast<float*>(frame->data[0]);
    for (int i = 0; i < count; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

// Takes the first float format in the encoder's own list, which ends with AV_SAMPLE_FMT_NONE; a
// null list skips the loop and ends in the error.
AVSampleFormat floatFormatOf(const AVCodec* codec) {
    for (const AVSampleFormat* format = codec->sample_fmts; format && *format != AV_SAMPLE_FMT_NONE;
         ++format)
        if (*format == AV_SAMPLE_FMT_FLTP || *format == AV_SAMPLE_FMT_FLT) return *format;
    throw ExportError(
        fmt::format("El codificador {} no acepta muestras de coma flotante", codec->name));
}

} // namespace

AudioEncoder::AudioEncoder(AudioCodec codec)
    : m_context(encoderContext(codec == AudioCodec::Aac ? "aac" : "libopus")) {
    AVCodecContext* context = m_context.get();
    context->sample_fmt = floatFormatOf(context->codec);
    context->sample_rate = audioSampleRate;
    av_channel_layout_default(&context->ch_layout, audioChannels);
    context->bit_rate = audioBitrate(codec);
    context->time_base = {1, audioSampleRate};
    context->profile = codec == AudioCodec::Aac ? FF_PROFILE_AAC_LOW : FF_PROFILE_UNKNOWN;
    // Puts the codec's setup data in the context's extradata, where an MP4 writer needs it,
    // instead of in the packets. It has to be set before the open.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // libopus's variable rate drifts far above the asked rate on tonal
    // sound; the file is to carry the rate it was given.
    if (codec == AudioCodec::Opus) av_opt_set(context->priv_data, "vbr", "off", 0);
    check(avcodec_open2(context, nullptr, nullptr),
          fmt::format("No se pudo abrir el codificador de audio {}", codecName(codec)));
}

std::vector<PacketPtr> AudioEncoder::encodeAll(StereoBuffer buffer,
                                               const std::atomic<bool>* abandoned) {
    if (buffer.left.size() != buffer.right.size())
        throw ExportError("Los canales del audio no tienen la misma longitud");
    AVCodecContext* context = m_context.get();
    // The open fills in frame_size; 0 means that the encoder takes any length, and 1024 is used
    // then.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    FramePtr frame(av_frame_alloc());
    std::vector<PacketPtr> packets;
    // Only the last frame may be short: 2500 samples at 1024 a frame give 1024, 1024 and 452. An
    // empty buffer goes straight to the flush.
    for (std::size_t from = 0; from < buffer.left.size(); from += frameSize) {
        if (abandoned && abandoned->load()) return {};
        const int count =
            static_cast<int>(std::min<std::size_t>(frameSize, buffer.left.size() - from));
        // A fresh buffer each time: the encoder may keep a reference to the
        // previous one.
        av_frame_unref(frame.get());
        // The unref also reset these fields, and av_frame_get_buffer() needs the format, count and
        // layout to size the planes.
        frame->format = context->sample_fmt;
        frame->sample_rate = audioSampleRate;
        frame->nb_samples = count;
        check(av_channel_layout_copy(&frame->ch_layout, &context->ch_layout), "Sin memoria");
        check(av_frame_get_buffer(frame.get(), 0), "Sin memoria para el audio");
        fillFrame(frame.get(), buffer, from, count);
        // The time base is one sample, so the offset in the buffer is the timestamp itself.
        frame->pts = static_cast<std::int64_t>(from);
        for (PacketPtr& packet : encodeFrame(context, frame.get(), count))
            packets.push_back(std::move(packet));
    }
    for (PacketPtr& packet : encodeFrame(context, nullptr, frameSize))
        packets.push_back(std::move(packet));
    return packets;
}

} // namespace ruvo::exporting
