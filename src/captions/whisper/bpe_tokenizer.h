#pragma once

// Text of the model's tokens from tokenizer.json: byte-level BPE, where each
// vocabulary character stands for one byte of UTF-8.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::captions::whisper {

class BpeTokenizer {
  public:
    // Throws std::runtime_error with a readable text when the file is
    // missing or malformed.
    explicit BpeTokenizer(const std::filesystem::path& file);

    // The bytes of text tokens; special and timestamp tokens give nothing.
    std::string bytesOf(int id) const;
    // UTF-8 text of the tokens' bytes together; a broken sequence becomes
    // U+FFFD.
    std::string decode(const std::vector<int>& ids) const;
    // The id of an added token such as "<|es|>".
    std::optional<int> addedToken(const std::string& content) const;
    // Ids below this are text.
    int firstAdded() const { return m_firstAdded; }

  private:
    std::vector<std::string> m_bytes; // by id, for text tokens
    std::map<std::string, int> m_added;
    int m_firstAdded = 0;
};

// The bytes as UTF-8 with each broken sequence replaced by U+FFFD.
std::string validUtf8(const std::string& bytes);

} // namespace ruvo::captions::whisper
