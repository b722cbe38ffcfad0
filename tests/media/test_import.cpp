/*
 * Follows a picked file into a project: the record and thumbnail read from it, the warning shown
 * when it cannot be read, its filmstrip, its place on a track and its copy in the project folder.
 * Probing needs no project and returns its result directly. Importing answers through a callback,
 * so those tests run an event loop until it comes. The result is then applied to a project and its
 * copies are awaited separately, and until a copy is done the media is read from the picked file.
 */
#include "desktop_project_store.h"
#include "factories.h"
#include "finders.h"
#include "fixtures.h"
#include "heic_fixture.h"
#include "image_decode.h"
#include "import.h"
#include "item_time.h"
#include "probe.h"
#include "snapshots.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Thumbnails are held as data URLs; the tests check this beginning and not the picture behind it.
const std::string kJpeg = "data:image/jpeg;base64,";

// Writes the photo on first use and leaves it beside the other fixtures for later calls. Its 64 x
// 40 pixels are the size the probe test expects.
std::filesystem::path heicFixture() {
    const auto path = fixture("photo.heic");
    if (!std::filesystem::exists(path)) {
        EXPECT_TRUE(writeHeic(path, 64, 40));
    }
    return path;
}

// The most memory `work` adds at its peak, run in a child process so that
// nothing else this process holds counts.
std::size_t peakBytesAddedBy(const std::function<void()>& work) {
    // Carries one number from the child to the parent: [0] is the end read from, [1] the end
    // written to.
    int channel[2];
    // Every failure gives the largest value, so a check against an upper limit fails instead of
    // passing by accident.
    if (pipe(channel) != 0) return SIZE_MAX;
    const pid_t child = fork();
    if (child == 0) {
        // The second field of statm is the resident size in pages. The first, the whole address
        // space, is read only to get past it.
        const auto resident = [] {
            long pages = 0, size = 0;
            std::ifstream("/proc/self/statm") >> size >> pages;
            return static_cast<std::size_t>(pages) * sysconf(_SC_PAGESIZE);
        };
        // Measured in the child, which starts with the memory inherited from the parent; that
        // share is subtracted below.
        const std::size_t before = resident();
        work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kilobytes, hence the 1024. A start of 50 MB and a peak of 260
        // MB count as 210 MB added.
        const std::size_t added = static_cast<std::size_t>(usage.ru_maxrss) * 1024 - before;
        const ssize_t written = write(channel[1], &added, sizeof added);
        // Leaves without running exit handlers or flushing buffers copied from the parent, which
        // would otherwise act a second time.
        _exit(written == sizeof added ? 0 : 1);
    }
    // While the parent holds a writing end open, a child that died without writing would leave the
    // read below waiting forever.
    close(channel[1]);
    std::size_t added = SIZE_MAX;
    if (read(channel[0], &added, sizeof added) != sizeof added) added = SIZE_MAX;
    close(channel[0]);
    // Collects the child, which would otherwise stay behind as a zombie.
    waitpid(child, nullptr, 0);
    return added;
}

// The reference points into the project and lasts as long as the item does. An item of another
// kind makes `std::get` throw, and the indices are not checked.
const MediaItem& mediaItem(const Project& project, std::size_t track, std::size_t index) {
    return std::get<MediaItem>(*project.tracks[track]->items[index]);
}

} // namespace

TEST(MediaExtension, KeepsLowerCaseLettersAndDigitsAfterTheLastDot) {
    // Without a dot the whole name counts as the extension, with nothing after the dot it becomes
    // "bin", and other characters are dropped: "m-p4" gives "mp4".
    const std::pair<const char*, const char*> cases[] = {{"clip.MOV", "mov"},
                                                         {"archivo", "archivo"},
                                                         {"a.", "bin"},
                                                         {"x.m-p4", "mp4"},
                                                         {"dos.puntos.WebM", "webm"}};
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(mediaExtension(name), extension) << name;
}

