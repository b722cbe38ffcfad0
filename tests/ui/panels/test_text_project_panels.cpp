/*
 * Tests the panels for text style, stickers, format, canvas and audio against a real EditorStore.
 * The usual path is to hand the panel the store, call one of its methods and read the result back
 * from the project or from the entries the panel marks as pressed. The loudness test also lays out
 * a project folder with a sound file and waits for a measurement that arrives through the event
 * loop. The last test is about lifetime: a panel that goes away before its store.
 */
#include "panel_fixtures.h"
#include "project_panels.h"
#include "text_style_panel.h"

#include "desktop_project_store.h"
#include "temp_folder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Joins the values of the pressed entries in list order: none gives an empty string and two give
// "a,b". Comparing with a single name therefore also checks that nothing else is pressed.
QString pressed(const QVariantList& entries, const char* key) {
    QStringList on;
    for (const auto& entry : entries)
        if (entry.toMap()["pressed"].toBool()) on.append(entry.toMap()[key].toString());
    return on.join(",");
}

// Tests declare this before their panel, so the panel is destroyed while the store is still there.
// Without a selection the store stays as open() left it.
struct Opened {
    EditorStore store;
    explicit Opened(const char* selection = nullptr) {
        store.open(fixtures::everyKind());
        if (selection) store.select(selection);
    }
    // The id must belong to a text item: the result of findItem is used unchecked, and std::get
    // throws for another kind. Tests call this again after a change instead of keeping the
    // reference.
    const TextItem& text(std::string_view id) const {
        return std::get<TextItem>(*findItem(**store.project(), id)->item);
    }
};

} // namespace

TEST(TextStylePanel, ShowsThePresetTheStyleComesFrom) {
    struct Case {
        const char* preset;
        const char* shows;
    };
    // A round trip: textPresetOf is given only the style, so the preset's name has to be found
    // from the values applyTextPreset wrote.
    for (const auto& c : {Case{"outline", "outline"}, Case{"box", "box"}, Case{"label", "label"},
                          Case{"plain", "plain"}, Case{"shadow", "shadow"}, Case{"neon", "neon"},
                          Case{"pop", "pop"}}) {
        TextStyle style;
        applyTextPreset(style, c.preset);
        EXPECT_EQ(textPresetOf(style), c.shows) << c.preset;
    }
    TextStyle white;
    // Put together by hand rather than by applyTextPreset: a white background on an otherwise
    // default style is enough to be recognised as a label.
    white.background = TextBox{"#FFFFFF", 0, 0, {}};
    EXPECT_EQ(textPresetOf(white), "label");
}

TEST(TextStylePanel, AppliesPresetsKeepingOrSettingTheColour) {
    Opened opened("t1");
    TextStylePanel panel;
    panel.setStore(&opened.store);
    EXPECT_EQ(pressed(panel.presets(), "id"), "outline"); // a new text has an outline
    panel.choosePreset("pop");
    EXPECT_EQ(pressed(panel.presets(), "id"), "pop");
    EXPECT_EQ(opened.text("t1").style.color, "#FFE14D");
    EXPECT_DOUBLE_EQ(opened.text("t1").style.stroke->width, 0.16);
    // Plain keeps the yellow that pop has set. Going on through label and outline ends in black,
    // so at least one of those two sets a colour of its own.
    panel.choosePreset("plain");
    EXPECT_EQ(opened.text("t1").style.color, "#FFE14D");
    panel.choosePreset("label");
    panel.choosePreset("outline");
    EXPECT_EQ(opened.text("t1").style.color, "#000000");
    EXPECT_EQ(pressed(panel.colors(), "color"), "#000000");
    panel.chooseColor("#22D3FF");
    EXPECT_EQ(pressed(panel.colors(), "color"), "#22D3FF");
    // One undo step for each choice: pop, plain, label, outline and the colour.
    EXPECT_EQ(opened.store.past().size(), 5u);
}

