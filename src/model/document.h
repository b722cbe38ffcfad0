#pragma once

// The project document: plain records with value semantics. Records that sit
// in lists are held by Shared so that snapshots share what an edit left alone.
// Every record keeps the keys of its file form it does not know in `extra`,
// written back unchanged.

#include "micros.h"
#include "shared.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ruvo {

using Json = nlohmann::ordered_json;

struct Transform {
    double x = 0;
    double y = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    Json extra;
    bool operator==(const Transform&) const = default;
};

struct Speed {
    std::string kind = "constant";
    double rate = 1;
    Json extra;
    bool operator==(const Speed&) const = default;
};

struct Effect {
    std::string id;
    Json params = Json::object();
    Json extra;
    bool operator==(const Effect&) const = default;
};

struct Filter {
    std::string id;
    double intensity = 1;
    Json extra;
    bool operator==(const Filter&) const = default;
};

struct Adjust {
    std::optional<double> brightness, contrast, saturation, temperature, tint, vignette;
    Json extra;
    bool operator==(const Adjust&) const = default;
};

// An entry or exit animation, or a transition: an identifier and a length.
struct TimedLook {
    std::string id;
    Micros duration = 0;
    Json extra;
    bool operator==(const TimedLook&) const = default;
};

struct MediaItem {
    std::string id;
    std::string mediaId;
    Micros start = 0;
    Micros duration = 0;
    Micros in = 0;
    Speed speed;
    bool reverse = false;
    double volume = 1;
    Micros fadeIn = 0;
    Micros fadeOut = 0;
    Transform transform;
    Json keyframes = Json::object();
    std::vector<Effect> effects;
    std::optional<Filter> filter;
    std::optional<Adjust> adjust;
    std::optional<TimedLook> animIn, animOut;
    std::optional<TimedLook> transitionOut;
    std::optional<bool> freeze;
    std::optional<bool> flip;
    Json extra;
    bool operator==(const MediaItem&) const = default;
};

struct Stroke {
    std::string color = "#000000";
    double width = 0.12;
    Json extra;
    bool operator==(const Stroke&) const = default;
};

struct TextBox {
    std::string color;
    double radius = 0;
    double padding = 0;
    Json extra;
    bool operator==(const TextBox&) const = default;
};

struct TextShadow {
    std::string color;
    double blur = 0;
    double x = 0;
    double y = 0;
    Json extra;
    bool operator==(const TextShadow&) const = default;
};

struct Highlight {
    std::string color;
    std::string mode = "color"; // "color", "box" or "pop"
    Json extra;
    bool operator==(const Highlight&) const = default;
};

struct TextStyle {
    std::string font = "Archivo";
    double size = 0.06;
    std::string color = "#FFFFFF";
    std::optional<Stroke> stroke = Stroke{};
    std::string align = "center";
    bool bold = true;
    bool italic = false;
    std::optional<TextBox> background;
    std::optional<TextShadow> shadow;
    std::optional<Highlight> highlight;
    std::optional<bool> sticker;
    Json extra;
    bool operator==(const TextStyle&) const = default;
};

// Where a recognised word's sound is: the timeline media item it was heard
// in, that item's media record, and the span of the sound in the file.
struct WordSource {
    std::string item;
    std::string media;
    Micros start = 0;
    Micros end = 0;
    Json extra;
    bool operator==(const WordSource&) const = default;
};

struct Word {
    std::string text;
    Micros start = 0; // relative to the item's start
    Micros end = 0;
    Json extra;
    // Absent on words typed by hand, made before words kept their sound, or
    // pinned where the user moved their subtitle.
    std::optional<WordSource> source = std::nullopt;
    bool operator==(const Word&) const = default;
};

struct TextItem {
    std::string id;
    std::string text;
    bool isSubtitle = false;
    Micros start = 0;
    Micros duration = 3 * kSecond;
    TextStyle style;
    Transform transform{0, 0.45, 1, 0, 1, {}};
    Json keyframes = Json::object();
    std::optional<std::vector<Word>> words;
    std::optional<TimedLook> animIn, animOut;
    Json extra;
    bool operator==(const TextItem&) const = default;
};

using Item = std::variant<MediaItem, TextItem>;

struct Track {
    std::string id;
    std::string kind; // "main", "overlay", "text" or "audio"
    std::optional<bool> subtitles;
    bool muted = false;
    bool locked = false;
    bool hidden = false;
    std::vector<Shared<Item>> items;
    Json extra;
    bool operator==(const Track&) const = default;
};

struct MediaAsset {
    std::string id;
    std::string kind; // "video", "audio" or "image"
    std::string path;
    std::string sha256;
    std::optional<Micros> durationUs;
    std::optional<int> width, height;
    std::optional<std::string> codec;
    std::optional<bool> hasAudio;
    std::optional<std::string> thumb;
    std::optional<std::vector<std::string>> strip;
    Json extra;
    bool operator==(const MediaAsset&) const = default;
};

// Media records in the order they were added (the order of the file's keys);
// the key is normally the record's own id.
using MediaMap = std::vector<std::pair<std::string, Shared<MediaAsset>>>;

struct Background {
    std::string kind = "color"; // "color" or "blur"
    std::optional<std::string> color = "#000000";
    std::optional<double> amount;
    Json extra;
    bool operator==(const Background&) const = default;
};

struct Canvas {
    int width = 1080;
    int height = 1920;
    double fps = 30;
    Background background;
    Json extra;
    bool operator==(const Canvas&) const = default;
};

struct Project {
    std::string id;
    int schemaVersion = 1;
    std::string name;
    Canvas canvas;
    Shared<MediaMap> media;
    std::vector<Shared<Track>> tracks;
    std::string createdAt;
    std::string updatedAt;
    Json extra;
    bool operator==(const Project&) const = default;
};

// A snapshot as the store and every reader hold it.
using Snapshot = Shared<Project>;

} // namespace ruvo
