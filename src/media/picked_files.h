#pragma once

// A file the user picked: until its copy has reached the project's storage
// it is the only readable copy, so the media sources keep it by media id.

#include <QString>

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

// The media type the system gives a file by its name, "" when unknown.
QString declaredMediaType(const QString& path);

// A file named on the desktop (a picker, a drop, a command line): picked
// with the type its name declares.
PickedFile pickNamedFile(const std::filesystem::path& path);

} // namespace ruvo
