#pragma once

// The desktop's open-file dialog (the portal's where one runs), for several
// files at once, asked without blocking the event loop. Interface thread
// only, under a QApplication.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

namespace ruvo {

class FilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit FilePicker(QObject* parent = nullptr);
    ~FilePicker() override;

    // Opens the dialog with the name filters, in `folder`; a dialog still
    // open is closed first. picked() follows unless the user cancels.
    Q_INVOKABLE void open(const QStringList& filters, const QString& folder);

  signals:
    void picked(const QList<QUrl>& files);

  private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace ruvo
