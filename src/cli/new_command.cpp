/*
 * Creates a project from the named files and prints its folder. The empty project is saved first,
 * the files are copied under its id, and only when all the copies have ended is the imported
 * content applied and saved again. If no file is taken or a copy fails, the project is removed.
 * Each asynchronous step is waited for with await, so the steps run strictly in this order.
 */
#include "command_line.h"
#include "commands.h"
#include "factories.h"
#include "import.h"
#include "project_folder.h"
#include "project_name.h"

#include <QDateTime>

#include <fmt/format.h>

#include <cstdio>

namespace ruvo::cli {

namespace {

// Waits for the store's reply. `failure` is joined directly to the store's error, so it has to end
// with its own colon and space.
void save(DesktopProjectStore& store, const Snapshot& project, const char* failure) {
    const auto saved = await<std::monostate>([&](QObject* context, Reply<std::monostate> reply) {
        store.save(project, context, std::move(reply));
    });
    if (!saved.ok()) throw Refused(failure + saved.error);
}

// A project that took no file leaves nothing behind, as the editor does
// with a new project left untouched.
void removeUntouched(DesktopProjectStore& store, const Snapshot& project) {
    // The outcome is ignored: the caller is already ending with a failure of its own, and that is
    // the one to report.
    await<std::monostate>([&](QObject* context, Reply<std::monostate> reply) {
        store.remove(project->id, context, std::move(reply));
    });
}

} // namespace

int newCommand(const host::Paths& paths, const Words& words) {
    const Arguments arguments = readArguments(words, {"format", "name"});
    // The largest size_t stands for no upper limit.
    expectPositional(arguments, 1, std::size_t(-1));
    const auto format = arguments.value("format");
    if (!format) throw UsageError("falta --format");
    // Called only for its exception; the value is already at hand.
    oneOf("format", *format, {"9:16", "16:9", "1:1", "4:5"});
    const QDateTime now = QDateTime::currentDateTime();
    const std::string name = arguments.value("name").value_or(newProjectName(now).toStdString());
    std::vector<PickedFile> files;
    for (const auto& file : arguments.positional)
        files.push_back(pickNamedFile(file));

    auto store = dataFolderStore(paths);
    const Snapshot created = createProject(name, *format);
    save(*store, created, "No pudimos crear el proyecto: ");
    MediaSources sources(*store);
    // The id is captured by value but the store by reference, so the store must outlive every
    // copy. Waiting for the copies further down ensures that.
    CopyMedia copy = [&store, id = created->id](const std::string& path,
                                                const std::filesystem::path& source,
                                                std::shared_ptr<const std::atomic<bool>> cancelled,
                                                QObject* context, Reply<std::monostate> reply) {
        store->copyMedia(id, path, source, context, std::move(reply), std::move(cancelled));
    };
    // The copies report to it after the import has replied.
    QObject importing;
    const auto imported = await<ImportResult>([&](QObject*, Reply<ImportResult> reply) {
        importFiles(sources, std::move(copy), files, 0, ImportTarget::main, &importing,
                    [reply = std::move(reply)](ImportResult result) {
                        reply({std::move(result), {}});
                    });
    });
    // Read without a check because the reply above always carries a value; files that were not
    // taken show in the count and the warnings.
    const ImportResult& result = *imported.value;
    for (const auto& warning : result.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    // Waited for even when nothing was imported, so that the removal below does not run while a
    // copy is still writing, and the saved project does not name unfinished files.
    const auto copied = await<std::monostate>([&](QObject*, Reply<std::monostate> reply) {
        result.copies->then([reply = std::move(reply)](const Done& done) { reply(done); });
    });
    if (result.count <= 0 || !copied.ok()) {
        removeUntouched(*store, created);
        // The warnings are already on stderr, so the exit code is enough.
        if (result.count <= 0) return kRefused;
        throw Refused("No pudimos copiar un archivo al proyecto: " + copied.error);
    }
    // The edits go into a copy; `created` stays as it was and still gives the id after this copy
    // has been moved into the save.
    Project project = *created;
    result.apply(project);
    project.updatedAt = isoTimestamp(std::chrono::system_clock::now());
    save(*store, Snapshot(std::move(project)), "No pudimos guardar el proyecto: ");
    std::printf("%s\n", (store->root() / created->id).c_str());
    return kSucceeded;
}

} // namespace ruvo::cli
