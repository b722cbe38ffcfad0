#pragma once

// The project a subcommand works on: a folder given by path, or the name of
// a project folder in the data folder; read through the project store, as
// the window reads it.

#include "desktop_project_store.h"
#include "outcome.h"
#include "paths.h"

#include <QEventLoop>

#include <filesystem>
#include <memory>
#include <string>

namespace ruvo::cli {

// Runs the event loop until the reply that start(context, reply) asked for
// arrives, and gives it.
template <class T, class Start> Outcome<T> await(Start start) {
    std::optional<Outcome<T>> result;
    QEventLoop loop;
    start(&loop, [&](Outcome<T> outcome) {
        result = std::move(outcome);
        loop.quit();
    });
    if (!result) loop.exec();
    return std::move(*result);
}

struct OpenProject {
    std::unique_ptr<DesktopProjectStore> store;
    Snapshot project;
    std::filesystem::path folder;
    // The folder lies in the data folder, which a running window holds.
    bool inDataFolder = false;
};

// Throws Refused when the argument names no readable project.
OpenProject openProject(const host::Paths& paths, const std::string& argument);

// The project store over the data folder's projects.
std::unique_ptr<DesktopProjectStore> dataFolderStore(const host::Paths& paths);

} // namespace ruvo::cli