TEST(TextStylePanel, PressesThePositionWithinAStepAndReadsTheSize) {
    Opened opened("t1");
    TextStylePanel panel;
    panel.setStore(&opened.store);
    EXPECT_EQ(panel.formatSize(panel.size()), "Tamaño 60");
    // A position counts as pressed when the text is near enough to it: 0.04 still reads as Centro,
    // while 0.52 is too far from Abajo and presses nothing, which pressed() returns as an empty
    // string.
    for (const auto& [y, shows] : std::vector<std::pair<double, QString>>{
             {0.44, "Abajo"}, {0.52, ""}, {-0.62, "Arriba"}, {0.04, "Centro"}}) {
        // The text is moved through the store and not through the panel, so this also checks that
        // the panel follows changes made elsewhere.
        opened.store.edit([&](Project& p) {
            const auto at = findItem(p, "t1");
            std::get<TextItem>(p.tracks[at->track].write().items[at->index].write()).transform.y =
                y;
        });
        EXPECT_EQ(pressed(panel.positions(), "label"), shows) << y;
    }
    panel.choosePosition(-0.62);
    EXPECT_DOUBLE_EQ(opened.text("t1").transform.y, -0.62);
    panel.toggleBold();
    EXPECT_FALSE(panel.bold());
    // The panel's size is on another scale than the stored one, where the starting text reads 60.
    // A value as large as 500 is held at 0.13 in the style.
    panel.setSize(500);
    panel.endGesture();
    EXPECT_DOUBLE_EQ(opened.text("t1").style.size, 0.13);
    // Not a text: nothing to style.
    opened.store.select("v1");
    EXPECT_FALSE(panel.hasSubject());
    // Counted after the selection changed, so the comparison below sees only what choosePreset
    // does.
    const auto steps = opened.store.past().size();
    panel.choosePreset("box");
    EXPECT_EQ(opened.store.past().size(), steps);
}

TEST(StickerPanel, ListsTheCategoriesAndHandsTheEmojiOn) {
    Opened opened;
    StickerPanel panel;
    panel.setStore(&opened.store);
    QStringList counts;
    for (int i = 0; i < 4; ++i) {
        panel.setCategory(i);
        counts.append(QString::number(panel.stickers().size()));
    }
    EXPECT_EQ(counts.join(","), "24,18,24,24");
    // The loop above ended on index 3, so the last category is the one still open.
    EXPECT_EQ(pressed(panel.categories(), "label"), "Cosas");
    // U+FE0F asks for the colour form of the sun. The comparison is exact, so the sign without it
    // would not be found.
    EXPECT_TRUE(panel.stickers().contains(QString::fromUtf8("☀\uFE0F")));
    QSignalSpy chosen(&panel, &StickerPanel::stickerChosen);
    panel.add("🔥");
    ASSERT_EQ(chosen.size(), 1);
}

TEST(FormatPanel, ChangesOnlyTheCanvasSize) {
    Opened opened;
    FormatPanel panel;
    panel.setStore(&opened.store);
    EXPECT_EQ(pressed(panel.options(), "key"), "9:16");
    // A copy from before the change, to show that choosing a format leaves the tracks as they
    // were.
    const auto tracks = (*opened.store.project())->tracks;
    panel.choose("16:9");
    EXPECT_EQ((*opened.store.project())->canvas.width, 1920);
    EXPECT_EQ((*opened.store.project())->canvas.height, 1080);
    EXPECT_EQ((*opened.store.project())->tracks, tracks);
    EXPECT_EQ(pressed(panel.options(), "key"), "16:9");
    panel.choose("9:16");
    EXPECT_EQ(pressed(panel.options(), "key"), "9:16");
    EXPECT_EQ(panel.options()[3].toMap()["hint"].toString(), "Vertical corto");
}

TEST(CanvasPanel, GoesBackToBlackAfterABlur) {
    Opened opened;
    CanvasPanel panel;
    panel.setStore(&opened.store);
    EXPECT_TRUE(panel.plain());
    EXPECT_EQ(pressed(panel.colors(), "color"), "#000000");
    panel.chooseColor("#2F6BFF");
    EXPECT_EQ(pressed(panel.colors(), "color"), "#2F6BFF");
    panel.chooseNone(); // keeps the colour
    EXPECT_EQ(*(*opened.store.project())->canvas.background.color, "#2F6BFF");
    panel.chooseBlur(0.8);
    EXPECT_EQ(pressed(panel.blurs(), "label"), "Medio");
    EXPECT_FALSE((*opened.store.project())->canvas.background.color.has_value());
    // Choosing the blur removed the colour, so there is none to keep this time and the background
    // falls back to black. Before the blur the same call kept #2F6BFF.
    panel.chooseNone();
    EXPECT_EQ(*(*opened.store.project())->canvas.background.color, "#000000");
    EXPECT_TRUE(panel.plain());
}

