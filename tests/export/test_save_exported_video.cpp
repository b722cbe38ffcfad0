// Naming and saving an exported video, through the real save dialog on the
// offscreen platform and real files.

#include "export_file_name.h"
#include "export_fixtures.h"
#include "file_service.h"
#include "save_exported_video.h"
#include "small_disk.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace ruvo::exporting {
namespace {

using fixtures::shownDialog;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs of spaces become one underscore, with none at the ends, and other signs are dropped. A tab
// is dropped too, not treated as a space, so "hola\tmundo" closes up. A name with nothing left
// becomes Ruvo. The bold letters take two UTF-16 units each, so testing single QChars would lose
// them.
TEST(ExportFileName, KeepsLettersNumbersAndJoinsWords) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Mi viaje: día 1!"), QStringLiteral("Mi_viaje_día_1.mp4")},
        {QStringLiteral("Intro 2024 (final)"), QStringLiteral("Intro_2024_final.mp4")},
        {QStringLiteral(""), QStringLiteral("Ruvo.mp4")},
        {QStringLiteral(" !?¿ ,;. "), QStringLiteral("Ruvo.mp4")},
        {QStringLiteral("  a    b  "), QStringLiteral("a_b.mp4")},
        {QStringLiteral("東京 ٣ Ωmega"), QStringLiteral("東京_٣_Ωmega.mp4")},
        {QStringLiteral("a_b-c"), QStringLiteral("a_b-c.mp4")},
        {QStringLiteral("😀 hola\tmundo"), QStringLiteral("holamundo.mp4")},
        {QStringLiteral("𝐀𝐁 c"), QStringLiteral("𝐀𝐁_c.mp4")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(exportFileName(name), expected) << name.toStdString();
}

// Decoding is all or nothing: "50%25 y 7%zz" keeps its valid %25 because %zz is malformed, and %FF
// stays because it is not valid UTF-8. For content addresses the provider decides the folder's
// label, and the file name comes from the second argument, not from the address.
TEST(SavedLabel, ContentAddressesAndPercentDecoding) {
    const QString name = QStringLiteral("Mi_viaje.mp4");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("C:\\Users\\usuario\\Videos\\mi video.mp4"),
         QStringLiteral("C:\\Users\\usuario\\Videos\\mi video.mp4")},
        {QStringLiteral("/home/u/mi%20video.mp4"), QStringLiteral("/home/u/mi video.mp4")},
        {QStringLiteral("/home/u/caf%C3%A9.mp4"), QStringLiteral("/home/u/café.mp4")},
        {QStringLiteral("/home/u/100%.mp4"), QStringLiteral("/home/u/100%.mp4")},
        {QStringLiteral("/home/u/50%25 y 7%zz.mp4"), QStringLiteral("/home/u/50%25 y 7%zz.mp4")},
        {QStringLiteral("/home/u/%FF.mp4"), QStringLiteral("/home/u/%FF.mp4")},
        {QStringLiteral("content://com.android.providers.downloads.documents/document/otro.mp4"),
         QStringLiteral("Descargas / Mi_viaje.mp4")},
        {QStringLiteral("content://com.android.externalstorage/Downloads/x.mp4"),
         QStringLiteral("La carpeta que elegiste / Mi_viaje.mp4")},
    };
    for (const auto& [chosen, label] : cases)
        EXPECT_EQ(savedLabel(chosen, name), label) << chosen.toStdString();
}

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Saves a fixed video through the host that the base fixture sets up and records the outcome.
// save() only opens the dialog; the result arrives when a test accepts it with choose() or rejects
// it. Tests that swap askPath get the result, if any, without a dialog.
class SaveExportedVideo : public fixtures::SaveFolders {
  protected:
    // The clock is fixed because the fallback file's name carries the milliseconds.
    SaveExportedVideo() {
        m_host.now = [] { return std::chrono::system_clock::time_point(1772600767123ms); };
    }

    // Both callbacks raise the same counter, so a count of 1 proves that exactly one of them ran,
    // once. A success without a value means the user cancelled.
    void save() {
        saveExportedVideo(
            m_host, m_bytes, QStringLiteral("Mi_viaje.mp4"),
            [this](std::optional<SavedVideo> saved) {
                ++m_calls;
                m_saved = std::move(saved);
            },
            [this](QString message) {
                ++m_calls;
                m_failure = std::move(message);
            });
    }

