// The subcommands' words, exit codes and what `probe` says of the media
// fixtures, from the real program.

#include "program_run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One command line with its exit code and a piece of the text it must print.
struct UsageCase {
    QStringList arguments;
    int code;
    std::string printed; // on stdout for 0, on stderr otherwise
};

TEST(CommandLine, AnswersUsageHelpAndVersionWithTheirCodes) {
    TempFolder home;
    // Code 0 is for help and version, 2 for a command line that is not accepted, and 1 for a valid
    // one whose work fails. The project "p" is never created here, yet its cases expect 2, so
    // options must be judged before the project is opened. With "nada" the options are fine and
    // the missing project gives 1.
    const std::vector<UsageCase> cases = {
        {{"--version"}, 0, "ruvo 0.1.0"},
        {{"--help"}, 0, "ruvo export PROYECTO"},
        {{"export", "--help"}, 0, "uso: ruvo export PROYECTO SALIDA.mp4"},
        {{"still", "--help"}, 0, "uso: ruvo still PROYECTO TIEMPO"},
        {{"probe", "--help"}, 0, "uso: ruvo probe ARCHIVO"},
        {{"new", "--help"}, 0, "uso: ruvo new --format"},
        {{"captions", "--help"}, 0, "uso: ruvo captions PROYECTO"},
        {{"captions", "p"}, 2, "indica --srt, --vtt o --install"},
        {{"captions", "p", "--style", "x", "--install"}, 2, "--style no admite x (usa karaoke,"},
        {{"captions", "p", "--language", "fr", "--install"}, 2, "--language no admite fr"},
        {{"--nada"}, 2, "opción desconocida: --nada"},
        {{"-x", "clip.mp4"}, 2, "opción desconocida: -x"},
        {{"export"}, 2, "uso: ruvo export"},
        {{"export", "p", "o.mp4", "--quality", "8k"}, 2, "--quality no admite 8k"},
        {{"export", "p", "o.mp4", "--fps", "24"}, 2, "--fps no admite 24"},
        {{"still", "p", "uno", "o.png"}, 2, "el tiempo uno no se entiende"},
        {{"still", "p", "1", "o.png", "--width", "0"}, 2, "--width no admite 0"},
        {{"new", "--format", "2:3", "a.mp4"}, 2, "--format no admite 2:3"},
        {{"new", "a.mp4"}, 2, "falta --format"},
        {{"probe"}, 2, "faltan argumentos"},
        {{"export", "nada", "o.mp4"}, 1, "No encontramos el proyecto \"nada\"."},
        {{"still", "nada", "1", "o.png"}, 1, "No encontramos el proyecto \"nada\"."},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(home.path(), c.arguments);
        // Names the arguments in any failure below, since all cases share the same checks.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(run.code, c.code);
        // Looks for a part of the text, so the rest of the help may change freely. The stream
        // matters too: an error printed on stdout would not be found.
        EXPECT_NE((c.code == 0 ? run.out : run.err).find(c.printed), std::string::npos)
            << run.out << run.err;
    }
}

// Expects one JSON value on each line. A line that is not JSON makes the parser throw, which fails
// the test, and empty text gives an empty list.
std::vector<nlohmann::json> lines(const std::string& text) {
    std::vector<nlohmann::json> parsed;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}

TEST(Probe, PrintsWhatTheImportDecidesForEachFile) {
    TempFolder home;
    // Each entry lists only the keys that matter for that file; other printed keys are not
    // compared. A refused file is expected to carry its message under "refusal".
    const std::vector<std::pair<const char*, nlohmann::json>> cases = {
        {"clip_h264.mp4",
         {{"kind", "video"},
          {"duration", 6.0},
          {"width", 320},
          {"height", 240},
          {"codec", "avc"},
          {"audio", true},
          {"rotation", 0},
          {"fps", 30.0}}},
        {"rotated.mp4",
         {{"kind", "video"}, {"width", 240}, {"height", 320}, {"audio", false}, {"rotation", 270}}},
        {"vp9_opus.webm", {{"kind", "video"}, {"codec", "vp9"}, {"audio", true}}},
        {"tone.mp3", {{"kind", "audio"}, {"codec", "mp3"}, {"audio", true}}},
        {"photo.jpg", {{"kind", "image"}, {"width", 200}, {"height", 100}}},
        {"empty.mp4", {{"refusal", "\"empty.mp4\" está vacío (0 bytes). Elige otro archivo."}}},
        {"notes.mov",
         {{"refusal", "No pudimos abrir \"notes.mov\": parece dañado o en un formato que este "
                      "equipo no lee."}}},
        {"falta.mp4",
         {{"refusal", "No pudimos abrir \"falta.mp4\": parece dañado o en un formato que este "
                      "equipo no lee."}}},
    };
    QStringList files;
    for (const auto& c : cases)
        files << fixturePath(c.first);
    // All files go into one run, which shows that a refusal does not stop the others: the code is
    // 1, yet there must be a line for each of the eight files.
    const ProgramRun run = runProgram(home.path(), QStringList{"probe"} + files);
    EXPECT_EQ(run.code, 1) << "a refused file fails the run";
    const auto printed = lines(run.out);
    // Stops here on a mismatch, because the loop indexes the printed lines by case number.
    ASSERT_EQ(printed.size(), cases.size()) << run.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        // Lines must follow the order of the arguments, with the path as it was given.
        EXPECT_EQ(printed[i]["file"], files[i].toStdString());
        for (const auto& [key, value] : cases[i].second.items())
            EXPECT_EQ(printed[i][key], value);
    }
    // The same good file alone gives 0, so the 1 above comes from the refused files.
    EXPECT_EQ(runProgram(home.path(), {"probe", fixturePath("clip_h264.mp4")}).code, 0);
}

} // namespace
