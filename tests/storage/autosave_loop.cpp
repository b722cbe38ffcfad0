// The program the kill test starts again and again (scripts/kill_test): it
// edits one project and autosaves it through the real store in a loop, as
// fast as saves complete, until it is killed. Each edit renames the project
// "edit N" and changes the document's size, so a torn or mixed file shows.
// Its clock moves five minutes a save, so every save keeps a version too,
// and a kill lands in the middle of a version's write as often as of the
// document's.
//
//   ruvo_autosave_loop run DATA LOG   edit and save forever; LOG gets the
//                                     lines "saving N", "saved N", "failed N"
//   ruvo_autosave_loop check DATA     prints N of the project on disk, or
//                                     "unreadable: <why>"; lists the store
//                                     first, which clears a killed run's
//                                     temporary files, and prints their
//                                     count left after that as "debris K",
//                                     then "versions V" for the versions
//                                     that read or "bad version: <why>"

#include "autosave.h"
#include "desktop_project_store.h"
#include "editor_store.h"
#include "factories.h"
#include "project_json.h"
#include "project_versions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectId = "kill-test";

// Fires on the next turn of the event loop: saves follow each other at once.
struct NextTurnTimer final : RestartableTimer {
    QTimer timer;
    std::function<void()> pending;
    NextTurnTimer() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (pending) pending();
        });
    }
    void start(std::chrono::milliseconds, std::function<void()> fire) override {
        pending = std::move(fire);
        timer.start(0);
    }
    void stop() override { timer.stop(); }
};

std::vector<Snapshot> listed(DesktopProjectStore& store) {
    std::vector<Snapshot> projects;
    QObject context;
    QEventLoop loop;
    store.list(&context, [&](Outcome<std::vector<Snapshot>> outcome) {
        if (outcome.value)
            projects = std::move(*outcome.value);
        else
            std::fprintf(stderr, "list: %s\n", outcome.error.c_str());
        loop.quit();
    });
    loop.exec();
    return projects;
}

long editNumber(const Project& project) {
    return project.name.starts_with("edit ") ? std::stol(project.name.substr(5)) : 0;
}

// The edit's number; throws unless the text belongs to the same edit as the
// name (no mixed document).
long checkedEdit(const Project& project) {
    const auto& item = std::get<TextItem>(*project.tracks[1]->items[0]);
    const long n = editNumber(project);
    if (n > 0 && item.text.find_first_not_of(char('a' + n % 26)) != std::string::npos)
        throw std::runtime_error("the text is not that of edit " + std::to_string(n));
    return n;
}

// Every line reaches the file before the next step starts: a kill can
// lose nothing already written by write(2).
void logLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) std::perror("log");
}

int run(DesktopProjectStore& store, const char* logPath) {
    const int log = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::optional<Snapshot> project;
    for (const auto& found : listed(store))
        if (found->id == kProjectId) project = found;
    if (!project) {
        Project fresh = createProject("edit 0");
        fresh.id = kProjectId;
        fresh.tracks[1].write().items.emplace_back(createTextItem("", 0));
        project = fresh;
    }
    EditorStore editor;
    editor.open(*project);
    NextTurnTimer timer;
    bool failed = false;
    long current = editNumber(**project);
    Autosave autosave(editor, store, timer, [&](const std::string& error) {
        logLine(log, "failed " + std::to_string(current) + ": " + error);
        failed = true;
    });
    std::mt19937 random(std::random_device{}());
    const auto next = [&] {
        ++current;
        // From 1 KB to about 300 KB, so that sizes differ from save to save.
        const std::size_t size = 1000 + random() % 300'000;
        failed = false;
        logLine(log, "saving " + std::to_string(current));
        editor.edit([&](Project& p) {
            p.name = "edit " + std::to_string(current);
            auto& item = std::get<TextItem>(p.tracks[1].write().items[0].write());
            item.text = std::string(size, char('a' + current % 26));
        });
    };
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (autosave.saving()) return;
        if (!editor.dirty()) logLine(log, "saved " + std::to_string(current));
        if (!editor.dirty() || failed) next();
    });
    driver.start(0);
    next();
    return QCoreApplication::exec();
}

// Every file in the versions folder is a whole document of one edit.
void checkVersions(const fs::path& folder) {
    std::size_t count = 0;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder)) {
            try {
                std::ifstream in(entry.path(), std::ios::binary);
                checkedEdit(readProjectJson(std::string{std::istreambuf_iterator<char>(in), {}}));
                ++count;
            } catch (const std::exception& error) {
                std::printf("bad version %s: %s\n", entry.path().filename().c_str(), error.what());
            }
        }
    std::printf("versions %zu\n", count);
}

int check(DesktopProjectStore& store, const fs::path& data) {
    listed(store);
    std::size_t debris = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data / "projects"))
        if (entry.path().extension() == ".tmp") ++debris;
    try {
        std::ifstream in(data / "projects" / kProjectId / "project.json", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::printf("%ld\n", checkedEdit(readProjectJson(text)));
    } catch (const std::exception& error) {
        std::printf("unreadable: %s\n", error.what());
    }
    std::printf("debris %zu\n", debris);
    checkVersions(data / "projects" / kProjectId / "versions");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (!(mode == "run" && argc == 4) && !(mode == "check" && argc == 3)) {
        std::fprintf(stderr, "usage: %s run DATA LOG | check DATA\n", argv[0]);
        return 2;
    }
    const fs::path data = fs::absolute(argv[2]);
    fs::create_directories(data);
    host::FileService files({data}, {data});
    // Five minutes further at every save, from the newest version a killed
    // run left, so that time never goes back from run to run.
    const VersionTime start = VersionFolder(files, data / "projects" / kProjectId)
                                  .newest()
                                  .value_or(std::chrono::time_point_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now()));
    auto clock = [next = start]() mutable { return next += std::chrono::minutes(5); };
    DesktopProjectStore store(files, data, clock);
    return mode == "run" ? run(store, argv[3]) : check(store, data);
}
