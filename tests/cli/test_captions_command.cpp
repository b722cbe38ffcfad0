// `captions` with the tiny test model from a loopback hub: subtitle files,
// the subtitles installed in one save, the cached model used again, and a
// project refused while a window holds its data folder.

#include "instance_lock.h"
#include "loopback_hub.h"
#include "project_fixture.h"
#include "whisper_fixtures.h"

namespace {

// Each test gets its own home folder and hub, so the program starts with no cached model and the
// request count starts afresh.
class CaptionsCommand : public ProjectCommands {
  protected:
    CaptionsCommand() {
        // The program is a separate process and learns the hub's address from its settings file.
        // The path lies under the XDG_CONFIG_HOME that runProgram sets. The hub is a member, so it
        // already exists when this body runs.
        putFile(m_home.path() / "config" / "ruvo.app" / "Ruvo.conf",
                "[speech]\nhubAddress=" + m_hub.address().toString().toStdString() + "\n");
    }

    ProgramRun captions(const fs::path& folder, const QStringList& options) {
        return runProgram(m_home.path(),
                          QStringList{"captions", QString::fromStdString(folder)} + options);
    }

    // Lies under the XDG_DATA_HOME of the run, so a lock taken here meets the one the program
    // looks for.
    fs::path dataFolder() const { return m_home.path() / "data" / "Ruvo"; }

    LoopbackHub m_hub{whisperFixture("tiny")};
};

// Goes through the tracks in order and passes over text items that are not subtitles, such as
// titles.
std::vector<const ruvo::TextItem*> subtitles(const Project& project) {
    std::vector<const ruvo::TextItem*> found;
    for (const auto& track : project.tracks)
        for (const auto& item : track->items)
            if (const auto* text = std::get_if<ruvo::TextItem>(&*item); text && text->isSubtitle)
                found.push_back(text);
    return found;
}

TEST_F(CaptionsCommand, WritesTheFilesAndInstallsTheSubtitlesInOneSave) {
    const fs::path folder = makeProject({fixturePath("clip_h264.mp4")});
    const ProgramRun run = captions(folder, {"--language", "es", "--style", "neon", "--srt",
                                             QString::fromStdString(out("v.srt")), "--vtt",
                                             QString::fromStdString(out("v.vtt")), "--install"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Descargando el modelo de voz"), std::string::npos) << run.err;
    EXPECT_NE(fileContents(out("v.srt")).find("Hola, qué tal?"), std::string::npos);
    EXPECT_TRUE(fileContents(out("v.vtt")).starts_with("WEBVTT"));
    const auto installed = subtitles(readProject(folder));
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(installed.front()->text, "Hola, qué tal?");

    // The model is cached now: nothing more is asked of the hub.
    const int asked = m_hub.requests;
    // This run names no language and must still write the same subtitles as the one that asked for
    // Spanish.
    const ProgramRun again = captions(folder, {"--srt", QString::fromStdString(out("w.srt"))});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(m_hub.requests, asked);
    EXPECT_EQ(fileContents(out("w.srt")), fileContents(out("v.srt")));
}

TEST_F(CaptionsCommand, RefusesToInstallWhileAWindowHoldsTheDataFolder) {
    const fs::path folder = makeProject({fixturePath("clip_h264.mp4")});
    const std::string before = fileContents(folder / "project.json");
    // Held in a variable until the test ends, so the folder stays locked during the whole run.
    const auto window = ruvo::host::lockDataFolder(dataFolder());
    const ProgramRun run = captions(folder, {"--install"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Ruvo está abierto y puede tener este proyecto en pantalla"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fileContents(folder / "project.json"), before);
    // The refusal comes before the model is requested, so a blocked install costs no download.
    EXPECT_EQ(m_hub.requests, 0);
}

TEST_F(CaptionsCommand, AMissingModelThatCannotBeFetchedFailsWithTheWindowsMessage) {
    const fs::path folder = makeProject({fixturePath("clip_h264.mp4")});
    // Set before the run, so the very first attempt to fetch the model lacks this file.
    m_hub.faults = {{"config.json", LoopbackHub::Fault::Missing}};
    const ProgramRun run = captions(folder, {"--srt", QString::fromStdString(out("v.srt"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("No se pudo descargar el modelo de voz."), std::string::npos) << run.err;
    // A failed run must not leave a subtitle file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(out("v.srt")));
}

} // namespace
