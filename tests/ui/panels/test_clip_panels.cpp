/*
 * Drives the models of the clip panels without any QML. Each test opens the fixture project in an
 * EditorStore, selects an item, binds a panel to the store and calls the panel as its controls
 * would. Results are read back from the store's project, and the length of past() counts the undo
 * steps. Slider changes belong to a gesture that endGesture() closes into one step, so the tests
 * end it before they count or read the clip. Limits that depend on a clip's length are tabled by
 * resizing the item before the panel is bound.
 */
#include "look_panels.h"
#include "motion_panels.h"
#include "panel_fixtures.h"
#include "speed_volume_panels.h"

#include "item_time.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Panels get a pointer to this store, so an Opened is declared before its panel and is destroyed
// after it.
struct Opened {
    EditorStore store;
    explicit Opened(const char* selection, Project project = fixtures::everyKind()) {
        store.open(std::move(project));
        store.select(selection);
    }
    // The result of findItem is dereferenced unchecked, so the id must exist in the open project.
    const Item& item(std::string_view id) const { return *findItem(**store.project(), id)->item; }
    // std::get throws when the item is of another kind, such as the text t1, so ask only for media
    // clips here.
    const MediaItem& media(std::string_view id) const { return std::get<MediaItem>(item(id)); }
    void resize(std::string_view id, Micros duration) {
        // This edit is recorded as an undo step of its own. A test that counts steps after a
        // resize has to compare with a count taken afterwards.
        store.edit([&](Project& p) {
            const auto at = findItem(p, id);
            durationOf(p.tracks[at->track].write().items[at->index].write()) = duration;
        });
    }
};

template <class Panel> void attach(Panel& panel, Opened& opened) {
    panel.setStore(&opened.store);
}

} // namespace

TEST(SpeedPanel, DragsToAQuarterInOneStepAndPressesItsPresets) {
    Opened opened("v1");
    SpeedPanel panel;
    attach(panel, opened);
    EXPECT_TRUE(panel.presets()[1].toMap()["pressed"].toBool()); // 1x
    const Micros before = opened.media("v1").duration;
    panel.beginGesture();
    // The speed is two to the power of the position: -2 is 0.25x, -1 is 0.5x and 2 is 4x. The loop
    // sets nine positions from 0 down to -2, and the surrounding gesture folds them into one step.
    for (double p = 0; p >= -2; p -= 0.25) panel.setPosition(p);
    panel.endGesture();
    EXPECT_EQ(panel.format(panel.position()), "0.25x");
    // At a quarter of the speed the same material lasts four times as long.
    EXPECT_EQ(opened.media("v1").duration, 4 * before);
    EXPECT_EQ(opened.store.past().size(), 1u);
    // A preset is complete in itself: it records its step without endGesture().
    panel.choose(1.5);
    EXPECT_TRUE(panel.presets()[2].toMap()["pressed"].toBool());
    EXPECT_EQ(opened.store.past().size(), 2u);
    EXPECT_EQ(panel.format(-1), "0.5x");
    EXPECT_EQ(panel.format(2), "4x");
}

TEST(SliderGesture, AChangeWithoutAPressStillBecomesOneStepPerKeyPress) {
    Opened opened("v1");
    VolumePanel panel;
    attach(panel, opened);
    for (int press = 0; press < 3; ++press) {
        // No beginGesture() comes first, so the change itself has to open the gesture that
        // endGesture() then closes. Three presses take the panel from 100 to 103, which the clip
        // stores as the factor 1.03.
        panel.setVolume(panel.volume() + 1); // as the slider's key step does
        panel.endGesture();                  // the key going up
    }
    EXPECT_EQ(opened.store.past().size(), 3u);
    EXPECT_DOUBLE_EQ(opened.media("v1").volume, 1.03);
    panel.endGesture(); // nothing held: nothing recorded
    EXPECT_EQ(opened.store.past().size(), 3u);
}

