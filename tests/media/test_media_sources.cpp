/*
 * Opens stored and freshly picked media through the media sources and checks what callers get
 * back. Each test builds a media record, usually copies a fixture to where the project store looks
 * for it, then starts the request and runs a Qt event loop until the replies are in. The record
 * and the file are separate steps, which lets a test ask for media that is not there. The tests
 * share the project id "p1", which must match the folder the copies are written to.
 */
#include "factories.h"
#include "fixtures.h"
#include "media_error.h"
#include "media_sources.h"
#include "desktop_project_store.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// The members are built in the order they are declared and each uses the one before: folder,
// resolved path, store, sources. Reordering them would hand out something not yet built.
struct SourcesTest : testing::Test {
    QTemporaryDir dataDir;
    std::filesystem::path data = std::filesystem::canonical(dataDir.path().toStdString());
    DesktopProjectStore store{host::FileService({data}, {data}), data};
    MediaSources sources{store};

    // Runs the event loop until `count` replies have come.
    template <class T, class Start> std::vector<Outcome<T>> await(Start start, int count = 1) {
        std::vector<Outcome<T>> replies;
        QEventLoop loop;
        // The requests are all started before the loop runs, so with two callers the second asks
        // without waiting for the first.
        for (int i = 0; i < count; ++i)
            start([&](Outcome<T> outcome) {
                replies.push_back(std::move(outcome));
                if (static_cast<int>(replies.size()) == count) loop.quit();
            });
        // Gives up after 10 seconds, so a lost reply shows as a wrong count below instead of a
        // hang.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // If the replies came during the start calls, quit() had no running loop to stop, and
        // entering it now would wait for the timeout.
        if (static_cast<int>(replies.size()) < count) loop.exec();
        EXPECT_EQ(static_cast<int>(replies.size()), count);
        return replies;
    }
    std::vector<Outcome<OpenedPtr>> open(const MediaAsset& media, int callers = 1) {
        return await<OpenedPtr>(
            [&](auto reply) { sources.openMedia("p1", media, std::move(reply)); }, callers);
    }
    // Makes only the record, with a fixed length of 6 seconds whatever the file holds; nothing is
    // written to disk.
    static MediaAsset stored(const char* kind, const std::string& path) {
        MediaAsset media;
        media.id = newId();
        media.kind = kind;
        media.path = path;
        media.durationUs = 6 * kSecond;
        return media;
    }
    void writeStoredCopy(const MediaAsset& media, const std::string& fixtureName) {
        // For "media/clip.mp4" this is projects/p1/media/clip.mp4 under the data folder.
        const auto target = data / "projects" / "p1" / media.path;
        std::filesystem::create_directories(target.parent_path());
        // copy_file throws if the target exists, so a test can write each path only once.
        std::filesystem::copy_file(fixture(fixtureName), target);
    }
};

} // namespace

TEST_F(SourcesTest, AMissingStoredCopyFailsAndTheNextCallRetries) {
    const MediaAsset media = stored("video", "media/clip.mp4");
    // Both callers wait on the same missing file, and each must get its own error.
    const auto failed = open(media, 2);
    for (const auto& outcome : failed) {
        EXPECT_FALSE(outcome.ok());
        EXPECT_FALSE(outcome.error.empty());
    }
    writeStoredCopy(media, "clip_h264.mp4");
    // The same record is opened again, so a remembered failure would show here.
    const auto opened = open(media).front();
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_TRUE((*opened.value)->videoSink);
    EXPECT_TRUE((*opened.value)->audioSink);
}

TEST_F(SourcesTest, CallersShareOneOpening) {
    MediaAsset media = stored("audio", "media/tone.ogg");
    writeStoredCopy(media, "tone.ogg");
    const auto both = open(media, 2);
    ASSERT_TRUE(both[0].ok());
    EXPECT_EQ(*both[0].value, *both[1].value);
    // A call made after the first two are answered gets the same object, so the result is kept and
    // not only shared while opening.
    EXPECT_EQ(*open(media).front().value, *both[0].value);
    EXPECT_FALSE((*both[0].value)->videoSink);
}

TEST_F(SourcesTest, AFreshImportOpensFromThePickedFile) {
    MediaAsset media = stored("image", "media/never-written.png");
    // The record's path does not exist in the store, so the opening can succeed only through the
    // file remembered under this id.
    sources.rememberPickedFile(media.id, pickFile(fixture("alpha.png")));
    const auto opened = open(media).front();
    ASSERT_TRUE(opened.ok()) << opened.error;
    ASSERT_TRUE((*opened.value)->image);
    EXPECT_EQ((*opened.value)->image->size(), QSize(64, 48));
    EXPECT_FALSE((*opened.value)->input);
}

TEST_F(SourcesTest, DisposingClosesContainersAndEmptiesTheCache) {
    MediaAsset media = stored("video", "media/clip.mp4");
    writeStoredCopy(media, "clip_h264.mp4");
    const OpenedPtr first = *open(media).front().value;
    sources.disposeAllMedia();
    // The test still holds the object, but disposing has closed what it reads from, so asking for
    // a frame throws.
    EXPECT_THROW(first->videoSink->frameAt(1), MediaError);
    const OpenedPtr second = *open(media).front().value;
    // The first object is still held here, so the new one cannot merely have landed at the same
    // address.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->videoSink->frameAt(1));
}

TEST_F(SourcesTest, FilmstripForVideosOnly) {
    MediaAsset video = stored("video", "media/clip.mp4");
    writeStoredCopy(video, "clip_h264.mp4");
    MediaAsset sound = stored("audio", "media/tone.wav");
    writeStoredCopy(sound, "tone.wav");
    // Waits for one filmstrip; after a timeout it returns the empty one it started with.
    auto strip = [&](const MediaAsset& media) {
        Filmstrip result;
        QEventLoop loop;
        sources.filmstripFor("p1", media, [&](Filmstrip made) {
            result = std::move(made);
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    };
    ASSERT_TRUE(strip(video));
    // The record says 6 seconds, and the strip has six entries.
    EXPECT_EQ(strip(video)->size(), 6u);
    EXPECT_FALSE(strip(sound));
}