    // Plays the user: picks path in the shown dialog and presses Save.
    void choose(const fs::path& path) {
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(qtPath(path));
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    }

    // Larger than one block of the memory file.
    VideoBytes m_bytes = fixtures::filledFile(5'000'000);
    // What the saved file must hold, byte for byte: the contents of m_bytes as a string.
    const std::string m_written = std::string(5'000'000, '\7');
    // Empty when nothing was saved, so tests can compare it without first checking m_saved.
    std::optional<QString> label() const {
        return m_saved ? std::optional(m_saved->label) : std::nullopt;
    }

    int m_calls = 0;
    std::optional<SavedVideo> m_saved;
    QString m_failure;
};

TEST_F(SaveExportedVideo, DialogStartsInVideosWithTheMp4Filter) {
    save();
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), qtPath(m_paths.videos));
    EXPECT_EQ(dialog->selectedFiles(), QStringList{qtPath(m_paths.videos / "Mi_viaje.mp4")});
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Video MP4 (*.mp4)")});
    // Showing the dialog is not yet an answer, so neither callback may have run.
    EXPECT_EQ(m_calls, 0);
}

TEST_F(SaveExportedVideo, WritesTheChosenFileAndLabelsItDecoded) {
    const std::pair<std::string, QString> cases[] = {
        {"mi%20video.mp4", QStringLiteral("mi video.mp4")},
        {"100%.mp4", QStringLiteral("100%.mp4")},
    };
    for (const auto& [name, label] : cases) {
        m_calls = 0;
        save();
        const fs::path chosen = m_paths.videos / name;
        choose(chosen);
        EXPECT_EQ(m_calls, 1);
        // The loop's label hides the member function, hence this->. Only the label is decoded: the
        // file on disk keeps the name as chosen, with %20 in it.
        EXPECT_EQ(this->label(), qtPath(m_paths.videos) + QStringLiteral("/") + label);
        EXPECT_EQ(m_saved->file, chosen);
        EXPECT_EQ(m_saved->notice, "");
        EXPECT_EQ(fileContents(chosen), m_written);
    }
    // Two saves leave exactly two files, so no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_paths.videos), fs::directory_iterator()), 2);
}

