#pragma once

// The failure of a model file that is there but cannot be used: the runtime
// refuses it, or its JSON does not parse or lacks what decoding needs. The
// speech worker removes such a file and fetches it again; any other load
// failure (no runtime, no GPU) leaves the cache alone.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ruvo::captions::whisper {

class DamagedModelFile : public std::runtime_error {
  public:
    // `text` names the file and says what is wrong with it, for the log.
    DamagedModelFile(std::filesystem::path file, const std::string& text)
        : std::runtime_error(text), m_file(std::move(file)) {}

    const std::filesystem::path& file() const { return m_file; }

  private:
    std::filesystem::path m_file;
};

} // namespace ruvo::captions::whisper
