/*
 * Runs the captions job on a project inside a local event loop, writes the subtitles it makes as
 * SRT or WebVTT and, with --install, saves them into the project. The options are checked before
 * the project is opened, so wrong usage ends before any speech work; what they leave out comes
 * from the captions preferences. The files are written before the project is saved: a file that
 * cannot be written stops the save, while a failed save leaves the files in place.
 */
#include "caption_building.h"
#include "captions_job.h"
#include "captions_preferences.h"
#include "command_line.h"
#include "commands.h"
#include "file_service.h"
#include "host_error.h"
#include "instance_lock.h"
#include "progress_line.h"
#include "project_folder.h"
#include "speech_worker.h"
#include "subtitle_files.h"

#include <QEventLoop>

#include <fmt/format.h>

#include <cstdio>

namespace ruvo::cli {

namespace {

// The language ids of the captions panel by their short codes; "auto"
// detects.
std::optional<std::string> languageOf(const std::string& code) {
    const std::string chosen = oneOf("language", code, {"es", "en", "pt", "auto"});
    if (chosen == "auto") return std::nullopt;
    // oneOf has thrown for any other word, so the last branch can only be "pt".
    return chosen == "es" ? "spanish" : chosen == "en" ? "english" : "portuguese";
}

// The accepted ids are read from the preset table, so a preset added there is accepted here and
// named in the error without a change to this function.
std::string styleOf(const std::string& id) {
    std::vector<std::string> ids;
    for (const auto& preset : captions::captionPresets)
        ids.emplace_back(preset.id);
    return oneOf("style", id, ids);
}

// A window on the data folder may have the project open and would save
// over the subtitles, or be saved over: so the data folder's lock is held
// while the subtitles go in.
std::unique_ptr<QLockFile> holdDataFolder(const host::Paths& paths) {
    try {
        return host::lockDataFolder(paths.appData);
    } catch (const host::HostError& error) {
        // The cause goes to stderr because the refusal below has one fixed text for every
        // HostError.
        std::fprintf(stderr, "[subtítulos] %s\n", error.what());
        throw Refused("Ruvo está abierto y puede tener este proyecto en pantalla: cierra la "
                      "ventana de Ruvo y vuelve a intentarlo.");
    }
}

void writeSubtitles(const std::optional<std::string>& file, const Project& project,
                    captions::SubtitleFormat format) {
    // The caller passes both formats without testing them; an option that was not given ends here.
    if (!file) return;
    // A bare name such as "a.srt" has an empty parent path; made absolute, it gives the current
    // folder, over which the file service is built.
    const std::filesystem::path path = std::filesystem::absolute(*file);
    try {
        host::FileService({path.parent_path()})
            .writeTextFile(path, captions::subtitleFile(project, format));
    } catch (const std::exception& error) {
        throw Refused(fmt::format("No pudimos guardar los subtítulos: {}", error.what()));
    }
}

// Runs the job to its end; throws Refused with its message when it fails.
Snapshot runJob(MediaSources& sources, const Snapshot& project,
                const captions::CaptionsPreferences& choices) {
    // The job puts its result in this store, from which it is read back at the end. Store and
    // speech service are declared before the job so that they outlive it.
    EditorStore editor;
    editor.open(project);
    captions::SpeechService speech(&captions::defaultSpeechWorkerOptions);
    captions::CaptionsJob job(editor, sources, speech, {});
    ProgressLine progress;
    QString phase;
    QEventLoop loop;
    // The loop is the connection's context, so the connection ends with it, before the phase and
    // the progress line that the lambda refers to are destroyed.
    QObject::connect(&job, &captions::CaptionsJob::stateChanged, &loop, [&] {
        if (job.status() != QLatin1String("running")) return loop.quit();
        if (job.phase() != phase) {
            // Closing the line also forgets the last percentage, so a phase that starts at the
            // figure the previous one ended on still shows it.
            progress.finish();
            phase = job.phase();
            std::fprintf(stderr, "%s\n", qPrintable(job.currentPhaseText()));
        }
        progress.report(job.k());
    });
    job.start(choices.language, choices.style, choices.y);
    // The job may end inside start(). The quit() called then has no effect on a loop not yet
    // running, and exec() would wait forever.
    if (job.status() == QLatin1String("running")) loop.exec();
    progress.finish();
    if (job.status() != QLatin1String("done")) throw Refused(job.message().toStdString());
    return *editor.project();
}

} // namespace

int captionsCommand(const host::Paths& paths, const Words& words) {
    const Arguments arguments =
        readArguments(words, {"language", "style", "srt", "vtt"}, {"install"});
    expectPositional(arguments, 1, 1);
    captions::CaptionsPreferences choices = captions::readCaptionsPreferences();
    // Leaving the option out keeps the preferred language, while "auto" replaces it with nullopt.
    if (const auto language = arguments.value("language")) choices.language = languageOf(*language);
    if (const auto style = arguments.value("style")) choices.style = styleOf(*style);
    const bool install = arguments.flags.count("install") > 0;
    if (!install && !arguments.value("srt") && !arguments.value("vtt"))
        throw UsageError("indica --srt, --vtt o --install");
    OpenProject open = openProject(paths, arguments.positional[0]);
    // Kept until the command returns, so it covers both the job and the save. It stays null
    // without --install or for a project outside the data folder.
    const auto lock = install && open.inDataFolder ? holdDataFolder(paths) : nullptr;

    MediaSources sources(*open.store);
    const Snapshot captioned = runJob(sources, open.project, choices);
    writeSubtitles(arguments.value("srt"), *captioned, captions::SubtitleFormat::Srt);
    writeSubtitles(arguments.value("vtt"), *captioned, captions::SubtitleFormat::WebVtt);
    if (!install) return kSucceeded;
    const auto saved = await<std::monostate>([&](QObject* context, Reply<std::monostate> reply) {
        open.store->save(captioned, context, std::move(reply));
    });
    if (!saved.ok()) throw Refused("No pudimos guardar el proyecto: " + saved.error);
    return kSucceeded;
}

} // namespace ruvo::cli
