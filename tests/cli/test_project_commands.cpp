// `new`, `export` and `still` on a project with a clip, a photo, a text and
// a transition, checked by ffprobe and against the preview's own drawing.

#include "frame.h"
#include "item_time.h"
#include "preview_player.h"
#include "project_fixture.h"

#include <QEventLoop>
#include <QImage>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Reads what ffprobe finds in the container and its streams. If ffprobe prints nothing, the parse
// throws and the calling test fails there.
nlohmann::json ffprobe(const fs::path& file) {
    QProcess process;
    // With -v error the log stays quiet, and the JSON comes on standard output, the one stream
    // that is parsed.
    process.start("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json",
                              QString::fromStdString(file)});
    process.waitForFinished();
    return nlohmann::json::parse(process.readAllStandardOutput().toStdString());
}

TEST_F(ProjectCommands, NewPlacesTheFilesAsThePickerImportDoes) {
    const fs::path folder = makeProject();
    const Project project = readProject(folder);
    EXPECT_EQ(project.name, "Viaje");
    EXPECT_EQ(project.canvas.width, 1920);
    EXPECT_EQ(project.media->size(), 2u);
    const auto& main = *project.tracks[*ruvo::findMainTrack(project)];
    ASSERT_EQ(main.items.size(), 2u);
    // In microseconds: 6 s of clip and 3 s of photo, one after the other on the main track.
    EXPECT_EQ(ruvo::projectDuration(project), 9'000'000);
    for (const auto& [id, media] : *project.media)
        EXPECT_TRUE(fs::is_regular_file(folder / media->path)) << media->path;
}

TEST_F(ProjectCommands, NewWithOnlyRefusedFilesMakesNothing) {
    const ProgramRun run =
        runProgram(m_home.path(), {"new", "--format", "9:16", fixturePath("empty.mp4")});
    // Refused files give exit code 1 and a message that names the file, in the interface's
    // Spanish.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("\"empty.mp4\" está vacío"), std::string::npos) << run.err;
    // This also needs the projects folder itself to exist, since is_empty throws for a missing
    // path.
    EXPECT_TRUE(fs::is_empty(m_home.path() / "data" / "Ruvo" / "projects"));
}

