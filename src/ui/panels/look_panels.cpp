/*
 * Reads and edits the filter, adjustments and effects stored on the selected media clip. Getters
 * look the clip up afresh and fall back to neutral values when there is none. Edits go through the
 * base class's change functions, with Apply::Edit for single choices and Apply::Live for slider
 * positions. Sliders work in whole percent while the project stores fractions, so getters multiply
 * by 100 and setters round, clamp and divide.
 */
#include "look_panels.h"

#include "finders.h"
#include "looks.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Maps a key to a pointer to the matching Adjust member, so that reading and writing share one
// table. An unknown key gives nullptr, which callers must rule out before using it.
std::optional<double> Adjust::*adjustField(std::string_view key) {
    if (key == "brightness") return &Adjust::brightness;
    if (key == "contrast") return &Adjust::contrast;
    if (key == "saturation") return &Adjust::saturation;
    if (key == "temperature") return &Adjust::temperature;
    if (key == "tint") return &Adjust::tint;
    if (key == "vignette") return &Adjust::vignette;
    return nullptr;
}

// A missing Adjust, an unset field and an unknown key all read as 0.
double adjustValue(const MediaItem& item, std::string_view key) {
    const auto field = adjustField(key);
    return item.adjust && field ? ((*item.adjust).*field).value_or(0) : 0;
}

} // namespace

bool FilterPanel::fits(const Project& project, const Item& item) const {
    return isVisualClip(project, item);
}

QString FilterPanel::current() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->filter ? QString::fromStdString(item->filter->id) : QString();
}

// Without a filter this shows 100, the intensity that a newly chosen filter starts at.
double FilterPanel::intensity() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->filter ? std::round(item->filter->intensity * 100) : 100;
}

QString FilterPanel::assetId() const {
    const auto* item = subjectAs<MediaItem>();
    return item ? QString::fromStdString(item->mediaId) : QString();
}

QString FilterPanel::thumb() const {
    const auto* item = subjectAs<MediaItem>();
    const MediaAsset* asset = item ? findMedia(*project(), item->mediaId) : nullptr;
    return asset && asset->thumb ? QString::fromStdString(*asset->thumb) : QString();
}

QVariantList FilterPanel::filters() const {
    QVariantList list;
    for (const auto& preset : render::filterPresets())
        list.append(QVariantMap{{"id", text(preset.id)}, {"label", text(preset.label)}});
    return list;
}

QString FilterPanel::formatIntensity(double position) const {
    return "Intensidad " + QString::number(std::lround(position));
}

void FilterPanel::choose(const QString& id) {
    const std::string chosen = id.toStdString();
    changeSelectedAs<MediaItem>(Apply::Edit, [&](MediaItem& item) {
        if (chosen.empty()) {
            item.filter.reset();
            return;
        }
        // Choosing the current filter again keeps its intensity; a different one starts at 1.
        const double keep = item.filter && item.filter->id == chosen ? item.filter->intensity : 1;
        item.filter = Filter{chosen, keep, {}};
    });
}

// Does nothing to a clip without a filter. A position of 42.4 is stored as 0.42.
void FilterPanel::setIntensity(double position) {
    const double intensity = std::clamp(std::round(position), 0.0, 100.0) / 100;
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) {
        if (item.filter) item.filter->intensity = intensity;
    });
}

void FilterPanel::applyToAll() {
    changeFromSelected([](Project& p, const Item& selected) {
        // Held by value, so the writes in the loop below cannot change it. std::get requires the
        // selected item to be a MediaItem.
        const auto filter = std::get<MediaItem>(selected).filter;
        const auto main = findMainTrack(p);
        if (!main) return;
        // Only media items on the main track are changed. If the selected clip has no filter,
        // theirs are removed too.
        for (auto& entry : p.tracks[*main].write().items)
            if (auto* media = std::get_if<MediaItem>(&entry.write()))
                media->filter = filter ? std::optional(Filter{filter->id, filter->intensity, {}})
                                       : std::nullopt;
    });
}

bool AdjustPanel::fits(const Project& project, const Item& item) const {
    return isVisualClip(project, item);
}

QVariantList AdjustPanel::keys() const {
    const auto* item = subjectAs<MediaItem>();
    QVariantList list;
    for (const auto& adjustment : render::adjustments())
        list.append(QVariantMap{{"key", text(adjustment.key)},
                                {"label", text(adjustment.label)},
                                {"dot", item && adjustValue(*item, adjustment.key) != 0},
                                {"pressed", text(adjustment.key) == m_key}});
    return list;
}

double AdjustPanel::position() const {
    const auto* item = subjectAs<MediaItem>();
    return item ? std::round(adjustValue(*item, m_key.toStdString()) * 100) : 0;
}

double AdjustPanel::minimum() const {
    return m_key == "vignette" ? 0 : -100;
}

// Tests for a stored Adjust, not for non-zero values: a slider moved back to 0 loses its dot but
// can still be reset.
bool AdjustPanel::canReset() const {
    const auto* item = subjectAs<MediaItem>();
    return item && item->adjust.has_value();
}

QString AdjustPanel::format(double position) const {
    for (const auto& adjustment : render::adjustments())
        if (text(adjustment.key) == m_key)
            return text(adjustment.label) + " " + QString::number(std::lround(position));
    return {};
}

// Refuses keys that adjustField does not know. Since m_key starts as "brightness", it always names
// a real field, and setPosition relies on that when it uses the pointer unchecked.
void AdjustPanel::selectKey(const QString& key) {
    if (key == m_key || !adjustField(key.toStdString())) return;
    m_key = key;
    emit changed();
}

void AdjustPanel::setPosition(double position) {
    // The lower bound follows the selected key: -30 becomes 0 for the vignette and -0.3 for the
    // others.
    const double value = std::clamp(std::round(position), minimum(), 100.0) / 100;
    const auto field = adjustField(m_key.toStdString());
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) {
        // The first movement creates the Adjust; its other fields stay at their defaults.
        if (!item.adjust) item.adjust = Adjust{};
        (*item.adjust).*field = value;
    });
}

// Drops the whole Adjust, so every adjustment is cleared and not just the selected one.
void AdjustPanel::reset() {
    changeSelectedAs<MediaItem>(Apply::Edit, [](MediaItem& item) { item.adjust.reset(); });
}

bool EffectPanel::fits(const Project& project, const Item& item) const {
    return isVisualClip(project, item);
}

QString EffectPanel::current() const {
    const auto* item = subjectAs<MediaItem>();
    return item && !item->effects.empty() ? QString::fromStdString(item->effects.front().id)
                                          : QString();
}

QVariantList EffectPanel::effects() const {
    QVariantList list;
    for (const auto& effect : render::effectCatalog())
        list.append(QVariantMap{
            {"id", text(effect.id)}, {"label", text(effect.label)}, {"glyph", text(effect.glyph)}});
    return list;
}

// The list is emptied first, so a choice replaces all the clip's effects and leaves at most one.
void EffectPanel::choose(const QString& id) {
    const std::string chosen = id.toStdString();
    changeSelectedAs<MediaItem>(Apply::Edit, [&](MediaItem& item) {
        item.effects.clear();
        if (!chosen.empty()) item.effects.push_back(Effect{chosen, Json::object(), {}});
    });
}

} // namespace ruvo
