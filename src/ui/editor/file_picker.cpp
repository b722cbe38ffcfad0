#include "file_picker.h"

#include <QFileDialog>

namespace ruvo {

FilePicker::FilePicker(QObject* parent) : QObject(parent) {}

FilePicker::~FilePicker() {
    delete m_dialog;
}

void FilePicker::open(const QStringList& filters, const QString& folder) {
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, QStringLiteral("Importar"), folder);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setFileMode(QFileDialog::ExistingFiles);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setNameFilters(filters);
    // The widget dialog and the platform's own report the choice
    // differently; both have it in selectedUrls once accepted.
    connect(m_dialog, &QDialog::accepted, this,
            [this, dialog = m_dialog] { emit picked(dialog->selectedUrls()); });
    m_dialog->open();
}

} // namespace ruvo
