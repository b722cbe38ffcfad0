/*
 * Accepts or refuses, by throwing, the ids and paths that become folder and file names, holding
 * both to one rule for a plain name.
 */
#include "media_path.h"

#include <stdexcept>

namespace ruvo {

namespace {

// A NUL byte is refused too, because system calls that take C strings would end the name there.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

const std::string& checkedProjectFolderName(const std::string& projectId) {
    if (!isPlainName(projectId))
        throw std::invalid_argument("El identificador del proyecto no es válido: " + projectId);
    return projectId;
}

std::string mediaFileName(std::string_view path) {
    constexpr std::string_view prefix = "media/";
    const bool valid = path.starts_with(prefix) && isPlainName(path.substr(prefix.size()));
    if (!valid)
        throw std::invalid_argument("La ruta del archivo no es válida: " + std::string(path));
    return std::string(path.substr(prefix.size()));
}

} // namespace ruvo