TEST(ProbeFile, FillsTheRecordForEachKindOfFile) {
    struct Case {
        std::filesystem::path path;
        const char* kind;
        // An empty optional here means that the record must have no value at all. This is why
        // photos expect no `hasAudio`, while silent videos expect false.
        std::optional<std::string> codec;
        std::optional<int> width, height;
        std::optional<bool> hasAudio;
        bool thumb;
    };
    // Sizes are those of the picture as shown, so the rotated clip is expected taller than wide.
    const Case cases[] = {
        {fixture("clip_h264.mp4"), "video", "avc", 320, 240, true, true},
        {fixture("vp9_opus.webm"), "video", "vp9", 320, 240, true, true},
        {fixture("rotated.mp4"), "video", "avc", 240, 320, false, true},
        {fixture("prores.mov"), "video", "prores", 160, 120, false, true},
        {fixture("hlg_transfer_only.mp4"), "video", "hevc", 320, 240, false, true},
        {fixture("pq_no_matrix.mp4"), "video", "hevc", 320, 240, false, true},
        {fixture("tone.flac"), "audio", "flac", {}, {}, true, false},
        {fixture("tone.m4a"), "audio", "aac", {}, {}, true, false},
        {fixture("alpha.png"), "image", {}, 64, 48, {}, true},
        {fixture("photo.jpg"), "image", {}, 200, 100, {}, true},
        {fixture("still.webp"), "image", {}, 120, 90, {}, true},
        {fixture("still.gif"), "image", {}, 80, 60, {}, true},
        {heicFixture(), "image", {}, 64, 40, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const ProbeResult probed = probeFile(pickFile(c.path));
        const MediaAsset& media = probed.media;
        // The length of a UUID written with its hyphens.
        EXPECT_EQ(media.id.size(), 36u);
        EXPECT_EQ(media.kind, c.kind);
        // Probing a single file leaves the path empty; `probeBatch` fills it from the id and the
        // extension.
        EXPECT_EQ(media.path, "");
        EXPECT_EQ(media.codec, c.codec);
        EXPECT_EQ(media.width, c.width);
        EXPECT_EQ(media.height, c.height);
        EXPECT_EQ(media.hasAudio, c.hasAudio);
        EXPECT_EQ(media.thumb.has_value(), c.thumb);
        if (media.thumb) {
            EXPECT_TRUE(media.thumb->starts_with(kJpeg));
        }
        EXPECT_EQ(media.durationUs.has_value(), media.kind != "image");
        EXPECT_FALSE(probed.warning);
        EXPECT_EQ(probed.file.path, c.path);
    }
}

TEST(ProbeFile, DecodesBigPhotosScaledToTheLongestSideKept) {
    // Beyond Qt's 128 MB allocation limit when decoded whole.
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    struct Case {
        const char* name;
        const char* size;
        int width, height;
    };
    // The longest side is held to 4096 and the other follows in proportion: 9000 x 4500 gives 4500
    // x 4096 / 9000 = 2048. The last photo is under the limit and keeps its size. At four bytes a
    // pixel the first would take 256 million bytes whole.
    for (const Case c :
         {Case{"grande.jpg", "8000x8000", 4096, 4096}, Case{"ancha.png", "9000x4500", 4096, 2048},
          Case{"pequena.jpg", "4000x3000", 4000, 3000}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        ASSERT_TRUE(runFfmpeg(std::string("-f lavfi -i color=c=orange:size=") + c.size +
                              " -frames:v 1 " + path));
        const ProbeResult probed = probeFile(pickFile(path));
        EXPECT_FALSE(probed.warning);
        EXPECT_EQ(probed.media.kind, "image");
        EXPECT_EQ(probed.media.width, c.width);
        EXPECT_EQ(probed.media.height, c.height);
    }
}

TEST(ProbeFile, DecodesALargeHeicPhotoStraightToTheSizeKept) {
    // A 48 MP phone photo comes at 4096 px in libheif's own colours, without
    // a full-size RGB copy on the way: beyond the decoder's own work (about
    // 210 MB for this one picture) it takes little more than what it keeps,
    // where a decoding to full-size RGBA took some 450 MB in all.
    QTemporaryDir folder;
    const auto path = std::filesystem::path(folder.path().toStdString()) / "grande.heic";
    ASSERT_TRUE(writeHeic(path, 8064, 6048));
    // The limit is 300 MiB. The picture decoded in the child is lost with it, so it is decoded
    // again below for the comparison.
    EXPECT_LT(peakBytesAddedBy([&] { decodeImage(path); }), 300u << 20);
    const QImage ours = decodeImage(path);
    ASSERT_EQ(ours.size(), QSize(4096, 3072));
    // The reference is decoded at full size and then scaled, a different route to the same
    // picture, so the two are compared by likeness and not bit by bit.
    const QImage theirs = readHeicWithLibheif(path).scaled(ours.size(), Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
    EXPECT_GT(psnr(ours, theirs), 40);
}

TEST(ProbeFile, TakesTheThumbnailOneSecondInOrAtAThird) {
    EXPECT_DOUBLE_EQ(thumbnailTime(*Container::open(fixture("clip_h264.mp4"))), 1.0);
    // A third of 0.4 s is about 0.133 s, which comes before the one-second mark.
    EXPECT_NEAR(thumbnailTime(*Container::open(fixture("silent.mp4"))), 0.4 / 3, 1e-3);
    // So late a time shows that the second is counted from where the pictures begin and not from
    // the start of the file.
    EXPECT_NEAR(thumbnailTime(*Container::open(fixture("late_start.mp4"))), 5.978, 1e-3);
}

TEST(ProbeFile, KeepsTheLeadingEmptyTimeInTheLength) {
    const std::pair<const char*, double> cases[] = {
        {"late_start.mp4", 8}, {"stream.ts", 4.41}, {"tone.mp3", 2.04}};
    for (const auto& [name, seconds] : cases) {
        const ProbeResult probed = probeFile(pickFile(fixture(name)));
        ASSERT_TRUE(probed.media.durationUs) << name;
        // Lengths are held in microseconds: 8 s is 8000000. The 2 ms allowed are far less than any
        // leading gap that might be left out.
        EXPECT_NEAR(*probed.media.durationUs / 1e6, seconds, 0.002) << name;
        EXPECT_EQ(probed.media.thumb.has_value(), probed.media.kind == "video") << name;
    }
}

TEST(ProbeBatch, GivesEveryWarningTextAndSkipsTheFile) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty.mp4", "\"empty.mp4\" está vacío (0 bytes). Elige otro archivo."},
        {"truncated.mp4", "No pudimos abrir \"truncated.mp4\": parece dañado o en un formato que "
                          "este equipo no lee."},
        {"random.mp4", "No pudimos abrir \"random.mp4\": parece dañado o en un formato que este "
                       "equipo no lee."},
        {"notes.mov", "No pudimos abrir \"notes.mov\": parece dañado o en un formato que este "
                      "equipo no lee."},
        // A video track from which no picture decodes, with sound or not.
        {"no_key_pictures.mp4",
         "No pudimos leer el video de \"no_key_pictures.mp4\" (avc) en este equipo."},
        {"noise.avi", "No pudimos leer el video de \"noise.avi\" (mpeg4) en este equipo."},
    };
    for (const auto& [name, warning] : cases) {
        // Each file is probed in a batch of its own, so the whole list of warnings can be compared
        // with a single text.
        const ProbedBatch batch = probeBatch({pickFile(fixture(name))}, ImportTarget::main);
        EXPECT_TRUE(batch.accepted.empty()) << name;
        EXPECT_EQ(batch.warnings, std::vector<std::string>{warning});
    }
    // A picture that is not one.
    QTemporaryDir folder;
    const auto fake = std::filesystem::path(folder.path().toStdString()) / "foto.png";
    // The content is no picture but the name says it is, which must end in the same warning as for
    // any other unreadable file.
    std::filesystem::copy_file(fixture("notes.mov"), fake);
    EXPECT_EQ(probeBatch({pickFile(fake)}, ImportTarget::main).warnings,
              std::vector<std::string>{"No pudimos abrir \"foto.png\": parece dañado o en un "
                                       "formato que este equipo no lee."});
}

