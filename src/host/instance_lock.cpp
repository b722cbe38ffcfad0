/*
 * Creates the data folder if needed and takes a lock file in it, so that one process at a time
 * uses the folder; the caller holds the lock for as long as it keeps the returned object.
 */
#include "instance_lock.h"

#include "host_error.h"
#include "system_reason.h"

#include <QFile>

#include <fmt/core.h>

#include <system_error>

namespace ruvo::host {

std::unique_ptr<QLockFile> lockDataFolder(const std::filesystem::path& appData) {
    std::error_code error;
    std::filesystem::create_directories(appData, error);
    const std::filesystem::path path = appData / "ruvo.lock";
    if (error)
        throw HostError(fmt::format("No se pudo crear la carpeta {}: {}", appData.string(),
                                    systemReason(error)),
                        systemReason(error));
    auto lock = std::make_unique<QLockFile>(QFile::decodeName(path.c_str()));
    // Stale only when its program is gone, however long it has run.
    lock->setStaleLockTime(0);
    // Tries once without waiting. LockFailedError means another process holds the lock; other
    // errors mean the lock file itself could not be made.
    if (lock->tryLock(0)) return lock;
    if (lock->error() == QLockFile::LockFailedError)
        throw HostError(
            fmt::format("Ruvo ya está abierto en otra ventana con la misma carpeta de datos ({})",
                        appData.string()));
    throw HostError(fmt::format("No se pudo crear el archivo de bloqueo {}", path.string()));
}

} // namespace ruvo::host
