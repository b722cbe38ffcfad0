/*
 * Turns a project snapshot, the zoom, the scroll and the window size into plain drawing data:
 * lanes, ruler marks, clips, junctions and hint positions. layoutTimeline drives the rest: it
 * stacks the lanes, then walks each lane's items and hands every one near the view to
 * describeMedia or describeText, which fill its ClipView. Media clips go on to clipTiles for
 * pictures or clipLevels for sound. Nothing is kept between calls, and positions are in content
 * pixels, so the scroll offset decides only what is produced, not where it lies.
 */
#include "timeline_layout.h"

#include "finders.h"
#include "item_time.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ruvo::timeline {

namespace {

struct LaneHeights {
    double normal, wide, compact;
};

// Wide wins over compact, though laneLayout's thresholds (at least 600 high against at most 560)
// keep both from being true at once.
double pick(const LaneHeights& heights, bool wide, bool compact) {
    return wide ? heights.wide : compact ? heights.compact : heights.normal;
}

// Index of the first track of that kind, or nothing. Text and subtitles share the track kind
// "text" and differ only by the flag, where an absent flag means plain text.
std::optional<std::size_t> findTrack(const Project& project, LaneKind kind) {
    for (std::size_t i = 0; i < project.tracks.size(); ++i) {
        const Track& track = *project.tracks[i];
        const bool subtitles = track.subtitles.value_or(false);
        const bool match = (kind == LaneKind::Main && track.kind == "main") ||
                           (kind == LaneKind::Overlay && track.kind == "overlay") ||
                           (kind == LaneKind::Text && track.kind == "text" && !subtitles) ||
                           (kind == LaneKind::Subtitles && track.kind == "text" && subtitles) ||
                           (kind == LaneKind::Audio && track.kind == "audio");
        if (match) return i;
    }
    return std::nullopt;
}

// A missing track counts as empty, so callers can pass findTrack's result straight in.
bool hasItems(const Project& project, const std::optional<std::size_t>& track) {
    return track && !project.tracks[*track]->items.empty();
}

std::string rateLabel(double rate) {
    return fmt::format("{}x", rate);
}

// An Adjust whose values are all absent or zero changes nothing, so it earns no badge.
bool hasAdjustments(const Adjust& adjust) {
    for (const auto& value : {adjust.brightness, adjust.contrast, adjust.saturation,
                              adjust.temperature, adjust.tint, adjust.vignette})
        if (value.value_or(0) != 0) return true;
    return false;
}

// The lane matters as well as the asset: a video asset placed in the audio lane is named for its
// sound. A missing asset gives an empty label.
std::string mediaLabel(const MediaAsset* asset, LaneKind lane) {
    if (!asset) return {};
    if (lane == LaneKind::Audio && asset->kind == "video") return "Audio del video";
    if (asset->kind == "image") return "Foto";
    if (asset->kind == "audio") return "Audio";
    return "Video";
}

// Expects view.lane and view.x to be set already: the lane chooses the look, and x places the clip
// against lo and hi. A missing asset still yields a clip with its width and badges, just without
// pictures or levels.
void describeMedia(ClipView& view, const MediaItem& item, const Project& project,
                   const TimelineInput& input, double nominalWidth, double lo, double hi) {
    const MediaAsset* asset = findMedia(project, item.mediaId);
    const bool audio = view.lane == LaneKind::Audio || (asset && asset->kind == "audio");
    view.kind = audio ? ClipKind::Audio : ClipKind::Media;
    view.look = audio ? "audio" : view.lane == LaneKind::Overlay ? "overlay" : "media";
    // Picture clips give up 2 px so that neighbours show a gap; audio keeps its full length. The 6
    // px floor keeps very short clips visible: a nominal 5 px becomes 6, not 3. Set before the
    // levels and tiles, which are both measured from it.
    view.width = std::max(6.0, nominalWidth - (audio ? 0 : 2));
    view.label = mediaLabel(asset, view.lane);
    view.icon = audio ? "music" : "";
    if (item.filter) view.effects.push_back("filter");
    if (item.adjust && hasAdjustments(*item.adjust)) view.effects.push_back("adjust");
    if (!item.effects.empty()) view.effects.push_back("sparkles");
    if (item.animIn || item.animOut) view.effects.push_back("anim");
    if (item.freeze.value_or(false)) view.effects.push_back("freeze");
    if (speedFactor(item) != 1) view.rate = rateLabel(speedFactor(item));
    view.muted = !audio && item.volume == 0;
    if (audio) {
        const Peaks* peaks = input.peaks && asset ? input.peaks(*asset) : nullptr;
        if (!peaks) return;
        // Only the columns near the view: a long clip at a close zoom has
        // far more of them than anyone sees.
        const double columns = std::ceil(view.width / kWaveColumn);
        // Columns count from the clip's left edge. Clamping to 0..columns, and the end to no less
        // than the start, leaves an empty range rather than a reversed one when no column is near
        // the view.
        const double from = std::clamp(std::floor((lo - view.x) / kWaveColumn), 0.0, columns);
        const double to = std::clamp(std::ceil((hi - view.x) / kWaveColumn), from, columns);
        view.levels = clipLevels(item, *peaks, input.pps, static_cast<std::size_t>(from),
                                 static_cast<std::size_t>(to));
        // The levels begin at column `from`, so the drawing has to start this far inside the clip.
        view.levelsX = from * kWaveColumn;
        return;
    }
    if (!asset) return;
    view.tileOpacity = view.lane == LaneKind::Overlay ? 0.85 : 1;
    if (asset->strip && !asset->strip->empty()) {
        // Points into the asset instead of copying the strip, so it is good only as long as that
        // asset lives.
        view.frames = &*asset->strip;
        view.tiles = clipTiles(item, *asset, asset->strip->size(), view.width, input.pps);
    } else if (asset->thumb) {
        view.thumb = asset->thumb;
        // With a frame count of 1 each tile gets frame 0, which repeats the thumbnail along the
        // clip.
        view.tiles = clipTiles(item, *asset, 1, view.width, input.pps);
    }
}

void describeText(ClipView& view, const TextItem& item, double nominalWidth) {
    view.kind = ClipKind::Text;
    const bool subtitle = item.isSubtitle || view.lane == LaneKind::Subtitles;
    view.look = subtitle ? "sub" : "text";
    view.width = std::max(6.0, nominalWidth);
    view.label = item.text;
    if (item.style.sticker.value_or(false))
        view.sticker = item.text;
    else
        view.icon = subtitle ? "captions" : "type";
    if (item.animIn || item.animOut) view.effects.push_back("anim");
}

} // namespace