TEST(VolumePanel, KeepsFadesWithinHalfTheClipAndFiveSeconds) {
    struct Case {
        Micros duration;
        double limit;
    };
    // The limit is half the clip, rounded down to a tenth of a second and capped at five seconds.
    // A clip of 300000 µs has a half of 0.15 s and gives 0.1, 12 s would give 6 and is capped at
    // 5.0, and 100000 µs leaves 0, so no fade at all.
    for (const auto& c : {Case{300000, 0.1}, Case{12 * kSecond, 5.0}, Case{100000, 0}}) {
        Opened opened("a1");
        opened.resize("a1", c.duration);
        VolumePanel panel;
        attach(panel, opened);
        EXPECT_DOUBLE_EQ(panel.fadeLimit(), c.limit) << c.duration;
        // Nine seconds lies above each limit in the table, so what is stored must be the limit
        // itself.
        panel.setFadeIn(9);
        panel.endGesture();
        panel.setFadeOut(9);
        panel.endGesture();
        EXPECT_EQ(opened.media("a1").fadeIn, toMicros(c.limit));
        EXPECT_EQ(opened.media("a1").fadeOut, toMicros(c.limit));
    }
    Opened opened("a1");
    VolumePanel panel;
    attach(panel, opened);
    EXPECT_EQ(panel.formatFadeIn(1.5), "Fundido de entrada 1.5 s");
    EXPECT_EQ(panel.formatFadeOut(0), "Fundido de salida 0.0 s");
    EXPECT_EQ(panel.formatVolume(150), "150%");
}

TEST(FilterPanel, KeepsTheIntensityOnlyForTheSameFilter) {
    Opened opened("v1");
    FilterPanel panel;
    attach(panel, opened);
    panel.choose("warm");
    panel.setIntensity(40);
    panel.endGesture();
    // Choosing the filter that is already set leaves the 40 alone, while a different filter starts
    // again at 100.
    panel.choose("warm");
    EXPECT_DOUBLE_EQ(panel.intensity(), 40);
    panel.choose("cool");
    EXPECT_DOUBLE_EQ(panel.intensity(), 100);
    EXPECT_EQ(panel.formatIntensity(40), "Intensidad 40");
    panel.applyToAll();
    EXPECT_EQ(opened.media("p1").filter->id, "cool");
    // An empty id removes the filter, and applying that to all clears the other clips as well.
    panel.choose("");
    panel.applyToAll();
    EXPECT_FALSE(opened.media("v2").filter.has_value());
    EXPECT_EQ(panel.filters().size(), 13);
}

TEST(ClipPanels, TakeOnlyTheirKindOfItem) {
    Opened opened("a1");
    FilterPanel filter;
    AdjustPanel adjust;
    EffectPanel effect;
    AnimPanel anim;
    TransitionPanel transition;
    TransformPanel transform;
    SpeedPanel speed;
    // The panels share the PanelModel base, so one loop binds them to the same store and a single
    // select() changes the subject of them all.
    for (PanelModel* panel : std::initializer_list<PanelModel*>{&filter, &adjust, &effect, &anim,
                                                                &transition, &transform, &speed})
        panel->setStore(&opened.store);
    // An audio clip is no visual clip and not animatable.
    EXPECT_FALSE(filter.hasSubject());
    EXPECT_FALSE(anim.hasSubject());
    EXPECT_TRUE(speed.hasSubject());
    opened.store.select("t1");
    EXPECT_TRUE(anim.hasSubject());
    EXPECT_TRUE(transform.hasSubject());
    EXPECT_FALSE(speed.hasSubject());
    // The last main clip starts no junction.
    opened.store.select("p1");
    EXPECT_FALSE(transition.hasSubject());
    opened.store.select("v2");
    EXPECT_TRUE(transition.hasSubject());
    // A choice made after the selection turned into another kind does nothing.
    opened.store.select("t1");
    // The count is taken after the selection has moved to the text, so the calls below must leave
    // it exactly as it is.
    const auto steps = opened.store.past().size();
    filter.choose("warm");
    effect.choose("glitch");
    adjust.reset();
    transition.choose("dissolve");
    speed.choose(2);
    EXPECT_EQ(opened.store.past().size(), steps);
}

