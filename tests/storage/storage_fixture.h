/*
 * Turns the store's callback replies into plain return values, so that a test can save or list and
 * then check the files step by step. `save` and `listSorted` go through `await`, which runs a
 * local event loop until the reply comes. `ManualTimer` replaces real waiting, and `readAll` and
 * `writeAll` reach the disk without the store.
 */
#pragma once

// A real store over a fresh temporary data folder, and a way to wait for its
// replies on the test's own event loop.

#include "desktop_project_store.h"
#include "restartable_timer.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

struct StorageFixture : testing::Test {
    QTemporaryDir dataDir;
    // The order of these members matters: the folder must exist before canonical can resolve it,
    // and the store is built from the resolved path.
    std::filesystem::path data = std::filesystem::canonical(dataDir.path().toStdString());
    ruvo::DesktopProjectStore store{ruvo::host::FileService({data}, {data}), data};
    QObject context;

    std::filesystem::path root() { return data / "projects"; }

    // Runs the event loop until `start` has replied.
    template <class T, class Start> ruvo::Outcome<T> await(Start start) {
        std::optional<ruvo::Outcome<T>> result;
        QEventLoop loop;
        start(&context, [&](ruvo::Outcome<T> outcome) {
            result = std::move(outcome);
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // A reply given inside `start` has already called quit, which has no effect on a loop that
        // is not running yet, so exec is skipped then.
        if (!result) loop.exec();
        if (!result) ADD_FAILURE() << "no reply within 10 s";
        return result.value_or(ruvo::Outcome<T>{});
    }

    ruvo::Done save(const ruvo::Snapshot& project) {
        return await<std::monostate>(
            [&](QObject* c, auto reply) { store.save(project, c, std::move(reply)); });
    }
    ruvo::Outcome<std::vector<ruvo::Snapshot>> listSorted() {
        return await<std::vector<ruvo::Snapshot>>(
            [&](QObject* c, auto reply) { ruvo::listProjects(store, c, std::move(reply)); });
    }
};

// A timer the test fires by hand.
struct ManualTimer final : ruvo::RestartableTimer {
    std::function<void()> pending;
    int starts = 0;
    void start(std::chrono::milliseconds, std::function<void()> fire) override {
        pending = std::move(fire);
        ++starts;
    }
    void stop() override { pending = nullptr; }
    void fire() {
        // Emptied before the call, so a callback that starts the timer again keeps its new
        // `pending`.
        auto f = std::exchange(pending, nullptr);
        if (f) f();
    }
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