TEST(AudioPanel, OffersThreeWaysToAddSound) {
    Opened opened;
    AudioPanel panel;
    panel.setStore(&opened.store);
    QSignalSpy chosen(&panel, &AudioPanel::chosen);
    for (const char* id : {"pick", "record", "extract"})
        panel.choose(id);
    // Each signal carries a command name and then its argument; recording goes through
    // setOpenPanel with "record".
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[0][1].toString(), "audio");
    EXPECT_EQ(chosen[1][0].toString(), "setOpenPanel");
    EXPECT_EQ(chosen[1][1].toString(), "record");
    EXPECT_EQ(chosen[2][1].toString(), "extract");
    EXPECT_EQ(panel.choices()[1].toMap()["title"].toString(), "Grabar voz");
}

TEST(AudioPanel, ShowsTheProjectsLoudnessAsTheExportMeasuresIt) {
    TempFolder temp;
    // Links in the temporary path are resolved first, so the folders given to FileService and the
    // paths built below are spelt alike.
    const std::filesystem::path data = std::filesystem::canonical(temp.path());
    DesktopProjectStore storage{host::FileService({data}, {data}), data};
    MediaSources sources{storage};
    Project project = createProject("Volumen", "9:16");
    MediaAsset media;
    media.id = "tono";
    media.kind = "audio";
    media.path = "media/clicks.wav";
    media.durationUs = 4 * kSecond;
    // The asset's path is relative to its project's own folder, so the fixture has to be copied to
    // projects/<id>/media/clicks.wav before it can be measured.
    const auto stored = data / "projects" / project.id / media.path;
    std::filesystem::create_directories(stored.parent_path());
    std::filesystem::copy_file(std::filesystem::path(RUVO_MEDIA_FIXTURES) / "clicks.wav", stored);
    project.media.write().emplace_back(media.id, media);
    MediaItem item = createMediaItem(media);
    item.duration = 4 * kSecond;
    Track audio = createTrack("audio");
    audio.items.push_back(Item{item});
    // A new project already has two tracks, which makes this one index 2, the index the edits
    // below use.
    project.tracks.push_back(audio);
    EditorStore store;
    store.open(project);

    AudioPanel panel;
    panel.setStore(&store);
    panel.setMedia(&sources);
    // FFmpeg's meter reads the mono fixture at -23.1 LUFS; played on both
    // speakers it is 3 dB louder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.loudness().isEmpty(); }, 20000));
    EXPECT_EQ(panel.loudness(), "-20 LUFS · se ajustará al exportar");

    // Half the volume is 6 dB quieter, measured again.
    store.edit(
        [](Project& p) { std::get<MediaItem>(p.tracks[2].write().items[0].write()).volume = 0.5; });
    // Waits for the exact text, since a test for any text at all could be met by the reading from
    // before the edit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel.loudness() == "-26 LUFS · se ajustará al exportar"; }, 20000))
        << panel.loudness().toStdString();

    // A silent project shows nothing.
    store.edit(
        [](Project& p) { std::get<MediaItem>(p.tracks[2].write().items[0].write()).volume = 0; });
    // Checked without waiting: silence has to clear the text within the edit itself, with no
    // measurement in between.
    EXPECT_TRUE(panel.loudness().isEmpty());
}

// Leaving the store told the panel, half gone, that the project changed:
// its own slots ran on a destroyed object and wrote over freed memory.
TEST(PanelModel, GoesWithoutRunningTheSlotsOfThePanelAlreadyGone) {
    Opened opened;
    auto panel = std::make_unique<AudioPanel>();
    panel->setStore(&opened.store);
    panel.reset();
    // The store speaks up after the panel has gone; a connection left behind would call into the
    // freed object here.
    opened.store.select("t1");
    EXPECT_TRUE(opened.store.selectedId());
}
