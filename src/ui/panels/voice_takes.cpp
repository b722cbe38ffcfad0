/*
 * Creates, removes and sweeps the folders that hold voice takes. newTakeFolder gives each take a
 * folder with a known prefix, removeTake deletes one take with its folder, and sweepTakes uses the
 * prefix to find what is left. Failed removals are only logged, while a folder that cannot be made
 * throws.
 */
#include "voice_takes.h"

#include "host_error.h"
#include "private_folder.h"

#include <QUuid>

#include <cstdio>
#include <string_view>
#include <system_error>

namespace ruvo {

namespace {

constexpr std::string_view kTakePrefix = "ruvo-voz-";

bool isTakeFolder(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // symlink_status does not follow links, so a link to a directory is not taken for a take
    // folder, and neither is an entry whose status cannot be read.
    return entry.symlink_status(error).type() == std::filesystem::file_type::directory &&
           entry.path().filename().string().starts_with(kTakePrefix);
}

} // namespace

std::filesystem::path voiceTakesFolder(const std::filesystem::path& cache) {
    // Joining an empty path would give the relative path "voz", under the working directory.
    if (cache.empty()) return {};
    return cache / "voz";
}

std::filesystem::path newTakeFolder(const std::filesystem::path& takes) {
    if (takes.empty()) throw host::HostError("no hay carpeta para las tomas de voz");
    host::makePrivateFolder(takes);
    const std::filesystem::path folder =
        takes / (std::string(kTakePrefix) +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    host::makePrivateFolder(folder);
    return folder;
}

void removeTake(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    // Removes the parent only if it is empty, so the file must lie in a take folder of its own.
    if (!error) std::filesystem::remove(file.parent_path(), error);
    if (error)
        std::fprintf(stderr, "[voz] no se pudo quitar la toma %s: %s\n", file.c_str(),
                     error.message().c_str());
}

void sweepTakes(const std::filesystem::path& takes) {
    std::error_code error;
    if (std::filesystem::symlink_status(takes, error).type() !=
        std::filesystem::file_type::directory)
        return;
    // With the error argument, a folder that cannot be opened gives an empty loop.
    for (const auto& entry : std::filesystem::directory_iterator(takes, error)) {
        if (!isTakeFolder(entry)) continue;
        std::error_code failed;
        std::filesystem::remove_all(entry.path(), failed);
        if (failed)
            std::fprintf(stderr, "[voz] no se pudo quitar %s: %s\n", entry.path().c_str(),
                         failed.message().c_str());
    }
}

} // namespace ruvo
