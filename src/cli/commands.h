#pragma once

// The subcommands. Each takes the words after its name, prints its result
// on stdout and its messages on stderr, and gives its exit code; wrong
// usage and refusals arrive as UsageError and Refused. Interface thread,
// with a QGuiApplication made.

#include "paths.h"

#include <string>
#include <vector>

namespace ruvo::cli {

using Words = std::vector<std::string>;

int probeCommand(const Words& words);
int newCommand(const host::Paths& paths, const Words& words);
int exportCommand(const host::Paths& paths, const Words& words);
int stillCommand(const host::Paths& paths, const Words& words);
int captionsCommand(const host::Paths& paths, const Words& words);

} // namespace ruvo::cli
