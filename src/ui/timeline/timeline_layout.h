#pragma once

// Where everything on the timeline goes: pure functions of the project, the
// zoom, the view's size and scroll, the playhead and the selection. The
// timeline controller turns the result into what its QML draws; nothing here
// knows Qt Quick. Any thread.

#include "document.h"
#include "waveform_peaks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::timeline {

inline constexpr double kMinPps = 10;
inline constexpr double kMaxPps = 600;
inline constexpr double kStartPps = 64;
inline constexpr double kButtonZoom = 1.4;
inline constexpr double kWheelZoom = 1.15;
inline constexpr double kDragThreshold = 6;
inline constexpr double kRulerHeight = 28;

double clampPps(double pps);

// Content x of time t: the viewport's centre is time 0 when fully scrolled
// left, so the centred playhead can reach both ends.
inline double timeX(Micros t, double pps, double viewportWidth) {
    return viewportWidth / 2 + t / kSecond * pps;
}
double contentWidth(Micros duration, double pps, double viewportWidth);

// Seconds between ruler marks at a zoom.
double rulerStep(double pps);
// "mm:ss" of whole minutes and seconds, both truncated.
std::string clockLabel(double seconds);

struct RulerMark {
    double x = 0;
    double dotX = 0; // the dot halfway to the next mark
    std::string label;
    bool operator==(const RulerMark&) const = default;
};

enum class LaneKind { Main, Overlay, Text, Subtitles, Audio };

struct Lane {
    LaneKind kind = LaneKind::Main;
    std::optional<std::size_t> track; // index in project.tracks
    double top = 0;
    double height = 0;
    bool operator==(const Lane&) const = default;
};

// The lanes shown, top to bottom, for a window of that size (the normal,
// wide and short arrangements), and the height of all rows.
struct Lanes {
    std::vector<Lane> lanes;
    double height = 0;
    const Lane* find(LaneKind kind) const;
};
Lanes laneLayout(const Project& project, double windowWidth, double windowHeight);

struct Tile {
    double x = 0; // from the clip's left edge
    double width = 0;
    int frame = 0; // index into the clip's frames
    bool operator==(const Tile&) const = default;
};

// Tiles of a media clip of that drawn width: wide enough for 240 of them at
// most, each showing the frame at its own middle's source time.
std::vector<Tile> clipTiles(const MediaItem& item, const MediaAsset& asset, std::size_t frameCount,
                            double drawnWidth, double pps);

using Peaks = WaveformPeaks;
using PeaksLookup = std::function<const Peaks*(const MediaAsset& media)>;

inline constexpr double kWaveColumn = 3; // pixels per drawn level

// One level (0..1) per kWaveColumn pixels of the clip, for the columns
// [from, to): the loudest peak of the source span under the column, scaled
// by the fades' gain there.
std::vector<float> clipLevels(const MediaItem& item, const Peaks& peaks, double pps,
                              std::size_t from, std::size_t to);

enum class ClipKind { Media, Text, Audio };

struct ClipView {
    std::string id;
    LaneKind lane = LaneKind::Main;
    ClipKind kind = ClipKind::Media;
    // "media", "overlay", "text", "sub" or "audio".
    std::string look;
    double x = 0;
    double top = 0;
    double width = 0; // drawn width
    double height = 0;
    std::string label; // what the clip shows: its text or media name, "Sticker" for one
    std::string accessibleName;
    std::string icon;    // leading icon of text and audio clips, else ""
    std::string sticker; // the emoji of a sticker
    bool labelShown = false;          // wide enough for its label
    bool badgesShown = false;         // wide enough for its rate, mute and effect badges
    std::vector<std::string> effects; // badge icons, in order
    std::string rate;                 // "2x", or "" at rate 1
    bool muted = false;
    std::string duration; // "3.0s"
    bool selected = false; // the pressed state of the toggle
    bool outlined = false; // selected outside playback: outline, handles, duration
    bool dragging = false;
    double tileOpacity = 1;
    std::vector<Tile> tiles;
    // Filmstrip frames the tiles index; shared with the document.
    const std::vector<std::string>* frames = nullptr;
    std::optional<std::string> thumb; // the single frame when there is no strip
    std::vector<float> levels;        // empty: the stripes
    double levelsX = 0;               // where the first level is drawn in the clip
    bool operator==(const ClipView&) const = default;
};

struct Junction {
    std::string itemId; // the main item before it
    double x = 0;       // centre
    double y = 0;
    bool hasTransition = false;
    bool operator==(const Junction&) const = default;
};

struct TimelineInput {
    const Project* project = nullptr;
    double pps = kStartPps;
    double viewportWidth = 0;
    double viewportHeight = 0;
    double windowWidth = 0;
    double windowHeight = 0;
    double scrollX = 0;
    Micros playhead = 0;
    bool playing = false;
    std::optional<std::string> selectedId;
    // A main-lane clip shifted on screen while dragged.
    std::optional<std::string> draggingId;
    double dragShift = 0;
    PeaksLookup peaks;
};

struct TimelineLayout {
    double contentWidth = 0;
    double contentHeight = 0;
    Lanes lanes;
    std::vector<RulerMark> marks;
    std::vector<ClipView> clips; // those in view and a margin
    std::vector<Junction> junctions;
    double addX = 0; // add button's left edge and top
    double addY = 0;
    std::optional<double> textHintX;
    std::optional<double> audioHintX;
    bool mainMuted = false;
};

// Half a view on either side of it stays instantiated, so a scroll shows no
// empty edge before the next layout.
TimelineLayout layoutTimeline(const TimelineInput& input);

// "3.0s": seconds with one decimal.
std::string secondsLabel(Micros duration);

} // namespace ruvo::timeline
