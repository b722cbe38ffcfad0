#pragma once

// The editor screen's arrangement: wide or narrow and short by the window's
// size, and fullscreen, with the window's own report of whether the window
// manager granted it. Interface thread only.

#include "restartable_timer.h"
#include "toast.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ruvo {

class ArrangementController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor session")
    Q_PROPERTY(bool wide READ wide NOTIFY arrangementChanged)
    Q_PROPERTY(bool short READ isShort NOTIFY arrangementChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
    // The heights of the rows, in pixels.
    Q_PROPERTY(int topBarHeight READ topBarHeight NOTIFY arrangementChanged)
    Q_PROPERTY(int transportHeight READ transportHeight NOTIFY arrangementChanged)
    // The stage never shrinks below a viewer of 140 px (70 px short) over
    // its transport.
    Q_PROPERTY(int stageMinimumHeight READ stageMinimumHeight NOTIFY arrangementChanged)
    Q_PROPERTY(int timelineHeight READ timelineHeight NOTIFY arrangementChanged)
    Q_PROPERTY(int toolBarHeight READ toolBarHeight NOTIFY arrangementChanged)
  public:
    // `waitTimer` times how long a fullscreen request may go unanswered.
    ArrangementController(Toast& toast, std::unique_ptr<RestartableTimer> waitTimer,
                          QObject* parent = nullptr);

    bool wide() const { return m_wide; }
    bool isShort() const { return m_short; }
    bool fullscreen() const { return m_fullscreen; }
    int topBarHeight() const { return m_short && !m_wide ? 44 : 52; }
    int transportHeight() const { return m_short && !m_wide ? 36 : 48; }
    int stageMinimumHeight() const { return (m_short ? 70 : 140) + transportHeight(); }
    int timelineHeight() const { return m_wide ? 250 : m_short ? 150 : 210; }
    int toolBarHeight() const { return m_wide ? 56 : m_short ? 52 : 68; }

    // The arrangement for a window of this size: wide from 1024 x 600,
    // short when the height is at most 560.
    Q_INVOKABLE void setWindowSize(double width, double height);
    Q_INVOKABLE void toggleFullscreen();
    // The window's own report of whether it is fullscreen. Window managers
    // answer a fullscreen request later, or never; one still windowed a
    // moment after the request refused it.
    Q_INVOKABLE void setWindowFullscreen(bool full);
    // Back to windowed without a word, as the editor is left.
    void reset();

  signals:
    void arrangementChanged();
    void fullscreenChanged();

  private:
    void refuseFullscreen();

    Toast& m_toast;
    std::unique_ptr<RestartableTimer> m_wait;
    bool m_wide = true;
    bool m_short = false;
    bool m_fullscreen = false;
    bool m_windowFullscreen = false;
    bool m_awaitingFullscreen = false;
};

} // namespace ruvo
