#pragma once

// The manipulation layer over a black viewer in a window of its own, on a
// real editor session whose store holds the stage project (with its
// pictures on disk) at 1 s, with the pointer, touch and wheel input a user
// gives it.

#include "editor_session.h"
#include "stage_fixture.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <filesystem>
#include <memory>

class StageHarness {
  public:
    StageHarness()
        : m_data(std::filesystem::canonical(m_dir.path().toStdString())),
          m_store(ruvo::host::FileService({m_data}, {m_data}), m_data), m_media(m_store),
          editor(store, m_store, m_media, m_toast,
                 [] { return std::make_unique<ruvo::QtRestartableTimer>(); }, {}) {
        writeStageMedia(made.project, m_data / "projects");
        editor.begin(ruvo::Snapshot(made.project));
        store.setPlayhead(ruvo::kSecond);
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setInitialProperties(
            {{QStringLiteral("transport"), QVariant::fromValue(&editor.transport())}});
        engine.loadData(R"(
            import QtQuick
            import Ruvo
            Window {
                id: window
                required property TransportController transport
                width: 640; height: 780; visible: true
                Rectangle {
                    id: viewer
                    objectName: "viewer"
                    x: 20; y: 30; width: 412; height: 724
                    color: "black"
                }
                ManipulationLayer { transport: window.transport; viewer: viewer }
            })");
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window) return;
        if (!QTest::qWaitForWindowExposed(window)) return;
        layer = item(QStringLiteral("manipulationLayer"));
    }

    const ruvo::Transform& transform(const std::string& id) const {
        return transformOf(**store.project(), id);
    }
    std::size_t steps() const { return store.past().size(); }
    QQuickItem* item(const QString& objectName) const {
        return window->findChild<QQuickItem*>(objectName);
    }
    // A point given in layer pixels, in the window.
    QPoint at(QPointF inLayer) const { return layer->mapToScene(inLayer).toPoint(); }

    void wheel(QPointF inLayer, int dy, Qt::KeyboardModifiers modifiers = {}) const {
        const QPointF scene = layer->mapToScene(inLayer);
        QWheelEvent event(scene, window->mapToGlobal(scene), {}, {0, dy}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

  private:
    QTemporaryDir m_dir;
    std::filesystem::path m_data;
    ruvo::DesktopProjectStore m_store;
    ruvo::MediaSources m_media;
    ruvo::Toast m_toast;

  public:
    ruvo::EditorStore store;
    StageProject made = stageProject();
    ruvo::EditorSession editor;
    // Destroyed first, while what the scene points at still lives.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* layer = nullptr;
};
