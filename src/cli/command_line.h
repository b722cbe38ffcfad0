#pragma once

// The words of a subcommand: its positional arguments and its options, read
// against what the subcommand accepts, and the two failures that end it
// with their exit codes.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvo::cli {

// Exit codes.
inline constexpr int kSucceeded = 0;
inline constexpr int kRefused = 1;
inline constexpr int kWrongUsage = 2;

// Wrong usage: an unknown option, a missing or malformed value. Exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A refused input or a failed job, with the Spanish message the window
// would show. Exit 1.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool help = false;

    std::optional<std::string> value(const std::string& name) const;
};

// Reads words as positional arguments, "--name VALUE" for the options in
// `valued` and "--name" for those in `flags`; "--help" anywhere sets help.
// Throws UsageError for anything else starting with "--".
Arguments readArguments(const std::vector<std::string>& words, const std::set<std::string>& valued,
                        const std::set<std::string>& flags = {});

// Throws UsageError unless there are between least and most positional
// arguments.
void expectPositional(const Arguments& arguments, std::size_t least, std::size_t most);

// One of the allowed words, or UsageError naming the option.
std::string oneOf(const std::string& option, const std::string& value,
                  const std::vector<std::string>& allowed);

// A time given as seconds ("12.5") or minutes and seconds ("01:02.250"), in
// microseconds rounded half up; UsageError otherwise.
double parseTime(const std::string& text);

// A whole number from 1 to limit, or UsageError naming the option.
int parseCount(const std::string& option, const std::string& text, int limit);

} // namespace ruvo::cli
