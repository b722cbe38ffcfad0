#pragma once

// Where a sheet sits in a window of a given size: at the bottom, full width
// up to 560 px, or centred with all corners rounded from 1024 px wide; in a
// window at most 560 px high it is limited to the window and scrolls.
// Interface thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class SheetLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth MEMBER m_windowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight MEMBER m_windowHeight NOTIFY changed)
    Q_PROPERTY(bool centred READ centred NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(qreal sheetWidth READ sheetWidth NOTIFY changed)
  public:
    using QObject::QObject;

    bool centred() const { return m_windowWidth >= 1024; }
    bool scrolls() const { return m_windowHeight <= 560; }
    qreal sheetWidth() const { return m_windowWidth < 560 ? m_windowWidth : 560; }

  signals:
    void changed();

  private:
    qreal m_windowWidth = 0;
    qreal m_windowHeight = 0;
};

} // namespace ruvo
