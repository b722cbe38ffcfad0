/*
 * Turns a colour text into a QColor, or into nothing when a part of it does not parse. The prefix
 * picks the form: digits after a hash are read as one hexadecimal number, while functionalColor
 * splits its arguments at commas and passes each to number. No state is kept between calls.
 */
#include "css_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace ruvo::render {

namespace {

// from_chars does not skip spaces, so they are stripped first. The whole text must be used up:
// "50%" and an empty text give nothing.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<QColor> functionalColor(std::string_view args, bool withAlpha) {
    std::vector<double> parts;
    while (true) {
        const auto comma = args.find(',');
        // Without a comma left, substr takes the rest. A trailing comma leaves an empty last part,
        // which fails.
        const auto v = number(args.substr(0, comma));
        if (!v) return std::nullopt;
        parts.push_back(*v);
        if (comma == std::string_view::npos) break;
        args.remove_prefix(comma + 1);
    }
    if (parts.size() != (withAlpha ? 4u : 3u)) return std::nullopt;
    // Rounded, then clamped: 127.5 gives 128 and 300 gives 255.
    const auto channel = [](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    };
    QColor color(channel(parts[0]), channel(parts[1]), channel(parts[2]));
    if (withAlpha) color.setAlphaF(static_cast<float>(std::clamp(parts[3], 0.0, 1.0)));
    return color;
}

} // namespace

std::optional<QColor> cssColor(std::string_view text) {
    if (text.starts_with('#')) {
        std::string hex(text.substr(1));
        if (hex.size() == 3 || hex.size() == 4) {
            std::string full;
            // Each digit is doubled: "f80" becomes "ff8800".
            for (char c : hex)
                full += std::string(2, c);
            hex = full;
        }
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // Parsing stops at the first character that is no hex digit, so the end is checked too.
        if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
        if (hex.size() == 6) return QColor(QRgb(0xff000000u | value));
        // Alpha is the last pair here but the top byte of a QRgb, so the bytes are taken apart:
        // "11223344" has red 0x11 and alpha 0x44.
        return QColor((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff,
                      value & 0xff);
    }
    for (const bool withAlpha : {true, false}) {
        const std::string_view prefix = withAlpha ? "rgba(" : "rgb(";
        if (text.starts_with(prefix) && text.ends_with(')'))
            return functionalColor(text.substr(prefix.size(), text.size() - prefix.size() - 1),
                                   withAlpha);
    }
    return std::nullopt;
}
} // namespace ruvo::render
