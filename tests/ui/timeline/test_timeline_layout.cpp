/*
 * Checks where the timeline puts its ruler marks, lanes, clips, tiles, junctions and buttons, and
 * how tall each waveform column is, without opening a window. Several tests build a project with
 * ProjectBuilder, pass it through layOut, which fills a TimelineInput and calls layoutTimeline,
 * and compare the plain values that come back; clipOf picks one clip out of them by id. Others
 * call laneLayout, clipTiles, clipLevels or the label functions directly. The expected numbers
 * share one geometry: second t lies at x 400 + t * 64 at the starting zoom, and the lanes begin at
 * y 38.
 */
#include "timeline_fixture.h"
#include "timeline_layout.h"

#include <gtest/gtest.h>

namespace ruvo::timeline {
namespace {

using fixture::ProjectBuilder;
using fixture::sec;

// The playhead belongs at the middle of the 800 px viewport, so time t is drawn at content x 400 +
// t * pps, and scrollX is just the playhead in pixels: 10 s at 64 px/s scrolls by 640. The 400 x
// 800 window is a separate input that picks the lane heights, here 56 px for the main lane.
TimelineLayout layOut(const Project& project, double pps = kStartPps, Micros playhead = 0,
                      std::optional<std::string> selected = std::nullopt, bool playing = false) {
    TimelineInput input;
    input.project = &project;
    input.pps = pps;
    input.viewportWidth = 800;
    input.windowWidth = 400;
    input.windowHeight = 800;
    input.scrollX = playhead / sec * pps;
    input.playhead = playhead;
    input.selectedId = std::move(selected);
    input.playing = playing;
    return layoutTimeline(input);
}

// The pointer refers into the layout's own clip list, so it is good only while that layout lives.
// Null means the clip was not laid out, which also happens to clips far from the view.
const ClipView* clipOf(const TimelineLayout& layout, const std::string& id) {
    for (const auto& clip : layout.clips)
        if (clip.id == id) return &clip;
    return nullptr;
}

TEST(TimelineLayout, RulerStepFollowsTheZoom) {
    // The pairs sit on both sides of each switch, so a boundary moved by one pixel per second
    // fails. A finer step comes in once it spans 180 to 200 px: 1 s from 200 px/s, 2 s from 90, 5
    // s from 40 and 10 s from 18.
    const std::vector<std::pair<double, double>> cases = {
        {600, 1}, {200, 1}, {199, 2}, {90, 2}, {89, 5}, {64, 5}, {40, 5},
        {39, 10}, {18, 10}, {17, 30}, {10, 30}};
    for (const auto& [pps, step] : cases)
        EXPECT_EQ(rulerStep(pps), step) << pps;
}

TEST(TimelineLayout, ClockLabelsTruncateMinutesAndSeconds) {
    EXPECT_EQ(clockLabel(125), "02:05");
    // 65.9 s must stay at 5 seconds past the minute; rounding would show 01:06 too early. An hour
    // runs on as 60 minutes, since the label has no hour field.
    EXPECT_EQ(clockLabel(65.9), "01:05");
    EXPECT_EQ(clockLabel(3600), "60:00");
    EXPECT_EQ(clockLabel(0), "00:00");
}

TEST(TimelineLayout, AnEmptyProjectShowsThreeMarksTheAddButtonAndBothHints) {
    const ProjectBuilder built;
    const auto layout = layOut(built.project);
    std::vector<std::string> labels;
    for (const auto& mark : layout.marks)
        labels.push_back(mark.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"00:00", "00:05", "00:10"}));
    // At 64 px/s the ruler step is 5 s, so marks are 320 px apart and the dot sits halfway to the
    // next one, at 400 + 160.
    EXPECT_DOUBLE_EQ(layout.marks[1].x, 400 + 5 * 64);
    EXPECT_DOUBLE_EQ(layout.marks[0].dotX, 400 + 2.5 * 64);
    // With no clips the main track ends at 0 s, so the button stands 10 px after x 400. Its y is 8
    // px below the main lane's top at 38.
    EXPECT_DOUBLE_EQ(layout.addX, 410);
    EXPECT_DOUBLE_EQ(layout.addY, 28 + 10 + 8);
    // The hints are optional values, so the test has to stop here if one is absent, before they
    // are dereferenced.
    ASSERT_TRUE(layout.textHintX && layout.audioHintX);
    EXPECT_DOUBLE_EQ(*layout.textHintX, 406);
    EXPECT_DOUBLE_EQ(*layout.audioHintX, 406);
    EXPECT_DOUBLE_EQ(layout.contentWidth, 800 + 80);
    EXPECT_TRUE(layout.clips.empty() && layout.junctions.empty());
}

