#pragma once

// Importing picked files: probing them one after the other, the warnings,
// the copies into the project and the placement on the chosen lane.

#include "completion.h"
#include "desktop_project_store.h"
#include "edit_place_imported.h"
#include "picked_files.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace ruvo {

struct ImportResult {
    // A change function, run by the caller as one undoable edit.
    std::function<void(Project&)> apply;
    // Succeeds once every accepted file is copied; fails with the first
    // copy failure.
    std::shared_ptr<Completion> copies;
    std::vector<std::string> warnings;
    int count = 0;
    // The last item `apply` put on the overlay or audio lane; read after it.
    std::optional<std::string> lastId() const { return lastIdSlot ? *lastIdSlot : std::nullopt; }
    std::shared_ptr<std::optional<std::string>> lastIdSlot;
};

// The stored file's extension: after the last dot (the whole name without
// one), "bin" when empty, lower-cased, only a-z and 0-9 kept.
std::string mediaExtension(std::string_view name);

struct ProbedBatch {
    std::vector<MediaAsset> accepted; // with their paths set
    std::vector<PickedFile> files;    // the accepted files, in the same order
    std::vector<std::string> warnings;
};

// Probes the files in order and gives the accepted records and every
// warning. Any thread.
ProbedBatch probeBatch(const std::vector<PickedFile>& files, ImportTarget target);

// Probes on a worker thread, starts the copies and replies on the thread of
// `context`. Interface thread only.
void importFiles(DesktopProjectStore& store, std::string projectId, std::vector<PickedFile> files,
                 Micros at, ImportTarget target, QObject* context,
                 std::function<void(ImportResult)> reply);

} // namespace ruvo
