#pragma once

// The files the user picked in this run, by media id: until a file's copy
// has reached the project's storage it is the only readable copy, so the
// media sources look here first. Entries live as long as the program.
// Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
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

void rememberPickedFile(const std::string& mediaId, const PickedFile& file);
std::optional<PickedFile> pickedFile(const std::string& mediaId);

} // namespace ruvo
