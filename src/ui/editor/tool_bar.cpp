/*
 * Builds the row of tools for the current selection and runs the one pressed. toolSet() is a plain
 * function of project, selection, playing flag and open panel; it picks one of three sets and then
 * applies the playing and active states to it. ToolBar calls it on each store notification and
 * panel change, and publishes rows only when the result differs. A press goes back through the
 * same table, by id, to the controller that owns the command.
 */
#include "tool_bar.h"

#include "editing_controller.h"
#include "finders.h"
#include "import_controller.h"
#include "sheets_controller.h"

namespace ruvo {

namespace {

using enum ToolCommand;

Tool command(std::string id, std::string icon, std::string label, ToolCommand command) {
    return Tool{std::move(id), std::move(icon), std::move(label), command, {}, {}};
}

Tool withArgument(std::string id, std::string icon, std::string label, ToolCommand command,
                  std::string argument) {
    return Tool{std::move(id), std::move(icon), std::move(label), command, std::move(argument), {}};
}

Tool panelToggle(std::string id, std::string icon, std::string label) {
    // The id serves three times, as tool id, as argument and as panel, so it is copied here and
    // moved only in the next step.
    Tool tool = withArgument(id, std::move(icon), std::move(label), TogglePanel, id);
    tool.panel = std::move(id);
    return tool;
}

bool isEmpty(const Project& project) {
    // Tracks without items still count as empty, so the number of tracks doesn't matter.
    for (const auto& track : project.tracks)
        if (!track->items.empty()) return false;
    return true;
}

std::vector<Tool> nothingSelected(const Project& project) {
    const bool empty = isEmpty(project);
    std::vector<Tool> tools{
        withArgument("edit", "scissors", "Editar", SelectUnderPlayhead, ""),
        panelToggle("audio", "music", "Audio"),
        command("text", "type", "Texto", OpenTextEntry),
        panelToggle("captions", "captions", "Subtítulos"),
        panelToggle("sticker", "sticker", "Stickers"),
        withArgument("overlay", "overlay", "Superponer", PickFiles, "overlay"),
        withArgument("effect", "sparkles", "Efectos", SelectUnderPlayhead, "effect"),
        withArgument("filter", "filter", "Filtros", SelectUnderPlayhead, "filter"),
        withArgument("adjust", "adjust", "Ajustar", SelectUnderPlayhead, "adjust"),
        panelToggle("ratio", "ratio", "Formato"),
        panelToggle("canvas", "canvas", "Lienzo"),
        withArgument("add", "plus", "Agregar", PickFiles, "all"),
    };
    // These tools need an item to work on. In an empty project the others, such as text, audio and
    // add, stay enabled, so there is a way to start. An id changed in the list above has to change
    // here too, or its tool stays enabled.
    static constexpr std::string_view needItems[] = {"edit",   "captions", "overlay",
                                                     "effect", "filter",   "adjust"};
    for (auto& tool : tools)
        for (auto id : needItems)
            if (tool.id == id) tool.enabled = !empty;
    return tools;
}

// The tail every text and media set ends with.
void appendSplitDupDelete(std::vector<Tool>& tools, bool split) {
    // Media sets put their split tool first and pass false, which keeps the id "split" from
    // appearing twice in one bar.
    if (split) tools.push_back(command("split", "scissors", "Dividir", Split));
    tools.push_back(command("dup", "copy", "Duplicar", Duplicate));
    tools.push_back(command("del", "trash", "Borrar", DeleteSelected));
}

std::vector<Tool> textSelected(const TextItem& item) {
    std::vector<Tool> tools;
    // Stickers are text items as well, but they get neither text editing nor styling. An unset
    // flag counts as ordinary text.
    if (!item.style.sticker.value_or(false)) {
        tools.push_back(withArgument("edit", "edit", "Editar", EditText, item.id));
        tools.push_back(panelToggle("textStyle", "palette", "Estilo"));
        if (item.isSubtitle) tools.push_back(panelToggle("captions", "captions", "Subtítulos"));
    }
    tools.push_back(panelToggle("anim", "anim", "Animación"));
    tools.push_back(panelToggle("transform", "transform", "Transformar"));
    appendSplitDupDelete(tools, true);
    return tools;
}

Tool muteTool(const MediaItem& item) {
    // Icon and label show what the press will do, not the present state: at volume 0 the tool
    // offers sound. The id stays "mute" in both cases.
    return item.volume == 0 ? command("mute", "volume", "Con sonido", ToggleMute)
                            : command("mute", "mute", "Silenciar", ToggleMute);
}

std::vector<Tool> mediaSelected(const Project& project, const ItemLocation& at,
                                const MediaItem& item) {
    const MediaAsset* asset = findMedia(project, item.mediaId);
    const Track& track = *project.tracks[at.track];
    // Either sign is enough: an item on an audio track gets the audio set even when its asset
    // isn't found, and an audio asset gets it on any track.
    const bool audio = (asset && asset->kind == "audio") || track.kind == "audio";
    std::vector<Tool> tools;
    if (audio) {
        tools.push_back(command("split", "scissors", "Dividir", Split));
        tools.push_back(panelToggle("volume", "volume", "Volumen"));
        tools.push_back(panelToggle("speed", "speed", "Velocidad"));
        tools.push_back(muteTool(item));
        appendSplitDupDelete(tools, false);
        return tools;
    }
    // An asset that isn't found counts as no photo, so the item keeps the speed, volume, freeze
    // and mute tools.
    const bool photo = asset && asset->kind == "image";
    tools.push_back(command("split", "scissors", "Dividir", Split));
    tools.push_back(panelToggle("anim", "anim", "Animación"));
    tools.push_back(panelToggle("filter", "filter", "Filtros"));
    tools.push_back(panelToggle("adjust", "adjust", "Ajustar"));
    tools.push_back(panelToggle("effect", "sparkles", "Efectos"));
    if (!photo) {
        tools.push_back(panelToggle("speed", "speed", "Velocidad"));
        tools.push_back(panelToggle("volume", "volume", "Volumen"));
    }
    tools.push_back(panelToggle("transform", "transform", "Transformar"));
    // A transition needs a next item on the main track. With three items, indexes 0 and 1 get the
    // tool and index 2 doesn't, as 2 + 1 < 3 is false.
    if (isMainTrack(track) && at.index + 1 < track.items.size())
        tools.push_back(panelToggle("transition", "transition", "Transición"));
    // Hidden only when a found asset has hasAudio equal to false; without an asset the tool stays.
    if (!photo && !(asset && asset->hasAudio == false))
        tools.push_back(command("extract", "extract", "Extraer audio", ExtractAudio));
    if (!photo) {
        tools.push_back(command("freeze", "freeze", "Congelar", Freeze));
        tools.push_back(muteTool(item));
    }
    appendSplitDupDelete(tools, false);
    return tools;
}

} // namespace

std::string_view toolCommandName(ToolCommand command) {
    // The names are string literals, so the returned views stay valid. trigger() sends them out in
    // its signal, which makes them part of what listeners depend on.
    switch (command) {
    case SelectUnderPlayhead:
        return "selectUnderPlayhead";
    case TogglePanel:
        return "togglePanel";
    case OpenTextEntry:
        return "openTextEntry";
    case EditText:
        return "editText";
    case PickFiles:
        return "pickFiles";
    case Split:
        return "split";
    case Duplicate:
        return "duplicate";
    case DeleteSelected:
        return "deleteSelected";
    case ToggleMute:
        return "toggleMute";
    case ExtractAudio:
        return "extractAudio";
    case Freeze:
        return "freeze";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::vector<Tool> toolSet(const Project& project, const std::optional<std::string>& selectedId,
                          bool playing, std::string_view openPanel) {
    // An id whose item is gone gives no location, the same as no selection, and so leads to the
    // general set.
    const auto at = selectedId ? findItem(project, *selectedId) : std::nullopt;
    std::vector<Tool> tools;
    if (!at)
        tools = nothingSelected(project);
    else if (const auto* text = std::get_if<TextItem>(at->item))
        tools = textSelected(*text);
    else
        tools = mediaSelected(project, *at, std::get<MediaItem>(*at->item));
    for (auto& tool : tools) {
        // Playing turns every tool off; when paused, a tool keeps what its set decided, such as
        // the ones an empty project disables.
        tool.enabled = tool.enabled && !playing;
        // Commands have an empty panel, and openPanel is empty too when none is open. Without the
        // first test every command would then show as active.
        tool.active = !tool.panel.empty() && tool.panel == openPanel;
    }
    return tools;
}

ToolBar::ToolBar(QObject* parent) : QObject(parent) {}

// Nothing listens to a tool bar that goes: the store is left without a
// refresh, whose signal would reach bindings on the way out.
ToolBar::~ToolBar() {
    m_subscription.reset();
}

void ToolBar::setEditing(EditingController* editing) {
    if (editing == m_editing) return;
    m_editing = editing;
    // The store is switched before the signal, so listeners already find the new project's tools.
    setStore(editing ? &editing->store() : nullptr);
    emit editingChanged();
}

void ToolBar::setStore(EditorStore* store) {
    m_store = store;
    // Assigning the new subscription replaces the one to the previous store; with no store, an
    // empty one takes its place.
    m_subscription = m_store ? m_store->subscribe([this] { refresh(); }) : StoreSubscription();
    refresh();
}

void ToolBar::setOpenPanel(const QString& kind) {
    if (kind == m_openPanel) return;
    m_openPanel = kind;
    refresh();
}

void ToolBar::refresh() {
    // Without a store or an open project the table stays empty, and so does the bar.
    std::vector<Tool> tools;
    if (m_store && m_store->project())
        tools = toolSet(**m_store->project(), m_store->selectedId(), m_store->playing(),
                        m_openPanel.toStdString());
    // A store change that doesn't touch the tools, such as a moved playhead, ends here, so the
    // rows aren't reset for it.
    if (tools == m_tools) return;
    m_tools = std::move(tools);
    QVariantList rows;
    for (const auto& tool : m_tools)
        rows.append(QVariantMap{{"toolId", QString::fromStdString(tool.id)},
                                {"toolIcon", QString::fromStdString(tool.icon)},
                                {"toolLabel", QString::fromStdString(tool.label)},
                                {"toolEnabled", tool.enabled},
                                {"toolActive", tool.active}});
    m_rows.setRows(rows);
    emit toolsChanged();
}

void ToolBar::trigger(const QString& id) {
    const auto tool = std::find_if(m_tools.begin(), m_tools.end(),
                                   [&](const Tool& t) { return t.id == id.toStdString(); });
    // The search runs over the table last published, so a press on a tool that has since gone or
    // been disabled does nothing.
    if (tool == m_tools.end() || !tool->enabled) return;
    // Running the tool may rebuild the table it sits in.
    const Tool pressed = *tool;
    run(pressed);
    const std::string_view name = toolCommandName(pressed.command);
    emit triggered(QString::fromLatin1(name.data(), qsizetype(name.size())),
                   QString::fromStdString(pressed.argument));
}

void ToolBar::run(const Tool& tool) const {
    const QString argument = QString::fromStdString(tool.argument);
    // Sheet and import commands are dealt with first because they don't need the editing
    // controller. A missing sheet or import controller makes the command a no-op.
    switch (tool.command) {
    case OpenTextEntry:
        if (m_sheets) m_sheets->openTextEntry();
        return;
    case EditText:
        if (m_sheets) m_sheets->editText(argument);
        return;
    case PickFiles:
        if (m_imports) m_imports->pickFiles(argument);
        return;
    default:
        break;
    }
    // The remaining commands all go to the editing controller. A new enumerator needs a case in
    // one of the two switches, or pressing its tool falls to the default and runs nothing.
    if (!m_editing) return;
    switch (tool.command) {
    case SelectUnderPlayhead:
        return m_editing->selectUnderPlayhead(argument);
    case TogglePanel:
        return m_editing->togglePanel(argument);
    case Split:
        return m_editing->split();
    case Duplicate:
        return m_editing->duplicate();
    case DeleteSelected:
        return m_editing->deleteSelected();
    case ToggleMute:
        return m_editing->toggleMute();
    case ExtractAudio:
        return m_editing->extractAudio();
    case Freeze:
        return m_editing->freeze();
    default:
        return;
    }
}

} // namespace ruvo
