/*
 * Holds the icons as a compile-time table of SVG fragments and wraps one of them in a complete
 * document on request. The fragments carry no paint attributes; iconSvg puts colour, opacity and
 * stroke on a group around them, which the shapes inherit, so one drawing serves any colour and
 * line width. Both functions walk the same table, so a new entry is at once listed by iconNames
 * and found by iconSvg. The table is constant and the calls share nothing else, which is what lets
 * them run on any thread.
 */
#include "icon_set.h"

#include <string_view>

namespace ruvo {

namespace {

// The views point into string literals, which live as long as the program, so the table owns no
// memory. A fragment goes into the document as it is, so it must be well-formed SVG with its
// coordinates on the 24 x 24 grid.
struct IconDrawing {
    // Matched exactly, case included, as in chevDown. Plain ASCII keeps the Latin-1 conversions in
    // iconNames and iconSvg lossless.
    std::string_view name;
    // True fills the shapes and turns the stroke off, so strokeWidth has no effect on them; false
    // strokes the outlines and leaves their inside empty.
    bool filled;
    std::string_view shapes; // SVG elements without paint attributes
};

// clang-format off
constexpr IconDrawing drawings[] = {
    {"plus", false, R"(<path d="M12 5v14M5 12h14"/>)"},
    {"scissors", false, R"(<circle cx="6" cy="6" r="3"/><circle cx="6" cy="18" r="3"/><path d="M20 4 8.1 15.9M14.5 14.5 20 20M8.1 8.1 12 12"/>)"},
    {"type", false, R"(<path d="M4 7V5h16v2M12 5v14M9 19h6"/>)"},
    {"trash", false, R"(<path d="M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3"/>)"},
    {"volume", false, R"(<path d="M11 5 6 9H3v6h3l5 4zM15.5 8.5a5 5 0 0 1 0 7M18.5 5.5a9 9 0 0 1 0 13"/>)"},
    {"mute", false, R"(<path d="M11 5 6 9H3v6h3l5 4zM16 9l5 6M21 9l-5 6"/>)"},
    {"play", true, R"(<path d="M7 4.5v15a.6.6 0 0 0 .9.5l12-7.5a.6.6 0 0 0 0-1L7.9 4A.6.6 0 0 0 7 4.5z"/>)"},
    {"pause", true, R"(<rect x="6" y="5" width="4" height="14" rx="1"/><rect x="14" y="5" width="4" height="14" rx="1"/>)"},
    {"undo", false, R"(<path d="M9 14 4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>)"},
    {"redo", false, R"(<path d="m15 14 5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/>)"},
    {"x", false, R"(<path d="M6 6l12 12M18 6 6 18"/>)"},
    {"down", false, R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14"/>)"},
    {"upload", false, R"(<path d="M12 16V5M7 10l5-5 5 5M5 20h14"/>)"},
    {"back", false, R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)"},
    {"chevDown", false, R"(<path d="m6 9 6 6 6-6"/>)"},
    {"zoomIn", false, R"(<circle cx="11" cy="11" r="6.5"/><path d="m20 20-4.4-4.4M11 8v6M8 11h6"/>)"},
    {"zoomOut", false, R"(<circle cx="11" cy="11" r="6.5"/><path d="m20 20-4.4-4.4M8 11h6"/>)"},
    {"check", false, R"(<path d="m5 12.5 4.5 4.5L19 7"/>)"},
    {"speed", false, R"(<path d="M4 18a9 9 0 1 1 16 0M12 14l4-5"/><circle cx="12" cy="14" r="1"/>)"},
    {"copy", false, R"(<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"/>)"},
    {"music", false, R"(<path d="M9 18V5l11-2v13"/><circle cx="6" cy="18" r="3"/><circle cx="17" cy="16" r="3"/>)"},
    {"captions", false, R"(<rect x="3" y="5" width="18" height="14" rx="3"/><path d="M7 12h4M14 12h3M7 15.5h7"/>)"},
    {"canvas", false, R"(<rect x="3" y="3" width="18" height="18" rx="2.5"/><circle cx="9" cy="9" r="1.5"/><path d="M21 15.5 16 10.5 5 21"/>)"},
    {"palette", false, R"(<path d="M12 3a9 9 0 1 0 0 18c1.1 0 2-.9 2-2 0-.5-.2-.9-.5-1.3-.3-.4-.5-.8-.5-1.3 0-1.1.9-2 2-2h2.4A4.6 4.6 0 0 0 21 9.8C21 5.9 17 3 12 3z"/><circle cx="7.5" cy="11" r="1"/><circle cx="10" cy="7" r="1"/><circle cx="15" cy="7.5" r="1"/>)"},
    {"ratio", false, R"(<rect x="3" y="6" width="18" height="12" rx="2"/><path d="M7 11.5V9h2.5M17 12.5V15h-2.5"/>)"},
    {"edit", false, R"(<path d="M4 20h4L19 9l-4-4L4 16zM13.5 6.5l4 4"/>)"},
    {"fullscreen", false, R"(<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/>)"},
    {"film", false, R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M7 4v16M17 4v16M3 9h4M3 15h4M17 9h4M17 15h4"/>)"},
    {"sparkles", false, R"(<path d="m11 3 1.8 5.2L18 10l-5.2 1.8L11 17l-1.8-5.2L4 10l5.2-1.8zM18.5 15l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z"/>)"},
    {"alignTop", false, R"(<path d="M4 4h16"/><rect x="8" y="8" width="8" height="12" rx="1.5"/>)"},
    {"alignMid", false, R"(<path d="M3 12h5M16 12h5"/><rect x="8" y="6" width="8" height="12" rx="1.5"/>)"},
    {"alignBottom", false, R"(<path d="M4 20h16"/><rect x="8" y="4" width="8" height="12" rx="1.5"/>)"},
    {"bold", false, R"(<path d="M7 5h6a3.5 3.5 0 0 1 0 7H7zM7 12h7a3.5 3.5 0 0 1 0 7H7z"/>)"},
    {"phone", false, R"(<rect x="7" y="3" width="10" height="18" rx="2.5"/><path d="M11 17.5h2"/>)"},
    {"monitor", false, R"(<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M8 20h8M12 16v4"/>)"},
    {"square", false, R"(<rect x="5" y="5" width="14" height="14" rx="2.5"/>)"},
    {"lock", false, R"(<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7.5a4 4 0 0 1 8 0V11"/>)"},
    {"filter", false, R"(<circle cx="12" cy="8.5" r="4.5"/><circle cx="8.5" cy="14.5" r="4.5"/><circle cx="15.5" cy="14.5" r="4.5"/>)"},
    {"adjust", false, R"(<path d="M4 7h10M18 7h2M4 17h2M10 17h10"/><circle cx="16" cy="7" r="2"/><circle cx="8" cy="17" r="2"/>)"},
    {"anim", false, R"(<circle cx="15" cy="12" r="5.5"/><path d="M3 9h4M2 12h5M3 15h4"/>)"},
    {"transition", false, R"(<rect x="3" y="5" width="11" height="14" rx="2"/><path d="M17 5h1a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2h-1M8.5 9.5 11 12l-2.5 2.5"/>)"},
    {"sticker", false, R"(<path d="M21 12V6a3 3 0 0 0-3-3H6a3 3 0 0 0-3 3v12a3 3 0 0 0 3 3h6zM21 12h-5a4 4 0 0 0-4 4v5M8.5 9v.5M14.5 9v.5"/>)"},
    {"overlay", false, R"(<rect x="3" y="5" width="18" height="14" rx="2"/><rect x="12" y="11" width="6" height="5" rx="1"/>)"},
    {"freeze", false, R"(<path d="M12 3v18M4.2 7.5l15.6 9M4.2 16.5l15.6-9M9.5 4.5 12 6l2.5-1.5M9.5 19.5 12 18l2.5 1.5"/>)"},
    {"extract", false, R"(<rect x="3" y="3" width="18" height="9" rx="2"/><path d="M7 17v2M10 16v4M13 17v2M16 15.5v5"/>)"},
    {"mic", false, R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5 11a7 7 0 0 0 14 0M12 18v3"/>)"},
    {"transform", false, R"(<path d="M12 3v18M3 12h18M9 6l3-3 3 3M9 18l3 3 3-3M6 9l-3 3 3 3M18 9l3 3-3 3"/>)"},
    {"flip", false, R"(<path d="M12 3v2M12 9v2M12 13v2M12 19v2M9 7 4 17h5zM15 7l5 10h-5z"/>)"},
    {"rotate", false, R"(<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v4h-4"/>)"},
    {"reset", false, R"(<path d="M4 12a8 8 0 1 0 2.3-5.7M4 4v4h4"/>)"},
    {"record", true, R"(<circle cx="12" cy="12" r="7"/>)"},
    {"stop", true, R"(<rect x="6" y="6" width="12" height="12" rx="2"/>)"},
};
// clang-format on

} // namespace

QStringList iconNames() {
    QStringList names;
    // A string_view need not end in a null character, so its size is passed along with the
    // pointer.
    for (const auto& drawing : drawings)
        names.append(QString::fromLatin1(drawing.name.data(), qsizetype(drawing.name.size())));
    return names;
}

// A linear search in which the first match wins, so a second entry of the same name would be
// listed by iconNames but never drawn. The document is built anew on each successful call.
std::optional<QByteArray> iconSvg(const QString& name, const QColor& color, double strokeWidth) {
    const QByteArray key = name.toLatin1();
    for (const auto& drawing : drawings) {
        // The view borrows the bytes of key, which outlives the loop. Lengths count in the
        // comparison, so zoom matches neither zoomIn nor zoomOut.
        if (drawing.name != std::string_view(key.constData(), std::size_t(key.size()))) continue;
        // HexRgb leaves the alpha out, so it travels as a separate opacity attribute: white with
        // an alpha of 128 out of 255 becomes #ffffff with an opacity of about 0.502.
        const QByteArray paint = color.name(QColor::HexRgb).toLatin1();
        const QByteArray opacity = QByteArray::number(color.alphaF());
        // Line drawings need the explicit fill of none because SVG fills shapes with black by
        // default, which would turn the open path of chevDown into a solid triangle.
        const QByteArray style =
            drawing.filled
                ? "fill=\"" + paint + "\" fill-opacity=\"" + opacity + "\" stroke=\"none\""
                : "fill=\"none\" stroke=\"" + paint + "\" stroke-opacity=\"" + opacity +
                      "\" stroke-width=\"" + QByteArray::number(strokeWidth) +
                      "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
        // The view box sets the units of both the coordinates and the stroke width: a stroke of
        // 1.75 in an icon drawn at 48 px comes out 3.5 px wide.
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
               "height=\"24\"><g " +
               style + ">" + QByteArray(drawing.shapes.data(), qsizetype(drawing.shapes.size())) +
               "</g></svg>";
    }
    // An empty name ends here too, since no entry has one.
    return std::nullopt;
}

} // namespace ruvo
