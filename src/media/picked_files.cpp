#include "picked_files.h"

#include <map>
#include <mutex>

namespace ruvo {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, PickedFile> files;
};

Table& table() {
    static Table instance;
    return instance;
}

} // namespace

PickedFile pickFile(const std::filesystem::path& path, std::string type) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return {path, path.filename().string(), error ? 0 : size, std::move(type)};
}

void rememberPickedFile(const std::string& mediaId, const PickedFile& file) {
    std::lock_guard lock(table().mutex);
    table().files[mediaId] = file;
}

std::optional<PickedFile> pickedFile(const std::string& mediaId) {
    std::lock_guard lock(table().mutex);
    const auto found = table().files.find(mediaId);
    if (found == table().files.end()) return std::nullopt;
    return found->second;
}

} // namespace ruvo
