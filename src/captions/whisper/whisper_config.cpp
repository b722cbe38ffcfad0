/*
 * Builds the settings that decoding runs on from three JSON files and the tokenizer's added
 * tokens. The files are all parsed first, then their fields are copied under one catch that names
 * the file being read. The special tokens are looked up afterwards and added to the suppression
 * list, and the result is refused if it has no languages or no alignment heads.
 */
#include "whisper_config.h"

#include "damaged_model_file.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

// The exception carries the full path, while its message shows just the file name.
[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& what) {
    throw DamagedModelFile(file, file.filename().string() + " " + what);
}

// A file that does not open gives a plain runtime_error, and one that opens but does not parse is
// reported as damaged, so a caller can tell them apart.
nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("falta el archivo del modelo " + file.filename().string());
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& error) {
        damaged(file, std::string("no es válido: ") + error.what());
    }
}

int tokenOf(const BpeTokenizer& tokenizer, const std::filesystem::path& folder,
            const std::string& content) {
    const auto id = tokenizer.addedToken(content);
    if (!id) damaged(folder / "tokenizer.json", "no tiene " + content);
    return *id;
}

} // namespace

WhisperConfig readWhisperConfig(const std::filesystem::path& folder,
                                const BpeTokenizer& tokenizer) {
    const nlohmann::json config = readJson(folder / "config.json");
    const nlohmann::json generation = readJson(folder / "generation_config.json");
    const nlohmann::json audio = readJson(folder / "preprocessor_config.json");
    WhisperConfig c;
    // Names the file in the catch below, so it has to change before the first field of the next
    // file is read.
    std::string file = "preprocessor_config.json";
    try {
        c.mel.nFft = audio.at("n_fft").get<int>();
        c.mel.hop = audio.at("hop_length").get<int>();
        c.mel.bands = audio.at("feature_size").get<int>();
        c.mel.samples = audio.at("n_samples").get<int>();
        c.mel.frames = audio.at("nb_max_frames").get<int>();
        c.mel.sampleRate = audio.at("sampling_rate").get<int>();

        file = "config.json";
        c.vocabSize = config.at("vocab_size").get<int>();
        c.maxTargetPositions = config.at("max_target_positions").get<int>();
        c.medianFilterWidth = config.value("median_filter_width", 7);
        c.startOfTranscript = config.at("decoder_start_token_id").get<int>();
        c.endOfText = config.at("eos_token_id").get<int>();

        file = "generation_config.json";
        // For both suppression lists generation_config.json wins and config.json supplies the
        // fallback.
        c.beginSuppress = generation.value(
            "begin_suppress_tokens", config.at("begin_suppress_tokens").get<std::vector<int>>());
        c.suppress = generation.value("suppress_tokens",
                                      config.at("suppress_tokens").get<std::vector<int>>());
        c.maxInitialTimestampIndex = generation.value("max_initial_timestamp_index", 50);
        c.noTimestamps = generation.value("no_timestamps_token_id",
                                          tokenOf(tokenizer, folder, "<|notimestamps|>"));
        c.transcribe = generation.contains("task_to_id")
                           ? generation.at("task_to_id").at("transcribe").get<int>()
                           : tokenOf(tokenizer, folder, "<|transcribe|>");
        // The length test drops keys with nothing between the markers and keeps size() - 4 from
        // wrapping around.
        for (const auto& [token, id] : generation.at("lang_to_id").items()) {
            // "<|es|>" -> "es"
            if (token.size() > 4) c.languages[token.substr(2, token.size() - 4)] = id.get<int>();
        }
        for (const auto& head : generation.at("alignment_heads"))
            c.alignmentHeads.emplace_back(head.at(0).get<int>(), head.at(1).get<int>());
    } catch (const nlohmann::json::exception& error) {
        damaged(folder / file, std::string("no es válido: ") + error.what());
    }
    c.firstTimestamp = tokenOf(tokenizer, folder, "<|0.00|>");
    // Appended after the list was read above, since that assignment replaces the whole vector.
    for (const char* content : {"<|translate|>", "<|transcribe|>", "<|startoftranscript|>",
                                "<|startofprev|>", "<|startoflm|>"})
        c.suppress.push_back(tokenOf(tokenizer, folder, content));
    // The no-speech token goes by two names.
    if (auto id = tokenizer.addedToken("<|nocaptions|>")) c.suppress.push_back(*id);
    // Either name may be absent without an error, unlike the tokens fetched through tokenOf.
    if (auto id = tokenizer.addedToken("<|nospeech|>")) c.suppress.push_back(*id);
    // An empty object or array passes the reading above without an exception, so emptiness is
    // tested separately.
    if (c.languages.empty()) damaged(folder / "generation_config.json", "no tiene idiomas");
    if (c.alignmentHeads.empty())
        damaged(folder / "generation_config.json", "no tiene alignment_heads");
    return c;
}

} // namespace ruvo::captions::whisper
