#pragma once

// Placing imported media on the lane the user chose.

#include "document.h"

#include <optional>
#include <string>
#include <vector>

namespace ruvo {

enum class ImportTarget { main, overlay, audio };

// Pictures and videos put on the overlay lane start at this scale, so the
// main picture shows around them.
constexpr double kOverlayScale = 0.6;

// Whether the record has no sound to put on the audio lane: an image, or a
// video without an audio track.
bool isSilentMedia(const MediaAsset& media);

// Adds the records and places their items: audio on the audio lane;
// pictures and videos inserted in order on the main track at `at`, or lined
// up on the overlay lane from `at` at kOverlayScale; for the audio target
// only what has sound. Gives the last item placed on the overlay or audio
// lane. A change function.
std::optional<std::string> placeImported(Project& project, const std::vector<MediaAsset>& media,
                                         Micros at, ImportTarget target);

} // namespace ruvo
