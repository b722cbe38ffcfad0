/*
 * Builds a file dialog on the heap, shows it without waiting and answers through a callback when
 * it finishes. The file types become Qt name filters in the same order, so a filter's index leads
 * back to its type; the default suffix comes from there, at the start and again whenever the
 * filter changes. The one-type form of ask() wraps its type in a list and uses the other form.
 */
#include "save_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QFileDialog>

namespace ruvo::host {

namespace {

QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

std::filesystem::path stdPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// "*.mp4" gives "mp4"; a pattern that is not a plain extension gives none.
QString suffixOf(const QStringList& patterns) {
    // Only the first pattern counts: "*.tar.gz" gives "tar.gz", while "*" and "*.*" give an empty
    // suffix.
    if (patterns.isEmpty() || !patterns.first().startsWith(QLatin1String("*."))) return {};
    QString suffix = patterns.first().mid(2);
    return suffix.contains(QLatin1Char('*')) ? QString() : suffix;
}

} // namespace

void SaveDialog::ask(QWidget* parent, const QString& title,
                     const std::filesystem::path& defaultPath, const QString& filterName,
                     const QStringList& patterns, Done done) {
    ask(parent, title, defaultPath, {{filterName, patterns}}, std::move(done));
}

void SaveDialog::ask(QWidget* parent, const QString& title,
                     const std::filesystem::path& defaultPath, const QList<FileType>& types,
                     Done done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // Qt reads the patterns from the parentheses: "Video" with {"*.mp4", "*.mov"} becomes "Video
    // (*.mp4 *.mov)".
    for (const FileType& type : types)
        filters.append(
            QStringLiteral("%1 (%2)").arg(type.name, type.patterns.join(QLatin1Char(' '))));
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(types.isEmpty() ? QString() : suffixOf(types.first().patterns));
    // The lambda holds copies of the lists, because it runs after ask() has returned.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, filters, types](const QString& filter) {
                         const auto index = filters.indexOf(filter);
                         if (index < 0) return;
                         const QString suffix = suffixOf(types[index].patterns);
                         // Set even when empty, so that the former type's extension is not added
                         // to a name of the new type.
                         dialog->setDefaultSuffix(suffix);
                         const QStringList chosen = dialog->selectedFiles();
                         if (suffix.isEmpty() || chosen.isEmpty()) return;
                         const QFileInfo typed(chosen.first());
                         if (typed.fileName().isEmpty()) return;
                         // completeBaseName drops only the last extension: "clip.v2.mp4" becomes
                         // "clip.v2.webm" when the suffix is "webm".
                         dialog->selectFile(typed.completeBaseName() + u'.' + suffix);
                     });
    dialog->setDirectory(qtPath(defaultPath.parent_path()));
    // Only the bare name is given, so the folder is set first.
    dialog->selectFile(qtPath(defaultPath.filename()));
    // finished comes after accepting and after cancelling alike, so done is called from this one
    // place. It must hold a function, since calling an empty std::function throws.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         const QStringList chosen = dialog->selectedFiles();
                         if (result != QDialog::Accepted || chosen.isEmpty()) {
                             done(std::nullopt);
                             return;
                         }
                         done(stdPath(chosen.first()));
                     });
    if (parent) {
        dialog->open();
        return;
    }
    // open() makes the dialog window-modal, which over no parent blocks
    // nothing; the QML window is no QWidget, so without a parent the dialog
    // must hold the whole application, still without blocking this call.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

} // namespace ruvo::host
