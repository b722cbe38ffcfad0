#include "toast.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ruvo;

namespace {

// Keeps every timer that was started, as if none were ever cancelled, so a
// test can fire an old one after a newer toast has replaced its own.
struct KeepingTimer final : RestartableTimer {
    struct Started {
        std::chrono::milliseconds delay;
        std::function<void()> fire;
    };
    std::vector<Started>* started;
    explicit KeepingTimer(std::vector<Started>* log) : started(log) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        started->push_back({delay, std::move(fire)});
    }
    void stop() override {}
};

} // namespace

TEST(Toast, ErrorsStayEightSecondsOthersFour) {
    std::vector<KeepingTimer::Started> started;
    Toast toast(std::make_unique<KeepingTimer>(&started));
    toast.show("Video borrado");
    toast.showError("No pudimos crear el proyecto: disco lleno");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].delay.count(), 4000);
    EXPECT_EQ(started[1].delay.count(), 8000);
    EXPECT_EQ(toast.kind(), Toast::Kind::Error);
}

TEST(Toast, ATimerHidesOnlyTheToastItWasStartedFor) {
    std::vector<KeepingTimer::Started> started;
    Toast toast(std::make_unique<KeepingTimer>(&started));
    toast.show("primero");
    toast.show("segundo", Toast::Kind::Error);
    started[0].fire();
    EXPECT_TRUE(toast.visible());
    EXPECT_EQ(toast.text(), "segundo");
    started[1].fire();
    EXPECT_FALSE(toast.visible());
}

TEST(Toast, TheActionRunsOnceAndHides) {
    std::vector<KeepingTimer::Started> started;
    Toast toast(std::make_unique<KeepingTimer>(&started));
    int runs = 0;
    toast.show("Texto borrado", Toast::Kind::Info, Toast::Action{"Deshacer", [&] { ++runs; }});
    EXPECT_EQ(toast.actionLabel(), "Deshacer");
    EXPECT_TRUE(toast.hasAction());
    toast.runAction();
    toast.runAction();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toast.visible());
    EXPECT_EQ(toast.actionLabel(), "");
    EXPECT_FALSE(toast.hasAction());
    toast.show("Sin acción");
    EXPECT_FALSE(toast.hasAction());
}

// The pill in layers of every width: 92 % at most, never over 520, hugging
// its content; the text keeps room for the button.
TEST(Toast, ThePillHugsItsContentWithinTheLayer) {
    struct Case {
        double available, content, text, action, pill, textRoom;
    };
    const Case cases[] = {
        {1280, 200, 150, 0, 232, 150}, // short text, wide layer
        {1280, 900, 900, 0, 520, 488}, // never over 520
        {400, 900, 900, 0, 368, 336},  // 92 % of a narrow layer
        {400, 900, 900, 80, 368, 244}, // the button's room and gap
        {-1, 900, 900, 0, 520, 488},   // no layer yet
    };
    const Toast toast(std::make_unique<KeepingTimer>(nullptr));
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(toast.pillWidth(c.available, c.content), c.pill) << c.available;
        EXPECT_DOUBLE_EQ(toast.textWidth(c.available, c.text, c.action), c.textRoom)
            << c.available << " " << c.action;
    }
}