// NaN would pass through std::clamp unchanged, so non-finite zooms, infinities included, fall back
// to the starting one.
double clampPps(double pps) {
    if (!std::isfinite(pps)) return kStartPps;
    return std::clamp(pps, kMinPps, kMaxPps);
}

// The extra view width leaves room to scroll past the last clip. 10 s at 50 px per second in an
// 800 px view gives 500 + 800 + 80 = 1380.
double contentWidth(Micros duration, double pps, double viewportWidth) {
    return duration / kSecond * pps + viewportWidth + 80;
}

// Seconds between labelled marks. From 18 px per second up, the thresholds keep labels at least
// 180 px apart: 10 s at 18 is 180 px, 5 s at 40 is 200 px.
double rulerStep(double pps) {
    if (pps >= 200) return 1;
    if (pps >= 90) return 2;
    if (pps >= 40) return 5;
    if (pps >= 18) return 10;
    return 30;
}

// Rounds down and never goes below zero: 75.9 gives "01:15". Minutes do not roll over into hours,
// so 3700 gives "61:40".
std::string clockLabel(double seconds) {
    const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

std::string secondsLabel(Micros duration) {
    return fmt::format("{:.1f}s", duration / kSecond);
}

// Null when laneLayout left the lane out, which can happen only for overlay and subtitles. The
// pointer refers into `lanes` and does not survive a change to that vector.
const Lane* Lanes::find(LaneKind kind) const {
    for (const Lane& lane : lanes)
        if (lane.kind == kind) return &lane;
    return nullptr;
}

// Main, text and audio are laid out even without a track, and layoutTimeline relies on it when it
// uses their pointers unchecked. Overlay and subtitles take space only when they hold items. With
// just the three fixed lanes in a 1280x800 window, the height is the ruler plus 10+64+8+32+8+32+8
// = 162.
Lanes laneLayout(const Project& project, double windowWidth, double windowHeight) {
    const bool wide = windowWidth >= 1024 && windowHeight >= 600;
    const bool compact = windowHeight <= 560;
    // The overlay shrinks later than the others: at a height of 540 the main lane is already 44
    // while the overlay is still 40.
    const bool compactOverlay = windowHeight <= 520;
    Lanes result;
    double y = kRulerHeight;
    const auto add = [&](LaneKind kind, double gap, double height) {
        y += gap;
        result.lanes.push_back({kind, findTrack(project, kind), y, height});
        y += height;
    };
    add(LaneKind::Main, 10, pick({56, 64, 44}, wide, compact));
    if (hasItems(project, findTrack(project, LaneKind::Overlay)))
        add(LaneKind::Overlay, 8, pick({40, 44, 28}, wide, compactOverlay));
    add(LaneKind::Text, 8, pick({32, 32, 24}, wide, compact));
    if (hasItems(project, findTrack(project, LaneKind::Subtitles)))
        add(LaneKind::Subtitles, 8, 34);
    add(LaneKind::Audio, 8, pick({32, 32, 24}, wide, compact));
    result.height = y + 8;
    return result;
}

// Tiles are 56 px wide until that would take more than 240 of them, then they widen, so a long
// clip at a close zoom stays affordable. A 200 px clip gets 4 tiles, the last ending at 224, past
// the clip's edge; a 24000 px clip gets 100 px tiles.
std::vector<Tile> clipTiles(const MediaItem& item, const MediaAsset& asset, std::size_t frameCount,
                            double drawnWidth, double pps) {
    std::vector<Tile> tiles;
    if (frameCount == 0 || drawnWidth <= 0 || pps <= 0) return tiles;
    const double width = std::max(56.0, drawnWidth / 240);
    const auto count = static_cast<int>(std::ceil(drawnWidth / width));
    const bool image = asset.kind == "image";
    const bool frozen = item.freeze.value_or(false);
    const Micros assetDuration = asset.durationUs.value_or(item.duration);
    const double rate = speedFactor(item);
    tiles.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Samples the source at the tile's middle. Speed stretches the step: at 56 px per second
        // and double speed, the first tile shows the source 1 s after the in point. A frozen clip
        // shows its in point throughout.
        const Micros source = frozen ? item.in : item.in + (k + 0.5) * width / pps * kSecond * rate;
        int frame = 0;
        if (!image && assetDuration > 0) {
            const double index = std::floor(source / assetDuration * static_cast<double>(frameCount));
            // A source time at or past the asset's end would index one frame too many, hence the
            // clamp.
            frame = static_cast<int>(std::clamp(index, 0.0, static_cast<double>(frameCount - 1)));
        }
        tiles.push_back({k * width, width, frame});
    }
    return tiles;
}

