#pragma once

// Probing one picked file into a new media record. Any thread.

#include "container.h"
#include "document.h"
#include "picked_files.h"

#include <optional>
#include <string>

namespace ruvo {

struct ProbeResult {
    MediaAsset media;
    PickedFile file;
    // Set when the file must be rejected although it could be read.
    std::optional<std::string> warning;
};

// By declared type "image/..." or by the name's extension, in any case.
bool isImageFile(const PickedFile& file);

// Where a video's thumbnail is taken: first timestamp + min(1, duration / 3).
double thumbnailTime(const Container& container);

// The record, the file and the warning, if any.
// A picture under a video file's name is probed as the photo it is. Throws
// MediaError when the file cannot be opened or decoded at all, or has
// nothing to play: no decodable track, or no length.
ProbeResult probeFile(const PickedFile& file);

} // namespace ruvo
