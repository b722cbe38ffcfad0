#pragma once

#include <stdexcept>

namespace ruvo {

// A media file that cannot be opened, read or decoded. The text is the
// library's own message, ready to follow a Spanish sentence and ": ".
struct MediaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Work stopped because its caller cancelled it; not a failure to show.
struct MediaCancelled : MediaError {
    MediaCancelled() : MediaError("Cancelado") {}
};

} // namespace ruvo
