/*
 * Tests the tool bar at two levels. In the first, toolSet is called directly with a project, an
 * optional selected id, whether it is playing and the name of the open panel, and the returned
 * list is compared with tables of ids, faces and commands. In the second, a ToolBar is set over an
 * EditorStore to show that it recomputes its table when the selection changes and emits triggered
 * for enabled tools alone.
 */
#include "panel_fixtures.h"
#include "tool_bar.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Keeps the order of the list, so the comparisons below also fix the order in which the tools
// stand.
std::vector<std::string> ids(const std::vector<Tool>& tools) {
    std::vector<std::string> out;
    for (const auto& tool : tools) out.push_back(tool.id);
    return out;
}

// Returns a reference into the given list, so it must not outlive that list. A missing tool throws
// with its id in the message, which fails the test instead of reading past the end.
const Tool& tool(const std::vector<Tool>& tools, std::string_view id) {
    for (const auto& t : tools)
        if (t.id == id) return t;
    throw std::runtime_error("no tool " + std::string(id));
}

struct SetCase {
    const char* selection; // "" for none
    std::vector<std::string> tools;
};

} // namespace

TEST(ToolBar, ShowsTheSetOfTheSelection) {
    const Project project = fixtures::everyKind();
    // The sets follow what the item can do. The photo p1 has no speed, volume, freeze or mute; o1
    // has those but no transition or extract; the sounds a1 and a2 have nothing that concerns the
    // picture; sub1 adds captions to the tools of t1. The id "gone" gets the same twelve tools as
    // no selection at all.
    const SetCase cases[] = {
        {"", {"edit", "audio", "text", "captions", "sticker", "overlay", "effect", "filter",
              "adjust", "ratio", "canvas", "add"}},
        {"t1", {"edit", "textStyle", "anim", "transform", "split", "dup", "del"}},
        {"s1", {"anim", "transform", "split", "dup", "del"}},
        {"sub1", {"edit", "textStyle", "captions", "anim", "transform", "split", "dup", "del"}},
        {"v1", {"split", "anim", "filter", "adjust", "effect", "speed", "volume", "transform",
                "transition", "extract", "freeze", "mute", "dup", "del"}},
        // The second video has the photo after it; the photo is last.
        {"v2", {"split", "anim", "filter", "adjust", "effect", "speed", "volume", "transform",
                "transition", "extract", "freeze", "mute", "dup", "del"}},
        {"p1", {"split", "anim", "filter", "adjust", "effect", "transform", "dup", "del"}},
        {"o1", {"split", "anim", "filter", "adjust", "effect", "speed", "volume", "transform",
                "freeze", "mute", "dup", "del"}},
        {"a1", {"split", "volume", "speed", "mute", "dup", "del"}},
        {"a2", {"split", "volume", "speed", "mute", "dup", "del"}},
        {"gone", {"edit", "audio", "text", "captions", "sticker", "overlay", "effect", "filter",
                  "adjust", "ratio", "canvas", "add"}},
    };
    for (const auto& c : cases) {
        // Looks at the first character: "" becomes nullopt, not an optional that holds an empty
        // id.
        const auto selection = *c.selection ? std::optional<std::string>(c.selection) : std::nullopt;
        EXPECT_EQ(ids(toolSet(project, selection, false, "")), c.tools) << c.selection;
    }
}

TEST(ToolBar, GivesEveryToolItsFaceAndAction) {
    const Project project = fixtures::everyKind();
    struct Face {
        const char* selection;
        const char* id;
        const char* icon;
        const char* label;
        const char* invoke;
        const char* argument;
    };
    // The same id can look and act differently by selection. With nothing selected, "edit" shows
    // scissors and runs selectUnderPlayhead, while on t1 it shows a pencil icon named "edit" and
    // runs editText with the item's id. In the same way "filter" first selects a clip when there
    // is none, passing the panel's name along, and on v1 it toggles the panel directly.
    const Face faces[] = {
        {"", "edit", "scissors", "Editar", "selectUnderPlayhead", ""},
        {"", "audio", "music", "Audio", "togglePanel", "audio"},
        {"", "text", "type", "Texto", "openTextEntry", ""},
        {"", "captions", "captions", "Subtítulos", "togglePanel", "captions"},
        {"", "sticker", "sticker", "Stickers", "togglePanel", "sticker"},
        {"", "overlay", "overlay", "Superponer", "pickFiles", "overlay"},
        {"", "effect", "sparkles", "Efectos", "selectUnderPlayhead", "effect"},
        {"", "filter", "filter", "Filtros", "selectUnderPlayhead", "filter"},
        {"", "adjust", "adjust", "Ajustar", "selectUnderPlayhead", "adjust"},
        {"", "ratio", "ratio", "Formato", "togglePanel", "ratio"},
        {"", "canvas", "canvas", "Lienzo", "togglePanel", "canvas"},
        {"", "add", "plus", "Agregar", "pickFiles", "all"},
        {"t1", "edit", "edit", "Editar", "editText", "t1"},
        {"t1", "textStyle", "palette", "Estilo", "togglePanel", "textStyle"},
        {"sub1", "captions", "captions", "Subtítulos", "togglePanel", "captions"},
        {"t1", "anim", "anim", "Animación", "togglePanel", "anim"},
        {"t1", "transform", "transform", "Transformar", "togglePanel", "transform"},
        {"t1", "split", "scissors", "Dividir", "split", ""},
        {"t1", "dup", "copy", "Duplicar", "duplicate", ""},
        {"t1", "del", "trash", "Borrar", "deleteSelected", ""},
        {"v1", "filter", "filter", "Filtros", "togglePanel", "filter"},
        {"v1", "adjust", "adjust", "Ajustar", "togglePanel", "adjust"},
        {"v1", "effect", "sparkles", "Efectos", "togglePanel", "effect"},
        {"v1", "speed", "speed", "Velocidad", "togglePanel", "speed"},
        {"v1", "volume", "volume", "Volumen", "togglePanel", "volume"},
        {"v1", "transition", "transition", "Transición", "togglePanel", "transition"},
        {"v1", "extract", "extract", "Extraer audio", "extractAudio", ""},
        {"v1", "freeze", "freeze", "Congelar", "freeze", ""},
        {"v1", "mute", "mute", "Silenciar", "toggleMute", ""},
    };
    for (const auto& f : faces) {
        const auto selection = *f.selection ? std::optional<std::string>(f.selection) : std::nullopt;
        // Held as a copy, because toolSet returns a temporary list that is gone at the end of this
        // statement.
        const Tool t = tool(toolSet(project, selection, false, ""), f.id);
        EXPECT_EQ(t.icon, f.icon) << f.selection << " " << f.id;
        EXPECT_EQ(t.label, f.label) << f.selection << " " << f.id;
        // The command is compared by its name, the form in which the triggered signal hands it on.
        EXPECT_EQ(toolCommandName(t.command), f.invoke) << f.selection << " " << f.id;
        EXPECT_EQ(t.argument, f.argument) << f.selection << " " << f.id;
    }
}

