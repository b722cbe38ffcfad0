#pragma once

// One running program per data folder. Two programs on one folder would
// save the same projects at once and each read the other's half-written
// files; so the program holds a lock file in its data folder while it runs,
// as desktop programs do. A lock left by a program that no longer runs (it
// was killed, the machine lost power) is taken over.

#include <QLockFile>

#include <filesystem>
#include <memory>

namespace ruvo::host {

// Takes the lock of appData (creating the folder if needed) and holds it
// until the result is destroyed. Throws HostError with a sentence saying
// that Ruvo is already open when another running program holds it, or
// naming the lock file when it cannot be made.
std::unique_ptr<QLockFile> lockDataFolder(const std::filesystem::path& appData);

} // namespace ruvo::host
