/*
 * Runs the speech service end to end against a local hub that serves a small model and can be told
 * to misbehave. Each test starts a transcription, turns the Qt event loop until a callback reports
 * the end, then looks at the words or error, the hub's request count and the files in the cache. A
 * complete model costs seven requests, which is how the tests tell a download from a cache hit.
 * The last tests call the helper functions directly, without a worker or a hub.
 */
#include "captions_job.h"
#include "loopback_hub.h"
#include "small_disk.h"
#include "transcribe_chunks.h"
#include "whisper_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace ruvo::captions;

namespace {

// At 0.1 radians per sample this is a steady tone of about 255 Hz, loud enough not to be dropped
// as silence.
SpeechSamples tone(double seconds) {
    SpeechSamples samples(static_cast<std::size_t>(seconds * kSpeechRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(i * 0.1));
    return samples;
}

// What the callbacks of one request have reported so far. An empty word list is a success with
// nothing said, while unset words mean failure or no answer yet, so tests check the optional
// before the list.
struct Outcome {
    bool over = false;
    std::optional<std::vector<RecognizedWord>> words;
    std::string error;
    bool damagedModel = false;
    std::vector<SpeechProgress> progress;
};

const std::string kDownloadMessage =
    "No se pudo descargar el modelo de voz. Revisa tu conexión e inténtalo de nuevo.";

// The order of the members matters. The service is declared last, so it is destroyed first, while
// the hub and the cache folder it uses still exist.
class SpeechServiceTest : public ::testing::Test {
  protected:
    QTemporaryDir cache;
    // The service's options read this path when they are asked for, so a test can point it
    // elsewhere before its first run, as the full disk test does.
    std::filesystem::path cacheFolder = std::filesystem::path(cache.path().toStdString());
    LoopbackHub hub{whisperFixture("tiny")};
    // A stalled transfer is given up after a second here.
    SpeechService service{[this] {
        return SpeechWorkerOptions{{hub.address(), cacheFolder}, 2, std::chrono::seconds(1)};
    }};

    // Returns before anything is recognised, and the outcome fills in only while the event loop
    // turns. A test that needs the result goes through run() or calls spin() itself.
    std::shared_ptr<Outcome> start(SpeechSamples samples,
                                   std::optional<std::string> language = "spanish") {
        // The callbacks share ownership, so one that arrives after a timed-out wait still writes
        // to a live object.
        auto outcome = std::make_shared<Outcome>();
        service.transcribeChunks(
            std::move(samples), std::move(language),
            [outcome](const SpeechProgress& p) { outcome->progress.push_back(p); },
            [outcome](std::vector<RecognizedWord> words) {
                outcome->words = std::move(words);
                outcome->over = true;
            },
            [outcome](SpeechFailure failure) {
                outcome->error = std::move(failure.text);
                outcome->damagedModel = failure.damagedModel;
                outcome->over = true;
            });
        return outcome;
    }

    // Runs the event loop until `until` holds or the time is up.
    static bool spin(const std::function<bool()>& until, int ms = 20000) {
        // The condition is tested once more on return, so one that becomes true in the last round
        // still counts. With a condition that never holds, this is a plain wait that keeps
        // delivering events.
        QElapsedTimer timer;
        timer.start();
        while (!until() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return until();
    }

    std::shared_ptr<Outcome> run(SpeechSamples samples,
                                 std::optional<std::string> language = "spanish") {
        auto outcome = start(std::move(samples), std::move(language));
        // A timeout is recorded as a failure but does not stop the test. The caller then gets an
        // outcome with neither words nor error.
        EXPECT_TRUE(spin([&] { return outcome->over; }));
        return outcome;
    }

    bool cached(const std::string& file) const {
        return std::filesystem::exists(cacheFolder / file);
    }
    bool anyPartLeft() const {
        // The iterator throws if the cache folder does not exist, so this is for use after a run
        // that created it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cacheFolder))
            if (entry.path().extension() == ".part") return true;
        return false;
    }
    // Whether each file in the cache is the very one the good hub serves.
    bool onlyGoodFilesCached() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cacheFolder)) {
            if (!entry.is_regular_file()) continue;
            // The path below the cache folder is looked up below the fixture, so a file with no
            // counterpart there, such as a partial download, fails as well as one with different
            // bytes.
            const auto good = whisperFixture("tiny") / entry.path().lexically_relative(cacheFolder);
            if (!std::filesystem::exists(good) || readAll(entry.path()) != readAll(good)) {
                ADD_FAILURE() << "not a good model file: " << entry.path();
                return false;
            }
        }
        return true;
    }
    static std::string readAll(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Merges neighbouring reports of the same phase, so download, download, listen becomes download,
// listen. A phase that came back later would be listed again, which lets the test see the order as
// well as the set.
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
    // This count is the baseline for the rest of the test. It must stay at seven through the
    // second and third runs.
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
    // With listening already at index 1, the loaded model gave exactly one download report.
    EXPECT_EQ(second->progress[1].phase, "listen");

    // A new worker reads the cache without asking the hub.
    service.terminateWorker();
    // No language is given this time, so the run also covers a request that leaves it open.
    const auto third = run(tone(1.2), std::nullopt);
    ASSERT_TRUE(third->words) << third->error;
    EXPECT_EQ(hub.requests, 7);
}

TEST_F(SpeechServiceTest, ShiftsEachChunksWordsToProjectTime) {
    // Loud throughout but for 25.0-25.3 s, so the cut falls at 25.15 s.
    SpeechSamples samples = tone(40);
    // The silence is exactly one 4800-sample window, from 400000 to 404800, and its middle is
    // sample 402400, or 25.15 s.
    std::fill(samples.begin() + 400000, samples.begin() + 404800, 0.0f);
    const auto outcome = run(std::move(samples));
    ASSERT_TRUE(outcome->words) << outcome->error;
    ASSERT_EQ(outcome->words->size(), 6u);
    // Each chunk gives the same three words, so word 3 is word 0 again and word 5 is word 2 again.
    // Their distance is therefore the start of the second chunk alone.
    EXPECT_NEAR((*outcome->words)[3].start - (*outcome->words)[0].start, 25.15, 1e-9);
    EXPECT_NEAR((*outcome->words)[5].end - (*outcome->words)[2].end, 25.15, 1e-9);
}

TEST_F(SpeechServiceTest, SilenceIsNoChunkButTheModelIsStillLoaded) {
    // One second of zeros. The request must end through the success callback with no words, not
    // through the failure callback.
    const auto outcome = run(SpeechSamples(16000));
    ASSERT_TRUE(outcome->words);
    EXPECT_TRUE(outcome->words->empty());
    EXPECT_TRUE(cached("onnx/encoder_model_quantized.onnx"));
}

// Every way a hub can misbehave ends the download with the download
// message, the cause in the failure's own text (for the log), and nothing
// in the cache but files byte for byte the hub's good ones.
TEST_F(SpeechServiceTest, BrokenDownloadsNeverBecomeCachedFiles) {
    // A second hub on another loopback address, the target of the redirections. It serves good
    // files, so following one would succeed and the test would notice.
    LoopbackHub elsewhere(whisperFixture("tiny"), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.isListening()) << elsewhere.errorString().toStdString();
    hub.elsewhere = elsewhere.address();
    using Fault = LoopbackHub::Fault;
    struct Case {
        std::string file;
        Fault fault;
        const char* cause;
    };
    const std::string decoder = "onnx/decoder_model_merged_quantized.onnx";
    // The cause depends on the file as well as on the fault. Short on the decoder is caught by
    // comparing two sizes 1000 bytes apart, but on config.json only by the connection closing
    // early. The size limits differ too: 16777216 bytes, or 16 MiB, for the JSON files and
    // 536870912, or 512 MiB, for the decoder.
    const Case cases[] = {
        {decoder, Fault::Missing, "HTTP 404"},
        {decoder, Fault::Drop, "Connection closed"},
        {decoder, Fault::Short, "anunció 389817 bytes y envía 390817"},
        {"config.json", Fault::Short, "Connection closed"},
        {"tokenizer.json", Fault::Unframed, "largo no anunciado"},
        {"tokenizer.json", Fault::ChunkedCut, "closed"},
        {decoder, Fault::Stall, "no llegó nada en 1000 ms"},
        {"config.json", Fault::Silent, "no llegó nada en 1000 ms"},
        {"config.json", Fault::Huge, "más que el máximo de 16777216"},
        {decoder, Fault::Huge, "más que el máximo de 536870912"},
        {"tokenizer_config.json", Fault::Endless, "pasa del máximo de 16777216 bytes"},
        {decoder, Fault::WrongHash, "no el publicado"},
        {decoder, Fault::WrongSize, "anunció 389816 bytes y envía 389817"},
        {"generation_config.json", Fault::NotJson, "no es JSON válido"},
        {decoder, Fault::PlainElsewhere, "la redirección a http://127.0.0.2:"},
        {decoder, Fault::PlainNamed, "la redirección a http://localhost:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.cause);
        // Starts each case with no files, since one cached by the case before would not be
        // requested and its fault would never happen.
        std::filesystem::remove_all(cacheFolder);
        // Replaces the whole map, so the fault of the previous case is gone.
        hub.faults = {{c.file, c.fault}};
        const auto outcome = run(tone(1.2));
        EXPECT_FALSE(outcome->words);
        // The user gets the same sentence for each of these causes. The detailed text checked next
        // stays in the error itself.
        EXPECT_EQ(failureMessage(QString::fromStdString(outcome->error)).toStdString(),
                  kDownloadMessage);
        // A result of 0 from rfind with position 0 means the error begins with this text, so it
        // names the file that failed and not another.
        EXPECT_EQ(outcome->error.rfind("Failed to load " + c.file + ": ", 0), 0u) << outcome->error;
        EXPECT_NE(outcome->error.find(c.cause), std::string::npos) << outcome->error;
        EXPECT_FALSE(cached(c.file));
        // Files completed before the faulty one may stay in the cache, as long as they are intact.
        EXPECT_TRUE(onlyGoodFilesCached());
    }
    // No request arrived, so the redirections were refused before the other hub was asked for
    // anything.
    EXPECT_EQ(elsewhere.requests, 0);
    // The failed load was forgotten: the same worker tries again. A body of
    // no announced length that ends as it should is kept, and so is one that
    // takes longer than the stall but never stops.
    hub.faults = {{"tokenizer.json", Fault::Chunked}, {decoder, Fault::Slow}};
    const auto outcome = run(tone(1.2));
    ASSERT_TRUE(outcome->words) << outcome->error;
    EXPECT_TRUE(cached(decoder));
    EXPECT_TRUE(onlyGoodFilesCached());
}

// The disk fills up halfway through tokenizer.json (2.5 MB onto 1 MB).
TEST_F(SpeechServiceTest, AFullDiskFailsTheDownloadAndKeepsNoneOfIt) {
    SmallDisk disk(1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // Must come before the first run, which is when the worker takes its options.
    cacheFolder = disk.path() / "modelo";
    const auto outcome = run(tone(1.2));
    EXPECT_FALSE(outcome->words);
    EXPECT_EQ(failureMessage(QString::fromStdString(outcome->error)).toStdString(),
              kDownloadMessage);
    // The error names the partial file, so writing failed before the download got its final name.
    EXPECT_NE(outcome->error.find("tokenizer.json.part"), std::string::npos) << outcome->error;
    EXPECT_FALSE(cached("tokenizer.json"));
    // This file was completed before the disk filled up, and the failure of a later one does not
    // remove it.
    EXPECT_TRUE(cached("config.json"));
    EXPECT_TRUE(onlyGoodFilesCached());
}

// A cached file the recogniser refuses, as an earlier, broken download may
// have left it, is removed and fetched again, once.
TEST_F(SpeechServiceTest, ADamagedCachedFileIsFetchedAgain) {
    const std::string decoder = "onnx/decoder_model_merged_quantized.onnx";
    // Two kinds of damage: a model cut in half, which the runtime has to refuse, and JSON cut in
    // half, which no longer parses.
    for (const std::string& file : {decoder, std::string("config.json")}) {
        SCOPED_TRACE(file);
        std::filesystem::remove_all(cacheFolder);
        std::filesystem::copy(whisperFixture("tiny"), cacheFolder,
                              std::filesystem::copy_options::recursive);
        std::filesystem::resize_file(cacheFolder / file,
                                     std::filesystem::file_size(cacheFolder / file) / 2);
        // A worker from the previous round still holds a loaded model and would not read the
        // damaged file.
        service.terminateWorker();
        const int before = hub.requests;
        const auto outcome = run(tone(1.2));
        ASSERT_TRUE(outcome->words) << outcome->error;
        EXPECT_EQ(outcome->words->size(), 3u);
        // One request means that only the damaged file was fetched and the intact ones were read
        // from the cache.
        EXPECT_EQ(hub.requests - before, 1);
        EXPECT_TRUE(onlyGoodFilesCached());
    }
}

// A hub that serves a decoder the runtime refuses: fetched twice, then the
// failure says the model is damaged, and the refused file is gone.
TEST_F(SpeechServiceTest, AModelThatStaysDamagedSaysSo) {
    hub.folder = whisperFixture("truncated");
    const auto outcome = run(tone(1.2));
    EXPECT_FALSE(outcome->words);
    EXPECT_TRUE(outcome->damagedModel);
    EXPECT_NE(outcome->error.find("decoder_model_merged_quantized.onnx"), std::string::npos)
        << outcome->error;
    // Seven files and one repeat of the decoder. A higher count would mean it retries more than
    // once.
    EXPECT_EQ(hub.requests, 8);
    EXPECT_FALSE(cached("onnx/decoder_model_merged_quantized.onnx"));

    // Deleting the cache fetches every file again.
    hub.folder = whisperFixture("tiny");
    // Ends the worker as well as deleting the files, so the next run starts with neither a loaded
    // model nor a cache.
    service.forgetModel();
    EXPECT_FALSE(service.hasWorker());
    EXPECT_FALSE(cached("config.json"));
    const auto again = run(tone(1.2));
    ASSERT_TRUE(again->words) << again->error;
    // The 8 requests from before plus a complete download of 7.
    EXPECT_EQ(hub.requests, 15);
    EXPECT_TRUE(onlyGoodFilesCached());
}

TEST_F(SpeechServiceTest, CancellingDuringTheDownloadStopsAtOnce) {
    const auto outcome = start(tone(1.2));
    // Waits until more than 0.3 of the download is reported, so that the cancellation lands in the
    // middle of it and not before or after.
    ASSERT_TRUE(spin([&] {
        return !outcome->progress.empty() && outcome->progress.back().detail &&
               outcome->progress.back().k > 0.3;
    }));
    service.terminateWorker();
    EXPECT_FALSE(service.hasWorker());
    const std::size_t reports = outcome->progress.size();
    // Gives events already queued 300 ms to arrive. After a cancellation neither end callback may
    // run and no progress may be added.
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

// The refusal comes through the failure callback like a failed download, so the test waits for it
// on the event loop.
TEST_F(SpeechServiceTest, RefusesAHubThatIsNotHttps) {
    SpeechService plain([this] {
        return SpeechWorkerOptions{
            {QUrl("http://example.com/"), std::filesystem::path(cache.path().toStdString())}, 2};
    });
    std::string error;
    bool over = false;
    plain.transcribeChunks(
        tone(1), "spanish", [](const SpeechProgress&) {}, [&](auto) { over = true; },
        [&](SpeechFailure failure) {
            error = std::move(failure.text);
            over = true;
        });
    ASSERT_TRUE(spin([&] { return over; }));
    EXPECT_NE(error.find("no es HTTPS"), std::string::npos) << error;
    EXPECT_EQ(hub.requests, 0);
}

TEST(CreditLines, DropWholeChunksOfInventedCredits) {
    // Case is ignored, accented letters included, runs of spaces count as one, and the phrase may
    // stand anywhere in the text. The dot is a literal dot, and the word for subtitles alone is
    // not enough, so ordinary speech about subtitles is kept.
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
    // A word without an end lasts 0.3 s, so 1.0 gives 1.3. A given end is kept even when the word
    // is shorter than that.
    EXPECT_EQ(recognizedWord({" sí", 1.0, std::nullopt}), (RecognizedWord{" sí", 1.0, 1.3}));
    EXPECT_EQ(recognizedWord({" no", 1.0, 1.1}), (RecognizedWord{" no", 1.0, 1.1}));
    EXPECT_EQ(languageCode("spanish"), "es");
    EXPECT_EQ(languageCode("portuguese"), "pt");
    // No language stays no language, while an unknown name throws instead of being passed on.
    EXPECT_EQ(languageCode(std::nullopt), std::nullopt);
    EXPECT_THROW(languageCode("klingon"), std::runtime_error);
    // Megabytes are decimal and rounded to the nearest: 34.5 goes up to 35 and 198.499999 goes
    // down to 198.
    EXPECT_EQ(downloadDetail(34'500'000, 198'499'999), "35 de 198 MB");
    const SpeechWorkerOptions defaults = defaultSpeechWorkerOptions();
    EXPECT_EQ(defaults.source.hub, QUrl("https://huggingface.co"));
    EXPECT_EQ(defaults.source.cache.filename(), "whisper-base_timestamped");
    EXPECT_EQ(defaults.source.cache.parent_path().parent_path().filename(), "models");
    const int a = nextRequestId();
    EXPECT_EQ(nextRequestId(), a + 1);
}
