/*
 * Wraps FFmpeg calls so that failures come out as ExportError and encoded packets as owned
 * handles.
 */
#include "av_util.h"

#include <fmt/format.h>

namespace ruvo::exporting {

int check(int code, std::string_view what) {
    if (code < 0) throw ExportError(fmt::format("{}: {}", what, ff::errorText(code)));
    return code;
}

CodecContextPtr encoderContext(const char* encoderName) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) throw ExportError(fmt::format("No está el codificador {}", encoderName));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw ExportError("Sin memoria para el codificador");
    return context;
}

std::vector<PacketPtr> encodeFrame(AVCodecContext* encoder, const AVFrame* frame,
                                   std::int64_t fallbackDuration) {
    check(avcodec_send_frame(encoder, frame), "El codificador rechazó un cuadro");
    std::vector<PacketPtr> packets;
    for (;;) {
        // A new packet each round, since the last one was moved into the list.
        PacketPtr packet(av_packet_alloc());
        const int result = avcodec_receive_packet(encoder, packet.get());
        // EAGAIN means that the encoder wants more input, EOF that a flush has drained it. Both
        // are normal ends but negative codes, so they are tested before check(), which would
        // throw.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return packets;
        check(result, "El codificador falló");
        if (packet->duration <= 0) packet->duration = fallbackDuration;
        packets.push_back(std::move(packet));
    }
}

} // namespace ruvo::exporting
