/*
 * Saving runs as a chain of callbacks: saveExportedVideo asks the host for a path, its
 * continuation writes the file, and a failure at either step goes through fallBack to the
 * application's folder. The outcome is reported through done or failed, not by a return value. The
 * continuation holds copies of the host, the callbacks and the shared pointer to the bytes, so it
 * can run after saveExportedVideo has returned. Dialog, clock and file access arrive through
 * SaveHost, which desktopSaveHost fills with the real dialog and clock.
 */
#include "save_exported_video.h"

#include "export_file_name.h"
#include "file_service.h"
#include "save_dialog.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QtDebug>

#include <cctype>

namespace ruvo::exporting {

namespace fs = std::filesystem;

namespace {

// Passes through the bytes of the file system's encoding, as qtPath does on the way back, so both
// directions agree on names that are not ASCII.
fs::path stdPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString qtPath(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

fs::path defaultPathFor(const host::Paths& paths, const QString& fileName) {
    if (paths.videos.empty()) return stdPath(fileName);
    return host::join(paths.videos, {QFile::encodeName(fileName).toStdString()});
}

// Every %XX as the byte it encodes, read as UTF-8; nothing when a % starts
// no such sequence or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString& text) {
    // Works on bytes because one character may take several sequences: "%C3%B1" gives the bytes C3
    // and B1, which only together read as "ñ".
    const QByteArray utf8 = text.toUtf8();
    QByteArray decoded;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            decoded.append(utf8[i]);
            continue;
        }
        // Both digits must exist before they are read: in "50%" the sign is at 2 and the size is
        // 3, so 4 >= 3 ends the decoding. The casts matter because isxdigit is undefined for the
        // negative values a signed char gives to bytes above 127.
        if (i + 2 >= utf8.size() || !std::isxdigit(static_cast<unsigned char>(utf8[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(utf8[i + 2])))
            return std::nullopt;
        decoded.append(static_cast<char>(utf8.mid(i + 1, 2).toInt(nullptr, 16)));
        // Steps over the two digits; the loop's own increment passes the sign. Decoded bytes are
        // not read again, so "%2541" becomes "%41" and not "A".
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString result = decoder(decoded);
    // The decoder replaces bad bytes instead of stopping, so a sequence such as "%FF" shows up
    // only in this flag.
    if (decoder.hasError()) return std::nullopt;
    return result;
}

// Into the application's "exports" folder, under the file name's stem, "_"
// and the time in milliseconds. Throws what writing throws.
fs::path saveInAppFolder(const SaveHost& host, const VideoBytes& bytes, const QString& fileName) {
    const fs::path folder = host::join(host.paths.appData, {"exports"});
    host.files->makeDirectory(folder);
    // The time in the name gives repeated saves of one title separate files, as long as they fall
    // in different milliseconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(host.now().time_since_epoch())
            .count();
    const QString stored = QStringLiteral("%1_%2.mp4").arg(withoutMp4Suffix(fileName)).arg(millis);
    const fs::path path = host::join(folder, {QFile::encodeName(stored).toStdString()});
    host.files->writeFileFromStream(path, bytes->reader());
    return path;
}

// The system's reason for a failure, without the path it names: the
// application's own folders stay out of what the user reads.
QString reasonOf(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for other exceptions; the empty reason then
    // makes fallBack leave out the ": " part.
    const auto* hostError = dynamic_cast<const host::HostError*>(&error);
    return hostError ? QString::fromStdString(hostError->reason()) : QString();
}

// `why` says which step failed and why, in Spanish, for the user; the
// console gets `cause` and the whole error.
void fallBack(const SaveHost& host, const VideoBytes& bytes, const QString& fileName,
              const char* cause, const QString& why,
              const std::function<void(std::optional<SavedVideo>)>& done,
              const std::function<void(QString)>& failed) {
    // why must come without a final full stop, since both messages below continue it with ". ".
    qWarning().noquote() << "[guardar]" << cause << "uso la carpeta de la app:" << why;
    fs::path saved;
    // Only the write is guarded: an exception thrown by done must not be reported as a failed
    // save.
    try {
        saved = saveInAppFolder(host, bytes, fileName);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[guardar] tampoco se pudo en la carpeta de la app:" << e.what();
        const QString reason = reasonOf(e);
        failed(why + QStringLiteral(". Tampoco se pudo guardar en la carpeta de la app") +
               (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + u'.');
        return;
    }
    done(SavedVideo{qtPath(saved), saved,
                    why + QStringLiteral(". Tu video quedó guardado en la carpeta de la app:")});
}

} // namespace

// The result keeps a copy of paths but only the address of files, so the service must outlive
// every copy of the host, including the one a pending dialog holds.
SaveHost desktopSaveHost(const host::Paths& paths, const host::FileService& files) {
    return {paths, &files,
            [](const fs::path& defaultPath, std::function<void(std::optional<fs::path>)> done) {
                host::SaveDialog::ask(nullptr, QStringLiteral("Guardar video"), defaultPath,
                                      QStringLiteral("Video MP4"), {QStringLiteral("*.mp4")},
                                      std::move(done));
            },
            [] { return std::chrono::system_clock::now(); }};
}

void writeChosenFile(const fs::path& path, const VideoBytes& bytes) {
    // A service made for this one folder, because host.files is only required to allow the
    // application's data folder.
    host::FileService({path.parent_path()}).writeFileFromStream(path, bytes->reader());
}

QString savedLabel(const QString& chosen, const QString& fileName) {
    if (chosen.startsWith(QLatin1String("content://"))) {
        return chosen.contains(QLatin1String("downloads"))
                   ? QStringLiteral("Descargas / %1").arg(fileName)
                   : QStringLiteral("La carpeta que elegiste / %1").arg(fileName);
    }
    // A plain name with a stray sign, such as "50%.mp4", does not decode and is shown as it
    // stands.
    return percentDecoded(chosen).value_or(chosen);
}

void saveExportedVideo(const SaveHost& host, VideoBytes bytes, const QString& fileName,
                       std::function<void(std::optional<SavedVideo>)> done,
                       std::function<void(QString message)> failed) {
    auto chosen = [host, bytes, fileName, done, failed](std::optional<fs::path> path) {
        // An empty path means the user cancelled, which is an outcome of its own and not a
        // failure, so there is no fallback.
        if (!path) return done(std::nullopt);
        try {
            // The user picked this file in the dialog; the error names the
            // file and says why.
            writeChosenFile(*path, bytes);
        } catch (const std::exception& e) {
            return fallBack(host, bytes, fileName, "no se pudo escribir el archivo elegido,",
                            QString::fromUtf8(e.what()), done, failed);
        }
        done(SavedVideo{savedLabel(qtPath(*path), fileName), *path, {}});
    };
    try {
        // chosen copied done and failed when it was made, so moving it away leaves both usable in
        // the handler below.
        host.askPath(defaultPathFor(host.paths, fileName), std::move(chosen));
    } catch (const std::exception& e) {
        fallBack(host, bytes, fileName, "diálogo no disponible,",
                 QStringLiteral("No se pudo mostrar la ventana para guardar: ") +
                     QString::fromUtf8(e.what()),
                 done, failed);
    }
}

} // namespace ruvo::exporting