TEST(ToolBar, MuteShowsTheOtherFaceOnASilentItem) {
    Project project = fixtures::everyKind();
    EXPECT_EQ(tool(toolSet(project, "a1", false, ""), "mute").label, "Silenciar");
    const auto at = findItem(project, "a1");
    // Silence is simply a volume of 0, with no flag of its own, so setting the volume is enough to
    // turn the button over. The label then tells what a press would do, not the present state.
    std::get<MediaItem>(project.tracks[at->track].write().items[at->index].write()).volume = 0;
    const Tool mute = tool(toolSet(project, "a1", false, ""), "mute");
    EXPECT_EQ(mute.icon, "volume");
    EXPECT_EQ(mute.label, "Con sonido");
}

TEST(ToolBar, DisablesItemToolsOnAnEmptyProjectAndEverythingDuringPlayback) {
    const Project empty = createProject("Vacío");
    std::vector<std::string> disabled;
    // What stays enabled on an empty project is what needs no clip to work on: audio, text,
    // sticker, ratio, canvas and add.
    for (const auto& t : toolSet(empty, std::nullopt, false, ""))
        if (!t.enabled) disabled.push_back(t.id);
    EXPECT_EQ(disabled, (std::vector<std::string>{"edit", "captions", "overlay", "effect",
                                                  "filter", "adjust"}));
    const Project project = fixtures::everyKind();
    // Playback overrides the selection: even tools that need no item, such as "add", are disabled
    // while it runs.
    for (const char* selection : {"", "t1", "v1", "a1"})
        for (const auto& t : toolSet(project, *selection ? std::optional<std::string>(selection)
                                                         : std::nullopt,
                                     true, ""))
            EXPECT_FALSE(t.enabled) << selection << " " << t.id;
}

TEST(ToolBar, MarksTheToggleOfTheOpenPanelActive) {
    const Project project = fixtures::everyKind();
    std::vector<std::string> active;
    // v1 offers several tools that toggle a panel, but just the one whose panel is open may be
    // marked.
    for (const auto& t : toolSet(project, "v1", false, "filter"))
        if (t.active) active.push_back(t.id);
    EXPECT_EQ(active, std::vector<std::string>{"filter"});
    // With nothing selected "Filtros" selects a clip first: it toggles nothing.
    for (const auto& t : toolSet(project, std::nullopt, false, "filter")) EXPECT_FALSE(t.active);
}

TEST(ToolBar, FollowsTheStoreAndRunsOnlyEnabledTools) {
    EditorStore store;
    store.open(fixtures::everyKind());
    ToolBar bar;
    bar.setStore(&store);
    QSignalSpy triggered(&bar, &ToolBar::triggered);
    // Twelve tools with nothing selected, and six once a1 is, the same counts as in the table of
    // sets above.
    EXPECT_EQ(bar.table().size(), 12u);
    store.select("a1");
    EXPECT_EQ(bar.table().size(), 6u);
    bar.trigger("volume");
    ASSERT_EQ(triggered.size(), 1);
    EXPECT_EQ(triggered[0][0].toString(), "togglePanel");
    EXPECT_EQ(triggered[0][1].toString(), "volume");
    // trigger only sends the signal. The bar has to be told separately which panel is open before
    // it marks a tool as active.
    bar.setOpenPanel("volume");
    // Row 1 is "volume", the second tool in the set of a1.
    EXPECT_TRUE(bar.tools()->value(1, "toolActive").toBool());
    store.setPlaying(true);
    bar.trigger("volume");
    // Still the one signal from before: a disabled tool is ignored when triggered.
    EXPECT_EQ(triggered.size(), 1);
}
