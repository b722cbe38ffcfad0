#include "import.h"

#include "probe.h"
#include "worker.h"

#include <fmt/format.h>

#include <algorithm>

namespace ruvo {

namespace {

// Once a file's copy is stored, the media is read from the copy, so that
// the picked file may go (a voice take is removed then).
void startCopies(MediaSources& sources, const CopyMedia& copy, const ProbedBatch& batch,
                 QObject* context, const std::shared_ptr<Completion>& copies) {
    if (batch.accepted.empty()) return copies->finish({std::monostate{}, {}});
    auto left = std::make_shared<std::size_t>(batch.accepted.size());
    for (std::size_t i = 0; i < batch.accepted.size(); ++i)
        copy(batch.accepted[i].path, batch.files[i].path, sources.cancelled(), context,
             [&sources, id = batch.accepted[i].id, copies, left](Done done) {
                 if (!done.ok()) return copies->finish(std::move(done));
                 sources.forgetPickedFile(id);
                 if (--*left == 0) copies->finish(std::move(done));
             });
}

} // namespace

std::string mediaExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    std::string_view part = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (part.empty()) part = "bin";
    std::string kept;
    for (const char c : part) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) kept += lower;
    }
    return kept;
}

namespace {

FileDecision unreadable(const PickedFile& file) {
    return {std::nullopt,
            fmt::format(
                "No pudimos abrir \"{}\": parece dañado o en un formato que este equipo no lee.",
                file.name)};
}

} // namespace

FileDecision decideFile(const PickedFile& file) {
    // A name given on a command line may be missing or a folder, which has
    // no size to call empty.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.path, error)) return unreadable(file);
    if (file.size == 0)
        return {std::nullopt,
                fmt::format("\"{}\" está vacío (0 bytes). Elige otro archivo.", file.name)};
    try {
        ProbeResult probed = probeFile(file);
        if (probed.warning) return {std::nullopt, *probed.warning};
        probed.media.path = fmt::format("media/{}.{}", probed.media.id, mediaExtension(file.name));
        return {std::move(probed.media), {}};
    } catch (const std::exception&) {
        return unreadable(file);
    }
}

ProbedBatch probeBatch(const std::vector<PickedFile>& files, ImportTarget target) {
    ProbedBatch batch;
    for (const auto& file : files) {
        FileDecision decided = decideFile(file);
        if (!decided.media) {
            batch.warnings.push_back(std::move(decided.refusal));
            continue;
        }
        batch.accepted.push_back(std::move(*decided.media));
        batch.files.push_back(file);
    }
    if (target == ImportTarget::audio && !batch.accepted.empty() &&
        std::all_of(batch.accepted.begin(), batch.accepted.end(), isSilentMedia))
        batch.warnings.push_back("Ese archivo no tiene sonido.");
    return batch;
}

void importFiles(MediaSources& sources, CopyMedia copy, std::vector<PickedFile> files, Micros at,
                 ImportTarget target, QObject* context, std::function<void(ImportResult)> reply) {
    auto probe = [files = std::move(files), target] {
        return std::make_shared<const ProbedBatch>(probeBatch(files, target));
    };
    runOnWorker<std::shared_ptr<const ProbedBatch>>(
        context, std::move(probe),
        [&sources, copy = std::move(copy), at, target, context,
         reply = std::move(reply)](Outcome<std::shared_ptr<const ProbedBatch>> probed) {
            // probeBatch turns every failure of a file into a warning; only
            // running out of memory gets here without a batch.
            const auto batch = probed.value.value_or(std::make_shared<const ProbedBatch>());
            // Until its copy is written, the picked file is the only one.
            for (std::size_t i = 0; i < batch->accepted.size(); ++i)
                sources.rememberPickedFile(batch->accepted[i].id, batch->files[i]);
            ImportResult result;
            result.copies = std::make_shared<Completion>();
            // Started before the result is given, so that they run while the
            // caller applies the edit.
            startCopies(sources, copy, *batch, context, result.copies);
            result.warnings = batch->warnings;
            result.count = static_cast<int>(batch->accepted.size());
            result.lastIdSlot = std::make_shared<std::optional<std::string>>();
            result.apply = [batch, at, target, slot = result.lastIdSlot](Project& project) {
                *slot = placeImported(project, batch->accepted, at, target);
            };
            reply(std::move(result));
        });
}

} // namespace ruvo
