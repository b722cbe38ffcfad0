// Writing files from a stream: chunk order, and that the file is closed on
// every way out. Write failures are real ones, from a lowered file size limit.

#include "file_service.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using ruvo::host::FileService;
using ruvo::host::HostError;

namespace {

// Listing the folder opens a descriptor that is counted too. It is there in the count before and
// the count after, so comparing the two still holds.
std::size_t openDescriptors() {
    const auto entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// Steps through the alphabet by 7, giving a, h, o, v, c and so on. As 7 and 26 share no factor the
// text repeats only after 26 letters, so a lost or misplaced chunk shows unless it shifts the text
// by a multiple of 26.
std::string pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    return text;
}

// Serves text in chunks of the given sizes, in turn, never more than asked.
FileService::ChunkReader chunksOf(std::string text, std::vector<std::size_t> sizes) {
    // The reader carries its own text, position and turn, so it is good for one pass. sizes must
    // not be empty, because the turn is taken modulo its length.
    return [text = std::move(text), sizes, offset = std::size_t(0),
            turn = std::size_t(0)](char* buffer, std::size_t capacity) mutable {
        // The smallest of the planned size, the room in the buffer and what is left. At the end of
        // the text this is 0, which tells the writer to stop; a planned size of 0 would end the
        // file early in the same way.
        const std::size_t size =
            std::min({sizes[turn++ % sizes.size()], capacity, text.size() - offset});
        std::memcpy(buffer, text.data() + offset, size);
        offset += size;
        return size;
    };
}

// Lowers RLIMIT_FSIZE so that writes past `bytes` fail with EFBIG instead of
// the default SIGXFSZ killing the process; both are restored on destruction.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Read before anything is lowered, since the destructor puts back exactly this.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // Has to come before the lower limit, or a write in between could still kill the process.
        sigaction(SIGXFSZ, &ignore, &m_savedAction);
        rlimit lowered = m_saved;
        // Only the soft limit goes down. The hard one stays, so a process without privileges may
        // raise the soft limit again.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        // The limit is lifted before the signal's old action returns, so no moment is left in
        // which a long write is fatal.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }

  private:
    rlimit m_saved{};
    struct sigaction m_savedAction {};
};

class StreamWrite : public testing::Test {
  protected:
    TempFolder m_temp;
    // The order of the members matters: the root comes from the temporary folder, and the service
    // from the root.
    fs::path m_root = m_temp.path();
    FileService m_files{{m_root}};
};

TEST_F(StreamWrite, WritesChunksInOrderOverALongerFile) {
    const fs::path file = m_root / "media/a.mp4";
    // 1 MiB of old content against 204,801 new bytes, so writing over it without cutting the rest
    // off would leave a tail.
    putFile(file, pattern(1 << 20));
    const std::string source = pattern(200 * 1024 + 3).substr(5) + "fin";
    // The planned sizes mix a single byte, a page, as much as the buffer takes (1 << 30 is cut to
    // its capacity) and 7 bytes.
    m_files.writeFileFromStream(file, chunksOf(source, {1, 4096, 1 << 30, 7}));
    EXPECT_EQ(fileContents(file), source);
}

TEST_F(StreamWrite, ANameNearTheSystemsLimitIsStillReplacedWhole) {
    // 250 + 4 = 254 bytes, one short of the usual 255 limit on Linux. A temporary file named by
    // adding a longer suffix to this name could not be created.
    const fs::path file = m_root / (std::string(250, 'n') + ".mp4");
    putFile(file, "viejo");
    m_files.writeFileFromStream(file, chunksOf("nuevo", {5}));
    EXPECT_EQ(fileContents(file), "nuevo");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
}

// Unrelated to std::exception, so the test passes only if the reader's own error comes through,
// not a translated one.
struct ReaderBroke {};

TEST_F(StreamWrite, ClosesTheFileWhenReadThrowsAndLetsItsErrorThrough) {
    const fs::path file = m_root / "a.mp4";
    const std::size_t before = openDescriptors();
    int calls = 0;
    const auto read = [&](char* buffer, std::size_t) -> std::size_t {
        // Two chunks of 10 bytes succeed first, so the error strikes in the middle of the stream.
        if (++calls == 3) throw ReaderBroke{};
        std::memset(buffer, 'x', 10);
        return 10;
    };
    EXPECT_THROW(m_files.writeFileFromStream(file, read), ReaderBroke);
    EXPECT_EQ(openDescriptors(), before);
    // Nothing half-written is left: no file, no temporary file beside it.
    EXPECT_TRUE(fs::is_empty(m_root));
}

// One row for each way of writing, so that all three answer to the same failure test.
struct WriterCase {
    const char* name;
    std::function<void(const FileService&, const fs::path&, const std::string&)> write;
};

const WriterCase kWriters[] = {
    {"writeTextFile", [](const FileService& files, const fs::path& path,
                         const std::string& data) { files.writeTextFile(path, data); }},
    {"writeFile",
     [](const FileService& files, const fs::path& path, const std::string& data) {
         files.writeFile(path, std::as_bytes(std::span(data)));
     }},
    {"writeFileFromStream",
     [](const FileService& files, const fs::path& path, const std::string& data) {
         // Chunks of at most 50,000 bytes, so at least two are read before the 65,536-byte limit
         // is passed.
         files.writeFileFromStream(path, chunksOf(data, {50'000}));
     }},
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const WriterCase& row, std::ostream* out) {
    *out << row.name;
}

class FailingWrite : public testing::TestWithParam<WriterCase> {};

TEST_P(FailingWrite, ThrowsWithThePathAndKeepsThePreviousFile) {
    const TempFolder temp;
    const FileService files({temp.path()});
    const fs::path file = temp.path() / "project.json";
    putFile(file, "el anterior");
    // Four times the limit below, so the write cannot fit.
    const std::string data = pattern(256 * 1024);
    constexpr std::size_t kLimit = 64 * 1024;
    const std::size_t before = openDescriptors();

    std::string message;
    {
        // The limit covers the whole process, so it ends with this block, before the checks and
        // any report they write.
        const FileSizeLimit limit(kLimit);
        try {
            GetParam().write(files, file, data);
        } catch (const HostError& error) {
            // If nothing is thrown the message stays empty and the comparison below fails.
            message = error.what();
        }
    }
    EXPECT_EQ(message, "No se pudo escribir el archivo " + file.string() +
                           ": El archivo es demasiado grande para ese disco");
    EXPECT_EQ(openDescriptors(), before);
    // The previous file stays whole and the temporary file is gone.
    EXPECT_EQ(fileContents(file), "el anterior");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(UnderFileSizeLimit, FailingWrite, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<WriterCase>& info) {
                             // Becomes part of the test's name, so a row's name may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