TEST_F(SaveExportedVideo, CancellingWritesNothing) {
    save();
    shownDialog()->reject();
    EXPECT_EQ(m_calls, 1);
    EXPECT_EQ(label(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(m_paths.videos));
    // Cancelling must not take the fallback path either, which would have created this folder.
    EXPECT_FALSE(fs::exists(m_paths.appData));
}

TEST_F(SaveExportedVideo, WithoutVideosFolderTheDialogOffersTheBareName) {
    m_paths.videos.clear();
    std::optional<fs::path> offered;
    // The host is made again from the paths without a videos folder. Its askPath then only notes
    // the path offered and never answers, so no outcome is expected.
    m_host = desktopSaveHost(m_paths, m_files);
    m_host.askPath = [&](const fs::path& defaultPath, auto) { offered = defaultPath; };
    save();
    EXPECT_EQ(offered, fs::path("Mi_viaje.mp4"));
}

// A dialog that cannot be shown, and a chosen file that cannot be written,
// both end in the application's exports folder, and the user is told why.
TEST_F(SaveExportedVideo, FallsBackIntoTheAppFolderAndSaysWhy) {
    // The fallback name is the file's stem, an underscore and the milliseconds of the fixed clock.
    const fs::path expected = m_paths.appData / "exports" / "Mi_viaje_1772600767123.mp4";
    // The first case throws before any dialog exists; the second chooses a file in a folder that
    // does not exist.
    const std::pair<std::function<void()>, QString> failures[] = {
        {[&] {
             m_host.askPath = [](const fs::path&, auto) { throw host::HostError("sin ventana"); };
             save();
         },
         "No se pudo mostrar la ventana para guardar: sin ventana"},
        {[&] {
             save();
             choose(m_paths.videos / "falta" / "x.mp4");
         },
         "No se pudo escribir el archivo " + qtPath(m_paths.videos / "falta" / "x.mp4") +
             ": No existe ese archivo o carpeta"},
    };
    for (const auto& [fail, why] : failures) {
        m_calls = 0;
        // A new host for each case, or the throwing askPath of the first would still be in place
        // for the second. The new host has its own clock, so that is fixed again.
        m_host = desktopSaveHost(m_paths, m_files);
        m_host.now = [] { return std::chrono::system_clock::time_point(1772600767123ms); };
        // Removed so that each case has to write the fallback file itself and cannot pass on the
        // one left by the case before.
        fs::remove_all(m_paths.appData);
        fail();
        EXPECT_EQ(m_calls, 1);
        EXPECT_EQ(label(), qtPath(expected));
        EXPECT_EQ(m_saved->file, expected);
        EXPECT_EQ(m_saved->notice, why + ". Tu video quedó guardado en la carpeta de la app:");
        EXPECT_EQ(fileContents(expected), m_written);
    }
}

// Global because Qt's message handler is a plain function pointer, so the lambda installed below
// cannot capture anything.
QStringList g_warnings;

// Saving over a video the user chose, on a disk too full for the new one:
// the old video stays whole, no temporary file is left beside it, and the
// console says it was the write that failed.
TEST_F(SaveExportedVideo, AFullDiskKeepsTheChosenFilesVideo) {
    SmallDisk disk(4 * 1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    const fs::path chosen = disk.path() / "viejo.mp4";
    const std::string old(1'000'000, 'v');
    putFile(chosen, old);
    // Leaves 524288 bytes free. Even with the old video's 1,000,000 given back, the new 5,000,000
    // would not fit.
    disk.fillLeaving(512 * 1024);
    g_warnings.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Other Qt messages may come while the dialog is open; only those with the
            // application's own prefix count.
            if (text.startsWith("[guardar]")) g_warnings.append(text);
        });
    save();
    // The user confirms replacing the old video.
    shownDialog()->setOption(QFileDialog::DontConfirmOverwrite);
    choose(chosen);
    qInstallMessageHandler(previous);

    EXPECT_EQ(fileContents(chosen), old);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.path()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing. The list must hold
    // just the filler and the old video.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"relleno", "viejo.mp4"}));
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].startsWith(
        "[guardar] no se pudo escribir el archivo elegido, uso la carpeta de la app: "
        "No se pudo escribir el archivo " +
        qtPath(chosen)))
        << g_warnings[0].toStdString();
    EXPECT_EQ(label(), qtPath(m_paths.appData / "exports" / "Mi_viaje_1772600767123.mp4"));
    EXPECT_EQ(m_saved->notice, "No se pudo escribir el archivo " + qtPath(chosen) +
                                   ": No hay espacio en el disco. Tu video quedó guardado en la "
                                   "carpeta de la app:");
}

// The application's folder on the same full disk: the message names the
// file the user chose and both reasons, in Spanish, and not the folder of
// the program's own.
TEST_F(SaveExportedVideo, AFullDiskForBothSaysWhichFileAndWhy) {
    SmallDisk disk(4 * 1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    m_paths.appData = disk.path() / "datos";
    // This service is given the disk's folder as well, so that the fallback fails for lack of
    // space and not because of where the folder lies. It is local, so the host may use it only
    // within this test.
    const host::FileService files({disk.path(), m_temp.path()});
    m_host = desktopSaveHost(m_paths, files);
    disk.fillLeaving(512 * 1024);
    save();
    const fs::path chosen = disk.path() / "elegido.mp4";
    choose(chosen);
    EXPECT_EQ(m_calls, 1);
    EXPECT_FALSE(m_saved.has_value());
    EXPECT_EQ(m_failure, "No se pudo escribir el archivo " + qtPath(chosen) +
                             ": No hay espacio en el disco. Tampoco se pudo guardar en la carpeta "
                             "de la app: No hay espacio en el disco.");
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(SaveExportedVideo, AFailingFallbackReachesTheCaller) {
    // This service is given a folder that does not contain the application's, so the fallback
    // fails too. The host takes its address, so it must live until save() is done.
    const host::FileService elsewhere({m_temp.path() / "otra"});
    m_host.files = &elsewhere;
    m_host.askPath = [](const fs::path&, auto) { throw host::HostError("sin ventana"); };
    save();
    EXPECT_EQ(m_calls, 1);
    EXPECT_FALSE(m_failure.isEmpty());
    EXPECT_FALSE(m_saved.has_value());
}

} // namespace
} // namespace ruvo::exporting
