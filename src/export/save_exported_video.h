#pragma once

// Saving an exported video on the desktop: the native save dialog opened
// on the user's Videos folder, and the application's "exports" folder when
// the dialog cannot be shown or the chosen file cannot be written, which the
// user is then told, with why.
//
// Interface thread only: the dialog is a widget and the callbacks run on
// the event loop.

#include "host_error.h"
#include "memory_file.h"
#include "paths.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo::host {
class FileService;
}

namespace ruvo::exporting {

using VideoBytes = std::shared_ptr<const MemoryFile>;

// Shows a save dialog starting at defaultPath for MP4 files and later calls
// back with the chosen path, or with nothing when the user cancels. May
// throw when no dialog can be shown.
using AskSavePath = std::function<void(const std::filesystem::path& defaultPath,
                                       std::function<void(std::optional<std::filesystem::path>)>)>;

// What saving needs from the host. files must allow the application's data
// folder; a path the user chooses in the dialog is written wherever it is.
struct SaveHost {
    host::Paths paths;
    const host::FileService* files = nullptr;
    AskSavePath askPath;
    std::function<std::chrono::system_clock::time_point()> now;
};

// The host's own dialog (host::SaveDialog, "Video MP4" files) and clock.
SaveHost desktopSaveHost(const host::Paths& paths, const host::FileService& files);

// The label shown for a chosen path: for a "content://" address "Descargas /
// {name}" or "La carpeta que elegiste / {name}", otherwise the path
// percent-decoded, or unchanged when it does not decode.
QString savedLabel(const QString& chosen, const QString& fileName);

// Writes the bytes at a path the user chose, wherever it lies, through a
// temporary file in its folder, so that a failure keeps the video that was
// there. Throws what writing throws.
void writeChosenFile(const std::filesystem::path& path, const VideoBytes& bytes);

// Where a saved video went.
struct SavedVideo {
    // What the user is shown: see savedLabel, or the path in the
    // application's folder.
    QString label;
    // The file on this computer.
    std::filesystem::path file;
    // When the video could not go where the user chose: which file could not
    // be written and why, and that it went to the application's folder
    // instead, as a Spanish sentence ending in ":" before the label. Empty
    // when it went where chosen.
    QString notice;
};

// Offers bytes under fileName and later calls done with where they went, or
// with nothing when the user cancelled the dialog (nothing is written then).
// When the application's folder fails too, failed gets why, naming the
// file the user chose and not the folder's own path.
void saveExportedVideo(const SaveHost& host, VideoBytes bytes, const QString& fileName,
                       std::function<void(std::optional<SavedVideo>)> done,
                       std::function<void(QString message)> failed);

} // namespace ruvo::exporting
