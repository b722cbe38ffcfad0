/*
 * Prints one JSON line for each named file with what the import would decide about it, without
 * making a project. An accepted video is also opened, to add its rotation and frame rate. A
 * refused file does not stop the others: its line carries the reason and the exit code becomes
 * kRefused.
 */
#include "command_line.h"
#include "commands.h"
#include "import.h"
#include "media_sources.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace ruvo::cli {

namespace {

// What the import decides, with the picture's turn and rate that the
// reader finds for a video.
nlohmann::ordered_json describe(const PickedFile& file) {
    // ordered_json keeps the keys in the order they are added, so "file" comes first on each line.
    nlohmann::ordered_json line = {{"file", file.path.string()}};
    FileDecision decided = decideFile(file);
    if (!decided.media) {
        line["refusal"] = decided.refusal;
        return line;
    }
    const MediaAsset& media = *decided.media;
    line["kind"] = media.kind;
    if (media.durationUs) line["duration"] = *media.durationUs / double(kSecond);
    if (media.width) line["width"] = *media.width;
    if (media.height) line["height"] = *media.height;
    if (media.codec) line["codec"] = *media.codec;
    if (media.kind != "video") {
        // Outside video, "audio" appears only when it is known; a video line always has it, with
        // false for unknown.
        if (media.hasAudio) line["audio"] = *media.hasAudio;
        return line;
    }
    line["audio"] = media.hasAudio.value_or(false);
    try {
        const OpenedPtr opened = openMediaFile(file.path, media);
        if (!opened->video) return line;
        line["rotation"] = opened->video->rotation;
        // Rounded to two decimals: a frame of 1001/30000 s gives 100 / 0.0333667 = 2997.003,
        // rounded to 2997, hence 29.97.
        line["fps"] = std::round(100 / opened->video->frameDuration) / 100;
    } catch (const std::exception& error) {
        // The import took it; only these two facts are missing.
        std::fprintf(stderr, "[probe] %s: %s\n", file.name.c_str(), error.what());
    }
    return line;
}

} // namespace

int probeCommand(const Words& words) {
    const Arguments arguments = readArguments(words, {});
    expectPositional(arguments, 1, std::size_t(-1));
    int code = kSucceeded;
    for (const auto& name : arguments.positional) {
        const nlohmann::ordered_json line = describe(pickNamedFile(name));
        if (line.contains("refusal")) code = kRefused;
        std::printf("%s\n", line.dump().c_str());
    }
    return code;
}

} // namespace ruvo::cli
