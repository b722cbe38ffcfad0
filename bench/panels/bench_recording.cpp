// The voice-over's cost. First a real take through SDL's file-backed capture
// (paced as a microphone is): the process's CPU time per second of sound,
// capture, noise suppression and encoding together. Then 60 minutes of
// sound pushed through the noise suppressor and encoder as fast as they go:
// CPU per second of sound, and the resident memory before, after 1 minute
// and after 60 minutes (bounded: it must not grow with the length).

#include "voice_recorder.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace ruvo;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Speech-like: a tone in 400 ms bursts with pauses, and a little noise.
std::vector<int16_t> voice(int seconds) {
    std::vector<int16_t> samples(std::size_t(seconds) * 48000);
    unsigned noise = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        const bool sounding = i % 28800 < 19200;
        samples[i] = int16_t(sounding * 12000 * std::sin(2 * std::numbers::pi * 220 * double(i) / 48000) +
                             int(noise >> 20) % 600 - 300);
    }
    return samples;
}

} // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "ruvo-bench-recording";
    std::filesystem::create_directories(folder);

    // A real take of 10 s through the capture driver.
    const auto raw = folder / "voice.raw";
    {
        const auto samples = voice(12);
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    VoiceRecorder recorder(folder / "take.webm");
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto take = recorder.stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const double seconds = take ? take->duration / kSecond : 0;
    std::printf("live take: %.1f s of sound in %.1f s, CPU %.3f s: %.2f %% of one core per second "
                "of sound (target under 5 %%)\n",
                seconds, wall, cpu, seconds > 0 ? 100 * cpu / seconds : 0.0);

    // 60 minutes through the encoder, a second at a time.
    const auto second = voice(1);
    const double rssStart = residentMb();
    double rssMinute = 0;
    const double encodeBefore = cpuSeconds();
    {
        VoiceEncoder encoder(folder / "hour.webm");
        for (int s = 0; s < 3600; ++s) {
            encoder.add(second.data(), second.size());
            if (s == 59) rssMinute = residentMb();
        }
        encoder.finish();
    }
    const double encodeCpu = cpuSeconds() - encodeBefore;
    const double rssHour = residentMb();
    std::printf("60 min take: noise suppression and encoding %.1f s CPU, %.2f %% of one core per "
                "second of sound; file %.1f MB\n",
                encodeCpu, 100 * encodeCpu / 3600,
                double(std::filesystem::file_size(folder / "hour.webm")) / 1e6);
    std::printf("resident memory: %.1f MB before, %.1f MB after 1 min, %.1f MB after 60 min "
                "(growth from 1 to 60 min: %.1f MB)\n",
                rssStart, rssMinute, rssHour, rssHour - rssMinute);
    std::filesystem::remove_all(folder);
    return 0;
}
