/*
 * Maps errno values to short Spanish reasons through one switch, where codes that mean much the
 * same to the user share a sentence; the error_code form only passes its number on to it.
 */
#include "system_reason.h"

#include <fmt/core.h>

#include <cerrno>

namespace ruvo::host {

std::string systemReason(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return "No hay espacio en el disco";
    case EACCES:
    case EPERM:
        return "No tienes permiso";
    case EROFS:
        return "El disco es de solo lectura";
    case ENOENT:
        return "No existe ese archivo o carpeta";
    case ENOTDIR:
        return "Una parte de la ruta no es una carpeta";
    case EISDIR:
        return "Es una carpeta";
    case ENAMETOOLONG:
        return "El nombre es demasiado largo";
    case EEXIST:
        return "Ya existe";
    case ELOOP:
        return "La ruta tiene demasiados enlaces simbólicos";
    case EMFILE:
    case ENFILE:
        return "Hay demasiados archivos abiertos";
    case EFBIG:
        return "El archivo es demasiado grande para ese disco";
    case EIO:
        return "El disco falló al leer o escribir";
    case EBUSY:
    case ETXTBSY:
        return "Está en uso";
    case EXDEV:
        return "Está en otro disco";
    case ENOTEMPTY:
        return "La carpeta no está vacía";
    case ENXIO:
    case ENODEV:
        return "El dispositivo no está disponible";
    case ENOMEM:
        return "No hay memoria suficiente";
    // On Linux EWOULDBLOCK is this same number, so it gets this sentence too; a separate case for
    // it would not compile.
    case EAGAIN:
        return "No está listo para leerse";
    case EINVAL:
        return "El sistema no admite esa operación ahí";
    default:
        // An unlisted number still gives a usable text, 110 giving "Error del sistema número 110".
        // Zero also ends here, as there is no case for success.
        return fmt::format("Error del sistema número {}", errorNumber);
    }
}

std::string systemReason(const std::error_code& error) {
    // The category is not looked at, so the error has to carry an errno value, as
    // std::filesystem's do on Linux.
    return systemReason(error.value());
}

} // namespace ruvo::host
