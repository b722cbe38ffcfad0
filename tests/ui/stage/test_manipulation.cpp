/*
 * Tests of the gesture logic, driven directly with pointer ids and layer pixels and checked
 * against a real editor store. Input goes through the fixture's manipulation object, which changes
 * the selected item's transform live and adds an undo step only when a gesture or wheel burst
 * ends. Most tests therefore check two things: the transform while input goes on, and the number
 * of undo steps afterwards. Positions are fractions of half the layer, so on a 270 pixel width the
 * picture at x 0.3 is centred at 135 + 0.3 * 135 = 175.5.
 */
#include "manipulation.h"
#include "stage_test.h"

#include <cmath>

using namespace ruvo;
using namespace ruvo::stage;

namespace {

// The gestures on a 270 x 480 layer; the play command flips the store's flag.
struct Stage : StageTest {
    // Declared in the derived fixture, so it is destroyed before the base's store. That order
    // matters because destroying it commits whatever is still open to the store.
    std::unique_ptr<Manipulation> m;

    void SetUp() override {
        // The timer's ownership is handed over here. `wheelTimer` stays a bare pointer to it, so
        // tests must not fire it after resetting `m`.
        m = std::make_unique<Manipulation>(store, newWheelTimer(), [this] {
            ++toggles;
            store.setPlaying(!store.playing());
        });
        m->setLayer({270, 480}, 1);
    }
    QPointF centreOf(const std::string& id) {
        for (const HitBox& box : m->boxes())
            if (box.id == id) return {box.cx, box.cy};
        // With no matching box the result is the origin. Boxes are empty during playback, so a
        // test that adds an offset to this is then giving an absolute layer position.
        return {};
    }
    // The pointer jumps in a single move, so the whole distance is judged at once.
    void drag(int pointer, QPointF from, QPointF to) {
        m->press(pointer, from);
        m->move(pointer, to);
        m->release(pointer);
    }
    // Both fingers must already be down as pointers 1 and 2. They move one after the other, so the
    // gesture also passes through the state where only the first has moved.
    void pinchTo(QPointF a, QPointF b) {
        m->move(1, a);
        m->move(2, b);
    }
};

// Zero degrees points right and, as y grows downwards, positive angles turn clockwise on screen.
QPointF around(QPointF centre, double radius, double degrees) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(radius * std::cos(r), radius * std::sin(r));
}

} // namespace

TEST_F(Stage, TapsClearTheSelectionThenPlayAndPauseDuringPlayback) {
    store.select(s.clip);
    m->press(-1, {5, 5});
    m->release(-1);
    EXPECT_FALSE(store.selectedId());
    EXPECT_EQ(toggles, 0);

    m->press(-1, {5, 5});
    m->release(-1);
    EXPECT_TRUE(store.playing());
    EXPECT_TRUE(m->boxes().empty()); // no boxes, and no selection box, while playing

    // During playback a press anywhere, even on an item, pauses at once.
    m->press(-1, centreOf(s.overlay) + QPointF(175.5, 240));
    // The pause comes on the press. The release that follows must neither toggle again nor select,
    // hence the count of 2 and the empty selection below.
    EXPECT_FALSE(store.playing());
    m->release(-1);
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(store.selectedId());
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Stage, ATapThatWanderedDoesNothing) {
    store.select(s.clip);
    // Seven pixels is too far for a tap, and the press began on empty space, so there is nothing
    // to drag either and the selection survives.
    drag(-1, {5, 5}, {5, 12});
    EXPECT_EQ(store.selectedId(), s.clip);
    EXPECT_EQ(toggles, 0);
}

