/*
 * Turns the commands of the screen and the keyboard into edits of the store, and tells the screen
 * which parts of its view to read again. A command takes the playhead or the selection, changes
 * the project inside m_store.edit(), and may then select the result, open a panel or show a toast.
 * storeChanged() is the way back: it compares the project, the selection, the playing flag and the
 * undo state with what was last signalled, and refills the row models before documentChanged.
 * Playback goes through m_transport, and keyPressed() leads to the same methods that QML can call.
 */
#include "editing_controller.h"

#include "edit_ops.h"
#include "editor_texts.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"
#include "key_map.h"

#include <algorithm>
#include <utility>

namespace ruvo {

namespace {

// Panels about the selected item, which close when the selection goes.
bool needsSelection(const QString& panel) {
    // togglePanel() takes a name unchecked, so a new panel about the selected item has to be added
    // here to close with the selection.
    static const QStringList kinds = {"speed",  "volume", "textStyle",  "filter",   "adjust",
                                      "effect", "anim",   "transition", "transform"};
    return kinds.contains(panel);
}

} // namespace

// The store is the transport's own, so edits and playback share one playhead and one selection.
// The services are held by reference and must outlive this object.
EditingController::EditingController(TransportController& transport,
                                     ArrangementController& arrangement, SheetsController& sheets,
                                     MediaSources& media, Toast& toast, QObject* parent)
    : QObject(parent), m_transport(transport), m_arrangement(arrangement), m_sheets(sheets),
      m_store(transport.store()), m_media(media), m_toast(toast) {}

// --- What the screen shows ---------------------------------------------

QString EditingController::projectName() const {
    const auto& project = m_store.project();
    return project ? QString::fromStdString((*project)->name) : QString();
}

QString EditingController::metaLine() const {
    const auto& project = m_store.project();
    return project ? projectMetaLine(**project) : QString();
}

int EditingController::itemCount() const {
    const auto& project = m_store.project();
    if (!project) return 0;
    int count = 0;
    for (const auto& track : (*project)->tracks)
        count += static_cast<int>(track->items.size());
    return count;
}

QString EditingController::selectedId() const {
    return QString::fromStdString(m_store.selectedId().value_or(""));
}

// The heading, the note and the rows each come from a fresh infoView() of the same project and
// selection, so the three agree.
QString EditingController::infoHeading() const {
    const auto& project = m_store.project();
    return project ? infoView(**project, m_store.selectedId()).heading : QString();
}

QString EditingController::infoNote() const {
    const auto& project = m_store.project();
    return project ? infoView(**project, m_store.selectedId()).note : QString();
}

// Signals even if the name was already empty: reset() clears it silently, so the screen may still
// show the former project's panel.
void EditingController::opened() {
    m_openPanel.clear();
    emit panelChanged();
}

// The store keeps an id that undo or a deletion left without its item;
// everything shown reads that as no selection.
std::optional<std::string> EditingController::shownSelection() const {
    const auto& project = m_store.project();
    const auto& id = m_store.selectedId();
    if (!project || !id || !findItem(**project, *id)) return std::nullopt;
    return id;
}

bool EditingController::hasSelection() const {
    return shownSelection().has_value();
}

// Has to run after a change of the store. The project is compared by address, so an edit shows on
// the screen only when it yields another Project object.
void EditingController::storeChanged() {
    if (!shownSelection() && needsSelection(m_openPanel)) setOpenPanel({});
    const auto& project = m_store.project();
    const DocumentKey document{project ? &**project : nullptr, shownSelection(),
                               m_transport.playing()};
    // Compared before the early return below, so that a change in undo or redo alone is still
    // signalled.
    const std::pair history{canUndo(), canRedo()};
    if (history != m_lastHistory) {
        m_lastHistory = history;
        emit historyChanged();
    }
    if (document == m_lastDocument) return;
    const bool selection = document.selectedId != m_lastDocument.selectedId;
    // Stored before the signals go out, so a slot that changes the store again is compared with
    // this state and not with the one before.
    m_lastDocument = document;
    if (selection) emit selectionChanged();
    // The models are filled before documentChanged, so its slots find rows that match the project.
    m_assets.setRows(project ? binTiles(**project) : QVariantList());
    m_infoRows.setRows(project ? infoView(**project, m_store.selectedId()).rows : QVariantList());
    emit documentChanged();
}

// --- Commands ----------------------------------------------------------

void EditingController::split() {
    const auto& project = m_store.project();
    if (!project) return;
    const Micros at = m_store.playhead();
    // A selected item is the target wherever the playhead is; splitItem() then decides whether the
    // cut is possible.
    std::optional<std::string> target = m_store.selectedId();
    if (!target) {
        if (const auto main = findMainTrack(**project)) {
            for (const auto& item : (*project)->tracks[*main]->items)
                if (itemStart(*item) < at && itemEnd(*item) > at) target = itemId(*item);
        }
    }
    if (!target) {
        m_toast.show(QStringLiteral("Mueve el cabezal sobre un clip para dividirlo."));
        return;
    }
    // Set only from inside the edit, so it relies on edit() running the function before it
    // returns.
    bool refused = false;
    m_store.edit([&](Project& p) { refused = !splitItem(p, *target, at); });
    if (refused) m_toast.show(QStringLiteral("Muy cerca del borde para dividir."));
}

void EditingController::deleteSelected() {
    // A copy of the id, which stays valid while the edit and select() change the store.
    const auto selected = m_store.selectedId();
    if (!selected) return;
    m_store.edit([&](Project& p) { deleteItem(p, *selected); });
    m_store.select(std::nullopt);
    m_toast.show(QStringLiteral("Clip borrado"), Toast::Kind::Info,
                 Toast::Action{QStringLiteral("Deshacer"), [this] { undo(); }});
}

// The id that `op` returns becomes the selection. With nothing selected, or when `op` returns no
// id, the selection stays and no toast appears; an empty `toast` makes a success silent too.
void EditingController::editSelected(
    const std::function<std::optional<std::string>(Project&, const std::string&)>& op,
    const QString& toast) {
    const auto selected = m_store.selectedId();
    if (!selected) return;
    std::optional<std::string> made;
    m_store.edit([&](Project& p) { made = op(p, *selected); });
    if (!made) return;
    m_store.select(made);
    if (!toast.isEmpty()) m_toast.show(toast);
}

void EditingController::duplicate() {
    editSelected([](Project& p, const std::string& id) { return duplicateItem(p, id); }, {});
}

void EditingController::toggleMute() {
    const auto selected = m_store.selectedId();
    if (!selected) return;
    m_store.edit([&](Project& p) {
        const auto at = findItem(p, *selected);
        // Null for an item of another type, such as a text, which then stays as it is.
        const MediaItem* media = at ? std::get_if<MediaItem>(at->item) : nullptr;
        if (!media) return;
        MediaItem muted = *media;
        // The former level is not kept: 0.4 becomes 0, and the next call makes it 1.
        muted.volume = media->volume > 0 ? 0 : 1;
        replaceItem(p, *at, muted);
    });
}

void EditingController::freeze() {
    // The playhead is read before the edit and captured by value, so the frozen frame is the one
    // shown when the command was given.
    const Micros at = m_store.playhead();
    editSelected([at](Project& p, const std::string& id) { return freezeFrame(p, id, at); },
                 QStringLiteral("Cuadro congelado por 3 s"));
}

void EditingController::extractAudio() {
    editSelected([](Project& p, const std::string& id) { return detachAudio(p, id); },
                 QStringLiteral("Audio extraído a su propia pista"));
}

void EditingController::selectUnderPlayhead(const QString& panel) {
    const auto& project = m_store.project();
    if (!project) return;
    // Held one microsecond before the end, so that a playhead resting at the end still finds the
    // last clip. With one clip of 5,000,000 and the playhead there, the probe is 4,999,999. An
    // empty project gives 0.
    const Micros probe =
        std::max<Micros>(0, std::min(m_store.playhead(), m_transport.durationMicros() - 1));
    std::optional<std::string> target;
    if (const auto main = findMainTrack(**project)) {
        // The start is included and the end is not, so where two clips meet the later one is
        // selected.
        for (const auto& item : (*project)->tracks[*main]->items)
            if (itemStart(*item) <= probe && probe < itemEnd(*item)) target = itemId(*item);
    }
    if (!target) {
        m_toast.show(QStringLiteral("Agrega un clip primero."));
        return;
    }
    m_store.select(target);
    if (!panel.isEmpty()) setOpenPanel(panel);
}

void EditingController::togglePanel(const QString& kind) {
    m_transport.pause();
    // The name of the panel already open closes it; another name replaces it in one step, with one
    // signal.
    setOpenPanel(m_openPanel == kind ? QString() : kind);
}

void EditingController::setOpenPanel(const QString& kind) {
    if (kind == m_openPanel) return;
    m_openPanel = kind;
    emit panelChanged();
}

// Selects the new sticker before it opens the transform panel, because storeChanged() closes that
// panel when nothing is selected.
void EditingController::addSticker(const QString& emoji) {
    const Micros at = m_store.playhead();
    std::optional<std::string> made;
    m_store.edit([&](Project& p) { made = addStickerItem(p, emoji.toStdString(), at); });
    if (!made) return;
    m_store.select(made);
    setOpenPanel(QStringLiteral("transform"));
    m_toast.show(QStringLiteral("Arrástralo y pellízcalo en la vista previa."));
}

// Audio goes on an audio track at the playhead, and other kinds go through insertOnMainTrack(). An
// id that is not in the project's media changes nothing.
void EditingController::addFromBin(const QString& assetId) {
    const Micros at = m_store.playhead();
    const std::string id = assetId.toStdString();
    m_store.edit([&](Project& p) {
        const MediaAsset* asset = findMedia(p, id);
        if (!asset) return;
        MediaItem item = createMediaItem(*asset);
        if (asset->kind == "audio") {
            item.start = at;
            Track& track = p.tracks[getOrCreateAudioTrack(p)].write();
            track.items.emplace_back(Item(std::move(item)));
            // The item was appended at the end of the list, so the track is put back in order of
            // start time.
            sortByStart(track);
        } else {
            insertOnMainTrack(p, {std::move(item)}, at);
        }
    });
}

void EditingController::select(const QString& id) {
    m_store.select(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

void EditingController::transitionAt(const QString& itemId) {
    m_transport.pause();
    // The item is selected before the panel opens, since the transition panel is one that closes
    // without a selection.
    select(itemId);
    setOpenPanel(QStringLiteral("transition"));
}

// The buttons rest during playback; the keys act then too.
void EditingController::undo() {
    m_store.undo();
}

void EditingController::redo() {
    m_store.redo();
}

void EditingController::escape() {
    // One press does one thing: in fullscreen the panel and the selection stay, and a second press
    // clears them.
    if (m_arrangement.fullscreen()) return m_arrangement.toggleFullscreen();
    setOpenPanel({});
    m_store.select(std::nullopt);
}

// False leaves the key to the window. That is the answer while shortcuts are off, without a
// project, or for a key with no command; other keys count as handled even if their command found
// nothing to do.
bool EditingController::keyPressed(int key, int modifiers) {
    if (!m_sheets.shortcutsEnabled() || !m_store.project()) return false;
    // One frame in microseconds, for instance 40,000 at 25 fps. It needs a canvas.fps other than
    // zero.
    const Micros frame = kSecond / (*m_store.project())->canvas.fps;
    switch (keyCommand(key, Qt::KeyboardModifiers(modifiers), m_transport.playing())) {
    case KeyCommand::None:
        return false;
    case KeyCommand::TogglePlay:
        m_transport.togglePlay();
        break;
    case KeyCommand::Split:
        split();
        break;
    case KeyCommand::Delete:
        deleteSelected();
        break;
    case KeyCommand::Escape:
        escape();
        break;
    case KeyCommand::Undo:
        undo();
        break;
    case KeyCommand::Redo:
        redo();
        break;
    case KeyCommand::Duplicate:
        duplicate();
        break;
    case KeyCommand::StepBack:
        m_transport.step(-frame);
        break;
    case KeyCommand::StepForward:
        m_transport.step(frame);
        break;
    case KeyCommand::SecondBack:
        m_transport.step(-kSecond);
        break;
    case KeyCommand::SecondForward:
        m_transport.step(kSecond);
        break;
    }
    return true;
}

} // namespace ruvo
