/*
 * Finds the folder a command-line argument means and reads its project through a store rooted at
 * the folder's parent, so a project anywhere on disk opens in the same way as one in the data
 * folder. The folder's name then serves as the id the store reads.
 */
#include "project_folder.h"

#include "command_line.h"
#include "file_service.h"

#include <fmt/format.h>

#include <cstdio>

namespace ruvo::cli {

namespace fs = std::filesystem;

namespace {

// The folder holding the project, or nothing.
std::optional<fs::path> projectFolderOf(const host::Paths& paths, const std::string& argument) {
    std::error_code error;
    const fs::path given(argument);
    // The argument is tried as a path first, so a project folder in the current directory wins
    // over one of the same name in the data folder. With an error code, an unreadable path counts
    // as not found instead of throwing.
    if (fs::is_regular_file(given / "project.json", error)) return fs::canonical(given, error);
    const fs::path named = paths.appData / "projects" / given;
    // Only a bare name is looked up in the data folder: "a/b" differs from its filename "b", and
    // "demo/" has no filename.
    if (given.has_filename() && given == given.filename() &&
        fs::is_regular_file(named / "project.json", error))
        return fs::canonical(named, error);
    return std::nullopt;
}

} // namespace

std::unique_ptr<DesktopProjectStore> dataFolderStore(const host::Paths& paths) {
    return std::make_unique<DesktopProjectStore>(host::FileService::forUser(paths), paths.appData);
}

OpenProject openProject(const host::Paths& paths, const std::string& argument) {
    const auto folder = projectFolderOf(paths, argument);
    // canonical gives an empty path when it fails with an error code, hence the second test.
    if (!folder || folder->empty())
        throw Refused(fmt::format("No encontramos el proyecto \"{}\".", argument));
    std::error_code error;
    // The project's folder has its symbolic links resolved, so this side needs the same for the
    // comparison to hold. The weak form also accepts a folder that does not exist.
    const fs::path dataProjects = fs::weakly_canonical(paths.appData / "projects", error);
    OpenProject open;
    open.folder = *folder;
    open.inDataFolder = folder->parent_path() == dataProjects;
    const fs::path root = folder->parent_path();
    open.store = DesktopProjectStore::overFolder(host::FileService({root}, {root}), root);
    const auto read = await<Snapshot>([&](QObject* context, Reply<Snapshot> reply) {
        open.store->read(folder->filename().string(), context, std::move(reply));
    });
    if (!read.ok()) {
        // The reader's own words name the library and the file: for the log.
        std::fprintf(stderr, "[proyectos] %s\n", read.error.c_str());
        throw Refused(fmt::format("No pudimos abrir el proyecto \"{}\": su archivo falta, está "
                                  "dañado o no se puede leer.",
                                  argument));
    }
    open.project = *read.value;
    return open;
}

} // namespace ruvo::cli
