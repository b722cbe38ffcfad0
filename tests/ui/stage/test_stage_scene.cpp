/*
 * Sends real mouse, wheel and touch events through a window holding the manipulation layer, then
 * compares the store's transforms with what the scene draws. The harness supplies the window, the
 * store and the stage project, at() turns layer pixels into window points, and steps() tells how
 * many undo steps exist. A gesture changes the transform while it runs but adds its step when it
 * ends, whether by release, by a lost grab or by a pause of the wheel. Results that need a later
 * turn of the event loop are awaited with the QTRY macros; the others must hold at once.
 */
#include "stage_harness.h"
#include "stage_geometry.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QPointingDevice>
#include <QQmlContext>
#include <QQmlProperty>

#include <cmath>

// Refers to the statically linked QML plugin by name, so that the linker keeps it and its types
// are registered before the scene loads.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using ruvo::stage::HitBox;

namespace {

// Point on a circle about the centre. As y runs down, growing degrees go clockwise on screen, the
// same sense as an item's rotation.
QPointF around(QPointF centre, double radius, double degrees) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(radius * std::cos(r), radius * std::sin(r));
}

} // namespace

// The layer in a real scene: real mouse, wheel and touch events through the
// window, the store changed as the user sees it.
class StageSceneTest : public QObject {
    Q_OBJECT

  private:
    // One device for all the tests of the class; touch events have to name the device they come
    // from.
    QPointingDevice* m_touch = QTest::createTouchDevice();

    // Where the selected item's box is drawn, in layer pixels.
    static QRectF drawnBox(StageHarness& stage) {
        // A missing or hidden box gives an invalid rectangle, which the tests await with
        // isValid(). The rectangle is the item's geometry before rotation, so the angle has to be
        // read from the item itself.
        QQuickItem* box = stage.item("selectionBox");
        if (!box || !box->isVisible()) return {};
        return QRectF(box->x(), box->y(), box->width(), box->height());
    }

  private slots:
    void theLayerCoversThePictureOfTheViewer() {
        StageHarness stage;
        QVERIFY(stage.layer);
        // A 412 x 724 viewer less 6 px each side holds a 400 x 711.1 picture.
        QTRY_VERIFY(stage.layer->isVisible());
        const QPointF origin = stage.layer->mapToItem(stage.item("viewer"), QPointF());
        QCOMPARE(origin.x(), 6.0);
        // 724 less 12 leaves 712 px, the picture needs 400 / 0.5625 = 711.11, and half of the
        // difference puts it about 0.44 px below the inset.
        QVERIFY(std::abs(origin.y() - (6 + (712 - 400 / 0.5625) / 2)) < 1e-6);
        QCOMPARE(stage.layer->width(), 400.0);
        QVERIFY(std::abs(stage.layer->height() - 400 / 0.5625) < 1e-6);
    }

