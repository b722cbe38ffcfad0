#pragma once

// The command line's entry: `ruvo SUBCOMMAND ...` runs without a window;
// anything else is for the window.

#include <optional>
#include <string>

namespace ruvo::cli {

// The exit code of a subcommand, or nothing when argv names none (the
// window starts then). Makes its own QGuiApplication, on the offscreen
// platform unless another is asked for.
std::optional<int> runSubcommand(int argc, char** argv);

// Says that the window takes no such option, with the usage; gives the exit
// code.
int refuseUnknownOption(const std::string& word);

} // namespace ruvo::cli
