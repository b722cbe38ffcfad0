#pragma once

// Drawn pictures into the encoders' 4:2:0 form: BT.709 luma and chroma in
// the limited range, each chroma sample the average of its 2 x 2 block.
// swscale has no fast path for this direction and costs several times the
// rest of the encoding on a large frame. Any thread.

extern "C" {
#include <libavutil/frame.h>
}

class QImage;

namespace ruvo::exporting {

// Writes picture (32-bit BGRA in memory: RGB32, ARGB32 or premultiplied,
// read as opaque, so a premultiplied picture counts as over black) into the
// planes of frame, a YUV420P frame of the same size.
void toYuv420(const QImage& picture, AVFrame& frame);

} // namespace ruvo::exporting
