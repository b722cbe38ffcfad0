#pragma once

// The request for the display face (Archivo at weight 900) that the
// interface waits for before it is shown. It settles once, loaded or failed;
// a failure only means the fallback face draws the titles.
// Interface thread only.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class DisplayFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY settledChanged)
  public:
    explicit DisplayFont(QString file, QObject* parent = nullptr);

    // Starts the request on the next turn of the event loop, so that the
    // window paints its background first.
    void request();

    bool settled() const { return m_settled; }
    bool loaded() const { return m_loaded; }

  signals:
    void settledChanged();

  private:
    QString m_file;
    bool m_settled = false;
    bool m_loaded = false;
};

} // namespace ruvo
