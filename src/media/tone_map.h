#pragma once

// HDR pictures (HLG or PQ) shown as SDR BT.709, as a phone's gallery shows
// them. The tone curve is FFmpeg's filter chain, run once on a lattice of
// colours and on a ramp of BT.709's transfer; each picture is then mapped
// through them at the size it is drawn, spread over a few threads, which
// costs about what a plain colour conversion does. Internal to the media
// module.

#include "ffmpeg.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvo {

// Whether the picture is HDR (HLG or PQ transfer) and needs tone mapping.
bool isHdr(const AVFrame& frame);
// A new reference to an HDR picture with what it leaves untagged filled in
// as players assume for HLG and PQ: BT.2020 primaries and BT.2020's
// non-constant-luminance matrix. Throws MediaError.
ff::Frame withHdrTags(const AVFrame& frame);

class ToneMap {
  public:
    // The R'G'B' an HDR picture is mapped from: planar, 16 bits a channel,
    // full range, at the size it is drawn.
    static constexpr AVPixelFormat kInputFormat = AV_PIX_FMT_GBRP16LE;

    // For HDR pictures like `frame`, whose tags are all set (withHdrTags):
    // its transfer, primaries and declared light levels. Throws MediaError
    // when the filter chain refuses them.
    explicit ToneMap(const AVFrame& frame);

    // Whether the picture has the transfer, primaries and light levels this
    // one maps.
    bool fits(const AVFrame& frame) const;
    // Maps `rgb` (kInputFormat, the size of `out`) into `out`, an RGB32
    // image, on up to `threads` threads, this one among them.
    void map(const AVFrame& rgb, QImage& out, int threads) const;

  private:
    struct Entry {
        // Red, green and blue linear BT.709 light, unclipped; 1 is 16384.
        int16_t light[4];
    };
    void mapRows(const AVFrame& rgb, uchar* bits, qsizetype stride, int width, int first,
                 int last) const;

    ff::Frame m_like; // the tags and light levels, without pixels
    std::vector<Entry> m_lattice;
    // BT.709 video, 0 to 255, of each linear light code from 0 to 1.
    std::vector<uint8_t> m_video;
};

// The latest tone map made for one track, kept for the sequences that read
// it after, so that a seek does not sample the curve again. Any thread.
class ToneMapCache {
  public:
    // For the picture (tags filled): the kept one when it fits, else a new
    // one, kept from now on. Throws MediaError.
    std::shared_ptr<const ToneMap> forPicture(const AVFrame& frame);

  private:
    std::mutex m_mutex;
    std::shared_ptr<const ToneMap> m_kept;
};

} // namespace ruvo
