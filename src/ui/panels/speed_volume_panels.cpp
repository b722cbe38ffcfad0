/*
 * Reads and changes a media item's rate, volume and fades for the interface. Getters take the item
 * from subjectAs and fall back to a neutral value without one: rate 1, volume 100, fades of 0. The
 * slider setters clamp what they are given and write it with Apply::Live, while the preset buttons
 * go through choose with Apply::Edit. Sliders and items use different units, so a getter undoes
 * the conversion its setter makes.
 */
#include "speed_volume_panels.h"

#include "clip_panel_rules.h"
#include "edit_trim_speed.h"
#include "item_time.h"
#include "looks.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr double kPresetRates[] = {0.5, 1, 1.5, 2, 3};

bool isMedia(const Item& item) {
    return std::holds_alternative<MediaItem>(item);
}

// The item's fade limit, so that a change never asks for more.
double clampFade(const MediaItem& item, double seconds) {
    // The limit comes from the item's duration at the moment of the change, and std::clamp needs
    // it to be at least 0.
    return std::clamp(seconds, 0.0, panels::longestFade(item.duration));
}

} // namespace

bool SpeedPanel::fits(const Project&, const Item& item) const {
    return isMedia(item);
}

double SpeedPanel::position() const {
    const auto* item = subjectAs<MediaItem>();
    // The slider is logarithmic: rate 2 sits at 1 and rate 0.5 at -1, so rate 1 and no item both
    // give 0.
    return item ? panels::positionOfRate(speedFactor(*item)) : 0;
}

QVariantList SpeedPanel::presets() const {
    const auto* item = subjectAs<MediaItem>();
    const double rate = item ? speedFactor(*item) : 1;
    QVariantList list;
    // The comparison is exact, so a rate set between presets, such as 1.25, leaves every button
    // unpressed.
    for (double preset : kPresetRates)
        list.append(QVariantMap{{"label", QString::fromStdString(panels::rateText(preset))},
                                {"rate", preset},
                                {"pressed", rate == preset}});
    return list;
}

QString SpeedPanel::format(double position) const {
    return QString::fromStdString(panels::rateText(panels::rateAt(position)));
}

void SpeedPanel::setPosition(double position) {
    const double rate = panels::rateAt(std::clamp(position, -2.0, 2.0));
    changeSelected(Apply::Live, [&](Project& p, Item& item) {
        // Copied first, so that the call does not lean on a reference to the item while the whole
        // project is open to change.
        const std::string id = itemId(item);
        setItemSpeed(p, id, rate);
    });
}

void SpeedPanel::choose(double rate) {
    changeSelected(Apply::Edit, [&](Project& p, Item& item) {
        const std::string id = itemId(item);
        setItemSpeed(p, id, rate);
    });
}

bool VolumePanel::fits(const Project&, const Item& item) const {
    return isMedia(item);
}

double VolumePanel::volume() const {
    const auto* item = subjectAs<MediaItem>();
    // Rounding hides binary error: 0.29 * 100 comes out just under 29.
    return item ? std::round(item->volume * 100) : 100;
}

double VolumePanel::fadeIn() const {
    const auto* item = subjectAs<MediaItem>();
    return item ? item->fadeIn / kSecond : 0;
}

double VolumePanel::fadeOut() const {
    const auto* item = subjectAs<MediaItem>();
    return item ? item->fadeOut / kSecond : 0;
}

double VolumePanel::fadeLimit() const {
    const auto* item = subjectAs<MediaItem>();
    return item ? panels::longestFade(item->duration) : 0;
}

QString VolumePanel::formatVolume(double position) const {
    return QString::number(std::lround(position)) + "%";
}

QString VolumePanel::formatFadeIn(double seconds) const {
    return QString::fromStdString("Fundido de entrada " + render::fixedDecimal(seconds, 1) + " s");
}

QString VolumePanel::formatFadeOut(double seconds) const {
    return QString::fromStdString("Fundido de salida " + render::fixedDecimal(seconds, 1) + " s");
}

void VolumePanel::setVolume(double position) {
    // A position of 149.6 becomes 150 and is stored as the factor 1.5; anything above 200 is
    // stored as 2.
    const double volume = std::clamp(std::round(position), 0.0, 200.0) / 100;
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) { item.volume = volume; });
}

void VolumePanel::setFadeIn(double seconds) {
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) {
        item.fadeIn = toMicros(clampFade(item, seconds));
    });
}

void VolumePanel::setFadeOut(double seconds) {
    changeSelectedAs<MediaItem>(Apply::Live, [&](MediaItem& item) {
        item.fadeOut = toMicros(clampFade(item, seconds));
    });
}

} // namespace ruvo
