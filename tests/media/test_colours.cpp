#include "container.h"
#include "fixtures.h"
#include "video_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ruvo;

namespace {

// The first picture of the file as the ffmpeg command line converts it to
// RGB with `filter`.
QImage ffmpegPicture(const std::string& file, const std::string& filter, QSize size) {
    const std::string raw = file + ".rgb";
    EXPECT_TRUE(
        runFfmpeg("-i " + file + " -frames:v 1 -vf " + filter + ",format=bgr0 -f rawvideo " + raw));
    QFile in(QString::fromStdString(raw));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QImage image(size, QImage::Format_RGB32);
    EXPECT_EQ(bytes.size(), image.sizeInBytes());
    std::memcpy(image.bits(), bytes.constData(),
                std::min<qsizetype>(bytes.size(), image.sizeInBytes()));
    return image;
}

QImage firstPicture(const std::string& file) {
    const auto container = Container::open(file);
    const VideoReader reader(container, *container->video());
    const FramePtr frame = reader.framesFrom(0)->pull();
    EXPECT_TRUE(frame);
    return frame ? frame->image : QImage();
}

} // namespace

TEST(Colours, ConvertWithTheStreamsMatrixAndRange) {
    QTemporaryDir folder;
    struct Case {
        const char* name;
        const char* size;
        const char* encode;    // what the file is made with and says about itself
        const char* reference; // the conversion a correctly tagged reader makes
    };
    const Case cases[] = {
        {"bt709_tv", "1280x720",
         "scale=out_color_matrix=bt709:out_range=tv -colorspace bt709 -color_primaries bt709 "
         "-color_trc bt709 -color_range tv",
         "scale=in_color_matrix=bt709:in_range=tv"},
        {"bt709_pc", "1280x720",
         "scale=out_color_matrix=bt709:out_range=pc -colorspace bt709 -color_primaries bt709 "
         "-color_trc bt709 -color_range pc",
         "scale=in_color_matrix=bt709:in_range=pc"},
        // Untagged: high definition is taken as BT.709, standard as BT.601.
        {"untagged_hd", "1280x720", "scale=out_color_matrix=bt709:out_range=tv",
         "scale=in_color_matrix=bt709:in_range=tv"},
        {"untagged_sd", "640x480", "scale=out_color_matrix=bt601:out_range=tv",
         "scale=in_color_matrix=bt601:in_range=tv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.path().toStdString() + "/" + c.name + ".mp4";
        ASSERT_TRUE(runFfmpeg(std::string("-f lavfi -i smptehdbars=size=") + c.size +
                              ":rate=30:duration=0.1 -vf " + c.encode +
                              " -pix_fmt yuv420p -c:v libx264 -qp 0 " + file));
        const QImage ours = firstPicture(file);
        const QImage theirs = ffmpegPicture(file, c.reference, ours.size());
        EXPECT_GT(psnr(ours, theirs), 45);
    }
}

TEST(Colours, ToneMapsHdrToStandardRangeWhateverTheTagsLeaveOut) {
    // Colour bars carried into HLG and PQ: shown as the SDR bars they came
    // from, within what the tone curve changes, and far from the washed-out
    // picture of a plain conversion. A clip that tags only its transfer, as
    // phones and `ffmpeg -color_trc` alone write it, or leaves out the
    // primaries or the matrix, is read with BT.2020's as players read it:
    // the same picture as when fully tagged.
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const std::string sdr = dir + "/sdr.mp4";
    ASSERT_TRUE(runFfmpeg("-f lavfi -i smptehdbars=size=1280x720:rate=30:duration=0.1 -vf "
                          "scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p -c:v libx264 "
                          "-qp 0 -colorspace bt709 " +
                          sdr));
    const QImage original = firstPicture(sdr);
    const std::pair<const char*, const char*> partialTags[] = {
        {"_transfer_only", ""},
        {"_no_matrix", "-color_primaries bt2020"},
        {"_no_primaries", "-colorspace bt2020nc"}};
    for (const char* transfer : {"arib-std-b67", "smpte2084"}) {
        SCOPED_TRACE(transfer);
        const auto encode = [&](const std::string& name, const std::string& tags) {
            const std::string file = dir + "/" + transfer + name + ".mp4";
            EXPECT_TRUE(runFfmpeg("-i " + sdr +
                                  " -vf zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=" + transfer +
                                  ":m=bt2020nc:p=bt2020:r=tv:npl=100,format=yuv420p10le -c:v "
                                  "libx265 -x265-params log-level=none:lossless=1 -color_trc " +
                                  transfer + " " + tags + " " + file));
            return file;
        };
        const std::string hdr = encode("", "-colorspace bt2020nc -color_primaries bt2020");
        const QImage mapped = firstPicture(hdr);
        const QImage plain =
            ffmpegPicture(hdr, "scale=in_color_matrix=bt2020:in_range=tv", mapped.size());
        const double toneMapped = psnr(mapped, original);
        EXPECT_GT(toneMapped, 25);
        EXPECT_GT(toneMapped, psnr(plain, original) + 3);
        for (const auto& [name, tags] : partialTags) {
            SCOPED_TRACE(name);
            EXPECT_EQ(firstPicture(encode(name, tags)), mapped);
        }
    }
}

TEST(Colours, ToneMapsHdrAtTheSizeThePictureIsDrawn) {
    // The tone map works on the pixels drawn: a picture asked for small
    // comes tone-mapped at that size, as the full-size one scaled down (a
    // different filter, so not to the last bit of the test pattern's fine
    // lines).
    for (const char* name : {"hlg_transfer_only.mp4", "pq_no_matrix.mp4"}) {
        SCOPED_TRACE(name);
        const auto container = Container::open(fixture(name));
        const VideoReader reader(container, *container->video());
        const FramePtr full = reader.framesFrom(0)->pull();
        const FramePtr small = reader.framesFrom(0, QSize(160, 120))->pull();
        ASSERT_TRUE(full && small);
        ASSERT_EQ(small->image.size(), QSize(160, 120));
        const QImage expected =
            full->image.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_GT(psnr(small->image, expected), 25);
    }
}