TEST(TimelineLayout, LaneHeightsOfEachArrangement) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    built.overlay(video, 0, sec);
    built.subtitle("hola", 0, sec);
    struct Case {
        double width, height;
        std::vector<double> heights; // main, overlay, text, subtitles, audio
    };
    // The large heights need a window that is both wide and tall: 1023 px of width or 599 px of
    // height is enough to fall back to 56 and 40. Short narrow windows shrink in two stages: at
    // 560 the main, text and audio lanes give way, at 520 the overlay lane does too.
    const std::vector<Case> cases = {
        {400, 800, {56, 40, 32, 34, 32}},
        {1280, 820, {64, 44, 32, 34, 32}},
        {1023, 820, {56, 40, 32, 34, 32}},
        {1280, 599, {56, 40, 32, 34, 32}},
        {400, 560, {44, 40, 24, 34, 24}},
        {400, 520, {44, 28, 24, 34, 24}},
    };
    for (const auto& c : cases) {
        const Lanes lanes = laneLayout(built.project, c.width, c.height);
        ASSERT_EQ(lanes.lanes.size(), 5u);
        std::vector<double> heights;
        for (const auto& lane : lanes.lanes)
            heights.push_back(lane.height);
        EXPECT_EQ(heights, c.heights) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(lanes.lanes[0].top, 38);
        // Lanes are stacked with 8 px between them, so a taller main lane pushes the rest down: 38
        // + 56 + 8 = 102 in the first case.
        EXPECT_DOUBLE_EQ(lanes.lanes[1].top, 38 + c.heights[0] + 8);
    }
}

TEST(TimelineLayout, OverlayAndSubtitleLanesShowOnlyWithItems) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    // Both tracks now exist but hold nothing. The count of 3 shows that a lane depends on items
    // and not on the track being there, while main, text and audio show even when empty.
    getOrCreateOverlayTrack(built.project);
    getOrCreateSubtitlesTrack(built.project);
    EXPECT_EQ(laneLayout(built.project, 400, 800).lanes.size(), 3u);
    const auto overlay = built.overlay(video, 0, sec);
    built.subtitle("hola", 0, sec);
    EXPECT_EQ(laneLayout(built.project, 400, 800).lanes.size(), 5u);
    // Deleting the only overlay item must drop its lane again, which moves text up to index 1
    // directly below main.
    deleteItem(built.project, overlay);
    const auto lanes = laneLayout(built.project, 400, 800).lanes;
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[1].kind, LaneKind::Text);
    EXPECT_EQ(lanes[2].kind, LaneKind::Subtitles);
}

TEST(TimelineLayout, ATenSecondClipAt64DrawsTwelveTilesOf56) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec, 12);
    const auto id = built.main(video, 10 * sec);
    const auto layout = layOut(built.project);
    const ClipView* clip = clipOf(layout, id);
    ASSERT_TRUE(clip);
    // Ten seconds are 640 px, and a clip is drawn 2 px narrower to leave a gap before the next.
    // 638 / 56 is 11.4, so a twelfth tile is needed to cover the end.
    EXPECT_DOUBLE_EQ(clip->width, 638);
    EXPECT_DOUBLE_EQ(clip->x, 400);
    ASSERT_EQ(clip->tiles.size(), 12u);
    EXPECT_DOUBLE_EQ(clip->tiles[0].width, 56);
    // Tile k shows the frame at its middle: (k + 0.5) * 56 / 64 s of 10 s.
    std::vector<int> frames;
    for (const auto& tile : clip->tiles)
        frames.push_back(tile.frame);
    // The strip has 12 frames for 10 s. Tile 10 has its middle at 9.1875 s, and 9.1875 * 1.2 =
    // 11.025 gives frame 11, so frame 10 is skipped. Tile 11 would reach 12.075 and is held at the
    // last frame.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 11}));
}

