#pragma once

// Showing a file to the user in the desktop's file manager.
//
// Interface thread only; returns at once.

#include <filesystem>

namespace ruvo::host {

// The file selected in its folder, through the freedesktop FileManager1
// ShowItems call on the session bus, which the desktops' file managers
// answer; where none answers, its folder is opened as the desktop opens
// folders.
void showInFileManager(const std::filesystem::path& file);

} // namespace ruvo::host
