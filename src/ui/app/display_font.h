#pragma once

// The request for the interface's faces that the interface waits for before
// it is shown: the display face (Archivo at weight 900) and, with it, the
// other Archivo cuts and JetBrains Mono carried in the program, and the
// renderer's faces that exported frames are drawn with. It settles
// once, every file loaded or failed; `loaded` tells whether the display face
// is there (a failure only means a fallback face draws the titles).
// Interface thread only.

#include <QObject>
#include <QString>
#include <QStringList>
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
