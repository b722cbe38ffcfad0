/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into values a test can
 * compare, next to generators whose results depend on their arguments alone. The readers go
 * through run, which returns either standard output or standard error, and differ in how they
 * parse it: JSON, PNG, raw floats or text. Exit codes are not looked at, so a tool that fails
 * shows up as empty or unparsable output. SaveFolders fills in its paths first and then builds the
 * save host from them.
 */
#include "export_fixtures.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace ruvo::exporting::fixtures {

namespace {

// The encoders' statistics would bury the test output.
const bool quietEncoders = (av_log_set_level(AV_LOG_ERROR), true);

// Returns one of the two streams: standard error when errors is true, otherwise standard output.
// waitForFinished is also false when the program could not be started, so a missing tool throws
// just as one that runs past 120 s does.
QByteArray run(const QString& program, const QStringList& arguments, bool errors) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) throw std::runtime_error("tool did not finish");
    return errors ? process.readAllStandardError() : process.readAllStandardOutput();
}

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

// The same frame number gives the same picture on every call, so a decoded frame can be compared
// with a freshly made one.
QImage testPicture(int width, int height, std::int64_t frame) {
    QImage picture(width, height, QImage::Format_RGB32);
    // The frame number seeds the noise, spread by a large multiplier so that neighbouring frames
    // get unrelated grain. Frame 0 starts from 1.
    auto noise = static_cast<std::uint32_t>(frame * 2654435761u + 1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u; // a small LCG: grain, cheaply
            // Keeps the top five bits, 0 to 31; the low bits of such a generator repeat after
            // short cycles.
            const int grain = static_cast<int>(noise >> 27);
            // Red shifts by 4 and green by 2 per frame, wrapping at 256. Blue reaches at most 127
            // + 31 = 158, so the grain cannot overflow it.
            line[x] = qRgb((x + 4 * frame) & 255, (y + 2 * frame) & 255, ((x + y) & 127) + grain);
        }
    }
    return picture;
}

Tone testTone(std::int64_t samples) {
    Tone tone;
    for (std::int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / 48000;
        tone.left.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * t)));
        tone.right.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 660 * t)));
    }
    return tone;
}

std::shared_ptr<const MemoryFile> filledFile(std::int64_t size) {
    auto file = std::make_shared<MemoryFile>();
    const std::vector<std::uint8_t> sevens(static_cast<std::size_t>(size), 7);
    file->write(0, sevens.data(), sevens.size());
    return file;
}

// The paths must be set before desktopSaveHost takes them. Videos is created here, while the data
// folder is just named.
SaveFolders::SaveFolders() {
    m_paths.appData = m_temp.path() / "data";
    m_paths.videos = m_temp.path() / "Videos";
    std::filesystem::create_directories(m_paths.videos);
    m_host = desktopSaveHost(m_paths, m_files);
}

void SaveFolders::TearDown() {
    if (QFileDialog* dialog = shownDialog()) dialog->reject();
    // No event loop runs between tests, so deletions asked for with deleteLater are carried out
    // here instead of reaching into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

nlohmann::json probe(const std::filesystem::path& file) {
    return nlohmann::json::parse(run("ffprobe",
                                     {"-v", "error", "-of", "json", "-show_format", "-show_streams",
                                      "-show_packets", qtPath(file)},
                                     false)
                                     .toStdString());
}

std::string decodeErrors(const std::filesystem::path& file) {
    // The null output decodes everything and keeps nothing, so standard error holds just the
    // errors met on the way.
    return run("ffmpeg", {"-v", "error", "-i", qtPath(file), "-f", "null", "-"}, true)
        .toStdString();
}

QImage decodedFrame(const std::filesystem::path& file, double seconds) {
    // With -ss before -i, ffmpeg seeks in the input and then decodes a single frame to PNG on
    // standard output. A time past the end yields no bytes, which makes a null image.
    return QImage::fromData(run("ffmpeg",
                                {"-v", "error", "-ss", QString::number(seconds), "-i", qtPath(file),
                                 "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"},
                                false),
                            "PNG");
}

MeasuredLoudness measuredLoudness(const std::filesystem::path& file) {
    const QString report =
        QString::fromUtf8(run("ffmpeg",
                              {"-hide_banner", "-nostats", "-i", qtPath(file), "-vn", "-af",
                               "ebur128=peak=true", "-f", "null", "-"},
                              true));
    // The summary comes last; its lines read "I: -14.0 LUFS" and "Peak: -1.2 dBFS".
    const QString summary = report.mid(report.lastIndexOf("Summary:"));
    // Reads the first number after the label in the summary. The match is case-sensitive, so
    // "Peak" skips the "True peak:" heading. Silence is reported as "-inf" and becomes -HUGE_VAL;
    // a missing value throws.
    const auto value = [&](const QString& label) {
        const QRegularExpression line(label + QStringLiteral(":\\s*(-?[0-9.]+|-inf)"));
        const QString text = line.match(summary).captured(1);
        if (text.isEmpty()) throw std::runtime_error("ebur128 gave no " + label.toStdString());
        return text == "-inf" ? -HUGE_VAL : text.toDouble();
    };
    return {value("I"), value("Peak")};
}

std::string audioPacketsDigest(const std::filesystem::path& file) {
    // Copies the packets without decoding them, so two files agree when their stored audio is the
    // same, whatever else the containers hold.
    return run("ffmpeg",
               {"-v", "error", "-i", qtPath(file), "-map", "0:a", "-c", "copy", "-f", "md5", "-"},
               false)
        .trimmed()
        .toStdString();
}

std::vector<float> decodedAudio(const std::filesystem::path& file) {
    const QByteArray raw =
        run("ffmpeg", {"-v", "error", "-i", qtPath(file), "-vn", "-f", "f32le", "-ac", "2", "-"},
            false);
    // Four bytes per float and two channels: one second at 48 kHz is 384000 bytes, or 96000
    // values. The file's own sample rate is kept, since the command sets none.
    std::vector<float> samples(static_cast<std::size_t>(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

} // namespace ruvo::exporting::fixtures
