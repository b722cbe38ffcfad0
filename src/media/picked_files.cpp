/*
 * Builds records of picked files from their paths, judging the media type by the file name alone.
 */
#include "picked_files.h"

#include <QFile>
#include <QMimeDatabase>

namespace ruvo {

PickedFile pickFile(const std::filesystem::path& path, std::string type) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file whose size cannot be read still gives a record, with size 0.
    return {path, path.filename().string(), error ? 0 : size, std::move(type)};
}

QString declaredMediaType(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Qt's default type stands for no match.
    return type.isDefault() ? QString() : type.name();
}

PickedFile pickNamedFile(const std::filesystem::path& path) {
    return pickFile(path, declaredMediaType(QFile::decodeName(path.c_str())).toStdString());
}

} // namespace ruvo
