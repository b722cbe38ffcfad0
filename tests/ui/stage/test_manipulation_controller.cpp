/*
 * Drives the controller with bare numbers instead of a scene: a test gives it a viewer size,
 * selects an item in the store, then sends press, move, release or wheel calls and reads back the
 * box and the guides. The edits land in the same store, so its undo history tells when a gesture
 * counts as finished. The wheel timer is fired by hand, which ends a burst without waiting.
 */
#include "manipulation_controller.h"
#include "stage_test.h"

#include <QSignalSpy>

#include <cmath>

using namespace ruvo;

namespace {

// The controller over the stage project, given the store directly.
struct Controller : StageTest {
    ManipulationController controller;

    void SetUp() override {
        controller.attach(store, [this] { ++toggles; }, newWheelTimer());
    }
};

} // namespace

TEST_F(Controller, ShowsNothingUntilTheViewerIsMeasured) {
    EXPECT_FALSE(controller.measured());
    QSignalSpy changed(&controller, &ManipulationController::changed);
    controller.setViewerSize({282, 492});
    EXPECT_TRUE(controller.measured());
    EXPECT_EQ(controller.layerRect(), QRectF(6, 6, 270, 480));
    controller.setInset(0);
    // With no inset the height is the limit: 492 x 9/16 = 276.75 wide, and half of the 5.25 px
    // left over is the 2.625 on the left.
    EXPECT_EQ(controller.layerRect(), QRectF(2.625, 0, 276.75, 492));
    EXPECT_EQ(changed.count(), 2);
    store.close();
    EXPECT_FALSE(controller.measured());
}

TEST_F(Controller, FollowsTheSelectionWithItsBoxAndCorner) {
    controller.setViewerSize({282, 492});
    QSignalSpy changed(&controller, &ManipulationController::changed);
    store.select(s.overlay);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(controller.hasBox());
    // Positions count in half sides from the middle: x = 0.3 gives 135 + 0.3 x 135 = 175.5.
    EXPECT_EQ(controller.boxCentre(), QPointF(175.5, 240));
    EXPECT_EQ(controller.boxSize(), QSizeF(135, 135));
    EXPECT_EQ(controller.corner(), QPointF(243, 307.5));
    store.setPlayhead(kSecond + 1); // nothing it shows moves
    EXPECT_EQ(changed.count(), 1);

    controller.press(-1, 175.5, 240);
    controller.move(-1, 175.5, 241);
    EXPECT_FALSE(controller.verticalGuide());
    // 4 px of the 240 px half height is about 0.017, inside the 0.03 that snaps to the centre; the
    // 48 px further down are 0.2 and let go.
    controller.move(-1, 175.5, 244);
    EXPECT_TRUE(controller.horizontalGuide());
    controller.move(-1, 175.5, 288);
    EXPECT_FALSE(controller.horizontalGuide());
    EXPECT_EQ(controller.boxCentre(), QPointF(175.5, 288));
    controller.release(-1);
    EXPECT_EQ(store.past().size(), 1u);

    store.setPlaying(true);
    EXPECT_FALSE(controller.hasBox());
}

TEST_F(Controller, StepsOncePerWheelNotchVerticalElseSideways) {
    controller.setViewerSize({282, 492});
    store.select(s.title);
    const std::tuple<double, double, double> wheels[] = {
        {0, 120, 1.05},          {120, 0, 1.05 * 1.05},  {0, 0, 1.05 * 1.05},
        {-120, -120, 1.05},      {0, 40, 1.05},          {0, 40, 1.05},
        {0, 40, 1.05 * 1.05},    // three parts of a notch make one step
        {0, 80, 1.05 * 1.05},    {0, -60, 1.05 * 1.05},  // turning back starts afresh
        {0, -60, 1.05},          {0, 360, std::pow(1.05, 4)}};
    // The scales are running totals, since nothing resets the title between rows, so the order of
    // the rows matters.
    for (const auto& [dx, dy, scale] : wheels) {
        controller.wheel(dx, dy, false);
        EXPECT_NEAR(transform(s.title).scale, scale, 1e-12) << dx << dy;
    }
    wheelTimer->fire();
    EXPECT_EQ(store.past().size(), 1u);
}
