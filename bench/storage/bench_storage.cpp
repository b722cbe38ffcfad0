// What flushing costs a save: project.json written the way the store writes
// it (temporary file, fsync, rename, fsync of the folder) against the same
// write and rename without the two flushes, side by side in one run, for a
// small project and for one carrying many thumbnails and filmstrips.
// Prints its figures; run it from the build folder, on the disk to measure
// (it works in a folder it makes under the current one, or under argv[1]).

#include "file_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 40;

// The write without flushes, as saves were made before: the reference.
void writeAndRename(const fs::path& target, const std::string& text) {
    const fs::path temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::close(fd))
        std::perror("write");
    fs::rename(temporary, target);
}

double medianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::string randomText(std::size_t bytes) {
    std::mt19937 random(7);
    std::string text(bytes, ' ');
    for (char& c : text)
        c = static_cast<char>('A' + random() % 26);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path("bench-storage"));
    fs::create_directories(folder);
    const ruvo::host::FileService files({folder});
    std::printf("folder %s, %d saves each, median ms per save\n", folder.c_str(), kRounds);
    std::printf("%-12s %12s %12s %8s\n", "project", "no flush", "flushed", "ratio");
    for (const std::size_t bytes : {std::size_t(20'000), std::size_t(1'000'000)}) {
        const std::string text = randomText(bytes);
        std::vector<double> plain, flushed;
        for (int round = 0; round < kRounds; ++round) {
            // Interleaved, so that both see the same disk and the same noise.
            auto start = Clock::now();
            writeAndRename(folder / "plain.json", text);
            plain.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            start = Clock::now();
            files.writeTextFile(folder / "project.json", text);
            flushed.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        const double a = medianMs(plain), b = medianMs(flushed);
        std::printf("%-12s %12.3f %12.3f %7.1fx\n", (std::to_string(bytes / 1000) + " KB").c_str(),
                    a, b, b / a);
    }
    fs::remove_all(folder);
}
