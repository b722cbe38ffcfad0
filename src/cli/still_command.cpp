/*
 * Draws one frame of a project at a given time and writes it as a PNG. stillCommand() reads its
 * words, opens the project and calls drawStill(), which runs the preview player on an in-memory
 * surface and waits in an event loop for a picture or an error. The image is then encoded in
 * memory and handed to the file service.
 */
#include "command_line.h"
#include "commands.h"
#include "file_service.h"
#include "preview_player.h"
#include "project_folder.h"

#include <QBuffer>
#include <QEventLoop>

#include <fmt/format.h>

#include <limits>

namespace ruvo::cli {

namespace {

// The preview's surface without a screen: as wide as asked, as tall as the
// canvas makes it, keeping the one frame drawn.
class StillSurface final : public PreviewSurface {
  public:
    explicit StillSurface(int width) : m_width(width) {}
    QSizeF box() const override { return {double(m_width), std::numeric_limits<double>::max()}; }
    double pixelRatio() const override { return 1; }
    int requestRefresh(std::function<void()>) override { return 0; }
    void cancelRefresh(int) override {}
    // The deep copy keeps the picture after the player's own buffer is gone; it is taken before
    // presented() ends the wait.
    void present(const QImage& frame) override {
        drawn = frame.copy();
        presented();
    }

    QImage drawn;
    std::function<void()> presented = [] {};

  private:
    int m_width;
};

// The frame at t drawn by the preview player itself, at the given width.
QImage drawStill(MediaSources& sources, const Snapshot& project, Micros t, int width) {
    PreviewPlayer player(sources);
    StillSurface surface(width);
    player.setSurface(&surface);
    std::string error;
    QEventLoop loop;
    surface.presented = [&loop] { loop.quit(); };
    player.renderStill(project, t, [&](const std::string& failure) {
        error = failure;
        loop.quit();
    });
    // If renderStill() has already drawn or failed, its quit() had no effect on a loop not yet
    // running, and exec() would wait for a signal already spent.
    if (surface.drawn.isNull() && error.empty()) loop.exec();
    // The surface is declared after the player and so destroyed first; it is detached before
    // leaving, on the error path too.
    player.setSurface(nullptr);
    if (!error.empty()) throw Refused("No pudimos dibujar el cuadro: " + error);
    return surface.drawn;
}

} // namespace

int stillCommand(const host::Paths& paths, const Words& words) {
    const Arguments arguments = readArguments(words, {"width"});
    expectPositional(arguments, 3, 3);
    const Micros t = parseTime(arguments.positional[1]);
    // Made absolute so that a bare name such as a.png has a parent folder to give the file
    // service.
    const std::filesystem::path out = std::filesystem::absolute(arguments.positional[2]);
    const auto asked = arguments.value("width");
    const std::optional<int> given =
        asked ? std::optional(parseCount("width", *asked, 8192)) : std::nullopt;
    OpenProject open = openProject(paths, arguments.positional[0]);
    const int width = given.value_or(open.project->canvas.width);
    MediaSources sources(*open.store);
    const QImage frame = drawStill(sources, open.project, t, width);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "PNG");
    try {
        host::FileService({out.parent_path()})
            .writeFile(out, std::as_bytes(std::span(png.constData(), std::size_t(png.size()))));
    } catch (const std::exception& error) {
        throw Refused(fmt::format("No pudimos guardar el cuadro: {}", error.what()));
    }
    return kSucceeded;
}

} // namespace ruvo::cli
