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
