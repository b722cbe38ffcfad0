/*
 * Decides from the first word whether the process is a subcommand or the window, and runs the
 * subcommand to its exit code; nullopt tells the caller to go on with the window. A table gives
 * each subcommand its usage, help text and function. For a known word a Qt application is made
 * first, then the fonts are loaded, and then the function runs, with its exceptions turned into
 * messages and exit codes.
 */
#include "run_command.h"

#include "command_line.h"
#include "commands.h"
#include "fonts.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace ruvo::cli {

namespace {

using Run = std::function<int(const host::Paths&, const Words&)>;

struct Subcommand {
    // Also printed in the general overview and after a usage error, not just in the help.
    const char* usage;
    const char* about;
    Run run;
};

// Built on the first call and shared from then on. Callers need the reference to this one map:
// runSubcommand compares an iterator from one call with end() from another.
const std::map<std::string, Subcommand>& subcommands() {
    static const std::map<std::string, Subcommand> table = {
        {"export",
         {"ruvo export PROYECTO SALIDA.mp4 [--quality 720p|1080p|4k] [--fps 30|60]",
          "Guarda el video del proyecto en SALIDA.mp4, como la hoja \"Guardar video\"; si falla, "
          "el archivo que había queda intacto. PROYECTO es una carpeta de proyecto o el nombre "
          "de una carpeta de la carpeta de datos.",
          exportCommand}},
        {"still",
         {"ruvo still PROYECTO TIEMPO SALIDA.png [--width ANCHO]",
          "Dibuja el cuadro del proyecto en TIEMPO (segundos, o mm:ss.fff) como la vista "
          "previa, y lo guarda como PNG.",
          stillCommand}},
        {"probe",
         {"ruvo probe ARCHIVO...",
          "Escribe, en una línea JSON por archivo, lo que la importación decide: tipo, duración, "
          "tamaño, giro, cuadros por segundo y sonido, o el motivo del rechazo.",
          [](const host::Paths&, const Words& words) { return probeCommand(words); }}},
        {"captions",
         {"ruvo captions PROYECTO [--language es|en|pt|auto] [--style ID] [--srt ARCHIVO] "
          "[--vtt ARCHIVO] [--install]",
          "Genera los subtítulos del proyecto con el modelo de voz (lo descarga solo si falta) y "
          "los escribe en SRT o WebVTT; con --install los pone en el proyecto, en un solo "
          "cambio guardado.",
          captionsCommand}},
        {"new",
         {"ruvo new --format 9:16|16:9|1:1|4:5 [--name NOMBRE] ARCHIVO...",
          "Crea un proyecto con los archivos puestos como los pone la importación, y escribe su "
          "carpeta.",
          newCommand}},
    };
    return table;
}

void printOverview(std::FILE* to) {
    std::fprintf(to, "uso: ruvo [ARCHIVO... | CARPETA_DE_PROYECTO]\n");
    // The map is sorted by name, so the list runs from captions to still, whatever the order in
    // the table.
    for (const auto& [name, subcommand] : subcommands())
        std::fprintf(to, "     %s\n", subcommand.usage);
    std::fprintf(to, "     ruvo --version\n"
                     "Sin subórdenes abre la ventana; ruvo SUBORDEN --help explica cada una.\n");
}

int runOne(const Subcommand& subcommand, const Words& words) {
    try {
        // Help is answered before the subcommand checks its arguments, so "ruvo new --help" works
        // although new demands --format and a file.
        if (readArguments(words, {}, {}).help) {
            std::printf("uso: %s\n%s\n", subcommand.usage, subcommand.about);
            return kSucceeded;
        }
    } catch (const UsageError&) {
        // Options are the subcommand's to read.
    }
    // UsageError is caught first because it is also a std::exception; in the other order wrong
    // usage would exit with 1 and without the usage line.
    try {
        return subcommand.run(host::Paths::forUser(), words);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "ruvo: %s\nuso: %s\n", error.what(), subcommand.usage);
        return kWrongUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return kRefused;
    }
}

} // namespace

std::optional<int> runSubcommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string first = argv[1];
    const auto found = subcommands().find(first);
    const bool general = first == "--help" || first == "-h" || first == "--version";
    // Other words are for the window, with Qt's own options, which take one
    // dash; what Qt leaves is refused there.
    if (found == subcommands().end() && !general) {
        // Returning the code, and not nullopt, keeps the window from opening on a mistyped option.
        if (first.starts_with("--")) return refuseUnknownOption(first);
        return std::nullopt;
    }
    // No window: drawing and fonts need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes words such as --style and --platform for itself: it gets none.
    const Words words(argv + 2, argv + argc);
    // A count of one shows Qt the program name alone. Qt keeps a reference to the count, so it is
    // a variable that outlives the application object. The words were copied out beforehand.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    host::setApplicationIdentity();
    // Before any drawing thread starts.
    render::ensureFonts();
    if (first == "--version") {
        std::printf("ruvo %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return kSucceeded;
    }
    if (general) {
        printOverview(stdout);
        return kSucceeded;
    }
    // `found` is valid here: a word missing from the table got this far only as a general option,
    // and those have returned above.
    return runOne(found->second, words);
}

int refuseUnknownOption(const std::string& word) {
    std::fprintf(stderr, "ruvo: opción desconocida: %s\n", word.c_str());
    // The overview goes to stderr here, so stdout stays empty on wrong usage.
    printOverview(stderr);
    return kWrongUsage;
}

} // namespace ruvo::cli
