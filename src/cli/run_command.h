#pragma once

// The command line's entry: `ruvo SUBCOMMAND ...` runs without a window;
// anything else is for the window.

#include <optional>

namespace ruvo::cli {

// The exit code of a subcommand, or nothing when argv names none (the
// window starts then). Makes its own QGuiApplication, on the offscreen
// platform unless another is asked for.
std::optional<int> runSubcommand(int argc, char** argv);

} // namespace ruvo::cli
