#include "loopback_hub.h"
#include "transcribe_chunks.h"
#include "whisper_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::captions;

namespace {

SpeechSamples tone(double seconds) {
    SpeechSamples samples(static_cast<std::size_t>(seconds * kSpeechRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(i * 0.1));
    return samples;
}

struct Outcome {
    bool over = false;
    std::optional<std::vector<RecognizedWord>> words;
    std::string error;
    std::vector<SpeechProgress> progress;
};

class SpeechServiceTest : public ::testing::Test {
  protected:
    QTemporaryDir cache;
    LoopbackHub hub{whisperFixture("tiny")};
    SpeechService service{[this] {
        return SpeechWorkerOptions{
            {hub.address(), std::filesystem::path(cache.path().toStdString())}, 2};
    }};

    std::shared_ptr<Outcome> start(SpeechSamples samples,
                                   std::optional<std::string> language = "spanish") {
        auto outcome = std::make_shared<Outcome>();
        service.transcribeChunks(
            std::move(samples), std::move(language),
            [outcome](const SpeechProgress& p) { outcome->progress.push_back(p); },
            [outcome](std::vector<RecognizedWord> words) {
                outcome->words = std::move(words);
                outcome->over = true;
            },
            [outcome](std::string error) {
                outcome->error = std::move(error);
                outcome->over = true;
            });
        return outcome;
    }

    // Runs the event loop until `until` holds or the time is up.
    static bool spin(const std::function<bool()>& until, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!until() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return until();
    }

    std::shared_ptr<Outcome> run(SpeechSamples samples,
                                 std::optional<std::string> language = "spanish") {
        auto outcome = start(std::move(samples), std::move(language));
        EXPECT_TRUE(spin([&] { return outcome->over; }));
        return outcome;
    }

    bool cached(const std::string& file) const {
        return std::filesystem::exists(std::filesystem::path(cache.path().toStdString()) / file);
    }
    bool anyPartLeft() const {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(cache.path().toStdString()))
            if (entry.path().extension() == ".part") return true;
        return false;
    }
};

std::vector<std::string> phases(const Outcome& outcome) {
    std::vector<std::string> out;
    for (const auto& p : outcome.progress)
        if (out.empty() || out.back() != p.phase) out.push_back(p.phase);
    return out;
}

} // namespace

TEST_F(SpeechServiceTest, DownloadsOnceThenRecognisesFromTheCache) {
    const auto first = run(tone(1.2));
    ASSERT_TRUE(first->words) << first->error;
    ASSERT_EQ(first->words->size(), 3u);
    EXPECT_EQ((*first->words)[0].text, " Hola,");
    EXPECT_EQ((*first->words)[2].text, " tal?");
    EXPECT_EQ(hub.requests, 7);
    EXPECT_TRUE(cached("onnx/decoder_model_merged_quantized.onnx"));
    EXPECT_FALSE(anyPartLeft());
    EXPECT_EQ(phases(*first), (std::vector<std::string>{"download", "listen"}));
    // Real byte counts: the total reaches the size of every file.
    const SpeechProgress& last = [&]() -> const SpeechProgress& {
        const SpeechProgress* found = nullptr;
        for (const auto& p : first->progress)
            if (p.detail) found = &p;
        return *found;
    }();
    EXPECT_DOUBLE_EQ(last.k, 1.0);
    EXPECT_EQ(*last.detail, "3 de 3 MB");
    EXPECT_EQ(first->progress.back().k, 1);

    // The same worker: ready at once, no download report but the first.
    const auto second = run(tone(1.2));
    ASSERT_TRUE(second->words);
    EXPECT_EQ(hub.requests, 7);
    EXPECT_EQ(second->progress.front().phase, "download");
    EXPECT_EQ(second->progress[1].phase, "listen");

    // A new worker reads the cache without asking the hub.
    service.terminateWorker();
    const auto third = run(tone(1.2), std::nullopt);
    ASSERT_TRUE(third->words) << third->error;
    EXPECT_EQ(hub.requests, 7);
}

TEST_F(SpeechServiceTest, ShiftsEachChunksWordsToProjectTime) {
    // Loud throughout but for 25.0-25.3 s, so the cut falls at 25.15 s.
    SpeechSamples samples = tone(40);
    std::fill(samples.begin() + 400000, samples.begin() + 404800, 0.0f);
    const auto outcome = run(std::move(samples));
    ASSERT_TRUE(outcome->words) << outcome->error;
    ASSERT_EQ(outcome->words->size(), 6u);
    EXPECT_NEAR((*outcome->words)[3].start - (*outcome->words)[0].start, 25.15, 1e-9);
    EXPECT_NEAR((*outcome->words)[5].end - (*outcome->words)[2].end, 25.15, 1e-9);
}

