#pragma once

// Every drag over the window offers its items a copy only, and the source
// hears what they made of that: files dropped on Ruvo are copied into the
// project, and a source told "move" may delete the user's originals. A source
// that cannot give a copy is refused. Put it anywhere in the window.

#include "window_filter.h"

#include <QtQml/qqmlregistration.h>

namespace ruvo {

class CopyOnlyDrops : public WindowFilter {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit CopyOnlyDrops(QQuickItem* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    template <class Event> bool offerCopy(Event& offered);

    // The copy-only event on its way to the window's items.
    bool m_offering = false;
};

} // namespace ruvo