TEST(AdjustPanel, StopsTheVignetteAtZeroAndDotsChangedKeys) {
    Opened opened("v1");
    AdjustPanel panel;
    attach(panel, opened);
    EXPECT_FALSE(panel.canReset());
    // The slider runs in hundredths of the stored value: -150 is cut to -100 and stored as -1.
    panel.setPosition(-150);
    panel.endGesture();
    EXPECT_DOUBLE_EQ(*opened.media("v1").adjust->brightness, -1);
    EXPECT_EQ(panel.format(-100), "Brillo -100");
    panel.selectKey("vignette");
    EXPECT_DOUBLE_EQ(panel.minimum(), 0);
    EXPECT_DOUBLE_EQ(panel.position(), 0);
    panel.setPosition(-50);
    panel.endGesture();
    EXPECT_DOUBLE_EQ(*opened.media("v1").adjust->vignette, 0);
    // The dot marks a key whose value differs from zero: brightness has one at -1. The pressed
    // mark follows the selected key instead, here the vignette, although its value is 0.
    EXPECT_TRUE(panel.keys()[0].toMap()["dot"].toBool());
    EXPECT_FALSE(panel.keys()[1].toMap()["dot"].toBool());
    EXPECT_TRUE(panel.keys()[5].toMap()["pressed"].toBool());
    panel.reset();
    // Reset removes the whole adjustment from the clip, so an untouched clip and a reset one look
    // the same.
    EXPECT_FALSE(opened.media("v1").adjust.has_value());
}

TEST(EffectPanel, KeepsAtMostOneEffect) {
    Opened opened("v1");
    EffectPanel panel;
    attach(panel, opened);
    panel.choose("glitch");
    // The second choice replaces the first instead of joining it.
    panel.choose("vhs");
    ASSERT_EQ(opened.media("v1").effects.size(), 1u);
    EXPECT_EQ(panel.current(), "vhs");
    panel.choose("");
    EXPECT_TRUE(opened.media("v1").effects.empty());
    EXPECT_EQ(panel.effects().size(), 11);
}

TEST(AnimPanel, StartsNewAnimationsWithinTheClip) {
    struct Case {
        Micros duration;
        double longest;
        Micros first;
    };
    // The longest duration is the clip's own, held between 0.2 and 3 seconds. A new animation
    // starts at half a second, or at the longest if that is shorter: a clip of 300000 µs gives
    // 300000, while one of 100000 µs gets 200000, more than its own length.
    for (const auto& c : {Case{2 * kSecond, 2.0, 500000}, Case{300000, 0.3, 300000},
                          Case{10 * kSecond, 3.0, 500000}, Case{100000, 0.2, 200000}}) {
        Opened opened("v1");
        opened.resize("v1", c.duration);
        AnimPanel panel;
        attach(panel, opened);
        panel.choose("fade");
        EXPECT_DOUBLE_EQ(panel.longest(), c.longest) << c.duration;
        EXPECT_EQ(opened.media("v1").animIn->duration, c.first) << c.duration;
        panel.setDuration(99);
        panel.endGesture();
        EXPECT_EQ(opened.media("v1").animIn->duration, toMicros(c.longest));
        // The lower end is fixed: zero becomes 100000 µs whatever the clip's length.
        panel.setDuration(0);
        panel.endGesture();
        EXPECT_EQ(opened.media("v1").animIn->duration, 100000);
    }
}

