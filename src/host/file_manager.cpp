/*
 * Asks the desktop's file manager over D-Bus to show a file, and opens the containing folder when
 * there is no session bus or the call fails. The call is asynchronous, so showInFileManager
 * returns at once and the answer is handled later on the event loop.
 */
#include "file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QtDebug>

namespace ruvo::host {

namespace {

// A file manager that is slow to start still answers within this.
constexpr int kAnswerTimeout = 5000;

void openFolder(const std::filesystem::path& file) {
    const QUrl folder = QUrl::fromLocalFile(QFile::decodeName(file.parent_path().c_str()));
    if (!QDesktopServices::openUrl(folder))
        qWarning().noquote() << "[guardar] no se pudo abrir la carpeta" << folder.toLocalFile();
}

} // namespace

void showInFileManager(const std::filesystem::path& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not paths, so a space in a name must travel as %20.
    call << QStringList{QUrl::fromLocalFile(QFile::decodeName(file.c_str()))
                            .toString(QUrl::FullyEncoded)}
         << QString();
    // The watcher has no parent and frees itself once answered; deleteLater is needed because it
    // is still emitting its signal then. The lambda copies file, since the caller's may be gone by
    // that time.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeout));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [file](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         if (!answered->isError()) return;
                         qWarning().noquote() << "[guardar] ningún gestor de archivos respondió:"
                                              << answered->error().message();
                         openFolder(file);
                     });
}

} // namespace ruvo::host