// One level from 0 to 1 for each column in [from, to), counted from the clip's start. A frozen
// clip or one without peaks gets silent columns, not an empty list, so the result still matches
// the requested range.
std::vector<float> clipLevels(const MediaItem& item, const Peaks& peaks, double pps,
                              std::size_t from, std::size_t to) {
    std::vector<float> levels;
    if (pps <= 0 || peaks.perSecond <= 0 || to <= from) return levels;
    levels.resize(to - from, 0.0f);
    if (item.freeze.value_or(false) || peaks.values.empty()) return levels;
    const double rate = speedFactor(item);
    const double secondsPerColumn = kWaveColumn / pps;
    const auto count = static_cast<double>(peaks.values.size());
    for (std::size_t c = from; c < to; ++c) {
        const double start = static_cast<double>(c) * secondsPerColumn; // in the item, seconds
        const double end = start + secondsPerColumn;
        const double sourceStart = (item.in / kSecond + start * rate) * peaks.perSecond;
        const double sourceEnd = (item.in / kSecond + end * rate) * peaks.perSecond;
        // Past the last peak, first and last both end up at count, so the loop reads nothing and
        // the column is silent.
        const auto first = static_cast<std::size_t>(std::clamp(std::floor(sourceStart), 0.0, count));
        // The tiny subtraction keeps rounding noise from pulling in the next peak: an end of
        // 5.0000000001 still stops at 5.
        const auto last = static_cast<std::size_t>(
            std::clamp(std::ceil(sourceEnd - 1e-9), static_cast<double>(first), count));
        unsigned char loudest = 0;
        for (std::size_t i = first; i < last; ++i)
            loudest = std::max(loudest, peaks.values[i]);
        // Fades run in item time, not source time, so speed does not alter them. A column centred
        // 0.25 s into a 1 s fade-in is scaled by 0.25, and overlapping fades multiply.
        const Micros middle = (start + end) / 2 * kSecond;
        double gain = 1;
        if (item.fadeIn > 0 && middle < item.fadeIn) gain *= std::max(0.0, middle / item.fadeIn);
        if (item.fadeOut > 0 && middle > item.duration - item.fadeOut)
            gain *= std::max(0.0, (item.duration - middle) / item.fadeOut);
        levels[c - from] = static_cast<float>(loudest / 255.0 * gain);
    }
    return levels;
}

