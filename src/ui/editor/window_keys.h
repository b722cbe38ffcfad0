#pragma once

// The editor's keyboard map for the whole window: key presses reach the
// editor before any control sees them, except those of a focused text field
// or slider. Set `editing` and put it inside the screen.

#include "editing_controller.h"
#include "window_filter.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class WindowKeys : public WindowFilter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::EditingController* editing MEMBER m_editing NOTIFY editingChanged)
  public:
    explicit WindowKeys(QQuickItem* parent = nullptr);

    // Whether keys typed into this item belong to it rather than the editor.
    static bool takesKeys(const QQuickItem* item);

  signals:
    void editingChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<EditingController> m_editing;
};

} // namespace ruvo
