#include "app_harness.h"
#include "stage_fixture.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

// The layer where the user meets it: over the viewer of the real editor
// screen, opened from the home screen on a project with pictures on disk.
class StageInEditorTest : public QObject {
    Q_OBJECT

  private:
    static QQuickItem* openStageProject(AppHarness& app, const StageProject& made) {
        writeStageMedia(made.project, app.projectsRoot());
        if (!QTest::qWaitFor([&] { return app.one("Abrir Escena"); })) return nullptr;
        app.click(app.one("Abrir Escena"));
        if (!QTest::qWaitFor([&] { return app.byObjectName("manipulationLayer"); })) return nullptr;
        QQuickItem* layer = app.byObjectName("manipulationLayer");
        return QTest::qWaitFor([&] { return layer->isVisible() && layer->width() > 0; }) ? layer
                                                                                       : nullptr;
    }
    static const ruvo::Transform& transform(AppHarness& app, const std::string& id) {
        return transformOf(**app.state->editorStore().project(), id);
    }

  private slots:
    void theLayerLiesOnThePictureAndItsGesturesAreUndoSteps() {
        const StageProject made = stageProject();
        AppOptions options;
        options.projects = {made.project};
        AppHarness app(options);
        QQuickItem* layer = openStageProject(app, made);
        QVERIFY(layer);
        ruvo::EditorStore& store = app.state->editorStore();

        // The picture the viewer shows, fitted in all of it.
        QQuickItem* viewer = app.one("Vista previa");
        QVERIFY(viewer);
        const QRectF onViewer(layer->mapToItem(viewer, QPointF()), layer->size());
        QVERIFY(std::abs(onViewer.center().x() - viewer->width() / 2) < 0.01);
        QVERIFY(std::abs(onViewer.center().y() - viewer->height() / 2) < 0.01);
        QVERIFY(std::abs(layer->width() / layer->height() - 1080.0 / 1920) < 1e-6);
        QVERIFY(std::abs(std::min(viewer->width() - layer->width(),
                                  viewer->height() - layer->height())) < 0.01);
        QTRY_COMPARE(viewer->property("frameSize").toSize(),
                     QSize(qRound(layer->width()), qRound(layer->height())));

        // Pick the title and drag it up by a quarter of the picture.
        const QPointF title(layer->width() / 2, layer->height() * 0.725);
        const auto at = [&](QPointF p) { return layer->mapToScene(p).toPoint(); };
        QTest::mousePress(app.window, Qt::LeftButton, {}, at(title));
        QCOMPARE(store.selectedId(), made.title);
        QTest::mouseMove(app.window, at(title - QPointF(0, layer->height() / 8)));
        QTest::mouseMove(app.window, at(title - QPointF(0, layer->height() / 4)));
        QTest::mouseRelease(app.window, Qt::LeftButton, {}, at(title - QPointF(0, layer->height() / 4)));
        QVERIFY(std::abs(transform(app, made.title).y + 0.05) < 0.01);
        QVERIFY(app.byObjectName("selectionBox")->isVisible());
        QCOMPARE(store.past().size(), 1u);
        app.click(app.one("Deshacer"));
        QCOMPARE(transform(app, made.title).y, 0.45);

        // Its corner handle, found by name, doubles it in one step.
        QQuickItem* handle = app.one("Tamaño y giro");
        QVERIFY(handle);
        const QPointF corner = handle->mapToItem(layer, QPointF(11, 11));
        const QPointF twice = title + 2 * (corner - title);
        QTest::mousePress(app.window, Qt::LeftButton, {}, at(corner));
        QTest::mouseMove(app.window, at((corner + twice) / 2));
        QTest::mouseMove(app.window, at(twice));
        QTest::mouseRelease(app.window, Qt::LeftButton, {}, at(twice));
        QVERIFY(std::abs(transform(app, made.title).scale - 2) < 0.02);
        QCOMPARE(store.past().size(), 1u);
        app.click(app.one("Deshacer"));

        // A tap on the empty picture clears the selection, the next one
        // plays through the editor, and a tap while playing pauses.
        const QPoint empty = at({8, 8});
        QTest::mouseClick(app.window, Qt::LeftButton, {}, empty);
        QVERIFY(!store.selectedId());
        QTest::mouseClick(app.window, Qt::LeftButton, {}, empty);
        QVERIFY(store.playing());
        QVERIFY(app.one("Pausa")); // the transport shows it too
        QTRY_VERIFY(!app.byObjectName("selectionBox")->isVisible());
        QTest::mouseClick(app.window, Qt::LeftButton, {}, at(title));
        QVERIFY(!store.playing());
        QVERIFY(!store.selectedId());
    }
};

QTEST_MAIN(StageInEditorTest)
#include "test_stage_in_editor.moc"
