#pragma once

// The timeline view alone, 210 px high at the bottom of a window of the
// editor's size, over the program's real editor store: the project is
// opened in the store and the view shows it. Controls are found by their
// accessible names through the app harness's finders.

#include "app_harness.h"
#include "timeline_controller.h"

#include <QQmlComponent>

class TimelineScene {
  public:
    explicit TimelineScene(const ruvo::Project& project, QSize window = {400, 800},
                           int height = 210) {
        app.state->editorStore().open(ruvo::Snapshot(project));
        QQmlComponent component(&app.engine);
        component.setData(R"(
            import QtQuick
            import Ruvo
            Window {
                id: root
                property alias view: view
                property int timelineHeight: 210
                color: "#06080e"
                visible: true
                TimelineView {
                    id: view
                    objectName: "timelineView"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: root.timelineHeight
                }
            })",
                          QUrl(QStringLiteral("qrc:/timeline_scene.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("width"), window.width()},
             {QStringLiteral("height"), window.height()},
             {QStringLiteral("timelineHeight"), height}})));
        if (!m_window) {
            qWarning() << component.errors();
            return;
        }
        view = m_window->property("view").value<QQuickItem*>();
        ruvo::EditorSession* session = app.state->editor();
        view->setProperty("editing", QVariant::fromValue(&session->editing()));
        view->setProperty("imports", QVariant::fromValue(&session->imports()));
        view->setProperty("sheets", QVariant::fromValue(&session->sheets()));
        timeline = view->property("controller").value<ruvo::TimelineController*>();
        app.window = m_window.get();
        if (!QTest::qWaitForWindowExposed(m_window.get())) qWarning() << "not exposed";
    }

    ruvo::EditorStore& store() { return app.state->editorStore(); }
    const ruvo::Project& project() { return **store().project(); }

    QPoint centreOf(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A point of the view, in window coordinates.
    QPoint at(double x, double y) const { return view->mapToScene(QPointF(x, y)).toPoint(); }

    // A mouse drag in steps of 4 px, as a hand moves.
    void drag(QPoint from, QPoint to, bool release = true) const {
        QTest::mousePress(app.window, Qt::LeftButton, {}, from);
        const QPoint delta = to - from;
        const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 4);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(app.window, from + delta * i / steps, 8);
        if (release) QTest::mouseRelease(app.window, Qt::LeftButton, {}, to);
    }

    AppHarness app;
    QQuickItem* view = nullptr;
    ruvo::TimelineController* timeline = nullptr;

  private:
    std::unique_ptr<QQuickWindow> m_window;
};
