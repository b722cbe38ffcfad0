/*
 * Saves the caption language, style and height as separate JSON texts and reads them back,
 * checking each on its own so that one bad entry leaves the other two intact. Writing does not
 * check a value against the lists of choices; reading does.
 */
#include "captions_preferences.h"

#include "caption_building.h"

#include <QSettings>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace ruvo::captions {

namespace {

QString keyOf(const char* name) {
    return QStringLiteral("ruvo.captions.") + QLatin1String(name);
}

// JSON null comes back as a value, not as nullopt, because for the language it is a choice of its
// own. Parsing runs without exceptions, so broken text also ends as nullopt.
std::optional<nlohmann::json> stored(const char* name) {
    const QVariant value = QSettings().value(keyOf(name));
    if (!value.isValid()) return std::nullopt;
    nlohmann::json json = nlohmann::json::parse(value.toString().toStdString(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

void store(const char* name, const nlohmann::json& value) {
    QSettings().setValue(keyOf(name), QString::fromStdString(value.dump()));
}

bool knownLanguage(const std::string& id) {
    // The detection entry has a null id, which must be skipped before comparing: a string compared
    // with a null pointer is undefined behaviour.
    return std::any_of(std::begin(captionLanguages), std::end(captionLanguages),
                       [&](const Language& language) { return language.id && id == language.id; });
}

bool knownStyle(const std::string& id) {
    return std::any_of(std::begin(captionPresets), std::end(captionPresets),
                       [&](const CaptionPreset& preset) { return id == preset.id; });
}

} // namespace

CaptionsPreferences readCaptionsPreferences() {
    CaptionsPreferences preferences;
    if (const auto lang = stored("lang")) {
        if (lang->is_null())
            preferences.language.reset();
        else if (lang->is_string() && knownLanguage(lang->get<std::string>()))
            preferences.language = lang->get<std::string>();
    }
    if (const auto style = stored("style");
        style && style->is_string() && knownStyle(style->get<std::string>()))
        preferences.style = style->get<std::string>();
    // A NaN or infinite height is dumped as JSON null, so it fails the number test here and the
    // default stays.
    if (const auto y = stored("y"); y && y->is_number() && std::isfinite(y->get<double>()))
        preferences.y = y->get<double>();
    return preferences;
}

void rememberLanguage(const std::optional<std::string>& language) {
    store("lang", language ? nlohmann::json(*language) : nlohmann::json(nullptr));
}

void rememberStyle(const std::string& style) {
    store("style", style);
}

void rememberPosition(double y) {
    store("y", y);
}

std::optional<std::size_t> pressedPosition(double y) {
    // The 1e-9 absorbs rounding: 0.55 - 0.5 comes out slightly above 0.05, yet index 2 is still
    // returned. The positions lie more than 0.1 apart, so at most one can match; 0.3 matches none.
    for (std::size_t i = 0; i < std::size(captionPositions); ++i)
        if (std::abs(captionPositions[i].y - y) <= 0.05 + 1e-9) return i;
    return std::nullopt;
}

} // namespace ruvo::captions
