/*
 * Turns a text item's style into button lists and writes the chosen look, colour, position, weight
 * and size back. A preset is not stored by name: applyTextPreset writes stroke, background and
 * shadow, and textPresetOf works the name out again from those three, so the two must change
 * together. The lists mark the pressed entry from the selected item at the time of the call. The
 * buttons write with Apply::Edit and the size slider with Apply::Live.
 */
#include "text_style_panel.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

struct Preset {
    const char* id;
    const char* label;
};
// The ids must be ones that applyTextPreset handles and textPresetOf returns, or a button would do
// nothing or never show as pressed. The order here is the order of the list.
constexpr Preset kPresets[] = {{"outline", "Contorno"}, {"box", "Caja"},     {"label", "Etiqueta"},
                               {"plain", "Simple"},     {"shadow", "Sombra"}, {"neon", "Neón"},
                               {"pop", "Pop"}};

// Kept in upper case, because colors() compares them with the item's colour in upper case.
constexpr const char* kColors[] = {"#FFFFFF", "#000000", "#FFE14D", "#22D3FF",
                                   "#2F6BFF", "#FF4FA3", "#4FD99A", "#FF5C6C"};

struct Position {
    const char* label;
    const char* icon;
    // In the units of Transform::y: 0 is the centre of the frame and negative values lie above it.
    double y;
};
constexpr Position kPositions[] = {
    {"Arriba", "alignTop", -0.62}, {"Centro", "alignMid", 0}, {"Abajo", "alignBottom", 0.45}};

// Box and label share these measures and differ only in the background's colour, which is what
// textPresetOf tells them apart by.
TextBox box(std::string color) {
    return TextBox{std::move(color), 0.25, 0.35, {}};
}

} // namespace

// Each known preset sets or clears stroke, background and shadow, so nothing of the previous look
// stays behind. The text colour changes only for label, neon and pop. An unknown name leaves the
// style as it was.
void applyTextPreset(TextStyle& style, std::string_view preset) {
    const std::string id(preset);
    if (id == "outline") {
        style.stroke = Stroke{"#000000", 0.12, {}};
        style.background.reset();
        style.shadow.reset();
    } else if (id == "box" || id == "label") {
        style.background = box(id == "box" ? "rgba(0,0,0,0.72)" : "#FFFFFF");
        style.stroke.reset();
        style.shadow.reset();
        if (id == "label") style.color = "#000000";
    } else if (id == "plain") {
        style.stroke.reset();
        style.background.reset();
        style.shadow.reset();
    } else if (id == "shadow" || id == "neon") {
        style.stroke.reset();
        style.background.reset();
        style.shadow = id == "shadow" ? TextShadow{"rgba(0,0,0,0.85)", 0.25, 0.04, 0.06, {}}
                                      : TextShadow{"#22D3FF", 0.5, 0, 0, {}};
        if (id == "neon") style.color = "#E8FDFF";
    } else if (id == "pop") {
        style.background.reset();
        style.shadow.reset();
        style.color = "#FFE14D";
        style.stroke = Stroke{"#000000", 0.16, {}};
    }
}

std::string textPresetOf(const TextStyle& style) {
    // Background is tested first, then shadow, then stroke, so a style that has several shows as
    // the first of them. The text colour plays no part, so choosing another colour keeps the
    // preset pressed.
    if (style.background) return style.background->color == "#FFFFFF" ? "label" : "box";
    if (style.shadow) return style.shadow->blur >= 0.5 ? "neon" : "shadow";
    // The limit lies between the two widths that applyTextPreset writes, 0.12 for outline and 0.16
    // for pop.
    if (style.stroke) return style.stroke->width > 0.14 ? "pop" : "outline";
    return "plain";
}

bool TextStylePanel::fits(const Project&, const Item& item) const {
    return std::holds_alternative<TextItem>(item);
}

QVariantList TextStylePanel::presets() const {
    const auto* item = subjectAs<TextItem>();
    const std::string current = item ? textPresetOf(item->style) : "";
    QVariantList list;
    for (const auto& preset : kPresets)
        list.append(QVariantMap{{"id", preset.id},
                                {"label", QString::fromUtf8(preset.label)},
                                {"pressed", current == preset.id}});
    return list;
}

QVariantList TextStylePanel::colors() const {
    const auto* item = subjectAs<TextItem>();
    const QString current = item ? QString::fromStdString(item->style.color).toUpper() : "";
    QVariantList list;
    for (const char* color : kColors)
        list.append(QVariantMap{{"color", color}, {"pressed", current == color}});
    return list;
}

QVariantList TextStylePanel::positions() const {
    const auto* item = subjectAs<TextItem>();
    QVariantList list;
    // An item dragged by hand rarely lands on the exact value, so 0.05 either way counts: a y of
    // 0.42 still shows the 0.45 entry. The 1e-9 absorbs rounding at the edge. The entries lie
    // further apart than twice the tolerance, so at most one is pressed.
    for (const auto& position : kPositions)
        list.append(QVariantMap{
            {"label", position.label},
            {"icon", position.icon},
            {"y", position.y},
            {"pressed", item && std::abs(item->transform.y - position.y) <= 0.05 + 1e-9}});
    return list;
}

bool TextStylePanel::bold() const {
    const auto* item = subjectAs<TextItem>();
    return item && item->style.bold;
}

double TextStylePanel::size() const {
    const auto* item = subjectAs<TextItem>();
    return item ? std::round(item->style.size * 1000) : 60;
}

QString TextStylePanel::formatSize(double position) const {
    return "Tamaño " + QString::number(std::lround(position));
}

void TextStylePanel::choosePreset(const QString& id) {
    const std::string preset = id.toStdString();
    changeSelectedAs<TextItem>(Apply::Edit,
                               [&](TextItem& item) { applyTextPreset(item.style, preset); });
}

void TextStylePanel::chooseColor(const QString& hex) {
    const std::string color = hex.toStdString();
    changeSelectedAs<TextItem>(Apply::Edit, [&](TextItem& item) { item.style.color = color; });
}

void TextStylePanel::choosePosition(double y) {
    changeSelectedAs<TextItem>(Apply::Edit, [&](TextItem& item) { item.transform.y = y; });
}

void TextStylePanel::toggleBold() {
    changeSelectedAs<TextItem>(Apply::Edit, [](TextItem& item) { item.style.bold = !item.style.bold; });
}

void TextStylePanel::setSize(double position) {
    // The slider counts in thousandths: 64.4 is rounded to 64 and stored as 0.064, which size()
    // turns back into 64. Stored sizes stay within 0.03 and 0.13.
    const double size = std::clamp(std::round(position), 30.0, 130.0) / 1000;
    changeSelectedAs<TextItem>(Apply::Live, [&](TextItem& item) { item.style.size = size; });
}

} // namespace ruvo
