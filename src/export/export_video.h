#pragma once

// The whole project into one MP4 file in memory: every media record opened,
// the audio mixed and encoded first, then every frame drawn and encoded in
// order. The opening happens on the interface thread through the shared
// media sources; mixing, drawing and encoding run on one worker thread over
// the snapshot the run was given, so edits made meanwhile do not reach it.

#include "encode_support.h"
#include "export_run.h"

namespace ruvo {
class MediaSources;
}

namespace ruvo::exporting {

// What the machine can encode; the program asks the encoders themselves.
struct EncodeSupport {
    std::function<bool(VideoCodec, int width, int height)> video = canEncodeVideo;
    std::function<bool(AudioCodec, int channels, int sampleRate)> audio = canEncodeAudio;
};

// Starts a run; exactly one of done and failed is called later, on the
// interface thread, as are the progress reports. `sources` must outlive the
// opening of the media, which comes first. Interface thread.
void exportVideo(MediaSources& sources, const Project& project, ExportOptions options,
                 std::function<void(ExportResult)> done,
                 std::function<void(ExportFailure)> failed, EncodeSupport support = {});

// The runner the export dialog is given in the program.
ExportRunner exportRunner(MediaSources& sources);

} // namespace ruvo::exporting
