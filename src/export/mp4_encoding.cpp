/*
 * Drives a video and an audio encoder into one MP4 writer. Sound is encoded on its own thread and
 * kept in a future, while the caller's thread encodes frames and is the one that touches the
 * writer. The sound reaches the writer in finish(), so with an audio track the frames' packets
 * queue there until then.
 */
#include "mp4_encoding.h"

namespace ruvo::exporting {

Mp4Encoding::Mp4Encoding(VideoCodec videoCodec, std::optional<AudioCodec> audioCodec,
                         OutputSize size, int fps,
                         std::chrono::system_clock::time_point creationTime, const char* x264Preset)
    : m_video(videoCodec, size.width, size.height, fps, x264Preset), m_writer(creationTime) {
    m_videoTrack = m_writer.addVideoTrack(m_video.context(), fps, m_video.level());
    if (audioCodec) {
        m_audio.emplace(*audioCodec);
        m_audioTrack = m_writer.addAudioTrack(m_audio->context());
    }
    // Starting comes last because the writer refuses tracks declared after it.
    m_writer.start();
}

Mp4Encoding::~Mp4Encoding() {
    // An encoding given up (a cancelled or failed run) stops its audio
    // thread at the next frame of sound instead of encoding the rest.
    m_abandoned = true;
    // The thread uses m_audio and m_abandoned, so it must end before they are destroyed.
    if (m_audioPackets.valid()) m_audioPackets.wait();
}

void Mp4Encoding::addAudio(std::vector<float> left, std::vector<float> right) {
    if (!m_audio || m_audioPackets.valid()) throw ExportError("El archivo no tiene pista de audio");
    m_audioPackets =
        std::async(std::launch::async, [this, left = std::move(left), right = std::move(right)] {
            return m_audio->encodeAll({left, right}, &m_abandoned);
        });
}

void Mp4Encoding::addFrame(const QImage& surface, std::int64_t n) {
    m_writer.add(m_videoTrack, m_video.encode(surface, n));
}

MemoryFile Mp4Encoding::finish() {
    if (m_audioPackets.valid()) {
        // get() waits for the audio thread and rethrows its failure here.
        m_writer.add(m_audioTrack, m_audioPackets.get());
        m_writer.close(m_audioTrack);
    }
    m_writer.add(m_videoTrack, m_video.flush());
    return m_writer.finish();
}

} // namespace ruvo::exporting