    void tapsClearTheSelectionThenPlayAndPause() {
        StageHarness stage;
        stage.store.select(stage.made.clip);
        QTRY_VERIFY(drawnBox(stage).isValid());
        // Near the top left corner, where no item's box reaches: the clip's is 225 px high about
        // the middle.
        const QPoint empty = stage.at({10, 10});
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, empty);
        QVERIFY(!stage.store.selectedId());
        QVERIFY(!stage.item("selectionBox")->isVisible());
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, empty);
        QVERIFY(stage.store.playing());
        // The middle of the picture lies on the clip, so this press would select something if
        // playback were not running.
        QTest::mouseClick(stage.window, Qt::LeftButton, {}, stage.at({200, 355}));
        QVERIFY(!stage.store.playing());
        QVERIFY(!stage.store.selectedId()); // the pausing press picked nothing
        QCOMPARE(stage.steps(), 0u);
    }

    void dragMovesTheTitleWithItsGuideAsOneStep() {
        StageHarness stage;
        // The title sits at y = 0.45, 160 px below the middle of a 711 px picture.
        const QPointF title(200, 355.56 + 160);
        QTest::mousePress(stage.window, Qt::LeftButton, {}, stage.at(title));
        QCOMPARE(stage.store.selectedId(), stage.made.title);
        const QRectF before = drawnBox(stage);
        QVERIFY(before.contains(title));
        QTest::mouseMove(stage.window, stage.at(title + QPointF(40, -150)));
        // 158 of 355.56 px is 0.444, which leaves y at about 0.006 and snaps it to 0. The 40 px
        // sideways are 0.2 of the half width, too far for the vertical guide.
        QTest::mouseMove(stage.window, stage.at(title + QPointF(40, -158)));
        QCOMPARE(stage.transform(stage.made.title).y, 0.0);
        QVERIFY(stage.item("horizontalGuide")->isVisible());
        QVERIFY(!stage.item("verticalGuide")->isVisible());
        // The drawn box must follow the snapped value and not the pointer, which is still about 2
        // px away.
        QCOMPARE(drawnBox(stage).center().y(), stage.layer->height() / 2);
        QTest::mouseRelease(stage.window, Qt::LeftButton, {}, stage.at(title + QPointF(40, -158)));
        QVERIFY(!stage.item("horizontalGuide")->isVisible());
        QCOMPARE(stage.steps(), 1u);
        // The tolerance covers the rounding of mouse positions to whole pixels.
        QVERIFY(std::abs(stage.transform(stage.made.title).x - 0.2) < 0.01);
    }

    void aDragTheWindowTakesAwayStillCommitsOnce() {
        StageHarness stage;
        const QPointF title(200, 515);
        QTest::mousePress(stage.window, Qt::LeftButton, {}, stage.at(title));
        QTest::mouseMove(stage.window, stage.at(title + QPointF(0, -60)));
        QTest::mouseMove(stage.window, stage.at(title + QPointF(0, -100)));
        QCOMPARE(stage.steps(), 0u);
        // The window is deactivated under the pointer and drops its grab.
        QEvent deactivate(QEvent::WindowDeactivate);
        // Losing the grab ends the drag and commits it where it stands. The release that follows
        // finds no drag and must not add a second step.
        QCoreApplication::sendEvent(stage.window, &deactivate);
        QCOMPARE(stage.steps(), 1u);
        QTest::mouseRelease(stage.window, Qt::LeftButton, {}, stage.at(title + QPointF(0, -100)));
        QCOMPARE(stage.steps(), 1u);
        // One undo brings back the y from before the press, so the step holds the whole drag and
        // not just its last move.
        stage.store.undo();
        QCOMPARE(stage.transform(stage.made.title).y, 0.45);
    }

    void aWheelBurstScalesAndIsOneStepAfter400Milliseconds() {
        StageHarness stage;
        stage.store.select(stage.made.title);
        QTRY_VERIFY(drawnBox(stage).isValid());
        const QSizeF start = drawnBox(stage).size();
        QElapsedTimer clock;
        for (int i = 0; i < 5; ++i) {
            // The notches come 50 ms apart, well under the 400 ms pause that ends a burst, so the
            // five of them stay one gesture.
            stage.wheel({200, 515}, 120); // up: larger
            // Restarted after each notch, so in the end it measures from the last one. The pause
            // counts from there and not from the start of the burst.
            clock.start();
            QTest::qWait(50);
        }
        QVERIFY(std::abs(stage.transform(stage.made.title).scale - std::pow(1.05, 5)) < 1e-12);
        // 1.05 to the fifth is about 1.276, so the drawn width must grow by more than a fifth.
        QVERIFY(drawnBox(stage).width() > start.width() * 1.2);
        QCOMPARE(stage.steps(), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(stage.steps(), 1u, 2000);
        QVERIFY(clock.elapsed() >= 400);
        QVERIFY(clock.elapsed() < 1000);

        // Down with Shift: clockwise.
        stage.wheel({200, 515}, -120, Qt::ShiftModifier);
        stage.wheel({200, 515}, -120, Qt::ShiftModifier);
        // Two notches of 3 degrees each. The finished scale burst stays a step of its own, and
        // this turn becomes the second.
        QCOMPARE(stage.transform(stage.made.title).rotation, 6.0);
        QCOMPARE(drawnBox(stage).isValid(), true);
        QCOMPARE(stage.item("selectionBox")->rotation(), 6.0);
        QTRY_COMPARE_WITH_TIMEOUT(stage.steps(), 2u, 2000);
    }

    void aTouchPinchTurnsWithTheSnapAndTheFingerLeftMovesOn() {
        StageHarness stage;
        stage.store.select(stage.made.overlay);
        // The square picture is centred at x = 0.3 of the picture, 0.5 scale.
        const QPointF centre(260, 355.56);
        QTest::touchEvent(stage.window, m_touch).press(0, stage.at(centre));
        // The second finger lands 60 px from the first and moves to 120 px at 88 degrees. Twice
        // the distance doubles the scale from 0.5 to 1, and 88 snaps to 90.
        QTest::touchEvent(stage.window, m_touch).stationary(0).press(1, stage.at(centre + QPointF(60, 0)));
        QTest::touchEvent(stage.window, m_touch)
            .stationary(0)
            .move(1, stage.at(centre + around({}, 120, 88)));
        // The window hands touch moves on at its next frame.
        QTRY_COMPARE(stage.transform(stage.made.overlay).rotation, 90.0);
        QVERIFY(std::abs(stage.transform(stage.made.overlay).scale - 1.0) < 0.02);
        QCOMPARE(stage.item("selectionBox")->rotation(), 90.0);
        QCOMPARE(stage.steps(), 0u);

        QTest::touchEvent(stage.window, m_touch).stationary(0).release(1, stage.at(centre + around({}, 120, 88)));
        // Lifting one finger closes the pinch as a step. The finger left starts a new move from
        // where it is, so the item does not jump.
        QCOMPARE(stage.steps(), 1u);
        // 40 px of the 355.56 px half height is 0.1125, the same as 80 / 711.11.
        QTest::touchEvent(stage.window, m_touch).move(0, stage.at(centre + QPointF(0, 40)));
        QTRY_VERIFY(std::abs(stage.transform(stage.made.overlay).y - 80 / 711.11) < 0.005);
        // The platform cancels the touch: the move still ends as one step.
        QTouchEvent cancel(QEvent::TouchCancel, m_touch);
        QCoreApplication::sendEvent(stage.window, &cancel);
        QCOMPARE(stage.steps(), 2u);
        QTest::touchEvent(stage.window, m_touch).release(0, stage.at(centre + QPointF(0, 40)));
        // The cancel has already ended the move, so a late release changes nothing.
        QCOMPARE(stage.steps(), 2u);
    }

    void theCornerHandleScalesAndTurnsTheSelection() {
        StageHarness stage;
        stage.store.select(stage.made.overlay);
        QTRY_VERIFY(drawnBox(stage).isValid());
        QQuickItem* handle = stage.item("cornerHandle");
        QVERIFY(handle && handle->isVisible());
        QCOMPARE(QQmlProperty::read(handle, "Accessible.name", qmlContext(handle)).toString(),
                 QStringLiteral("Tamaño y giro"));
        const QRectF box = drawnBox(stage);
        const QPointF corner = box.bottomRight();
        // The handle's local point (11, 11) has to lie on the box's corner, because the drag below
        // presses there.
        QCOMPARE(handle->mapToItem(stage.layer, QPointF(11, 11)), corner);
        // Half as far from the centre, and turned by a quarter turn less 3 degrees.
        const QPointF centre = box.center();
        // The overlay is square, so its lower right corner lies at 45 degrees and half a diagonal
        // from the centre; the angles below are added to that 45.
        const double radius = std::hypot(box.width(), box.height()) / 2;
        QTest::mousePress(stage.window, Qt::LeftButton, {}, stage.at(corner));
        QTest::mouseMove(stage.window, stage.at(around(centre, radius * 0.75, 45 + 40)));
        // Half the distance halves the scale from 0.5 to 0.25, and the 87 degrees turned snap to
        // 90. The result follows the last position; the stop at 40 degrees leaves no trace.
        QTest::mouseMove(stage.window, stage.at(around(centre, radius / 2, 45 + 87)));
        QTest::mouseRelease(stage.window, Qt::LeftButton, {}, stage.at(around(centre, radius / 2, 45 + 87)));
        QVERIFY(std::abs(stage.transform(stage.made.overlay).scale - 0.25) < 0.01);
        QCOMPARE(stage.transform(stage.made.overlay).rotation, 90.0);
        QCOMPARE(stage.transform(stage.made.overlay).x, 0.3); // it did not move
        QCOMPARE(stage.steps(), 1u);
        QCOMPARE(stage.store.selectedId(), stage.made.overlay);
    }

    void noSelectionBoxDuringPlayback() {
        StageHarness stage;
        stage.store.select(stage.made.title);
        QTRY_VERIFY(drawnBox(stage).isValid());
        // Set on the store and not by a tap, because a tap could also change the selection. The
        // title stays selected and playback alone hides the box.
        stage.store.setPlaying(true);
        QTRY_VERIFY(!stage.item("selectionBox")->isVisible());
        QVERIFY(!stage.item("cornerHandle")->isVisible());
    }
};

// The test class is declared in this source file, so the moc output has to be included at its end
// for the slots to be found.
QTEST_MAIN(StageSceneTest)
#include "test_stage_scene.moc"
