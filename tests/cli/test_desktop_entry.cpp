// The desktop entry offers the program for every kind of file the import
// takes, and passes the files on; desktop-file-validate accepts it.

#include "import.h"
#include "program_run.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString entryFile() {
    return QStringLiteral(RUVO_SOURCE_DIR "/packaging/app.ruvo.Ruvo.desktop");
}

// The value of a key of the entry's one group, as written.
QString entryKey(const QString& key) {
    QFile entry(entryFile());
    EXPECT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) return line.mid(prefix.size());
    return {};
}

TEST(DesktopEntry, DeclaresTheTypesOfEveryFileTheImportTakes) {
    const QStringList declared = entryKey(QStringLiteral("MimeType")).split(QLatin1Char(';'));
    for (const char* name : {"clip_h264.mp4", "vp9_opus.webm", "hevc.mov", "prores.mov",
                             "late_video.mkv", "tone.mp3", "tone.wav", "tone.flac", "tone.ogg",
                             "tone.m4a", "photo.jpg", "alpha.png", "still.webp", "still.gif"}) {
        SCOPED_TRACE(name);
        const auto file = ruvo::pickNamedFile(fixturePath(name).toStdString());
        ASSERT_TRUE(ruvo::decideFile(file).media) << "the import takes it";
        EXPECT_TRUE(declared.contains(QString::fromStdString(file.type))) << file.type;
    }
}

TEST(DesktopEntry, TakesFilesAndValidates) {
    EXPECT_EQ(entryKey(QStringLiteral("Exec")), QStringLiteral("ruvo %F"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entryFile()});
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    EXPECT_EQ(validate.readAllStandardOutput(), QByteArray());
}

} // namespace