TEST_F(ProjectCommands, ExportWritesTheMp4TheSheetWould) {
    const fs::path folder = makeProject();
    decorate(folder);
    const ProgramRun run = runProgram(m_home.path(), {"export", QString::fromStdString(folder),
                                                      QString::fromStdString(out("viaje.mp4")),
                                                      "--quality", "720p", "--fps", "30"});
    // Stops here on failure, because the probes below need the written file.
    ASSERT_EQ(run.code, 0) << run.err;
    // Not on a terminal: each percentage on a line of its own.
    EXPECT_NE(run.err.find("\n100%\n"), std::string::npos) << run.err;
    // The canvas is 1920 wide and 720p sets the shorter side, so 1920 x 720 / 1080 gives 1280.
    EXPECT_NE(run.err.find("[export] 1280x720 avc/aac"), std::string::npos) << run.err;
    const auto probed = ffprobe(out("viaje.mp4"));
    // Exactly one video and one audio stream; the checks below rely on the video coming first.
    ASSERT_EQ(probed["streams"].size(), 2u) << probed.dump();
    EXPECT_EQ(probed["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probed["streams"][0]["width"], 1280);
    EXPECT_EQ(probed["streams"][0]["height"], 720);
    // ffprobe gives the rate as a fraction in text, so 30 fps reads "30/1".
    EXPECT_EQ(probed["streams"][0]["avg_frame_rate"], "30/1");
    EXPECT_EQ(probed["streams"][1]["codec_name"], "aac");
    // The clip's 6 s and the photo's 3 s.
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 9.0, 0.1);
}

TEST_F(ProjectCommands, AFailedExportKeepsTheFileThatWasThere) {
    const fs::path folder = makeProject();
    // Removes the items from all tracks but leaves the rest of the document as it was. The project
    // still opens, and the export then fails because there is nothing to show.
    Project project = readProject(folder);
    for (auto& track : project.tracks)
        track.write().items.clear();
    write(folder, project);
    putFile(out("viejo.mp4"), "el video de antes");
    // The project is named here by its folder name alone, where the export test above passes the
    // whole path.
    const ProgramRun run =
        runProgram(m_home.path(), {"export", QString::fromStdString(folder.filename()),
                                   QString::fromStdString(out("viejo.mp4"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("No se pudo guardar: El proyecto está vacío."), std::string::npos)
        << run.err;
    // A failed export must neither truncate nor replace the target, so the old text has to come
    // back unchanged.
    EXPECT_EQ(fileContents(out("viejo.mp4")), "el video de antes");
}

TEST_F(ProjectCommands, AnUnreadableProjectIsRefusedInPlainWords) {
    const fs::path folder = makeProject();
    // An unclosed brace is not valid JSON, so the folder is there but its document cannot be
    // parsed.
    putFile(folder / "project.json", "{roto");
    const ProgramRun run = runProgram(m_home.path(), {"still", QString::fromStdString(folder), "1",
                                                      QString::fromStdString(out("c.png"))});
    EXPECT_EQ(run.code, 1);
    // Takes the text from the last "No pudimos" to the end, so earlier output is ignored but
    // nothing may follow the message. If the words are missing, rfind gives npos and substr
    // throws, which fails the test.
    const std::string message = run.err.substr(run.err.rfind("No pudimos"));
    EXPECT_EQ(message, "No pudimos abrir el proyecto \"" + folder.string() +
                           "\": su archivo falta, está dañado o no se puede leer.\n");
    EXPECT_FALSE(fs::exists(out("c.png")));
}

// The preview player's drawing of the frame at t, at a width of 320.
QImage previewDrawing(const fs::path& folder, ruvo::Micros t) {
    // Stands in for the preview widget: a 320x180 box at pixel ratio 1, so one unit is one pixel.
    // Refresh requests are dropped without calling back, and the picture arrives through present
    // alone.
    class Surface final : public ruvo::PreviewSurface {
      public:
        QSizeF box() const override { return {320, 180}; }
        double pixelRatio() const override { return 1; }
        int requestRefresh(std::function<void()>) override { return 0; }
        void cancelRefresh(int) override {}
        // The deep copy keeps the pixels independent of the buffer the player drew into.
        void present(const QImage& frame) override { drawn = frame.copy(); }
        QImage drawn;
    } surface;
    // Resolves media straight from the project folder and replies before returning, with no error
    // set.
    ruvo::MediaSources sources([folder](const std::string&, const std::string& path, QObject*,
                                        ruvo::Reply<fs::path> reply) {
        reply({folder / path, {}});
    });
    ruvo::PreviewPlayer player(sources);
    player.setSurface(&surface);
    // The surface has to be set before this call, since it gives the size and receives the
    // picture. The loop below runs events until present has filled drawn.
    player.renderStill(ruvo::Snapshot(readProject(folder)), t);
    QEventLoop loop;
    while (surface.drawn.isNull())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    player.setSurface(nullptr);
    // Both pictures are brought to ARGB32 before the comparison, so a difference in storage format
    // does not count as a difference in drawing.
    return surface.drawn.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ProjectCommands, StillDrawsTheFrameAsThePreviewDoes) {
    const fs::path folder = makeProject();
    decorate(folder);
    // The two ways to write a time: plain seconds, and minutes with seconds and thousandths.
    // "00:05.750" is 5.75 s, or 5'750'000 microseconds.
    for (const auto& [time, micros] : {std::pair{"1.5", 1'500'000}, {"00:05.750", 5'750'000}}) {
        SCOPED_TRACE(time);
        const ProgramRun run = runProgram(
            m_home.path(), {"still", QString::fromStdString(folder), time,
                            QString::fromStdString(out("cuadro.png")), "--width", "320"});
        ASSERT_EQ(run.code, 0) << run.err;
        const QImage still = QImage(QString::fromStdString(out("cuadro.png")))
                                 .convertToFormat(QImage::Format_ARGB32);
        // From --width 320 on a 16:9 canvas: 320 x 1080 / 1920 = 180, the same box the preview
        // surface reports.
        EXPECT_EQ(still.size(), QSize(320, 180));
        // Pixel for pixel with no tolerance: the command and the preview have to draw the same
        // frame.
        EXPECT_TRUE(still == previewDrawing(folder, micros));
    }
}

} // namespace
