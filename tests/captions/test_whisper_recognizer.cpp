/*
 * Runs the recognizer from audio samples to timed words on small ONNX models, and checks how it
 * fails when a model cannot be loaded. Each test opens a fixture folder together with its encoder
 * and merged decoder. The good model must give the same words with a language named or left open,
 * while broken ones must already fail on construction, with an error that tells a damaged file
 * from a missing one.
 */
#include "damaged_model_file.h"
#include "whisper_fixtures.h"
#include "whisper_recognizer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::captions::whisper;

namespace {

std::filesystem::path onnx(const std::string& model, const std::string& part) {
    return whisperFixture(model) / "onnx" / (part + "_quantized.onnx");
}

WhisperRecognizer open(const std::string& model) {
    return WhisperRecognizer(whisperFixture(model), onnx(model, "encoder_model"),
                             onnx(model, "decoder_model_merged"));
}

std::vector<float> tone(double seconds) {
    // At 16000 samples a second, 1.2 s gives 19200 samples.
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(i * 0.1));
    return samples;
}

} // namespace

TEST(WhisperRecognizer, DecodesTheTinyModelIntoTimedWords) {
    WhisperRecognizer recognizer = open("tiny");
    const auto audio = tone(1.2);
    // One recognizer serves both rounds, so the second also shows that nothing left from the first
    // changes the words.
    for (const std::optional<std::string>& language :
         {std::optional<std::string>("es"), std::optional<std::string>()}) {
        const auto words = recognizer.recognize(audio.data(), audio.size(), language);
        ASSERT_EQ(words.size(), 3u);
        const std::pair<const char*, std::pair<double, double>> expected[] = {
            {" Hola,", {0.0, 0.30}}, {" qué", {0.40, 0.62}}, {" tal?", {0.62, 0.90}}};
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, expected[i].first);
            // Slightly more than 0.02 s, so a time may fall one such step away from the expected
            // one.
            EXPECT_NEAR(words[i].start, expected[i].second.first, 0.021) << i;
            // The end is optional and has to be present before it is dereferenced below.
            ASSERT_TRUE(words[i].end);
            EXPECT_NEAR(*words[i].end, expected[i].second.second, 0.021) << i;
        }
    }
    // Read after the loop, so the figures belong to the round without a language; 8 is not a sum
    // over both.
    const RecognizerTimes& times = recognizer.lastTimes();
    EXPECT_EQ(times.decodedTokens, 8); // two timestamps and six text tokens
    EXPECT_GT(times.inference, 0);
    EXPECT_LE(times.inference, times.total);
}

TEST(WhisperRecognizer, RefusesBrokenModelsWithReadableTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"truncated", "no se pudo cargar decoder_model_merged_quantized.onnx"},
        {"renamed", "decoder_model_merged_quantized.onnx no tiene la salida logits"},
    };
    for (const auto& [model, text] : cases) {
        try {
            open(model);
            // Reached only when opening the broken model did not throw.
            ADD_FAILURE() << model;
        } catch (const DamagedModelFile& error) {
            EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
            EXPECT_EQ(error.file(), onnx(model, "decoder_model_merged"));
        }
    }
    // A missing file is not a damaged one.
    try {
        // The ONNX paths are the good ones and only the model folder does not exist, so the
        // failure has to come from its JSON files.
        WhisperRecognizer(whisperFixture("tiny") / "nada", onnx("tiny", "encoder_model"),
                          onnx("tiny", "decoder_model_merged"));
        ADD_FAILURE();
    } catch (const DamagedModelFile& error) {
        // This handler comes before the general one so that a damaged-file error is reported as
        // the wrong kind.
        ADD_FAILURE() << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("tokenizer.json"), std::string::npos);
    }
}
