/*
 * Probes files whose extension promises a video but whose content is something else. The test
 * writes them into a temporary folder: subtitle text, an MP4 with only a text track, deeply nested
 * boxes, and two pictures. It then passes each one alone to the import probe as a picked file.
 * Those with nothing to play must come back as one warning and no media, the pictures as image
 * media without a length.
 */
#include "fixtures.h"
#include "import.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace ruvo;

namespace {

// Boxes nested `depth` deep after a file-type box, as a crafted MP4.
void writeNestedBoxes(const std::string& path, int depth) {
    // Wraps the bytes in one MP4 box: a 4-byte size with the high byte first, a 4-byte type, then
    // the content. The size counts its own 8-byte header, so an empty box says 8.
    auto box = [](const std::string& type, const std::string& inside) {
        const auto size = static_cast<uint32_t>(inside.size() + 8);
        std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                          static_cast<char>(size >> 8), static_cast<char>(size)};
        return bytes + type + inside;
    };
    // Grows from the inside out, 8 bytes a level: a depth of 400 gives 3200 bytes, with "moov"
    // innermost and "trak" outermost.
    std::string tree;
    for (int i = 0; i < depth; ++i)
        tree = box(i % 2 ? "trak" : "moov", tree);
    // The length 12 is given because the text holds zero bytes; without it the string would end
    // after the first "isom".
    std::ofstream(path, std::ios::binary) << box("ftyp", std::string("isom\0\0\2\0isom", 12)) + tree;
}

} // namespace

TEST(NothingToPlay, FilesWithoutATrackOrLengthAreRefusedAndPicturesBecomePhotos) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString() + "/";
    std::ofstream(dir + "subs.srt") << "1\n00:00:01,000 --> 00:00:02,000\nHola\n\n";
    std::filesystem::copy_file(dir + "subs.srt", dir + "subtitulos.mp4");
    // A valid MP4 whose only stream is subtitles, unlike the copy above, which is plain text under
    // an MP4 name.
    ASSERT_TRUE(runFfmpeg("-i " + dir + "subs.srt -c:s mov_text " + dir + "solo_texto.mp4"));
    writeNestedBoxes(dir + "cajas.mp4", 400);
    std::filesystem::copy_file(fixture("photo.jpg"), dir + "foto.mp4");
    std::filesystem::copy_file(fixture("still.webp"), dir + "foto.webm");
    const auto refusal = [](const std::string& name) {
        return "No pudimos abrir \"" + name +
               "\": parece dañado o en un formato que este equipo no lee.";
    };
    for (const char* name : {"subtitulos.mp4", "solo_texto.mp4", "cajas.mp4"}) {
        SCOPED_TRACE(name);
        const ProbedBatch batch = probeBatch({pickFile(dir + name)}, ImportTarget::main);
        EXPECT_TRUE(batch.accepted.empty());
        // Comparing the whole list also rules out a second warning for the same file.
        EXPECT_EQ(batch.warnings, std::vector<std::string>{refusal(name)});
    }
    // The expected sizes are those of the pictures themselves, read in spite of the video
    // extensions.
    const std::tuple<const char*, int, int> photos[] = {{"foto.mp4", 200, 100},
                                                        {"foto.webm", 120, 90}};
    for (const auto& [name, width, height] : photos) {
        SCOPED_TRACE(name);
        const ProbedBatch batch = probeBatch({pickFile(dir + name)}, ImportTarget::main);
        ASSERT_EQ(batch.accepted.size(), 1u);
        EXPECT_TRUE(batch.warnings.empty());
        EXPECT_EQ(batch.accepted[0].kind, "image");
        EXPECT_EQ(batch.accepted[0].width, width);
        EXPECT_EQ(batch.accepted[0].height, height);
        EXPECT_FALSE(batch.accepted[0].durationUs);
    }
}