TEST(ProbeBatch, WarnsWhenTheVideoCannotBeDecodedHere) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // AVS2 is carried and named by the library but has no decoder here; its
    // raw demuxer wants no more than the start codes of a sequence header
    // and of pictures.
    {
        // The length is given because the text starts with zero bytes; without it the string would
        // end at the first one and be empty.
        const std::string header("\0\0\1\xb0\0\0\0\0\0\0\0\0", 12);
        const std::string picture("\0\0\1\xb3\0\0\0\0\0\0\0\0", 12);
        // Closed at the end of this block, so that all the bytes are written before ffmpeg reads
        // the file.
        std::ofstream raw(dir + "/pictures.avs2", std::ios::binary);
        for (int i = 0; i < 10; ++i)
            raw << header << picture;
    }
    // The raw stream carries no times, so they are made up at 30 pictures a second for the
    // transport stream. Copying the packets needs no decoder.
    ASSERT_TRUE(runFfmpeg("-fflags +genpts -r 30 -f avs2 -i " + dir + "/pictures.avs2 -c copy " +
                          dir + "/avs2.ts"));
    // A Commodore 64 character set is written by the library but named by
    // none of its readers.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=320x200:rate=30:duration=0.2 -c:v a64multi " +
                          dir + "/c64.mkv"));
    // The warning names the codec when there is a name for it and says "formato desconocido" when
    // there is none.
    const std::pair<const char*, std::string> cases[] = {
        {"avs2.ts", "No pudimos leer el video de \"avs2.ts\" (avs2) en este equipo."},
        {"c64.mkv",
         "No pudimos leer el video de \"c64.mkv\" (formato desconocido) en este equipo."},
    };
    for (const auto& [name, warning] : cases) {
        const ProbedBatch batch = probeBatch({pickFile(dir + "/" + name)}, ImportTarget::main);
        EXPECT_TRUE(batch.accepted.empty()) << name;
        EXPECT_EQ(batch.warnings, std::vector<std::string>{warning});
    }
}