TEST(AnimPanel, EditsTheTabsSlotAndOffersTypingOnlyToTexts) {
    Opened opened("v1");
    AnimPanel panel;
    attach(panel, opened);
    EXPECT_EQ(panel.animations().size(), 9);
    // The tab decides which slot choose() writes, so the clip gets an exit and its entry stays
    // empty.
    panel.setTab("out");
    panel.choose("slideLeft");
    EXPECT_TRUE(panel.hasExit());
    EXPECT_FALSE(panel.hasEntry());
    EXPECT_EQ(panel.animations()[3].toMap()["label"].toString(), "Hacia la derecha");
    opened.store.select("t1");
    panel.setTab("in");
    EXPECT_EQ(panel.animations().size(), 10);
    EXPECT_EQ(panel.tab(), "in");
    EXPECT_EQ(panel.formatDuration(0.5), "Duración 0.5 s");
}

TEST(TransitionPanel, StartsWithinTheShorterClipAndAppliesToEveryJunction) {
    struct Case {
        Micros first, second;
        Micros expected;
        double longest;
    };
    // The longest transition is the shorter of the two clips, capped at two seconds, and a new one
    // starts at half a second if that fits. Clips of 600000 µs and 3 s allow 0.6 and start at
    // 500000, a first clip of 300000 µs starts at its full length, and 5 s beside 6 s is capped at
    // 2.0.
    for (const auto& c : {Case{600000, 3 * kSecond, 500000, 0.6},
                          Case{300000, 3 * kSecond, 300000, 0.3},
                          Case{5 * kSecond, 6 * kSecond, 500000, 2.0}}) {
        Opened opened("v1");
        opened.resize("v1", c.first);
        opened.resize("v2", c.second);
        TransitionPanel panel;
        attach(panel, opened);
        panel.choose("wipe");
        EXPECT_EQ(opened.media("v1").transitionOut->duration, c.expected);
        EXPECT_DOUBLE_EQ(panel.longest(), c.longest);
        panel.setDuration(5);
        panel.endGesture();
        EXPECT_EQ(opened.media("v1").transitionOut->duration, toMicros(c.longest));
    }
    Opened opened("v1");
    TransitionPanel panel;
    attach(panel, opened);
    panel.choose("circle");
    panel.applyToAll();
    EXPECT_EQ(opened.media("v2").transitionOut->id, "circle");
    // The last main clip has no neighbour to change into, so applying to all passes it by.
    EXPECT_FALSE(opened.media("p1").transitionOut.has_value());
    EXPECT_EQ(panel.transitions().size(), 10);
}

TEST(TransformPanel, TurnsByQuartersAndResetsKeepingATextsHeight) {
    Opened opened("t1");
    TransformPanel panel;
    attach(panel, opened);
    std::vector<double> turns;
    for (int i = 0; i < 4; ++i) {
        panel.turnQuarter();
        turns.push_back(panel.rotation());
    }
    // Angles wrap into the range from -180 up to, but not including, 180: the second turn reaches
    // 180 and is written as -180, and the fourth is back at 0.
    EXPECT_EQ(turns, (std::vector<double>{90, -180, -90, 0}));
    panel.setSize(1000);
    panel.endGesture();
    // The size is a percentage with an upper end of 400, so 1000 is cut.
    EXPECT_DOUBLE_EQ(panel.size(), 400);
    panel.reset();
    const auto& text = std::get<TextItem>(opened.item("t1"));
    EXPECT_DOUBLE_EQ(text.transform.y, 0.45);
    EXPECT_DOUBLE_EQ(text.transform.scale, 1);
    EXPECT_DOUBLE_EQ(text.transform.opacity, 1);
    EXPECT_EQ(panel.formatRotation(-90), "Rotación -90°");

    opened.store.select("v1");
    panel.toggleFlip();
    EXPECT_TRUE(panel.flipped());
    panel.setSize(10);
    panel.endGesture();
    panel.reset();
    // Reset takes the flip away altogether instead of storing false.
    EXPECT_FALSE(opened.media("v1").flip.has_value());
    EXPECT_DOUBLE_EQ(opened.media("v1").transform.scale, 1);
}
