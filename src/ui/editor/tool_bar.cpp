#include "tool_bar.h"

#include "editor_controller.h"
#include "finders.h"

#include <QMetaObject>

namespace ruvo {

namespace {

Tool command(std::string id, std::string icon, std::string label, std::string invoke) {
    return Tool{std::move(id), std::move(icon), std::move(label), std::move(invoke), {}, false, {}};
}

Tool withArgument(std::string id, std::string icon, std::string label, std::string invoke,
                  std::string argument) {
    return Tool{std::move(id), std::move(icon), std::move(label), std::move(invoke),
                std::move(argument), true, {}};
}

Tool panelToggle(std::string id, std::string icon, std::string label) {
    Tool tool = withArgument(id, std::move(icon), std::move(label), "togglePanel", id);
    tool.panel = std::move(id);
    return tool;
}

bool isEmpty(const Project& project) {
    for (const auto& track : project.tracks)
        if (!track->items.empty()) return false;
    return true;
}

std::vector<Tool> nothingSelected(const Project& project) {
    const bool empty = isEmpty(project);
    std::vector<Tool> tools{
        withArgument("edit", "scissors", "Editar", "selectUnderPlayhead", ""),
        panelToggle("audio", "music", "Audio"),
        command("text", "type", "Texto", "openTextEntry"),
        panelToggle("captions", "captions", "Subtítulos"),
        panelToggle("sticker", "sticker", "Stickers"),
        withArgument("overlay", "overlay", "Superponer", "pickFiles", "overlay"),
        withArgument("effect", "sparkles", "Efectos", "selectUnderPlayhead", "effect"),
        withArgument("filter", "filter", "Filtros", "selectUnderPlayhead", "filter"),
        withArgument("adjust", "adjust", "Ajustar", "selectUnderPlayhead", "adjust"),
        panelToggle("ratio", "ratio", "Formato"),
        panelToggle("canvas", "canvas", "Lienzo"),
        withArgument("add", "plus", "Agregar", "pickFiles", "all"),
    };
    static constexpr std::string_view needItems[] = {"edit",   "captions", "overlay",
                                                     "effect", "filter",   "adjust"};
    for (auto& tool : tools)
        for (auto id : needItems)
            if (tool.id == id) tool.enabled = !empty;
    return tools;
}

// The tail every text and media set ends with.
void appendSplitDupDelete(std::vector<Tool>& tools, bool split) {
    if (split) tools.push_back(command("split", "scissors", "Dividir", "split"));
    tools.push_back(command("dup", "copy", "Duplicar", "duplicate"));
    tools.push_back(command("del", "trash", "Borrar", "deleteSelected"));
}

std::vector<Tool> textSelected(const TextItem& item) {
    std::vector<Tool> tools;
    if (!item.style.sticker.value_or(false)) {
        tools.push_back(withArgument("edit", "edit", "Editar", "editText", item.id));
        tools.push_back(panelToggle("textStyle", "palette", "Estilo"));
        if (item.isSubtitle) tools.push_back(panelToggle("captions", "captions", "Subtítulos"));
    }
    tools.push_back(panelToggle("anim", "anim", "Animación"));
    tools.push_back(panelToggle("transform", "transform", "Transformar"));
    appendSplitDupDelete(tools, true);
    return tools;
}

Tool muteTool(const MediaItem& item) {
    return item.volume == 0 ? command("mute", "volume", "Con sonido", "toggleMute")
                            : command("mute", "mute", "Silenciar", "toggleMute");
}

std::vector<Tool> mediaSelected(const Project& project, const ItemLocation& at,
                                const MediaItem& item) {
    const MediaAsset* asset = findMedia(project, item.mediaId);
    const Track& track = *project.tracks[at.track];
    const bool audio = (asset && asset->kind == "audio") || track.kind == "audio";
    std::vector<Tool> tools;
    if (audio) {
        tools.push_back(command("split", "scissors", "Dividir", "split"));
        tools.push_back(panelToggle("volume", "volume", "Volumen"));
        tools.push_back(panelToggle("speed", "speed", "Velocidad"));
        tools.push_back(muteTool(item));
        appendSplitDupDelete(tools, false);
        return tools;
    }
    const bool photo = asset && asset->kind == "image";
    tools.push_back(command("split", "scissors", "Dividir", "split"));
    tools.push_back(panelToggle("anim", "anim", "Animación"));
    tools.push_back(panelToggle("filter", "filter", "Filtros"));
    tools.push_back(panelToggle("adjust", "adjust", "Ajustar"));
    tools.push_back(panelToggle("effect", "sparkles", "Efectos"));
    if (!photo) {
        tools.push_back(panelToggle("speed", "speed", "Velocidad"));
        tools.push_back(panelToggle("volume", "volume", "Volumen"));
    }
    tools.push_back(panelToggle("transform", "transform", "Transformar"));
    if (isMainTrack(track) && at.index + 1 < track.items.size())
        tools.push_back(panelToggle("transition", "transition", "Transición"));
    if (!photo && !(asset && asset->hasAudio == false))
        tools.push_back(command("extract", "extract", "Extraer audio", "extractAudio"));
    if (!photo) {
        tools.push_back(command("freeze", "freeze", "Congelar", "freeze"));
        tools.push_back(muteTool(item));
    }
    appendSplitDupDelete(tools, false);
    return tools;
}

} // namespace

std::vector<Tool> toolSet(const Project& project, const std::optional<std::string>& selectedId,
                          bool playing, std::string_view openPanel) {
    const auto at = selectedId ? findItem(project, *selectedId) : std::nullopt;
    std::vector<Tool> tools;
    if (!at)
        tools = nothingSelected(project);
    else if (const auto* text = std::get_if<TextItem>(at->item))
        tools = textSelected(*text);
    else
        tools = mediaSelected(project, *at, std::get<MediaItem>(*at->item));
    for (auto& tool : tools) {
        tool.enabled = tool.enabled && !playing;
        tool.active = !tool.panel.empty() && tool.panel == openPanel;
    }
    return tools;
}

ToolBar::ToolBar(QObject* parent) : QObject(parent) {}

// Nothing listens to a tool bar that goes: the store is left without a
// refresh, whose signal would reach bindings on the way out.
ToolBar::~ToolBar() {
    if (m_store) m_store->unsubscribe(m_subscription);
}

void ToolBar::setEditor(EditorController* editor) {
    if (editor == m_editor) return;
    m_editor = editor;
    setStore(editor ? &editor->store() : nullptr);
    emit editorChanged();
}

void ToolBar::setStore(EditorStore* store) {
    if (m_store) m_store->unsubscribe(m_subscription);
    m_store = store;
    if (m_store) m_subscription = m_store->subscribe([this] { refresh(); });
    refresh();
}

void ToolBar::setOpenPanel(const QString& kind) {
    if (kind == m_openPanel) return;
    m_openPanel = kind;
    refresh();
}

void ToolBar::refresh() {
    std::vector<Tool> tools;
    if (m_store && m_store->project())
        tools = toolSet(**m_store->project(), m_store->selectedId(), m_store->playing(),
                        m_openPanel.toStdString());
    if (tools == m_tools) return;
    m_tools = std::move(tools);
    emit toolsChanged();
}

QVariantList ToolBar::tools() const {
    QVariantList list;
    for (const auto& tool : m_tools)
        list.append(QVariantMap{{"id", QString::fromStdString(tool.id)},
                                {"icon", QString::fromStdString(tool.icon)},
                                {"label", QString::fromStdString(tool.label)},
                                {"enabled", tool.enabled},
                                {"active", tool.active}});
    return list;
}

void ToolBar::trigger(const QString& id) {
    const auto tool = std::find_if(m_tools.begin(), m_tools.end(),
                                   [&](const Tool& t) { return t.id == id.toStdString(); });
    if (tool == m_tools.end() || !tool->enabled) return;
    const QString argument = QString::fromStdString(tool->argument);
    const QByteArray invoke = QByteArray::fromStdString(tool->invoke);
    if (m_editor) {
        if (tool->takesArgument)
            QMetaObject::invokeMethod(m_editor, invoke.constData(), Q_ARG(QString, argument));
        else
            QMetaObject::invokeMethod(m_editor, invoke.constData());
    }
    emit triggered(QString::fromLatin1(invoke), argument);
}

} // namespace ruvo
