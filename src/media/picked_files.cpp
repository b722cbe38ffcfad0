#include "picked_files.h"

namespace ruvo {

PickedFile pickFile(const std::filesystem::path& path, std::string type) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return {path, path.filename().string(), error ? 0 : size, std::move(type)};
}

} // namespace ruvo
