/*
 * Maps token ids back to text. The constructor reads the vocabulary once, translating each entry
 * from the byte-level alphabet into raw bytes stored by id, and notes the added tokens by their
 * content. Decoding then joins the bytes of the ids and repairs the UTF-8 only at the end, because
 * one character may be spread over several tokens.
 */
#include "bpe_tokenizer.h"

#include "damaged_model_file.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

// The byte-level alphabet: printable Latin-1 bytes stand for themselves,
// the other 68 bytes for U+0100 onwards in byte order.
std::map<char32_t, unsigned char> byteOfCharacter() {
    std::map<char32_t, unsigned char> table;
    char32_t next = 0x100;
    for (int byte = 0; byte < 256; ++byte) {
        const bool printable = (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) ||
                               (byte >= 174 && byte <= 255);
        // `next` advances only for the remapped bytes. The space, byte 32, is the 33rd of them and
        // so becomes U+0120.
        table[printable ? static_cast<char32_t>(byte) : next++] = static_cast<unsigned char>(byte);
    }
    return table;
}

} // namespace

// Each maximal broken part becomes one U+FFFD, as Python's "replace" does
// (Qt would give one per byte).
std::string validUtf8(const std::string& bytes) {
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        // Bytes that cannot begin a character keep length 0: stray continuation bytes, 0xC0 and
        // 0xC1 (overlong forms) and those above 0xF4.
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        // These four leads narrow the second byte: 0xE0 and 0xF0 to refuse overlong forms, 0xED to
        // refuse surrogates, 0xF4 to stay within U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        if (length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // Counts the lead and the continuation bytes that fit. For E2 82 41 it stops at 2: those
        // two bytes become one U+FFFD and the scan resumes at 41, which is kept as "A".
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(length) && i + taken < size) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const bool fits =
                taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(length))
            out.append(bytes, i, taken);
        else
            out += replacement;
        i += taken;
    }
    return out;
}

BpeTokenizer::BpeTokenizer(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened is a plain runtime_error, not a DamagedModelFile, since its
    // content has not been judged.
    if (!in) throw std::runtime_error("no se pudo abrir " + file.filename().string());
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(in);
        const auto table = byteOfCharacter();
        for (const auto& [text, id] : json.at("model").at("vocab").items()) {
            const int index = id.get<int>();
            std::string bytes;
            for (const char32_t c : QString::fromStdString(text).toUcs4()) {
                const auto found = table.find(c);
                if (found == table.end())
                    throw DamagedModelFile(file,
                                           file.filename().string() +
                                               " tiene un carácter fuera del alfabeto de bytes");
                bytes += static_cast<char>(found->second);
            }
            // Checked before the cast to size_t below, which would turn a negative id into a huge
            // size.
            if (index < 0)
                throw DamagedModelFile(file, file.filename().string() +
                                                 " tiene un identificador negativo");
            // Ids may come in any order; gaps stay as empty strings.
            if (static_cast<std::size_t>(index) >= m_bytes.size()) m_bytes.resize(index + 1);
            m_bytes[index] = std::move(bytes);
        }
        // Ends as the lowest added id, or the vocabulary's size if that is smaller. With 100
        // vocabulary entries and added tokens from 90, bytesOf gives nothing from 90 on.
        m_firstAdded = static_cast<int>(m_bytes.size());
        for (const auto& token : json.at("added_tokens")) {
            const int id = token.at("id").get<int>();
            m_added[token.at("content").get<std::string>()] = id;
            m_firstAdded = std::min(m_firstAdded, id);
        }
    } catch (const nlohmann::json::exception& error) {
        // Covers bad syntax, missing keys and wrong types alike. The DamagedModelFile errors
        // thrown above are not JSON exceptions and pass through unchanged.
        throw DamagedModelFile(file, file.filename().string() + " no es válido: " + error.what());
    }
}

std::string BpeTokenizer::bytesOf(int id) const {
    if (id < 0 || id >= m_firstAdded || static_cast<std::size_t>(id) >= m_bytes.size()) return {};
    return m_bytes[id];
}

std::string BpeTokenizer::decode(const std::vector<int>& ids) const {
    std::string bytes;
    for (const int id : ids)
        bytes += bytesOf(id);
    // Repairing token by token would break characters: "é" split as C3 and A9 would give two
    // U+FFFD instead of one letter.
    return validUtf8(bytes);
}

std::optional<int> BpeTokenizer::addedToken(const std::string& content) const {
    const auto found = m_added.find(content);
    if (found == m_added.end()) return std::nullopt;
    return found->second;
}

} // namespace ruvo::captions::whisper
