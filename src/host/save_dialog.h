#pragma once

// The native save-file dialog, asked without blocking the event loop.
// Interface thread only, under a QApplication (QFileDialog is a widget; a
// QGuiApplication alone will not do).

#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace ruvo::host {

class SaveDialog {
  public:
    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    // A choice of file type, e.g. "Video MP4" with patterns {"*.mp4"}.
    struct FileType {
        QString name;
        QStringList patterns;
    };

    // Shows the dialog, window-modal over parent or application-modal without
    // one, with the folder and file name of defaultPath preselected and one
    // file type, e.g. filterName "Video MP4" with patterns {"*.mp4"}; a name
    // typed without an extension gets the first pattern's. Returns at once;
    // done runs later on the interface thread with the chosen path, or with
    // nothing when the user cancels. The dialog deletes itself when closed;
    // if parent is destroyed first, done is never called.
    static void ask(QWidget* parent, const QString& title, const std::filesystem::path& defaultPath,
                    const QString& filterName, const QStringList& patterns, Done done);
    // The same with a choice of types, the first chosen at the start. Picking
    // another type gives the typed name that type's extension.
    static void ask(QWidget* parent, const QString& title, const std::filesystem::path& defaultPath,
                    const QList<FileType>& types, Done done);
};

} // namespace ruvo::host
