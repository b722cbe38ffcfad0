#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The folder scripts/make_whisper_fixtures filled for this build.
inline std::filesystem::path whisperFixture(const std::string& name) {
    return std::filesystem::path(RUVO_WHISPER_FIXTURES) / name;
}

// The model's real JSON files, committed beside the tests.
inline std::filesystem::path modelJson(const std::string& name) {
    return std::filesystem::path(RUVO_MODEL_JSON) / name;
}

std::vector<float> readFloats(const std::filesystem::path& file);
