#pragma once

// Importing picked files: probing them one after the other, the warnings,
// the copies into the project and the placement on the chosen lane.

#include "completion.h"
#include "edit_place_imported.h"
#include "media_sources.h"
#include "picked_files.h"

#include <atomic>
#include <filesystem>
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

// What the import decides for one file: its record with its path set, or
// the Spanish sentence that refuses it. Any thread.
struct FileDecision {
    std::optional<MediaAsset> media;
    std::string refusal;
};
FileDecision decideFile(const PickedFile& file);

struct ProbedBatch {
    std::vector<MediaAsset> accepted; // with their paths set
    std::vector<PickedFile> files;    // the accepted files, in the same order
    std::vector<std::string> warnings;
};

// Probes the files in order and gives the accepted records and every
// warning. Any thread.
ProbedBatch probeBatch(const std::vector<PickedFile>& files, ImportTarget target);

// Copies a picked file to the media record's `path` in the project, replying
// on the thread of `context`; once `cancelled` is set it stops early and
// fails, leaving no partial copy. The import does not know where projects
// are kept: its caller hands it this.
using CopyMedia = std::function<void(const std::string& path, const std::filesystem::path& source,
                                     std::shared_ptr<const std::atomic<bool>> cancelled,
                                     QObject* context, Reply<std::monostate> reply)>;

// Probes on a worker thread, then, on the thread of `context`, enters the
// accepted files in the sources' picked files, starts their copies (which
// the sources' cancelWork stops) and replies. Interface thread only.
void importFiles(MediaSources& sources, CopyMedia copy, std::vector<PickedFile> files, Micros at,
                 ImportTarget target, QObject* context, std::function<void(ImportResult)> reply);

} // namespace ruvo
