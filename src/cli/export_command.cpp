/*
 * Exports a project to a video held in memory and writes it to the output path only once the
 * export has succeeded, so a failed export never touches that path. Quality and frame rate are
 * checked before the project is opened. The export answers through callbacks, which await turns
 * into a plain result while the event loop runs.
 */
#include "command_line.h"
#include "commands.h"
#include "export_video.h"
#include "media_sources.h"
#include "progress_line.h"
#include "project_folder.h"
#include "save_exported_video.h"

#include <QElapsedTimer>
#include <QtDebug>

#include <fmt/format.h>

namespace ruvo::cli {

namespace {

int shortSideOf(const std::string& quality) {
    const std::string chosen = oneOf("quality", quality, {"720p", "1080p", "4k"});
    // The last branch can only be "4k", since oneOf lets nothing else through.
    return chosen == "720p" ? 720 : chosen == "1080p" ? 1080 : 2160;
}

} // namespace

int exportCommand(const host::Paths& paths, const Words& words) {
    const Arguments arguments = readArguments(words, {"quality", "fps"});
    expectPositional(arguments, 2, 2);
    exporting::ExportOptions options;
    options.shortSide = shortSideOf(arguments.value("quality").value_or("1080p"));
    // oneOf leaves only "30" and "60", so stoi cannot fail.
    options.fps = std::stoi(oneOf("fps", arguments.value("fps").value_or("30"), {"30", "60"}));
    const std::filesystem::path out = std::filesystem::absolute(arguments.positional[1]);
    OpenProject open = openProject(paths, arguments.positional[0]);

    ProgressLine progress;
    options.onProgress = [&progress](double fraction) { progress.report(fraction); };
    options.signal = std::make_shared<std::atomic<bool>>(false);
    MediaSources sources(*open.store);
    QElapsedTimer elapsed;
    elapsed.start();
    // Success and failure arrive through separate callbacks, so each holds its own copy of the
    // reply. One fills the value, the other only the error text.
    const auto run =
        await<exporting::ExportResult>([&](QObject*, Reply<exporting::ExportResult> reply) {
            exporting::exportVideo(
                sources, *open.project, std::move(options),
                [reply](exporting::ExportResult result) {
                    reply({std::move(result), {}});
                },
                [reply](exporting::ExportFailure failure) {
                    reply({std::nullopt, failure.message.toStdString()});
                });
        });
    // Ends the percentage line first, so that the message or summary below starts on a line of its
    // own.
    progress.finish();
    if (!run.ok()) throw Refused("No se pudo guardar: " + run.error);
    // The time is taken here, in milliseconds turned into seconds, and so leaves out the writing
    // of the file.
    qInfo().noquote() << exporting::exportSummary(*run.value, elapsed.elapsed() / 1000.0);
    try {
        exporting::writeChosenFile(out, run.value->bytes);
    } catch (const std::exception& error) {
        throw Refused(fmt::format("No se pudo guardar: {}", error.what()));
    }
    return kSucceeded;
}

} // namespace ruvo::cli