TEST(ProbeBatch, WarnsWhenEveryFileForTheAudioLaneIsSilent) {
    const auto batch = probeBatch({pickFile(fixture("silent.mp4")), pickFile(fixture("photo.jpg"))},
                                  ImportTarget::audio);
    // The warning rejects nothing: both files are still accepted. One file with sound in the
    // batch, as in the second call, is enough to keep it away.
    EXPECT_EQ(batch.accepted.size(), 2u);
    EXPECT_EQ(batch.warnings, std::vector<std::string>{"Ese archivo no tiene sonido."});
    EXPECT_TRUE(probeBatch({pickFile(fixture("silent.mp4")), pickFile(fixture("tone.wav"))},
                           ImportTarget::audio)
                    .warnings.empty());
}

TEST(ProbeBatch, SetsTheStoredPathFromTheIdAndName) {
    const auto batch = probeBatch({pickFile(fixture("tone.wav"))}, ImportTarget::main);
    ASSERT_EQ(batch.accepted.size(), 1u);
    EXPECT_EQ(batch.accepted[0].path, "media/" + batch.accepted[0].id + ".wav");
}

TEST(Filmstrip, TileCountsAndTimes) {
    // Each time is the middle of its tile, so a single tile over 0.4 s is taken at 0.2 s.
    EXPECT_EQ(filmstripTimes(0, 0.4), std::vector<double>{0.2});
    const auto times = filmstripTimes(0, 30);
    // Thirty seconds are shared among twelve tiles of 2.5 s, with middles from 1.25 s to 28.75 s.
    ASSERT_EQ(times.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(times[i], (i + 0.5) * 2.5);
    // Times include the start: three tiles over 2.5 s from second 1 fall at about 1.417, 2.25 and
    // 3.083 s.
    EXPECT_EQ(filmstripTimes(1, 2.5),
              (std::vector<double>{1 + 0.5 / 3 * 2.5, 1 + 1.5 / 3 * 2.5, 1 + 2.5 / 3 * 2.5}));
}

TEST(Filmstrip, MakesOneTilePerTimeAndRepeatsOverGaps) {
    const auto container = Container::open(fixture("clip_h264.mp4"));
    const auto reader = std::make_shared<VideoReader>(container, *container->video());
    const auto strip = makeFilmstrip(reader, 0, 6);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->size(), 6u);
    // Neighbouring tiles differ, so the strip is not one picture repeated.
    EXPECT_NE((*strip)[0], (*strip)[1]);
    const auto late = Container::open(fixture("late_video.mkv"));
    // The first tile (0.125 s) comes before the video's first frame.
    const auto shorter = makeFilmstrip(std::make_shared<VideoReader>(late, *late->video()), 0, 1.0);
    // Having no tile to show gives no strip, rather than a strip without tiles.
    EXPECT_FALSE(shorter);
    EXPECT_EQ(makeFilmstrip(std::make_shared<VideoReader>(late, *late->video()), 0, 3)->size(), 2u);
}

