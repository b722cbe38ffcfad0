#pragma once

// Projects made by the real program's `new` in a data folder of the test's
// own, read and changed through project.json.

#include "edit_text.h"
#include "factories.h"
#include "finders.h"
#include "program_run.h"
#include "project_json.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

using ruvo::MediaItem;
using ruvo::Project;
using ruvo::TimedLook;

inline Project readProject(const fs::path& folder) {
    return ruvo::readProjectJson(fileContents(folder / "project.json"));
}

class ProjectCommands : public ::testing::Test {
  protected:
    // A new 16:9 project of a 6 s clip and a photo; its folder.
    fs::path makeProject(const QStringList& files = {fixturePath("clip_h264.mp4"),
                                                     fixturePath("photo.jpg")}) {
        const ProgramRun run = runProgram(
            m_home.path(), QStringList{"new", "--format", "16:9", "--name", "Viaje"} + files);
        EXPECT_EQ(run.code, 0) << run.err;
        fs::path folder = run.out.substr(0, run.out.find('\n'));
        EXPECT_TRUE(fs::is_regular_file(folder / "project.json")) << run.out;
        return folder;
    }

    static void write(const fs::path& folder, const Project& project) {
        putFile(folder / "project.json", ruvo::writeProjectJson(project));
    }

    // The transition between the two clips and a title over the start.
    static void decorate(const fs::path& folder) {
        Project project = readProject(folder);
        auto& main = project.tracks[*ruvo::findMainTrack(project)].write();
        std::get<MediaItem>(main.items.front().write()).transitionOut =
            TimedLook{"dissolve", 500'000, {}};
        ASSERT_TRUE(ruvo::addTextItem(project, "Hola", 0));
        write(folder, project);
    }

    fs::path out(const char* name) const { return m_home.path() / name; }

    TempFolder m_home;
};
