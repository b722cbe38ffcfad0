/*
 * Exports a project whose only clip is a damaged file and checks the pictures that come out. The
 * ffmpeg tools make a whole four-second clip and cut it, and the cut file is placed in the
 * project's storage while its record still claims the full length. The project then runs through
 * exportVideo, with an event loop waiting for either callback. Pictures decoded from the result
 * are compared by their mean colour difference: late ones must match each other and differ from an
 * early one.
 */
#include "desktop_project_store.h"
#include "export_fixtures.h"
#include "export_video.h"
#include "factories.h"
#include "media_sources.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ruvo::exporting {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Mean difference of the red, green and blue of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // The mean runs over three channels per pixel, on a scale of 0 to 255. Two pictures that
    // differ by 3 in red alone give 1.0.
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

// A phone clip cut off mid-write exports whole: its last readable frame is
// held to the clip's end.
TEST(ExportTruncated, AClipCutOffMidWriteExportsWithItsLastFrameHeld) {
    TempFolder temp;
    const fs::path data = fs::canonical(temp.path());
    DesktopProjectStore store{host::FileService({data}, {data}), data};
    MediaSources sources{store};
    Project project = createProject("Prueba", "16:9");
    MediaAsset media;
    media.id = newId();
    media.kind = "video";
    media.path = "media/cortado.mp4";
    // The record keeps the length of the whole clip. This mismatch with the cut file is what
    // forces the export to fill the missing time.
    media.durationUs = 4 * kSecond;
    const fs::path whole = data / "entero.mp4";
    // The media path is relative to the project's own folder under "projects", so the cut file
    // must lie exactly there to be found.
    const fs::path stored = data / "projects" / project.id / media.path;
    fs::create_directories(stored.parent_path());
    // Cut at half the position of the 80th picture, where the demuxer meets
    // the end inside the data.
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                           "testsrc2=size=320x240:rate=30:duration=4 -f lavfi -i sine=duration=4 "
                           "-c:v libx264 -preset ultrafast -g 30 -c:a aac -movflags +faststart " +
                           whole.string() +
                           " && pos=$(ffprobe -v error -select_streams v -show_entries packet=pos "
                           "-of csv=p=0 " +
                           whole.string() + " | sed -n 80p) && head -c $((pos / 2)) " +
                           whole.string() + " > " + stored.string())
                              .c_str()),
              0);
    project.media.write().emplace_back(media.id, media);
    MediaItem item = createMediaItem(media);
    item.duration = 4 * kSecond;
    project.tracks[0].write().items.push_back(Item{item});

    std::optional<ExportResult> result;
    std::optional<ExportFailure> failure;
    QEventLoop loop;
    // The call returns before the export is over. Both callbacks store their outcome and quit the
    // loop below; the locals they capture by reference live until then.
    exportVideo(
        sources, project, {720, 30, std::make_shared<std::atomic<bool>>(false), {}},
        [&](ExportResult done) {
            result = std::move(done);
            loop.quit();
        },
        [&](ExportFailure failed) {
            failure = std::move(failed);
            loop.quit();
        });
    // Ends the wait after two minutes if neither callback comes. Both optionals are then empty and
    // the assertion says so.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(result) << (failure ? failure->message.toStdString() : "the run never ended");
    const fs::path file = data / "salida.mp4";
    writeBytes(file, result->bytes->contiguous());
    // About 1.3 s are readable; from there the last readable picture stays.
    const QImage held = decodedFrame(file, 2.0);
    ASSERT_FALSE(held.isNull());
    for (const double at : {3.0, 3.9}) {
        const QImage later = decodedFrame(file, at);
        ASSERT_EQ(later.size(), held.size()) << at;
        // The output is lossy, so even a held picture varies a little between frames; the limit
        // allows for that instead of asking for equality.
        EXPECT_LT(meanDifference(later, held), 1.0) << at;
    }
    // The control: the test pattern moves, so a picture from the readable part must differ
    // clearly. Without it, an export showing one still throughout would pass.
    EXPECT_GT(meanDifference(decodedFrame(file, 0.5), held), 5.0);
}

} // namespace ruvo::exporting