TEST(TimelineLayout, TileFramesOfFrozenImageAndUnstrippedClips) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec, 12);
    const auto image = built.asset("image", std::nullopt, 0, "data:image/jpeg;base64,AA");
    const auto bare = built.asset("video", 10 * sec);
    MediaItem frozen = built.media(video, 0, 10 * sec);
    // A frozen clip shows one source moment across its whole width: 5 s of 10 s in a strip of 12
    // frames is frame 6, in every tile.
    frozen.in = 5 * sec;
    frozen.freeze = true;
    MediaItem fast = built.media(video, 0, 5 * sec);
    fast.speed.rate = 2;
    struct Case {
        MediaItem item;
        std::string asset;
        std::size_t frames;
        std::vector<int> expected;
    };
    // The image clip is 126 px wide and needs three tiles, all on its single frame. The fast clip
    // has six tiles, the first centred at 0.4375 s of timeline, which is 0.875 s of source and
    // 0.875 * 1.2 = 1.05, hence frame 1.
    const std::vector<Case> cases = {
        {frozen, video, 12, std::vector<int>(12, 6)},
        {built.media(image, 0, 2 * sec), image, 1, {0, 0, 0}},
        // At rate 2 a tile covers twice the source.
        {fast, video, 12, {1, 3, 5, 7, 9, 11}},
    };
    for (const auto& c : cases) {
        const auto tiles = clipTiles(c.item, *findMedia(built.project, c.asset), c.frames,
                                     c.item.duration / sec * 64 - 2, 64);
        std::vector<int> frames;
        for (const auto& tile : tiles)
            frames.push_back(tile.frame);
        EXPECT_EQ(frames, c.expected);
    }
    const auto id = built.main(bare, 3 * sec);
    // An asset without strip frames gives a clip with no tiles at all. The temporary layout lives
    // until the end of this statement, so the pointer from clipOf is still good here.
    EXPECT_TRUE(clipOf(layOut(built.project), id)->tiles.empty());
}

TEST(TimelineLayout, WideClipsHaveAtMost240Tiles) {
    ProjectBuilder built;
    const auto video = built.asset("video", 3600 * sec, 12);
    // An hour at 600 px/s is over two million pixels, or more than 38,000 tiles of 56 px. The cap
    // keeps the number of tiles bounded at high zoom.
    const auto tiles = clipTiles(built.media(video, 0, 3600 * sec), *findMedia(built.project, video),
                                 12, 3600 * 600 - 2, 600);
    EXPECT_EQ(tiles.size(), 240u);
}

