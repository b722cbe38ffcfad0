#pragma once

// Which view and title the inspector's panel frame shows for an open panel
// kind. Interface thread only.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

// The title of a panel kind (also its accessible name); "" for an unknown kind.
QString panelTitle(const QString& kind);

class PanelFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    // The panel's view, beside this file in the module; empty when the kind
    // has none here.
    Q_PROPERTY(QUrl view READ view NOTIFY kindChanged)
  public:
    using QObject::QObject;
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString title() const { return panelTitle(m_kind); }
    QUrl view() const;

  signals:
    void kindChanged();

  private:
    QString m_kind;
};

} // namespace ruvo
