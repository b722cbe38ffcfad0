#pragma once

// Names from a project.json become folder and file names here, and such a
// file may come from anywhere: only the forms this program writes are
// accepted, so that no stored text can lead a path out of its project.

#include <string>
#include <string_view>

namespace ruvo {

// A project id usable as one folder name: no separator, not "." or "..".
// Throws std::invalid_argument with a Spanish sentence otherwise.
const std::string& checkedProjectFolderName(const std::string& projectId);

// The file name of a media path of the form "media/<name>", where <name> has
// no separator and is not "." or "..". Throws std::invalid_argument otherwise.
std::string mediaFileName(std::string_view path);

} // namespace ruvo