TEST_F(SpeechServiceTest, SilenceIsNoChunkButTheModelIsStillLoaded) {
    const auto outcome = run(SpeechSamples(16000));
    ASSERT_TRUE(outcome->words);
    EXPECT_TRUE(outcome->words->empty());
    EXPECT_TRUE(cached("onnx/encoder_model_quantized.onnx"));
}

TEST_F(SpeechServiceTest, BrokenDownloadsNeverBecomeCachedFiles) {
    const std::pair<LoopbackHub::Fault, const char*> faults[] = {
        {LoopbackHub::Fault::Missing, "404"},
        {LoopbackHub::Fault::Drop, "Failed to load"},
        {LoopbackHub::Fault::Short, "Failed to load"},
    };
    const std::string file = "onnx/decoder_model_merged_quantized.onnx";
    for (const auto& [fault, text] : faults) {
        hub.faults = {{file, fault}};
        const auto outcome = run(tone(1.2));
        EXPECT_FALSE(outcome->words);
        EXPECT_NE(outcome->error.find(text), std::string::npos) << outcome->error;
        EXPECT_FALSE(cached(file));
        EXPECT_FALSE(anyPartLeft());
    }
    // The failed load was forgotten: the same worker tries again.
    hub.faults.clear();
    const auto outcome = run(tone(1.2));
    ASSERT_TRUE(outcome->words) << outcome->error;
    EXPECT_TRUE(cached(file));
}

TEST_F(SpeechServiceTest, CancellingDuringTheDownloadStopsAtOnce) {
    const auto outcome = start(tone(1.2));
    ASSERT_TRUE(spin([&] {
        return !outcome->progress.empty() && outcome->progress.back().detail &&
               outcome->progress.back().k > 0.3;
    }));
    service.terminateWorker();
    EXPECT_FALSE(service.hasWorker());
    const std::size_t reports = outcome->progress.size();
    spin([] { return false; }, 300);
    EXPECT_FALSE(outcome->over);
    EXPECT_EQ(outcome->progress.size(), reports);
    EXPECT_FALSE(cached("onnx/decoder_model_merged_quantized.onnx"));

    const int before = hub.requests;
    const auto again = run(tone(1.2));
    ASSERT_TRUE(again->words) << again->error;
    // The files finished before the cancellation come from the cache.
    EXPECT_LT(hub.requests - before, 7);
}

TEST_F(SpeechServiceTest, RefusesAHubThatIsNotHttps) {
    SpeechService plain([this] {
        return SpeechWorkerOptions{
            {QUrl("http://example.com/"), std::filesystem::path(cache.path().toStdString())}, 2};
    });
    std::string error;
    bool over = false;
    plain.transcribeChunks(
        tone(1), "spanish", [](const SpeechProgress&) {}, [&](auto) { over = true; },
        [&](std::string e) {
            error = std::move(e);
            over = true;
        });
    ASSERT_TRUE(spin([&] { return over; }));
    EXPECT_NE(error.find("no es HTTPS"), std::string::npos) << error;
    EXPECT_EQ(hub.requests, 0);
}

TEST(CreditLines, DropWholeChunksOfInventedCredits) {
    const std::pair<const char*, bool> cases[] = {
        {" Subtítulos realizados por la comunidad de Amara.org", true},
        {" subtítulos por Juan", true},
        {" Subtitulado por", true},
        {" SUBTÍTULOS   POR", true},
        {" subtitulados realizados por", true},
        {" Hola a todos. Suscríbete al canal", true},
        {" SUSCRÍBETE", true},
        {" gracias por ver", true},
        {" visita amara.org", true},
        {" amaraXorg", false},
        {" los subtítulos están bien", false},
        {" Hola, qué tal?", false},
    };
    for (const auto& [text, credit] : cases)
        EXPECT_EQ(isCreditLine(text), credit) << text;
}

TEST(SpeechWorkerMessages, WordsLanguagesDetailsAndIds) {
    EXPECT_EQ(recognizedWord({" sí", 1.0, std::nullopt}), (RecognizedWord{" sí", 1.0, 1.3}));
    EXPECT_EQ(recognizedWord({" no", 1.0, 1.1}), (RecognizedWord{" no", 1.0, 1.1}));
    EXPECT_EQ(languageCode("spanish"), "es");
    EXPECT_EQ(languageCode("portuguese"), "pt");
    EXPECT_EQ(languageCode(std::nullopt), std::nullopt);
    EXPECT_THROW(languageCode("klingon"), std::runtime_error);
    EXPECT_EQ(downloadDetail(34'500'000, 198'499'999), "35 de 198 MB");
    const SpeechWorkerOptions defaults = defaultSpeechWorkerOptions();
    EXPECT_EQ(defaults.source.hub, QUrl("https://huggingface.co"));
    EXPECT_EQ(defaults.source.cache.filename(), "whisper-base_timestamped");
    EXPECT_EQ(defaults.source.cache.parent_path().parent_path().filename(), "models");
    const int a = nextRequestId();
    EXPECT_EQ(nextRequestId(), a + 1);
}
