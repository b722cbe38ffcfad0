// Prints the captions engine's figures: the log-mel front end on 30 s of
// audio, and the recogniser on a 30 s chunk with a random-weight model of
// the real whisper-base shapes (60 decoded tokens, 4 threads): seconds of
// audio per second of work, and the share of the work spent outside ONNX
// Runtime (features, decoding loop, time warping). The model is made here
// by scripts/make_whisper_fixtures --bench when the build has none yet.

#include "log_mel.h"
#include "whisper_recognizer.h"

#include <fmt/format.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace ruvo::captions::whisper;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<float> speechLike(std::size_t samples) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.02f);
    std::vector<float> audio(samples);
    for (std::size_t i = 0; i < samples; ++i)
        audio[i] =
            0.2f * static_cast<float>(std::sin(i * 0.07) * std::sin(i * 0.0003)) + noise(random);
    return audio;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<float> audio = speechLike(480000);

    const LogMel mel;
    std::vector<double> melTimes;
    for (int run = 0; run < 21; ++run) {
        const auto start = Clock::now();
        const auto features = mel.compute(audio.data(), audio.size());
        melTimes.push_back(secondsSince(start));
        if (features.empty()) return 1;
    }
    fmt::print("log-mel, 30 s of audio: {:.1f} ms (median of 21; target under 20 ms)\n",
               median(melTimes) * 1000);

    const std::filesystem::path model = RUVO_BENCH_MODEL;
    if (!std::filesystem::exists(model / "onnx" / "decoder_model_merged_quantized.onnx")) {
        fmt::print("making the real-shape model in {}\n", model.string());
        const std::string command =
            std::string(RUVO_FIXTURE_SCRIPT) + " --bench '" + model.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
    }
    try {
        WhisperRecognizer recognizer(model, model / "onnx" / "encoder_model_quantized.onnx",
                                     model / "onnx" / "decoder_model_merged_quantized.onnx",
                                     RecognizerOptions{4, false});
        recognizer.recognize(audio.data(), audio.size(), "es"); // warm-up
        std::vector<double> totals, outside;
        int tokens = 0;
        std::size_t words = 0;
        for (int run = 0; run < 3; ++run) {
            words = recognizer.recognize(audio.data(), audio.size(), "es").size();
            const RecognizerTimes& times = recognizer.lastTimes();
            totals.push_back(times.total);
            outside.push_back((times.total - times.inference) / times.total);
            tokens = times.decodedTokens;
        }
        const double total = median(totals);
        fmt::print("recogniser, 30 s chunk, {} decoded tokens, {} words, 4 threads: {:.2f} s "
                   "= {:.1f}x real time (target at least 15x)\n",
                   tokens, words, total, 30.0 / total);
        fmt::print("  share outside ONNX Runtime: {:.1f} % (target under 5 %)\n",
                   median(outside) * 100);
    } catch (const std::exception& error) {
        fmt::print("recogniser failed: {}\n", error.what());
        return 1;
    }
    return 0;
}
