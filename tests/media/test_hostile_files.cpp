#include "container.h"
#include "fixtures.h"
#include "image_decode.h"
#include "import.h"
#include "media_error.h"
#include "named_pipes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace ruvo;

// A picked file may read only itself: playlists, lists of files and
// picture sequences are refused with the unsupported-file warning, and
// whatever they name is never opened.
TEST(HostileFiles, FilesThatReferToOtherFilesAreRefused) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    std::filesystem::copy_file(fixture("clip_h264.mp4"), dir + "/other.mp4");
    const std::pair<const char*, std::string> files[] = {
        // A playlist that lists itself, over and over.
        {"loop.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nloop.m3u8\n#EXTINF:1,\n"
                      "loop.m3u8\n"},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nother.mp4\n"
                      "#EXT-X-ENDLIST\n"},
        {"list.ffconcat", "ffconcat version 1.0\nfile other.mp4\n"},
        {"list.mp4", "ffconcat version 1.0\nfile other.mp4\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(Container::open(path), MediaError);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        const ProbedBatch batch = probeBatch({pickFile(path)}, ImportTarget::main);
        EXPECT_TRUE(batch.accepted.empty());
        EXPECT_EQ(batch.warnings,
                  std::vector<std::string>{"No pudimos abrir \"" + std::string(name) +
                                           "\": parece dañado o en un formato "
                                           "que este equipo no lee."});
    }
}

TEST(HostileFiles, ANameWithAColonIsAFileNotAProtocol) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/concat:clip.mp4";
    std::filesystem::copy_file(fixture("clip_h264.mp4"), path);
    EXPECT_TRUE(Container::open(path)->video());
}

// A photo's place in a received project may hold a named pipe; decoding
// fails at once instead of holding its thread until a writer appears.
TEST(HostileFiles, APipeInAPhotosPlaceFailsAtOnce) {
    QTemporaryDir folder;
    Pipes pipes;
    for (const char* name : {"foto.heic", "foto.png"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder.path().toStdString() + "/" + name;
        pipes.make(path);
        bool refused = false;
        EXPECT_TRUE(pipes.endsWithin(std::chrono::seconds(5), [&] {
            try {
                decodeImage(path);
            } catch (const MediaError&) {
                refused = true;
            }
        }));
        EXPECT_TRUE(refused);
    }
}
