#pragma once

// The stage project open in a store at 1 s, for the gesture tests: a wheel
// timer the test fires by hand, and a play command that is counted.

#include "editor_store.h"
#include "stage_fixture.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

#include <memory>

struct StageTest : ::testing::Test {
    StageProject s = stageProject();
    ruvo::EditorStore store;
    ManualTimer* wheelTimer = nullptr;
    int toggles = 0;

    StageTest() {
        store.open(ruvo::Snapshot(s.project));
        store.setPlayhead(ruvo::kSecond);
    }
    // The wheel timer to hand over; `wheelTimer` keeps sight of it.
    std::unique_ptr<ManualTimer> newWheelTimer() {
        auto timer = std::make_unique<ManualTimer>();
        wheelTimer = timer.get();
        return timer;
    }
    const ruvo::Transform& transform(const std::string& id) const {
        return transformOf(**store.project(), id);
    }
    std::size_t steps() const { return store.past().size(); }
};
