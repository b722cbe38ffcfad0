#pragma once

// A file the user picked: until its copy has reached the project's storage
// it is the only readable copy, so the media sources keep it by media id.

#include <cstdint>
#include <filesystem>
#include <string>

namespace ruvo {

struct PickedFile {
    std::filesystem::path path; // read in place, at random positions
    std::string name;
    std::uint64_t size = 0;
    std::string type; // declared media type, "" when unknown
};

// A picked file from its path, with its name and current size.
PickedFile pickFile(const std::filesystem::path& path, std::string type = {});

} // namespace ruvo
