// The file operations on real folders, inside one allowed folder.

#include "file_service.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ruvo::host {

// Sits in the namespace of DirEntry because GoogleTest looks it up there. A failed list comparison
// then reads p1/ for a folder and stray.txt for a file.
void PrintTo(const DirEntry& entry, std::ostream* out) {
    *out << entry.name << (entry.isDirectory ? "/" : "");
}

} // namespace ruvo::host

namespace fs = std::filesystem;
using ruvo::host::DirEntry;
using ruvo::host::FileService;
using ruvo::host::HostError;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and may
// write in it freely.
class FileServiceTest : public testing::Test {
  protected:
    // These three members depend on each other in this order: the root comes from the temporary
    // folder and the service from the root. Reordering them would use a member before it is built.
    TempFolder m_temp;
    fs::path m_root = m_temp.path();
    FileService m_files{{m_root}};
};

TEST_F(FileServiceTest, WriteTruncatesAndReadGivesTheBytesBack) {
    const fs::path file = m_root / "project.json";
    m_files.writeTextFile(file, "{\"name\":\"Mi vídeo largo 🎬\"}");
    // Shorter than the text before it: without truncation, the end of the old JSON would remain
    // after these 7 bytes.
    m_files.writeTextFile(file, "{\"n\":1}");
    EXPECT_EQ(m_files.readTextFile(file), "{\"n\":1}");

    // The length is given because the text starts with a zero byte, at which the plain constructor
    // would stop and leave an empty string. The 9 bytes are three unprintable ones, a space and
    // "media"; 0xFF also never occurs in UTF-8, so any text conversion on the way would show.
    const std::string binary("\0\xff\x01 media", 9);
    m_files.writeFile(file, std::as_bytes(std::span(binary)));
    EXPECT_EQ(m_files.readTextFile(file), binary);

    // Empty contents are valid: the file ends up empty, and reading it gives an empty string, not
    // an error.
    m_files.writeTextFile(file, "");
    EXPECT_EQ(m_files.readTextFile(file), "");
}

TEST_F(FileServiceTest, ReadTextFileReadsPastOneChunk) {
    // 307207 bytes, not a multiple of 1024, so the last part read is a short one. The repeating
    // alphabet makes lost or repeated blocks visible, which a file of equal letters would hide
    // unless its length changed.
    std::string big(300 * 1024 + 7, 'a');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    putFile(m_root / "big.json", big);
    EXPECT_EQ(m_files.readTextFile(m_root / "big.json"), big);
}

TEST_F(FileServiceTest, MakeDirectoryCreatesParentsAndAcceptsAnExistingFolder) {
    const fs::path media = m_root / "projects/p1/media";
    m_files.makeDirectory(media);
    // The same call again, now with the folder in place, must not throw.
    m_files.makeDirectory(media);
    EXPECT_TRUE(fs::is_directory(media));
    EXPECT_TRUE(m_files.exists(m_root / "projects/p1"));
}

TEST_F(FileServiceTest, ReadDirectoryTellsFoldersFromFiles) {
    putFile(m_root / "stray.txt", "x");
    fs::create_directories(m_root / "p2/media");
    fs::create_directories(m_root / "p1");
    fs::create_directory_symlink(m_root / "p1", m_root / "link-to-p1");
    fs::create_symlink(m_root / "gone", m_root / "broken-link");

    // The comparison includes the order: entries come back sorted by name, although they were
    // created in another order. A link to a folder counts as a folder, and a link to nothing is
    // listed as a non-folder instead of making the listing fail. Only direct children appear, so
    // p2/media is absent.
    const std::vector<DirEntry> expected = {
        {"broken-link", false}, {"link-to-p1", true}, {"p1", true},
        {"p2", true},           {"stray.txt", false},
    };
    EXPECT_EQ(m_files.readDirectory(m_root), expected);
    EXPECT_TRUE(m_files.readDirectory(m_root / "p1").empty());
}

TEST_F(FileServiceTest, RenameReplacesTheTargetFile) {
    putFile(m_root / "project.json", "old");
    putFile(m_root / "project.json.tmp", "new");
    // The target already exists, and rename must replace it rather than refuse; this is what lets
    // a file be written under a temporary name first and then take the place of the old one.
    m_files.rename(m_root / "project.json.tmp", m_root / "project.json");
    EXPECT_EQ(fileContents(m_root / "project.json"), "new");
    EXPECT_FALSE(m_files.exists(m_root / "project.json.tmp"));
}

