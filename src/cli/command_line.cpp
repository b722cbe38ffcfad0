/*
 * Splits a subcommand's words into positional arguments, valued options and flags, and turns
 * option texts into checked values. A command first reads its words, then checks how many
 * positional ones there are, and then passes single values to the parsers. Every rejection is a
 * UsageError, so code after a call works only with accepted input.
 */
#include "command_line.h"

#include "micros.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <regex>

namespace ruvo::cli {

std::optional<std::string> Arguments::value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

Arguments readArguments(const std::vector<std::string>& words, const std::set<std::string>& valued,
                        const std::set<std::string>& flags) {
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--help" || word == "-h") {
            arguments.help = true;
            continue;
        }
        // A word with a single dash, other than "-h", counts as positional, so "-5" is not taken
        // for an option.
        if (!word.starts_with("--")) {
            arguments.positional.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        if (flags.count(name)) {
            arguments.flags.insert(name);
            continue;
        }
        if (!valued.count(name)) throw UsageError(fmt::format("opción desconocida: {}", word));
        if (i + 1 >= words.size()) throw UsageError(fmt::format("falta el valor de {}", word));
        // The next word is the value whatever it looks like: "--name --fps" stores "--fps". A
        // repeated option keeps its last value.
        arguments.values[name] = words[++i];
    }
    return arguments;
}

void expectPositional(const Arguments& arguments, std::size_t least, std::size_t most) {
    const std::size_t count = arguments.positional.size();
    if (count < least) throw UsageError("faltan argumentos");
    // Counting from zero, index `most` is the first argument too many.
    if (count > most)
        throw UsageError(fmt::format("sobra el argumento {}", arguments.positional[most]));
}

std::string oneOf(const std::string& option, const std::string& value,
                  const std::vector<std::string>& allowed) {
    if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return value;
    throw UsageError(
        fmt::format("--{} no admite {} (usa {})", option, value, fmt::join(allowed, ", ")));
}

double parseTime(const std::string& text) {
    static const std::regex seconds(R"(^(\d+(?:\.\d+)?)$)");
    static const std::regex minutes(R"(^(\d+):([0-5]?\d(?:\.\d+)?)$)");
    std::smatch match;
    if (std::regex_match(text, match, seconds)) return roundHalfUp(std::stod(match[1]) * kSecond);
    // "01:02.250" gives 1 * 60 + 2.25 = 62.25 seconds. Minutes have no upper limit but seconds
    // stay below 60, so "90:05" is read and "1:75" is refused.
    if (std::regex_match(text, match, minutes))
        return roundHalfUp((std::stod(match[1]) * 60 + std::stod(match[2])) * kSecond);
    throw UsageError(fmt::format("el tiempo {} no se entiende: usa segundos o mm:ss.fff", text));
}

int parseCount(const std::string& option, const std::string& text, int limit) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared to refuse
    // "12px". It reports overflow as an error and accepts a minus sign, which the lower limit then
    // refuses.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > limit)
        throw UsageError(fmt::format("--{} no admite {}", option, text));
    return value;
}

} // namespace ruvo::cli