namespace {

struct ImportTest : testing::Test {
    QTemporaryDir dataDir;
    // Resolves symbolic links in the temporary path, so that the root and the paths built on it
    // are spelled alike.
    std::filesystem::path data = std::filesystem::canonical(dataDir.path().toStdString());
    // Needs `data` and is needed by `sources`, so these members have to stay in this order; they
    // are destroyed in reverse.
    DesktopProjectStore store{host::FileService({data}, {data}), data};
    MediaSources sources{store};
    QObject context;

    // Copies into the project through the store, as the program does.
    CopyMedia copyInto(const std::string& projectId) {
        // The id is captured by value because the returned function is called after this one has
        // ended.
        return [this, projectId](const std::string& path, const std::filesystem::path& source,
                                 std::shared_ptr<const std::atomic<bool>> cancelled,
                                 QObject* replyContext, Reply<std::monostate> reply) {
            store.copyMedia(projectId, path, source, replyContext, std::move(reply),
                            std::move(cancelled));
        };
    }
    // Turns the callback into a plain return value by running an event loop until the result
    // arrives. Copies may still be going on when it returns.
    ImportResult import(std::vector<PickedFile> files, ImportTarget target,
                        const std::string& projectId = "p1") {
        std::optional<ImportResult> result;
        QEventLoop loop;
        importFiles(sources, copyInto(projectId), std::move(files), 0, target, &context,
                    [&](ImportResult r) {
                        result = std::move(r);
                        loop.quit();
                    });
        // Ends the wait after ten seconds, so that a missing reply fails the check below instead
        // of hanging the run.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(result);
        return result.value_or(ImportResult{});
    }
    Done copied(const ImportResult& result) {
        std::optional<Done> done;
        QEventLoop loop;
        result.copies->then([&](const Done& d) {
            done = d;
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // `then` may answer at once when the copies are already done. A quit before `exec` has no
        // effect, so entering the loop then would wait for the timer.
        if (!done) loop.exec();
        EXPECT_TRUE(done);
        return done.value_or(Done{});
    }
};

} // namespace

TEST_F(ImportTest, ABatchOnMainWarnsOncePlacesAndCopies) {
    const auto result =
        import({pickFile(fixture("empty.mp4")), pickFile(fixture("tone.mp3")),
                pickFile(fixture("clip_h264.mp4")), pickFile(fixture("silent.mp4"))},
               ImportTarget::main);
    EXPECT_EQ(result.warnings.size(), 1u);
    // Only the empty file is turned away; the sound and the two videos remain.
    EXPECT_EQ(result.count, 3);
    Project project = createProject("p");
    result.apply(project);
    EXPECT_EQ(project.tracks[*findMainTrack(project)]->items.size(), 2u);
    const auto& audioLane = project.tracks[getOrCreateAudioTrack(project)];
    ASSERT_EQ(audioLane->items.size(), 1u);
    // The sound was picked before both videos and still gives the last id, so that id does not
    // simply follow the order of picking.
    EXPECT_EQ(result.lastId(), itemId(*audioLane->items[0]));
    std::map<std::string, std::uintmax_t> pickedSizes;
    for (const auto& [id, media] : *project.media) {
        ASSERT_TRUE(sources.pickedFile(id));
        // Remembered before waiting for the copies, because afterwards `pickedFile` gives nothing
        // for these ids.
        pickedSizes[id] = sources.pickedFile(id)->size;
    }
    ASSERT_TRUE(copied(result).ok());
    // Once copied, each record is read from its copy.
    for (const auto& [id, media] : *project.media) {
        EXPECT_EQ(std::filesystem::file_size(data / "projects" / "p1" / media->path),
                  pickedSizes[id]);
        EXPECT_FALSE(sources.pickedFile(id));
    }
}

TEST_F(ImportTest, OverlayBatchGivesTheLastId) {
    const auto result =
        import({pickFile(fixture("clip_h264.mp4")), pickFile(fixture("vp9_opus.webm"))},
               ImportTarget::overlay);
    Project project = createProject("p");
    result.apply(project);
    const auto lane = getOrCreateOverlayTrack(project);
    ASSERT_EQ(project.tracks[lane]->items.size(), 2u);
    // Both clips share one lane, and the last id is that of the second item on it.
    EXPECT_EQ(result.lastId(), mediaItem(project, lane, 1).id);
    EXPECT_TRUE(copied(result).ok());
}

TEST_F(ImportTest, CopiesFailWithTheFirstCopyFailure) {
    // This project id would lead out of the projects folder. The file is still probed and counted,
    // and the failure shows only in the result of the copies.
    const auto result = import({pickFile(fixture("tone.wav"))}, ImportTarget::main, "../fuera");
    EXPECT_EQ(result.count, 1);
    const Done done = copied(result);
    EXPECT_FALSE(done.ok());
    EXPECT_FALSE(done.error.empty());
}

TEST(ImportCopies, QuittingDuringALargeCopyEndsPromptlyAndLeavesNoPartialFile) {
    QTemporaryDir dataDir;
    const auto data = std::filesystem::canonical(dataDir.path().toStdString());
    // A short clip followed by 2 GB the reader never looks at.
    const auto big = data / "grande.mp4";
    std::filesystem::copy_file(fixture("clip_h264.mp4"), big);
    // Growing the file fills it with zeros up to 2147483648 bytes. The wide type matters, since
    // that number does not fit in a 32-bit int.
    std::filesystem::resize_file(big, std::uintmax_t{2} << 30);
    // Held by pointer so that the test can destroy it at a chosen moment, in the middle of the
    // copy.
    auto store = std::make_unique<DesktopProjectStore>(host::FileService({data}, {data}), data);
    auto sources = std::make_unique<MediaSources>(*store);
    QObject context;
    std::optional<ImportResult> result;
    QEventLoop loop;
    importFiles(
        *sources,
        [&store](const std::string& path, const std::filesystem::path& source,
                 std::shared_ptr<const std::atomic<bool>> cancelled, QObject* replyContext,
                 Reply<std::monostate> reply) {
            store->copyMedia("p1", path, source, replyContext, std::move(reply),
                             std::move(cancelled));
        },
        {pickFile(big)}, 0, ImportTarget::main, &context,
        [&](ImportResult r) {
            result = std::move(r);
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->count, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the copy is under way
    const auto quitting = std::chrono::steady_clock::now();
    // Goes before the store, which it was built on. Both calls fall inside the measured second, so
    // neither may wait for 2 GB to be written.
    sources.reset();
    store.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds(1));
    std::size_t copies = 0;
    // The folder may not exist if the copy never got that far, which also counts as nothing left
    // behind. Any entry counts, whatever its name, so a partial file would be noticed.
    if (std::filesystem::exists(data / "projects" / "p1" / "media"))
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(data / "projects" / "p1" / "media"))
            ++copies;
    EXPECT_EQ(copies, 0u);
}
