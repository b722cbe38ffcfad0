/*
 * Compares the start of the text with two exact, case-sensitive prefixes and returns either the
 * whole text or an empty string; the base64 data is not decoded here.
 */
#include "stored_image.h"

#include <algorithm>
#include <array>

namespace ruvo {

QString storedImageSource(std::string_view stored) {
    static constexpr std::array<std::string_view, 2> kAccepted = {"data:image/jpeg;base64,",
                                                                  "data:image/png;base64,"};
    const bool accepted = std::any_of(kAccepted.begin(), kAccepted.end(),
                                      [&](auto prefix) { return stored.starts_with(prefix); });
    if (!accepted) return {};
    return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}

} // namespace ruvo
