#pragma once

// The editor's keyboard map for the whole window: key presses reach the
// editor before any control sees them, except those of a focused text field
// or slider. Set `editor` and put it inside the screen.

#include "editor_controller.h"
#include "window_filter.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class WindowKeys : public WindowFilter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::EditorController* editor MEMBER m_editor NOTIFY editorChanged)
  public:
    explicit WindowKeys(QQuickItem* parent = nullptr);

    // Whether keys typed into this item belong to it rather than the editor.
    static bool takesKeys(const QQuickItem* item);

  signals:
    void editorChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<EditorController> m_editor;
};

} // namespace ruvo
