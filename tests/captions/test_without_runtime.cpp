// Built with its own copy of the runtime lookup that finds no library, to
// show what a machine without ONNX Runtime gets: the captions fail with a
// clear text, nothing is downloaded, and the rest goes on.

#include "captions_job.h"
#include "loopback_hub.h"
#include "whisper_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruvo::captions;

TEST(WithoutRuntime, TheCaptionsSayWhatIsMissing) {
    QTemporaryDir cache;
    LoopbackHub hub(whisperFixture("tiny"));
    SpeechService speech([&] {
        return SpeechWorkerOptions{
            {hub.address(), std::filesystem::path(cache.path().toStdString())}, 2};
    });
    std::string error;
    SpeechSamples samples(16000, 0.1f);
    speech.transcribeChunks(
        std::move(samples), "spanish", [](const SpeechProgress&) {}, [](auto) {},
        [&](SpeechFailure failure) { error = std::move(failure.text); });
    QElapsedTimer timer;
    timer.start();
    while (error.empty() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(error.rfind("No se encontró ONNX Runtime (libonnxruntime.so.1): ", 0), 0u) << error;
    EXPECT_EQ(hub.requests, 0);
    EXPECT_EQ(failureMessage(QString::fromStdString(error)).left(47),
              "No se pudieron generar: No se encontró ONNX Run");
}
