/*
 * Loads a small QML window from a string, finds the panel's model inside the loaded view and
 * connects it to the caller's store. The constructor does all of this, so callers check `window`
 * and `model` first: either may be null, and the finders and input methods dereference `window`
 * unchecked. The finders walk the item tree afresh on every call, and an item they return can go
 * straight to `click` or `drag`, which settle pending layout before computing a point.
 */
#pragma once

// One tool panel in a real Quick window, in its frame, over a real
// EditorStore; beside it stand-ins of the editor's keyboard map (shortcuts
// for the arrows, Home, End and Space) that count what reaches them. Finds
// controls by accessible name and clicks and types as a user does.

#include "editor_store.h"
#include "panel_model.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

class PanelScene {
  public:
    PanelScene(ruvo::EditorStore& store, const QString& kind, bool wide = false) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Both values go in through one `arg` call, so a percent marker inside `kind` would not be
        // replaced a second time.
        engine.loadData(QStringLiteral(R"(
import QtQuick
import Ruvo
Window {
    id: window
    width: 420; height: 760; visible: true
    property int shortcuts: 0
    Shortcut { sequences: ["Left", "Right", "Up", "Down", "Home", "End", "Space"]; onActivated: window.shortcuts++ }
    PanelFrame { id: frame; kind: "%1" }
    ToolPanel {
        wide: %2
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        title: frame.title
        Loader { objectName: "view"; width: parent.width; source: frame.view }
    }
}
)")
                                .arg(kind, wide ? "true" : "false")
                                .toUtf8());
        window = engine.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window) return;
        auto* loader = window->findChild<QQuickItem*>(QStringLiteral("view"));
        QObject* view = loader ? loader->property("item").value<QObject*>() : nullptr;
        model = view ? view->findChild<ruvo::PanelModel*>(QStringLiteral("panelModel")) : nullptr;
        if (!model) qWarning() << "no panel model in" << loader << view;
        if (model) model->setStore(&store);
        // Qt delivers shortcuts only to an active window, so without this wait keys sent early
        // could miss both the panel and the counter.
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window)) qWarning("the panel's window is not active");
    }

    // A key the focused control claims for itself does not reach the counter, so an unchanged
    // count after a key press can show that the panel kept it.
    int shortcuts() const { return window->property("shortcuts").toInt(); }

    QList<QQuickItem*> named(const QString& name) const {
        QList<QQuickItem*> found;
        collect(window->contentItem(), name, found);
        return found;
    }
    // Null for no match and also for several, so an ambiguous name never picks an arbitrary
    // control.
    QQuickItem* one(const QString& name) const {
        const auto found = named(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // A visible text item showing exactly `text`, or null.
    QQuickItem* text(const QString& text) const { return findText(window->contentItem(), text); }
    QQuickItem* byObjectName(const QString& name) const {
        return findNamed(window->contentItem(), name);
    }

    // `fx` is a fraction of the width from the left edge: 0.25 on an item 200 wide gives a point
    // 50 in, at half its height.
    QPoint centre(QQuickItem* item, double fx = 0.5) const {
        settle();
        return item->mapToScene(QPointF(item->width() * fx, item->height() / 2)).toPoint();
    }
    void click(QQuickItem* item) const {
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(item));
    }
    // A drag across a slider from its handle to a fraction of its width.
    void drag(QQuickItem* slider, double toFraction) const {
        // Read once before the press, because the handle moves during the drag. Going from 0.2 to
        // 0.7, the ten moves land on 0.25, 0.3 and so on up to 0.7. Clamping keeps the pointer
        // inside the item, so a target of 1.0 is released at 0.98 of the width.
        const double from = slider->property("visualPosition").toDouble();
        const QPoint start = centre(slider, std::clamp(from, 0.02, 0.98));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            const double f = from + (toFraction - from) * step / 10.0;
            QTest::mouseMove(window, centre(slider, std::clamp(f, 0.02, 0.98)));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre(slider, std::clamp(toFraction, 0.02, 0.98)));
    }
    void settle() const {
        if (QQuickTest::qIsPolishScheduled(window)) QQuickTest::qWaitForPolish(window);
    }

    QQmlApplicationEngine engine;
    // Belongs to `engine`, which destroys its root objects, so it must not be deleted or used
    // after the scene is gone.
    QQuickWindow* window = nullptr;
    ruvo::PanelModel* model = nullptr;

  private:
    // Depth first, and hidden items match too, unlike in the two searches below.
    static QQuickItem* findNamed(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findNamed(child, name)) return found;
        return nullptr;
    }
    static QQuickItem* findText(QQuickItem* item, const QString& text) {
        if (!item->isVisible()) return nullptr;
        if (item->inherits("QQuickText") && item->property("text").toString() == text) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findText(child, text)) return found;
        return nullptr;
    }
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
        if (!item->isVisible()) return;
        // An item without a QML context cannot have the attached property resolved, so it is
        // passed over, but its children are still searched.
        if (qmlContext(item)) {
            const QVariant accessible =
                QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read();
            if (accessible.toString() == name) found.append(item);
        }
        for (QQuickItem* child : item->childItems()) collect(child, name, found);
    }
};