TEST_F(FileServiceTest, RemoveRecursiveDeletesATreeAndAcceptsAMissingPath) {
    putFile(m_root / "p1/project.json", "{}");
    putFile(m_root / "p1/media/a.mp4", "a");
    m_files.removeRecursive(m_root / "p1");
    EXPECT_FALSE(fs::exists(m_root / "p1"));
    // Nothing was ever created at this path: removing it must count as done, not as a failure.
    m_files.removeRecursive(m_root / "never-saved");
}

// A project folder that is a link must not take the linked folder's files
// with it.
TEST_F(FileServiceTest, RemoveRecursiveOfALinkLeavesItsTarget) {
    putFile(m_root / "videos/keep.mp4", "k");
    fs::create_directory_symlink(m_root / "videos", m_root / "p1");
    m_files.removeRecursive(m_root / "p1");
    // symlink_status looks at the link itself. A plain exists follows it, so a link left behind
    // with its target deleted would pass for removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "p1")));
    EXPECT_EQ(fileContents(m_root / "videos/keep.mp4"), "k");
}

// One operation that must fail. sentence and reason joined are the whole what() text, while reason
// alone is what reason() gives.
struct FailureCase {
    const char* name;
    std::function<void(const FileService&, const fs::path& root)> operation;
    const char* sentence; // the message up to the system's reason, {R} for the root
    const char* reason;   // in Spanish, never the system's English text
};

TEST_F(FileServiceTest, FailuresNameThePathAndTheReasonInSpanish) {
    // file.txt and folder are the only entries present; "nope" must stay missing. The rows share
    // them, which works because each operation is expected to fail and leave them as they are.
    putFile(m_root / "file.txt", "x");
    fs::create_directories(m_root / "folder");
    const std::vector<FailureCase> cases = {
        {"read missing file",
         [](const FileService& s, const fs::path& r) { s.readTextFile(r / "nope.json"); },
         "No se pudo leer el archivo {R}/nope.json: ", "No existe ese archivo o carpeta"},
        {"read folder as file",
         [](const FileService& s, const fs::path& r) { s.readTextFile(r / "folder"); },
         "No se pudo leer el archivo {R}/folder: ", "Es una carpeta"},
        {"list missing folder",
         [](const FileService& s, const fs::path& r) { s.readDirectory(r / "nope"); },
         "No se pudo leer la carpeta {R}/nope: ", "No existe ese archivo o carpeta"},
        {"list a file",
         [](const FileService& s, const fs::path& r) { s.readDirectory(r / "file.txt"); },
         "No se pudo leer la carpeta {R}/file.txt: ", "Una parte de la ruta no es una carpeta"},
        {"folder over a file",
         [](const FileService& s, const fs::path& r) { s.makeDirectory(r / "file.txt"); },
         "No se pudo crear la carpeta {R}/file.txt: ", "Una parte de la ruta no es una carpeta"},
        {"write in a missing folder",
         [](const FileService& s, const fs::path& r) { s.writeTextFile(r / "nope/a.json", "{}"); },
         "No se pudo escribir el archivo {R}/nope/a.json: ", "No existe ese archivo o carpeta"},
        {"write over a folder",
         [](const FileService& s, const fs::path& r) { s.writeFile(r / "folder", {}); },
         "No se pudo escribir el archivo {R}/folder: ", "Es una carpeta"},
        {"rename missing file",
         [](const FileService& s, const fs::path& r) { s.rename(r / "nope", r / "b"); },
         "No se pudo renombrar {R}/nope como {R}/b: ", "No existe ese archivo o carpeta"},
        {"rename file over a folder",
         [](const FileService& s, const fs::path& r) { s.rename(r / "file.txt", r / "folder"); },
         "No se pudo renombrar {R}/file.txt como {R}/folder: ", "Es una carpeta"},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string expected = row.sentence;
        // Loops because the rename sentences hold {R} twice; the 3 in the replacement is the
        // marker's length. It ends only while the root path does not contain {R} itself.
        for (auto at = expected.find("{R}"); at != std::string::npos; at = expected.find("{R}"))
            expected.replace(at, 3, m_root.string());
        try {
            // Only HostError is caught: a std::filesystem exception escaping the service would end
            // the test here, with the trace naming the row.
            row.operation(m_files, m_root);
            ADD_FAILURE() << "succeeded";
        } catch (const HostError& error) {
            EXPECT_EQ(error.what(), expected + row.reason);
            EXPECT_EQ(error.reason(), row.reason);
        }
    }
}

} // namespace