TimelineLayout layoutTimeline(const TimelineInput& input) {
    TimelineLayout out;
    if (!input.project) return out;
    const Project& project = *input.project;
    const double pps = clampPps(input.pps);
    // At least 1, because the range below divides by it and the view may not have a width yet.
    const double vw = std::max(1.0, input.viewportWidth);
    const Micros duration = projectDuration(project);
    const auto x = [&](Micros t) { return timeX(t, pps, input.viewportWidth); };

    out.contentWidth = contentWidth(duration, pps, input.viewportWidth);
    out.lanes = laneLayout(project, input.windowWidth, input.windowHeight);
    out.contentHeight = out.lanes.height;

    // The instantiated range moves in whole view widths, so a scroll
    // changes what exists only when it crosses one.
    const double lo = (std::floor(input.scrollX / vw) - 1) * vw;
    // With a 1000 px view scrolled to 2300 the range is 1000 to 5000: at least one full view is
    // ready on either side of the visible part.
    const double hi = lo + 4 * vw;
    const auto inRange = [&](double left, double right) { return right >= lo && left <= hi; };

    const double step = rulerStep(pps);
    const double lastMark = duration / kSecond + 2 * step;
    // Starts at the last mark at or before the range instead of walking from zero. With lo 1000,
    // time zero at 400, 50 px per second and a 5 s step, 600/50/5 = 2.4 gives k = 2, the 10 s
    // mark.
    const auto firstMark = static_cast<long long>(std::max(0.0, std::floor((lo - x(0)) / pps / step)));
    for (long long k = firstMark; k * step <= lastMark; ++k) {
        const double seconds = static_cast<double>(k) * step;
        const double markX = x(seconds * kSecond);
        if (markX > hi) break;
        out.marks.push_back({markX, markX + step / 2 * pps, clockLabel(seconds)});
    }

    const Lane* main = out.lanes.find(LaneKind::Main);
    out.addX = x(duration) + 10;
    out.addY = main->top + 8;
    if (main->track) out.mainMuted = project.tracks[*main->track]->muted;

    for (const Lane& lane : out.lanes.lanes) {
        if (!lane.track) continue;
        const auto& items = project.tracks[*lane.track]->items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = *items[i];
            const double left = x(itemStart(item));
            const double nominal = itemDuration(item) / kSecond * pps;
            // Decided before the clip's own range check, since a junction can be near the view
            // when its clip is not. The last item has none. One pixel left of the item's end is
            // the middle of the 2 px gap describeMedia leaves.
            if (lane.kind == LaneKind::Main && i + 1 < items.size()) {
                const double junctionX = x(itemEnd(item)) - 1;
                if (inRange(junctionX - 11, junctionX + 11)) {
                    const auto* media = std::get_if<MediaItem>(&item);
                    out.junctions.push_back({itemId(item), junctionX, lane.top + lane.height / 2,
                                             media && media->transitionOut.has_value()});
                }
            }
            const bool dragged = input.draggingId && *input.draggingId == itemId(item);
            const double shift = dragged ? input.dragShift : 0;
            // Tests the shifted position, so a dragged clip exists where it is drawn, not where
            // the document still has it.
            if (!inRange(left + shift, left + shift + nominal)) continue;
            ClipView view;
            view.id = itemId(item);
            view.lane = lane.kind;
            view.x = left + shift;
            view.top = lane.top;
            view.height = lane.height;
            if (const auto* media = std::get_if<MediaItem>(&item))
                describeMedia(view, *media, project, input, nominal, lo, hi);
            else
                describeText(view, std::get<TextItem>(item), nominal);
            view.duration = secondsLabel(itemDuration(item));
            // Built before the sticker's label is replaced below, so the accessible name keeps the
            // item's own text.
            view.accessibleName = view.label + ", " + view.duration;
            if (!view.sticker.empty()) view.label = "Sticker";
            view.labelShown = view.width > 24;
            view.badgesShown = view.width > 30;
            view.selected = input.selectedId && *input.selectedId == view.id;
            view.outlined = view.selected && !input.playing;
            view.dragging = dragged;
            out.clips.push_back(std::move(view));
        }
        if (lane.kind == LaneKind::Text && items.empty()) out.textHintX = x(input.playhead) + 6;
    }
    const Lane* audio = out.lanes.find(LaneKind::Audio);
    if (!audio->track || project.tracks[*audio->track]->items.empty())
        out.audioHintX = x(input.playhead) + 6;
    // The loop skips lanes without a track, so it sets the hint only for a track that is empty;
    // this covers the missing one.
    const Lane* text = out.lanes.find(LaneKind::Text);
    if (!text->track) out.textHintX = x(input.playhead) + 6;
    return out;
}

} // namespace ruvo::timeline
