#include "container.h"
#include "fixtures.h"
#include "frame_cursor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruvo;

// Key frames that pictures after them in decode order but before them in
// display order depend on (open GOPs, HEVC's leading pictures), and
// transport streams whose seeks land late: a fresh cursor must still give
// the frame a decode from the beginning shows at each time.
TEST(ExactSeeks, GiveTheFrameADecodeFromTheBeginningShows) {
    QTemporaryDir folder;
    const std::string source =
        "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -pix_fmt yuv420p ";
    const std::pair<const char*, std::string> files[] = {
        {"open_gop.mp4", "-c:v libx264 -preset medium -x264-params "
                         "keyint=50:min-keyint=50:open-gop=1:bframes=3:scenecut=0"},
        {"hevc.mov", "-c:v libx265 -preset medium -x265-params "
                     "log-level=none:keyint=50:min-keyint=50:open-gop=1:scenecut=0"},
        {"stream.ts", "-c:v libx264 -preset ultrafast -x264-params "
                      "keyint=25:min-keyint=25:bframes=2:scenecut=0 -f mpegts"},
    };
    for (const auto& [name, encode] : files) {
        SCOPED_TRACE(name);
        const std::string file = folder.path().toStdString() + "/" + name;
        ASSERT_TRUE(runFfmpeg(source + encode + " " + file));
        const auto container = Container::open(file);
        const auto reader = std::make_shared<VideoReader>(container, *container->video());
        std::vector<FramePtr> frames;
        {
            const auto sequence = reader->framesFrom(0);
            while (FramePtr frame = sequence->pull())
                frames.push_back(std::move(frame));
        }
        ASSERT_EQ(frames.size(), 75u);
        int wrong = 0;
        for (const FramePtr& shown : frames) {
            FrameCursor cursor(reader);
            const FramePtr got = cursor.seekExact(shown->timestamp);
            const bool right = got && got->timestamp == shown->timestamp &&
                               got->image == shown->image;
            wrong += right ? 0 : 1;
            EXPECT_TRUE(right) << shown->timestamp << " gave "
                               << (got ? std::to_string(got->timestamp) : "none");
        }
        EXPECT_EQ(wrong, 0);
    }
}
