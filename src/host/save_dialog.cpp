#include "save_dialog.h"

#include <QFile>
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
    if (patterns.isEmpty() || !patterns.first().startsWith(QLatin1String("*."))) return {};
    QString suffix = patterns.first().mid(2);
    return suffix.contains(QLatin1Char('*')) ? QString() : suffix;
}

} // namespace

void SaveDialog::ask(QWidget* parent, const QString& title,
                     const std::filesystem::path& defaultPath, const QString& filterName,
                     const QStringList& patterns, Done done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(
        QStringLiteral("%1 (%2)").arg(filterName, patterns.join(QLatin1Char(' '))));
    dialog->setDefaultSuffix(suffixOf(patterns));
    dialog->setDirectory(qtPath(defaultPath.parent_path()));
    dialog->selectFile(qtPath(defaultPath.filename()));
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
