/*
 * Asks Qt for the user's standard folders and hands them on as std::filesystem paths; Qt derives
 * the program's own folders from the identity, so that has to be set first.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace ruvo::host {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationDomain(QStringLiteral("ruvo.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Ruvo"));
    // QStringLiteral takes only a literal, so RUVO_VERSION has to expand to a quoted string.
    QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
}

namespace {

std::filesystem::path location(QStandardPaths::StandardLocation which) {
    // encodeName gives the bytes the system uses in file names, so an accented folder name
    // survives the change of type.
    return std::filesystem::path(
        QFile::encodeName(QStandardPaths::writableLocation(which)).toStdString());
}

} // namespace

Paths Paths::forUser() {
    return Paths{
        .appData = location(QStandardPaths::AppDataLocation),
        .appLocalData = location(QStandardPaths::AppLocalDataLocation),
        .cache = location(QStandardPaths::CacheLocation),
        .videos = location(QStandardPaths::MoviesLocation),
        .downloads = location(QStandardPaths::DownloadLocation),
        .desktop = location(QStandardPaths::DesktopLocation),
        .documents = location(QStandardPaths::DocumentsLocation),
        .home = location(QStandardPaths::HomeLocation),
    };
}

std::filesystem::path join(const std::filesystem::path& base,
                           std::initializer_list<std::string_view> pieces) {
    std::filesystem::path result = base;
    // Pieces "b" and "c" on /a give /a/b/c; an empty list returns base unchanged.
    for (std::string_view piece : pieces)
        result /= piece;
    return result;
}

} // namespace ruvo::host