TEST(TimelineLayout, LabelsNamesLooksAndBadges) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    const auto photo = built.asset("image");
    const auto song = built.asset("audio", 60 * sec);
    // This one clip carries every badge source at once, so that the order of the badges can be
    // checked as well as their presence.
    MediaItem styled = built.media(video, 0, 2 * sec);
    styled.freeze = true;
    styled.animOut = fixture::look("fade");
    styled.effects.emplace_back().id = "shake";
    styled.filter.emplace().id = "warm";
    styled.adjust = Adjust{};
    styled.adjust->contrast = 0.2;
    styled.speed.rate = 1.5;
    styled.volume = 0;
    const auto styledId = built.add(0, styled);
    const auto photoId = built.main(photo, 3 * sec);
    const auto overlayId = built.overlay(video, 0, sec);
    const auto songId = built.audio(song, 0, 4 * sec);
    // A video asset placed on the audio track must be named as the sound of a video, unlike the
    // song. It starts at 5 s, clear of the song that ends at 4 s.
    const auto fromVideo = built.audio(video, 5 * sec, 4 * sec);
    const auto textId = built.text("Hola mundo", 0);
    // The sticker starts at 4 s because the text before it fills 0 to 3 s of the same track.
    TextItem sticker = createTextItem("🎉", 4 * sec);
    sticker.style.sticker = true;
    const auto stickerId = built.add(*findTextTrack(built.project), sticker);
    const auto subId = built.subtitle("dicho", 0, sec);

    const auto layout = layOut(built.project, kStartPps, 0, photoId);
    struct Case {
        std::string id, look, name, icon;
        ClipKind kind;
    };
    const std::vector<Case> cases = {
        {styledId, "media", "Video, 2.0s", "", ClipKind::Media},
        {photoId, "media", "Foto, 3.0s", "", ClipKind::Media},
        {overlayId, "overlay", "Video, 1.0s", "", ClipKind::Media},
        {songId, "audio", "Audio, 4.0s", "music", ClipKind::Audio},
        {fromVideo, "audio", "Audio del video, 4.0s", "music", ClipKind::Audio},
        {textId, "text", "Hola mundo, 3.0s", "type", ClipKind::Text},
        {stickerId, "text", "🎉, 3.0s", "", ClipKind::Text},
        {subId, "sub", "dicho, 1.0s", "captions", ClipKind::Text},
    };
    for (const auto& c : cases) {
        const ClipView* clip = clipOf(layout, c.id);
        ASSERT_TRUE(clip) << c.name;
        EXPECT_EQ(clip->look, c.look) << c.name;
        EXPECT_EQ(clip->accessibleName, c.name);
        EXPECT_EQ(clip->icon, c.icon) << c.name;
        EXPECT_EQ(clip->kind, c.kind) << c.name;
    }
    const ClipView* styledClip = clipOf(layout, styledId);
    // The badges come in a fixed order that differs from the order in which the clip was given its
    // looks above.
    EXPECT_EQ(styledClip->effects,
              (std::vector<std::string>{"filter", "adjust", "sparkles", "anim", "freeze"}));
    EXPECT_EQ(styledClip->rate, "1.5x");
    EXPECT_TRUE(styledClip->muted);
    EXPECT_EQ(clipOf(layout, stickerId)->sticker, "🎉");
    EXPECT_EQ(clipOf(layout, stickerId)->label, "Sticker");
    EXPECT_EQ(clipOf(layout, textId)->label, "Hola mundo");
    EXPECT_DOUBLE_EQ(clipOf(layout, overlayId)->tileOpacity, 0.85);
    // An audio clip is drawn at its nominal width.
    EXPECT_DOUBLE_EQ(clipOf(layout, songId)->width, 4 * 64);
    EXPECT_TRUE(clipOf(layout, photoId)->selected && clipOf(layout, photoId)->outlined);
    EXPECT_FALSE(clipOf(layout, textId)->selected);
    // While playing, the selected clip loses its outline, although the same id is still passed as
    // selected.
    EXPECT_FALSE(clipOf(layOut(built.project, kStartPps, 0, photoId, true), photoId)->outlined);
}

// A clip shows its label from 25 px drawn and its badges from 31 px.
TEST(TimelineLayout, NarrowClipsHideTheirLabelAndBadges) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    struct Case {
        Micros duration;
        bool label, badges;
    };
    // The drawn widths are 2 px under the nominal ones: 21.3 - 2 = 19.3 shows nothing, 28 - 2 = 26
    // has room for the label only, and 64 - 2 = 62 shows both.
    const Case cases[] = {{sec / 3, false, false}, {sec * 7 / 16, true, false}, {sec, true, true}};
    std::vector<std::string> ids;
    for (const Case& c : cases)
        ids.push_back(built.main(video, c.duration));
    const auto layout = layOut(built.project, kStartPps, 0, std::nullopt);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const ClipView* clip = clipOf(layout, ids[i]);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->labelShown, cases[i].label) << clip->width;
        EXPECT_EQ(clip->badgesShown, cases[i].badges) << clip->width;
    }
}

