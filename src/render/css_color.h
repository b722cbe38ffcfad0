#pragma once

// The colour texts the looks and documents use: "#rgb", "#rgba", "#rrggbb",
// "#rrggbbaa", "rgb(r,g,b)" and "rgba(r,g,b,a)". Any thread.

#include <QColor>

#include <optional>
#include <string_view>

namespace ruvo::render {

// Anything else gives nothing.
std::optional<QColor> cssColor(std::string_view text);

} // namespace ruvo::render