TEST_F(Stage, PressesPickTheSelectedItemFirstThenTheTopmostWithinTheTolerance) {
    struct Case {
        std::optional<std::string> selected;
        QPointF at;
        std::string picked;
    };
    const QPointF title = centreOf(s.title);
    // Boxes run from bottom to top: clip, overlay, title. The press 9 pixels below this edge is
    // outside the title's box but still picks it.
    const double titleBottom = m->boxes()[2].cy + m->boxes()[2].h / 2;
    const Case cases[] = {
        {std::nullopt, {175.5, 240}, s.overlay},
        {s.clip, {175.5, 240}, s.clip}, // the clip wins over the picture on top of it
        {std::nullopt, {title.x(), titleBottom + 9}, s.title},
        {std::nullopt, {20, 240}, s.clip},
    };
    for (const Case& c : cases) {
        store.select(c.selected);
        m->press(-1, c.at);
        m->release(-1);
        EXPECT_EQ(store.selectedId(), c.picked) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Stage, AShortDragChangesNothingAndALongerOneIsOneStep) {
    // Three pixels is still a tap, so it selects the picture without moving it.
    drag(-1, {175.5, 240}, {178.5, 240});
    EXPECT_EQ(store.selectedId(), s.overlay);
    EXPECT_DOUBLE_EQ(transform(s.overlay).x, 0.3);
    EXPECT_EQ(steps(), 0u);

    m->press(-1, {175.5, 240});
    m->move(-1, {202.5, 240});
    m->move(-1, {202.5, 288});
    EXPECT_EQ(steps(), 0u); // live while the pointer is down
    m->release(-1);
    // 27 of 135 pixels adds 0.2 to 0.3, and 48 of 240 pixels gives 0.2 vertically.
    EXPECT_NEAR(transform(s.overlay).x, 0.5, 1e-12);
    EXPECT_NEAR(transform(s.overlay).y, 0.2, 1e-12);
    EXPECT_EQ(steps(), 1u);
    store.undo();
    EXPECT_DOUBLE_EQ(transform(s.overlay).x, 0.3);
}

TEST_F(Stage, MovingPastTheCentreHoldsItThereWithItsGuide) {
    m->press(-1, {175.5, 240});
    struct Step {
        double dx;
        double x;
        bool guide;
    };
    // x = 0.3 + 2 dx / 270
    const Step steps_[] = {{-36, 0.0333, false}, {-38, 0, true}, {-42, 0, true},
                           {-45, -0.0333, false}, {-40.1, 0, true}};
    // Each position counts from the press, not from the held place, so the item can leave the
    // centre again. It is 4.5 pixels off at -36 and free, 2.5 off at -38 and held.
    for (const Step& step : steps_) {
        m->move(-1, {175.5 + step.dx, 240});
        EXPECT_NEAR(transform(s.overlay).x, step.x, 1e-4) << step.dx;
        EXPECT_EQ(m->verticalGuide(), step.guide) << step.dx;
        EXPECT_TRUE(m->horizontalGuide()); // y stays at 0 all along
    }
    m->release(-1);
    EXPECT_FALSE(m->verticalGuide());
    EXPECT_FALSE(m->horizontalGuide());
    EXPECT_EQ(steps(), 1u);
}

TEST_F(Stage, PinchTurnsWithTheRotationSnap) {
    const std::pair<double, double> turns[] = {{87, 90}, {88, 90}, {93, 90}, {80, 80}, {-3, 0}};
    for (const auto& [turn, rotation] : turns) {
        store.select(s.title);
        m->press(1, {100, 100});
        m->press(2, {200, 100});
        // The second finger circles the first at their starting distance of 100, so only the angle
        // changes and the scale must stay 1.
        m->move(2, around({100, 100}, 100, turn));
        EXPECT_NEAR(transform(s.title).rotation, rotation, 1e-9) << turn;
        EXPECT_NEAR(transform(s.title).scale, 1, 1e-9) << turn;
        m->release(2);
        m->release(1);
        // Takes back the turn so that the next case starts from rotation 0 again.
        store.undo();
    }
}

TEST_F(Stage, PinchScaleStaysWithinItsBounds) {
    store.select(s.title);
    m->press(1, {130, 348});
    m->press(2, {140, 348});
    const std::pair<double, double> spreads[] = {
        {30, 3}, {200, 6}, {5, 0.5}, {0.5, 0.08}, {0, 0.08}};
    // The scale is the finger distance over the starting 10 pixels: 30 gives 3, 200 would give 20
    // but stops at 6, and 0.5 would give 0.05 but stops at 0.08. Going from 200 to 5 gives exactly
    // 0.5, so hitting a bound leaves no trace in later moves.
    for (const auto& [distance, scale] : spreads) {
        pinchTo({130, 348}, {130 + distance, 348});
        EXPECT_NEAR(transform(s.title).scale, scale, 1e-9) << distance;
    }
    m->release(1);
    m->release(2);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(Stage, LiftingOneFingerOfAPinchIsOneStepAndTheOtherKeepsMoving) {
    store.select(s.overlay);
    m->press(1, {175.5, 240});
    m->press(2, {205.5, 240});
    m->move(2, {235.5, 240});
    // The distance doubles from 30 to 60, taking the scale from 0.5 to 1.
    EXPECT_NEAR(transform(s.overlay).scale, 1, 1e-9);
    m->release(2);
    EXPECT_EQ(steps(), 1u);
    m->move(1, {202.5, 240});
    EXPECT_NEAR(transform(s.overlay).x, 0.5, 1e-12);
    EXPECT_NEAR(transform(s.overlay).scale, 1, 1e-9);
    m->release(1);
    EXPECT_EQ(steps(), 2u);
    // Only the remaining finger's move is undone; the pinch before it keeps its scale.
    store.undo();
    EXPECT_NEAR(transform(s.overlay).x, 0.3, 1e-12);
    EXPECT_NEAR(transform(s.overlay).scale, 1, 1e-9);
}

TEST_F(Stage, AMoveUnderWayIsItsOwnStepWhenASecondFingerStartsAPinch) {
    m->press(1, {175.5, 240});
    m->move(1, {202.5, 240});
    m->press(2, {250, 240});
    // The second press commits the drag, so undo can separate the move from the pinch.
    EXPECT_EQ(steps(), 1u);
    m->move(2, {297.5, 240}); // twice as far from the first finger
    EXPECT_NEAR(transform(s.overlay).scale, 1, 1e-9);
    m->release(2);
    m->release(1);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(Stage, TwoFingersWithNothingSelectedAreATap) {
    m->press(1, {5, 5});
    m->press(2, {40, 5});
    m->move(2, {60, 5}); // only the tap's own finger counts
    m->release(2);
    m->release(1);
    // The second finger's release did nothing; the first one's release is the tap that starts
    // playback.
    EXPECT_TRUE(store.playing());
    EXPECT_EQ(steps(), 0u);
}

TEST_F(Stage, TheCornerHandleScalesAndTurnsAboutTheBoxCentre) {
    store.select(s.overlay);
    const auto box = m->selectedBox();
    ASSERT_TRUE(box);
    const QPointF centre(box->cx, box->cy), corner = cornerOf(*box);
    // The square picture fits the 270 width at scale 0.5, so its box is 135 wide and the corner
    // lies 67.5 from the centre both ways.
    EXPECT_NEAR(corner.x(), 243, 1e-9);
    EXPECT_NEAR(corner.y(), 307.5, 1e-9);
    const double radius = distanceBetween(centre, corner);
    m->pressCorner(-1, corner);
    m->press(5, {5, 5}); // other fingers wait while the handle has the gesture
    m->release(5);
    m->pressCorner(6, corner);
    m->moveCorner(6, corner + QPointF(40, 0));
    m->releaseCorner(6);
    struct Step {
        double factor, turn, scale, rotation;
    };
    const Step steps_[] = {{2, 0, 1, 0}, {2, 88, 1, 90}, {1, 30, 0.5, 30}, {100, 0, 6, 0}};
    for (const Step& step : steps_) {
        // The corner of a square box starts at 45 degrees. Scale is 0.5 times the factor, so 2
        // gives 1 and 100 stops at 6, while a turn of 88 snaps to 90.
        m->moveCorner(-1, around(centre, radius * step.factor, 45 + step.turn));
        EXPECT_NEAR(transform(s.overlay).scale, step.scale, 1e-9) << step.turn;
        EXPECT_NEAR(transform(s.overlay).rotation, step.rotation, 1e-9) << step.turn;
    }
    m->releaseCorner(-1);
    EXPECT_EQ(steps(), 1u);
    // Had pointer 5 been taken as a tap on empty space, the selection would be gone.
    EXPECT_TRUE(store.selectedId());
}

TEST_F(Stage, AWheelBurstIsOneStepWhenItsTimerFires) {
    store.select(s.title);
    for (int i = 0; i < 5; ++i)
        m->wheel(true, false);
    EXPECT_NEAR(transform(s.title).scale, std::pow(1.05, 5), 1e-12);
    // Each notch restarts the timer, so the burst ends only after a pause.
    EXPECT_EQ(wheelTimer->starts, 5);
    EXPECT_EQ(steps(), 0u);
    wheelTimer->fire();
    EXPECT_EQ(steps(), 1u);

    // Turning counts from the burst's start, so steps of 3 degrees leave the
    // snap band around 0 instead of falling back into it one by one.
    m->wheel(false, true);
    EXPECT_NEAR(transform(s.title).rotation, 0, 1e-12);
    m->wheel(false, true);
    EXPECT_NEAR(transform(s.title).rotation, 6, 1e-12);
    // Scaling back joins the same burst as the turns, so one undo reverts both.
    m->wheel(false, false);
    EXPECT_NEAR(transform(s.title).scale, std::pow(1.05, 4), 1e-12);
    wheelTimer->fire();
    EXPECT_EQ(steps(), 2u);
    store.undo();
    EXPECT_NEAR(transform(s.title).scale, std::pow(1.05, 5), 1e-12);
    EXPECT_EQ(kWheelCommitDelay, std::chrono::milliseconds(400));
}

TEST_F(Stage, TheWheelTurnsWithTheSnapAndKeepsTheScaleRange) {
    store.select(s.title);
    const std::pair<bool, double> turns[] = {{false, 0}, {false, -6}, {true, 0}, {true, 0}};
    for (const auto& [up, rotation] : turns) {
        // A first argument of true turns backwards. The unsnapped angle goes -3, -6, -3, 0, and -3
        // shows as 0 both times.
        m->wheel(!up, true);
        EXPECT_DOUBLE_EQ(transform(s.title).rotation, rotation);
    }
    for (int i = 0; i < 31; ++i)
        m->wheel(false, true);
    EXPECT_DOUBLE_EQ(transform(s.title).rotation, 90); // 93 snaps to 90
    m->wheel(false, true);
    EXPECT_DOUBLE_EQ(transform(s.title).rotation, 96);
    // 1.05 to the power -80 is about 0.02, well under the lower bound.
    for (int i = 0; i < 80; ++i)
        m->wheel(false, false);
    EXPECT_DOUBLE_EQ(transform(s.title).scale, 0.08);
    wheelTimer->fire();
    EXPECT_EQ(steps(), 1u);
}

TEST_F(Stage, TheWheelNeedsASelectionAndNoPlayback) {
    m->wheel(true, false);
    EXPECT_FALSE(wheelTimer->pending);
    store.select(s.title);
    store.setPlaying(true);
    m->wheel(true, false);
    EXPECT_FALSE(wheelTimer->pending);
    EXPECT_DOUBLE_EQ(transform(s.title).scale, 1);
}

TEST_F(Stage, LeavingEndsAnOpenBurstAndGestureAsSteps) {
    store.select(s.title);
    m->wheel(true, false);
    m->press(-1, centreOf(s.title));
    m->move(-1, centreOf(s.title) + QPointF(0, 27));
    // Neither the timer nor a release has ended these; destruction must leave the scaling and the
    // move as separate steps.
    m.reset();
    EXPECT_EQ(steps(), 2u);
}

TEST_F(Stage, ACommitNeverLandsOnAnotherProject) {
    store.select(s.title);
    m->wheel(true, false);
    store.open(Snapshot(stageProject().project));
    // The burst began on the earlier project, so the late timer must add nothing to the history of
    // the one now open.
    wheelTimer->fire();
    EXPECT_EQ(steps(), 0u);
}