TEST(TimelineLayout, JunctionsFollowEveryMainClipButTheLast) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    const auto first = built.main(video, 2 * sec);
    MediaItem second = built.media(video, 0, 3 * sec);
    // The transition is stored on the clip it leaves, so it has to show up at the junction after
    // the second clip and not at the one before it.
    second.transitionOut = fixture::look("dissolve");
    const auto secondId = built.add(0, second);
    built.main(video, sec);
    const auto layout = layOut(built.project);
    ASSERT_EQ(layout.junctions.size(), 2u);
    EXPECT_EQ(layout.junctions[0].itemId, first);
    EXPECT_FALSE(layout.junctions[0].hasTransition);
    // The junction is centred in the 2 px gap: the first clip is drawn up to 526 and the second
    // starts at 528. Its y is the middle of the 56 px main lane.
    EXPECT_DOUBLE_EQ(layout.junctions[0].x, 400 + 2 * 64 - 1);
    EXPECT_DOUBLE_EQ(layout.junctions[0].y, 38 + 28);
    EXPECT_EQ(layout.junctions[1].itemId, secondId);
    EXPECT_TRUE(layout.junctions[1].hasTransition);
    EXPECT_DOUBLE_EQ(layout.addX, 400 + 6 * 64 + 10);
}

TEST(TimelineLayout, OnlyClipsNearTheViewAreLaidOut) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    for (int i = 0; i < 200; ++i)
        built.main(video, 10 * sec);
    // The playhead is on the boundary between two clips, at content x 64400, so only two clips
    // touch the 800 px view. Asking for three or more proves that some are also kept beyond its
    // edges.
    const auto layout = layOut(built.project, kStartPps, 1000 * sec);
    // 640 px per clip, a view of 800 px and at most 4 views kept.
    EXPECT_GE(layout.clips.size(), 3u);
    EXPECT_LE(layout.clips.size(), 7u);
    for (const auto& clip : layout.clips)
        EXPECT_LT(std::abs(clip.x - (400 + 1000 * 64)), 4 * 800);
}

TEST(TimelineLayout, WaveLevelsFollowInRateAndFades) {
    Peaks peaks;
    // A hundred peaks at 10 per second cover 10 s of source: the first 5 s at 51 / 255 = 0.2, the
    // rest at full level.
    peaks.perSecond = 10;
    for (int i = 0; i < 100; ++i)
        peaks.values.push_back(static_cast<unsigned char>(i < 50 ? 51 : 255));
    MediaItem item;
    item.duration = 2 * sec;
    // 30 px per second: each 3 px column is 0.1 s, one peak.
    auto levels = clipLevels(item, peaks, 30, 0, 20);
    ASSERT_EQ(levels.size(), 20u);
    EXPECT_FLOAT_EQ(levels[0], 0.2f);
    // The clip now starts 4.5 s into the source, so column 4 reads peak 49, the last quiet one,
    // and column 5 reads peak 50, the first loud one.
    item.in = 4.5 * sec;
    levels = clipLevels(item, peaks, 30, 0, 20);
    EXPECT_FLOAT_EQ(levels[4], 0.2f);
    EXPECT_FLOAT_EQ(levels[5], 1.0f);
    item.in = 0;
    item.speed.rate = 4; // 0.4 s of source per column
    // The range is half open and counts columns from the clip's start. Column 12 spans both quiet
    // and loud peaks and must give the loudest of them, not their mean.
    levels = clipLevels(item, peaks, 30, 12, 14);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FLOAT_EQ(levels[0], 1.0f); // source 4.8 .. 5.2 s
    item.speed.rate = 1;
    // Fades scale a column by the gain at its middle. Column 0 is centred at 0.05 s of a 1 s fade,
    // so 0.2 * 0.05 = 0.01, and column 19 lies equally far from the end.
    item.fadeIn = sec;
    item.fadeOut = sec;
    levels = clipLevels(item, peaks, 30, 0, 20);
    EXPECT_NEAR(levels[0], 0.2 * 0.05, 1e-6);
    EXPECT_NEAR(levels[19], 0.2 * 0.05, 1e-6);
}

} // namespace
} // namespace ruvo::timeline
