#pragma once

// The three remembered choices of the captions panel, each kept as JSON
// text in QSettings under "ruvo.captions." + lang, style or y.

#include <optional>
#include <string>

namespace ruvo::captions {

struct Position {
    double y;
    const char* icon;
    const char* label;
};
inline constexpr Position captionPositions[] = {
    {-0.55, "alignTop", "Arriba"}, {0.12, "alignMid", "Centro"}, {0.5, "alignBottom", "Abajo"}};

struct Language {
    const char* id; // none: automatic detection
    const char* label;
};
inline constexpr Language captionLanguages[] = {{"spanish", "Español"},
                                                {"english", "Inglés"},
                                                {"portuguese", "Portugués"},
                                                {nullptr, "Detectar"}};

struct CaptionsPreferences {
    std::optional<std::string> language = "spanish"; // none detects
    std::string style = "karaoke";
    double y = 0.5;
    bool operator==(const CaptionsPreferences&) const = default;
};

// A missing key, text that is not JSON, or a value that is not one of the
// choices gives that key's default.
CaptionsPreferences readCaptionsPreferences();
void rememberLanguage(const std::optional<std::string>& language);
void rememberStyle(const std::string& style);
void rememberPosition(double y);

// The index in captionPositions of the chip within 0.05 of y, if any.
std::optional<std::size_t> pressedPosition(double y);

} // namespace ruvo::captions
