/*
 * Runs an open project from begin() to leave(): playback, preview stills, filmstrips, autosave,
 * imports, edit commands and sheets. Commands change the project through m_editor, whose
 * subscription calls onStoreChanged(); that closes stale panels, signals the screen, schedules a
 * still and queues filmstrips. During playback the player moves the playhead and no stills are
 * rendered. leave() stops the player and the autosave, then saves or removes the project, and
 * finishLeaving() takes everything down or, on failure, resumes the autosave. Replies of imports
 * and filmstrips compare the project id before they edit, as another project may be open by then.
 */
#include "editor_controller.h"

#include "edit_ops.h"
#include "editor_texts.h"
#include "factories.h"
#include "file_filters.h"
#include "finders.h"
#include "item_time.h"
#include "key_map.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace ruvo {

namespace {

// Panels about the selected item, which close when the selection goes.
bool needsSelection(const QString& panel) {
    // setOpenPanel() accepts any name, so a panel that edits the selected item must be listed
    // here, or it stays open with nothing to edit.
    static const QStringList kinds = {"speed",  "volume", "textStyle",  "filter",   "adjust",
                                      "effect", "anim",   "transition", "transform"};
    return kinds.contains(panel);
}

// Maps the target names used by the screen to lanes. An unknown name gives nullopt, on which
// importFiles() gives up without reading a file.
std::optional<ImportTarget> importTarget(const QString& target) {
    if (target == QLatin1String("main")) return ImportTarget::main;
    if (target == QLatin1String("overlay")) return ImportTarget::overlay;
    if (target == QLatin1String("audio")) return ImportTarget::audio;
    return std::nullopt;
}

} // namespace

// The player and the autosave do not exist until begin(), so playback, stills and leave() test for
// them first.
EditorController::EditorController(EditorStore& editor, DesktopProjectStore& store,
                                   MediaSources& media, Toast& toast, TimerFactory timers,
                                   Exporting exporting, std::filesystem::path takes,
                                   QObject* parent)
    : QObject(parent), m_editor(editor), m_store(store), m_media(media), m_toast(toast),
      m_timers(std::move(timers)), m_exporting(std::move(exporting)), m_takes(std::move(takes)),
      m_subscription(editor.subscribe([this] { onStoreChanged(); })) {}

EditorController::~EditorController() {
    // The subscription's callback holds `this`, so it has to end before the members it uses are
    // gone.
    m_editor.unsubscribe(m_subscription);
    if (m_viewer && m_stillRequest) m_viewer->cancelRefresh(m_stillRequest);
    m_player.reset();
}

// Replaces all state that belongs to one project, then opens the given one.
void EditorController::begin(Snapshot project) {
    // The former autosave goes first: it refers to the former timer, which is replaced below, and
    // it must not be alive when open() changes the project.
    m_autosave.reset();
    m_stripsRequested.clear();
    m_stripQueue.clear();
    m_openPanel.clear();
    m_lastStill = {};
    m_player = std::make_unique<PreviewPlayer>(m_media);
    // The viewer may still be null here; setViewer() passes it to the player when it comes.
    m_player->setSurface(m_viewer);
    m_editor.open(std::move(project));
    // The timer is made before the autosave, which keeps to it by reference and so has to be
    // destroyed before it.
    m_autosaveTimer = m_timers();
    m_autosave = std::make_unique<Autosave>(
        m_editor, m_store, *m_autosaveTimer, [this](const std::string& error) {
            m_toast.showError("No pudimos guardar el proyecto: " + QString::fromStdString(error));
        });
    // If open() already led to onStoreChanged(), the ids are in m_stripsRequested and this call
    // queues nothing twice.
    requestFilmstrips();
    emit panelChanged();
}

void EditorController::setViewer(PreviewSurface* viewer) {
    if (viewer == m_viewer) return;
    // A request number belongs to the viewer that gave it, so both are cancelled there before
    // m_viewer changes. Setting them to zero keeps the next viewer from being asked to cancel a
    // number it never gave.
    if (m_viewer && m_stillRequest) m_viewer->cancelRefresh(std::exchange(m_stillRequest, 0));
    if (m_viewer && m_pickRequest) m_viewer->cancelRefresh(std::exchange(m_pickRequest, 0));
    m_viewer = viewer;
    if (m_player) {
        // Playback stops while the player still has its surface.
        if (!viewer) pause();
        m_player->setSurface(viewer);
    }
    // A new viewer has nothing drawn yet, so it gets its still without waiting for a change of the
    // store.
    if (viewer) renderStillNow();
}

void EditorController::viewerResized() {
    // Renders directly, not through scheduleStill(): the size is not part of the key there, so an
    // unchanged project and playhead would count as already drawn.
    if (!playing()) renderStillNow();
}

// --- What the screen shows ---------------------------------------------

Micros EditorController::durationMicros() const {
    const auto& project = m_editor.project();
    return project ? projectDuration(**project) : 0;
}

QString EditorController::projectName() const {
    const auto& project = m_editor.project();
    return project ? QString::fromStdString((*project)->name) : QString();
}

QString EditorController::metaLine() const {
    const auto& project = m_editor.project();
    return project ? projectMetaLine(**project) : QString();
}

QString EditorController::playheadText() const {
    return clockText(m_editor.playhead());
}

QString EditorController::durationText() const {
    return clockText(durationMicros());
}

QString EditorController::playLabel() const {
    return playing() ? QStringLiteral("Pausa") : QStringLiteral("Reproducir");
}

int EditorController::itemCount() const {
    const auto& project = m_editor.project();
    // Without a project the count is 0; otherwise it covers the items of every track, not just the
    // main one.
    if (!project) return 0;
    int count = 0;
    for (const auto& track : (*project)->tracks)
        count += static_cast<int>(track->items.size());
    return count;
}

QString EditorController::selectedId() const {
    return QString::fromStdString(m_editor.selectedId().value_or(""));
}

QVariantList EditorController::assets() const {
    const auto& project = m_editor.project();
    return project ? binTiles(**project) : QVariantList();
}

QString EditorController::infoHeading() const {
    const auto& project = m_editor.project();
    return project ? infoView(**project, m_editor.selectedId()).heading : QString();
}

QVariantList EditorController::infoRows() const {
    const auto& project = m_editor.project();
    return project ? infoView(**project, m_editor.selectedId()).rows : QVariantList();
}

QString EditorController::infoNote() const {
    const auto& project = m_editor.project();
    return project ? infoView(**project, m_editor.selectedId()).note : QString();
}

void EditorController::setWindowSize(double width, double height) {
    // A window of 1024 x 600 is wide, one of 1023 x 600 is not. Since short ends at 560 and wide
    // starts at 600, the two never hold together.
    const bool wide = width >= 1024 && height >= 600;
    const bool isShort = height <= 560;
    // Resizing within one size class sends no signal, so the layout is not evaluated again for
    // each pixel.
    if (wide == m_wide && isShort == m_short) return;
    m_wide = wide;
    m_short = isShort;
    emit arrangementChanged();
}

// --- The store's changes: panels, stills, filmstrips ----------------------

void EditorController::onStoreChanged() {
    // Runs before the key is built and the signals go out, so the screen does not read a panel
    // about a selection that is gone.
    if (!m_editor.selectedId() && needsSelection(m_openPanel)) setOpenPanel({});
    const auto& project = m_editor.project();
    // The project counts as changed when its address differs. Moving the playhead leaves this key
    // equal, so only changed() is sent then and the lists built on documentChanged are left alone.
    const DocumentKey document{project ? &**project : nullptr, m_editor.selectedId(), playing()};
    emit changed();
    if (!(document == m_lastDocument)) {
        m_lastDocument = document;
        emit documentChanged();
    }
    if (!m_editor.project()) return;
    scheduleStill();
    requestFilmstrips();
}

Micros EditorController::stillTime() const {
    // The last instant with a picture is one microsecond before the end: with a duration of
    // 5,000,000 and the playhead there, the still is taken at 4,999,999. An empty project would
    // give -1, which is raised to 0.
    return std::max<Micros>(0, std::min(m_editor.playhead(), durationMicros() - 1));
}

void EditorController::scheduleStill() {
    // During playback the player draws the frames, and a still would compete with it for the
    // surface.
    if (!m_player || !m_viewer || playing()) return;
    // Built from the project's address, the playhead and the playing flag. Changes that touch none
    // of these, such as a new selection, cost no render.
    const StillKey key{&**m_editor.project(), m_editor.playhead(), m_editor.playing()};
    if (key == m_lastStill) return;
    m_lastStill = key;
    // Any number of changes within one display frame cost one render.
    if (m_stillRequest) m_viewer->cancelRefresh(m_stillRequest);
    m_stillRequest = m_viewer->requestRefresh([this] {
        // Cleared first, as the request has been served; otherwise renderStillNow() would try to
        // cancel the one that is running.
        m_stillRequest = 0;
        renderStillNow();
    });
}

void EditorController::renderStillNow() {
    const auto& project = m_editor.project();
    if (!m_player || !m_viewer || !project || playing()) return;
    // A still that is waiting for the next frame would draw the same picture again, so it is
    // dropped.
    if (m_stillRequest) m_viewer->cancelRefresh(std::exchange(m_stillRequest, 0));
    // Recorded here too, so that the next onStoreChanged() with the same state does not schedule
    // this still again.
    m_lastStill = {&**project, m_editor.playhead(), m_editor.playing()};
    m_player->renderStill(*project, stillTime(), [](const std::string& error) {
        std::fprintf(stderr, "[vista previa] %s\n", error.c_str());
    });
}

// Queues each video without a strip once per opened project. An id stays in m_stripsRequested even
// if its strip fails, so a failure is not tried again on every change of the store.
void EditorController::requestFilmstrips() {
    const auto& project = m_editor.project();
    if (!project) return;
    for (const auto& [id, asset] : *(*project)->media) {
        const QString key = QString::fromStdString(id);
        if (asset->kind != "video" || asset->strip || m_stripsRequested.contains(key)) continue;
        m_stripsRequested.insert(key);
        m_stripQueue.push_back(id);
    }
    nextFilmstrip();
}

// Takes the queue one strip at a time; m_stripRunning holds back further calls until the reply,
// which calls this method again.
void EditorController::nextFilmstrip() {
    const auto& project = m_editor.project();
    if (m_stripRunning || m_stripQueue.empty() || !project) return;
    const std::string mediaId = m_stripQueue.front();
    m_stripQueue.pop_front();
    const MediaAsset* asset = findMedia(**project, mediaId);
    // The asset left the project while it waited in the queue, so the next one is tried.
    if (!asset) return nextFilmstrip();
    m_stripRunning = true;
    // The id is copied for the reply, which may arrive when another project is open.
    const std::string projectId = (*project)->id;
    m_media.filmstripFor(projectId, *asset, [this, projectId, mediaId](Filmstrip strip) {
        // Lowered whatever the result, because begin() does not reset it: a strip of the former
        // project may still be running then, and its reply lets the new queue go on.
        m_stripRunning = false;
        const auto& current = m_editor.project();
        // A missing or empty strip, or one made for another project, is dropped.
        if (strip && !strip->empty() && current && (*current)->id == projectId) {
            // The asset is looked up by id in each snapshot, so one that does not hold it keeps
            // its media as they are.
            m_editor.patchAllSnapshots([&](Project& project) {
                auto& media = project.media.write();
                for (auto& [id, asset] : media)
                    if (id == mediaId) asset.write().strip = *strip;
            });
        }
        nextFilmstrip();
    });
}

// --- Commands ----------------------------------------------------------

void EditorController::pause() {
    // The player is stopped before the flag is lowered, because lowering it can lead to a still,
    // which uses the same player.
    if (!playing()) return;
    if (m_player) m_player->stop();
    m_editor.setPlaying(false);
}

void EditorController::togglePlay() {
    const auto& project = m_editor.project();
    if (playing()) return pause();
    if (!project || empty() || !m_player) return;
    // From the last microsecond on, playback starts again at 0. With a duration of 5,000,000, a
    // playhead at 4,999,998 plays on from there and one at 4,999,999 starts over.
    const Micros from = m_editor.playhead() >= durationMicros() - 1 ? 0 : m_editor.playhead();
    // Raised before play(): the first playhead callbacks must find it set, or they would schedule
    // stills, and an error reported from within play() must be able to lower it for good.
    m_editor.setPlaying(true);
    m_player->play(
        *project, from, [this](Micros t) { m_editor.setPlayhead(t); },
        [this] { m_editor.setPlaying(false); },
        [this](const std::string& error) {
            std::fprintf(stderr, "[vista previa] %s\n", error.c_str());
            m_editor.setPlaying(false);
        });
}

void EditorController::split() {
    const auto& project = m_editor.project();
    if (!project) return;
    const Micros at = m_editor.playhead();
    // The selection wins over the playhead. Only without one is the main track searched, so a clip
    // on another track has to be selected to be split.
    std::optional<std::string> target = m_editor.selectedId();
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
    // Stays false unless splitItem() itself reports failure, which is what the second message
    // tells the user.
    bool refused = false;
    m_editor.edit([&](Project& p) { refused = !splitItem(p, *target, at); });
    if (refused) m_toast.show(QStringLiteral("Muy cerca del borde para dividir."));
}

void EditorController::deleteSelected() {
    // Copied, because the id is still needed while the store changes.
    const auto selected = m_editor.selectedId();
    if (!selected) return;
    m_editor.edit([&](Project& p) { deleteItem(p, *selected); });
    m_editor.select(std::nullopt);
    m_toast.show(QStringLiteral("Clip borrado"), Toast::Kind::Info,
                 Toast::Action{QStringLiteral("Deshacer"), [this] { undo(); }});
}

// Common path of the commands that make an item out of the selected one. `made` is filled inside
// the edit and read right after it, so edit() has to call the function before it returns. No id
// means that nothing was made: the selection stays and no toast is shown.
void EditorController::editSelected(
    const std::function<std::optional<std::string>(Project&, const std::string&)>& op,
    const QString& toast) {
    const auto selected = m_editor.selectedId();
    if (!selected) return;
    std::optional<std::string> made;
    m_editor.edit([&](Project& p) { made = op(p, *selected); });
    if (!made) return;
    m_editor.select(made);
    if (!toast.isEmpty()) m_toast.show(toast);
}

void EditorController::duplicate() {
    editSelected([](Project& p, const std::string& id) { return duplicateItem(p, id); }, {});
}

void EditorController::toggleMute() {
    const auto selected = m_editor.selectedId();
    if (!selected) return;
    m_editor.edit([&](Project& p) {
        const auto at = findItem(p, *selected);
        // Only media items have a volume here; the edit leaves an item of another type alone.
        const MediaItem* media = at ? std::get_if<MediaItem>(at->item) : nullptr;
        if (!media) return;
        // Works on a copy, as the found item belongs to the project and is exchanged as a whole by
        // replaceItem().
        MediaItem muted = *media;
        // Any level above 0 becomes 0, and 0 becomes 1, so a clip at 0.4 comes back at 1.
        muted.volume = media->volume > 0 ? 0 : 1;
        replaceItem(p, *at, muted);
    });
}

void EditorController::freeze() {
    // Fixed before the edit, so the frozen frame is the one under the playhead when the command
    // came.
    const Micros at = m_editor.playhead();
    editSelected([at](Project& p, const std::string& id) { return freezeFrame(p, id, at); },
                 QStringLiteral("Cuadro congelado por 3 s"));
}

void EditorController::extractAudio() {
    editSelected([](Project& p, const std::string& id) { return detachAudio(p, id); },
                 QStringLiteral("Audio extraído a su propia pista"));
}

void EditorController::selectUnderPlayhead(const QString& panel) {
    const auto& project = m_editor.project();
    if (!project) return;
    // The same bound as in stillTime(), so with the playhead at the end the last clip is chosen,
    // the one whose picture is on show.
    const Micros probe = std::max<Micros>(0, std::min(m_editor.playhead(), durationMicros() - 1));
    std::optional<std::string> target;
    if (const auto main = findMainTrack(**project)) {
        // Half-open ranges: where one clip ends at 2 s and the next starts there, a probe at 2 s
        // selects the next.
        for (const auto& item : (*project)->tracks[*main]->items)
            if (itemStart(*item) <= probe && probe < itemEnd(*item)) target = itemId(*item);
    }
    if (!target) {
        m_toast.show(QStringLiteral("Agrega un clip primero."));
        return;
    }
    m_editor.select(target);
    if (!panel.isEmpty()) setOpenPanel(panel);
}

void EditorController::togglePanel(const QString& kind) {
    pause();
    // Asking for the open panel closes it; any other name takes its place.
    setOpenPanel(m_openPanel == kind ? QString() : kind);
}

void EditorController::setOpenPanel(const QString& kind) {
    if (kind == m_openPanel) return;
    m_openPanel = kind;
    emit panelChanged();
}

// Ends the text sheet in one of two ways: with m_editedTextId set, the existing item gets the new
// text, otherwise a text item is added at the playhead and selected.
void EditorController::finishTextEntry(const QString& text) {
    const Micros at = m_editor.playhead();
    if (m_editedTextId) {
        // A copy of its own, as closing the sheet below resets the member.
        const std::string id = *m_editedTextId;
        m_editor.edit([&](Project& p) {
            const auto found = findItem(p, id);
            const TextItem* item = found ? std::get_if<TextItem>(found->item) : nullptr;
            // The item may have gone while the sheet was open; then the text is dropped and the
            // sheet still closes.
            if (!item) return;
            // Copying the item keeps everything but its text.
            TextItem edited = *item;
            edited.text = text.toStdString();
            replaceItem(p, *found, edited);
        });
    } else {
        std::optional<std::string> made;
        m_editor.edit([&](Project& p) { made = addTextItem(p, text.toStdString(), at); });
        if (made) m_editor.select(made);
    }
    setTextEntryOpen(false);
}

void EditorController::addSticker(const QString& emoji) {
    const Micros at = m_editor.playhead();
    std::optional<std::string> made;
    m_editor.edit([&](Project& p) { made = addStickerItem(p, emoji.toStdString(), at); });
    if (!made) return;
    // The selection comes before the panel: onStoreChanged() closes the transform panel when
    // nothing is selected.
    m_editor.select(made);
    setOpenPanel(QStringLiteral("transform"));
    m_toast.show(QStringLiteral("Arrástralo y pellízcalo en la vista previa."));
}

void EditorController::addFromBin(const QString& assetId) {
    const Micros at = m_editor.playhead();
    const std::string id = assetId.toStdString();
    m_editor.edit([&](Project& p) {
        const MediaAsset* asset = findMedia(p, id);
        // An unknown id leaves the project as it is.
        if (!asset) return;
        MediaItem item = createMediaItem(*asset);
        if (asset->kind == "audio") {
            item.start = at;
            Track& track = p.tracks[getOrCreateAudioTrack(p)].write();
            track.items.emplace_back(Item(std::move(item)));
            // The new item was appended last, whatever its start, so the track's order by start is
            // restored.
            sortByStart(track);
        } else {
            insertOnMainTrack(p, {std::move(item)}, at);
        }
    });
}

// Looks up the accepted types and the import target for a kind of request, and keeps both until
// filesPicked() takes them. An unknown request does nothing.
void EditorController::pickFiles(const QString& request) {
    static const std::map<QString, std::pair<QString, QString>> requests = {
        {QStringLiteral("all"),
         {QStringLiteral("video/*,image/*,audio/*"), QStringLiteral("main")}},
        {QStringLiteral("overlay"), {QStringLiteral("video/*,image/*"), QStringLiteral("overlay")}},
        {QStringLiteral("audio"), {QStringLiteral("audio/*"), QStringLiteral("main")}},
        {QStringLiteral("extract"), {QStringLiteral("video/*"), QStringLiteral("audio")}},
    };
    const auto found = requests.find(request);
    if (found == requests.end()) return;
    std::tie(m_pickAccept, m_pickTarget) = found->second;
    const auto open = [this] {
        m_pickRequest = 0;
        emit pickRequested(pickFilters(), pickFolder());
    };
    // With a viewer the dialog is asked for at its next refresh; without one there is no refresh
    // to wait for, so the signal goes out now.
    if (!m_viewer) return open();
    // A second request within the same frame replaces the first, so one dialog opens, with the
    // latest types and target.
    if (m_pickRequest) m_viewer->cancelRefresh(m_pickRequest);
    m_pickRequest = m_viewer->requestRefresh(open);
}

QStringList EditorController::pickFilters() const {
    return fileDialogFilters(m_pickAccept);
}

QString EditorController::pickFolder() const {
    // The folder may have been removed or unmounted since the last pick, so it is checked each
    // time before the videos folder and then the home folder are tried.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir()) return m_lastFolder;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) return videos;
    return QDir::homePath();
}

void EditorController::filesPicked(const QList<QUrl>& files) {
    // Types and target go back to their defaults even when the dialog was cancelled with no files,
    // so one request does not affect the next.
    const QString target = std::exchange(m_pickTarget, QStringLiteral("main"));
    m_pickAccept = QStringLiteral("video/*,image/*,audio/*");
    if (files.isEmpty()) return;
    if (files.first().isLocalFile())
        m_lastFolder = QFileInfo(files.first().toLocalFile()).absolutePath();
    importFiles(files, m_editor.playhead(), target);
}

void EditorController::importFiles(const QList<QUrl>& files, double timeMicros,
                                   const QString& target) {
    importFiles(files, timeMicros, target, {});
}

// Checks the files, hands them to the import, and applies the result as one edit. `settled` may be
// empty; it gets false when the import ends without an edit, and otherwise whether copying the
// files into the project failed.
void EditorController::importFiles(const QList<QUrl>& files, double timeMicros,
                                   const QString& target, ImportSettled settled) {
    const auto settle = [settled = std::move(settled)](bool stillRead) {
        if (settled) settled(stillRead);
    };
    const auto& project = m_editor.project();
    const auto lane = importTarget(target);
    // Without a project or a known lane nothing is read, and the caller is still told.
    if (!project || !lane) return settle(false);
    std::vector<PickedFile> picked;
    for (const QUrl& url : files) {
        // Remote addresses, folders and missing files are left out one by one; the rest of the
        // list is still imported.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!QFileInfo(path).isFile()) continue;
        picked.push_back(pickFile(path.toStdString(), declaredMediaType(path).toStdString()));
    }
    if (picked.empty()) return settle(false);
    pause();
    // Held by value, so that the copies and the reply refer to the project the files were dropped
    // on, even if it is left meanwhile.
    const std::string projectId = (*project)->id;
    // Copies go into this project's folder through the store.
    CopyMedia copy = [this, projectId](const std::string& path, const std::filesystem::path& source,
                                       std::shared_ptr<const std::atomic<bool>> cancelled,
                                       QObject* context, Reply<std::monostate> reply) {
        m_store.copyMedia(projectId, path, source, context, std::move(reply), std::move(cancelled));
    };
    // The qualified name calls the free function, not this method.
    ruvo::importFiles(m_media, std::move(copy), std::move(picked), roundHalfUp(timeMicros), *lane,
                      &m_context, [this, projectId, lane, settle](ImportResult result) {
                          for (const auto& warning : result.warnings)
                              m_toast.showError(QString::fromStdString(warning));
                          const auto& current = m_editor.project();
                          // The project may have been closed or changed during the import; its
                          // result must not be applied to another one.
                          if (result.count <= 0 || !current || (*current)->id != projectId)
                              return settle(false);
                          // The clips appear at once, without waiting for the copies, whose
                          // outcome comes later through result.copies.
                          m_editor.edit(result.apply);
                          // Items on the main lane leave the selection as it was; on the other
                          // lanes the last one added is selected.
                          if (*lane != ImportTarget::main && result.lastId())
                              m_editor.select(result.lastId());
                          // `this` is usable only while m_context lives, so the guard is tested
                          // before the toast. settle() runs ahead of that test, as the caller must
                          // hear of the outcome either way.
                          QPointer<QObject> guard(&m_context);
                          result.copies->then([this, guard, settle](const Done& copied) {
                              settle(!copied.ok());
                              if (!guard || copied.ok()) return;
                              m_toast.showError(
                                  QStringLiteral("No pudimos copiar un archivo al proyecto: ") +
                                  QString::fromStdString(copied.error));
                          });
                      });
}

void EditorController::toggleFullscreen() {
    // Wish, pending flag and timer are settled before fullscreenChanged, whose slots may report
    // the window's state back at once.
    m_fullscreen = !m_fullscreen;
    m_awaitingFullscreen = m_fullscreen;
    // Made on first use. A pending request therefore implies that the timer exists, which
    // setWindowFullscreen() relies on.
    if (!m_fullscreenWait) m_fullscreenWait = m_timers();
    if (m_fullscreen)
        m_fullscreenWait->start(std::chrono::milliseconds(500), [this] {
            m_awaitingFullscreen = false;
            if (!m_windowFullscreen) refuseFullscreen();
        });
    else
        m_fullscreenWait->stop();
    emit fullscreenChanged();
}

void EditorController::setWindowFullscreen(bool full) {
    // A repeated report of a windowed state is no departure. If the window never becomes
    // fullscreen, the timer's callback finds that out after 500 ms.
    const bool left = m_windowFullscreen && !full;
    m_windowFullscreen = full;
    if (!left || !m_fullscreen) return;
    // Taken back while the request was still pending: the window manager
    // refused it. Later, the user left by the window manager's own key or
    // menu, and the whole editor shows again.
    if (!m_awaitingFullscreen) return toggleFullscreen();
    m_fullscreenWait->stop();
    m_awaitingFullscreen = false;
    refuseFullscreen();
}

void EditorController::refuseFullscreen() {
    // Both callers have the wait behind them or have stopped it, so only the wish is left to
    // clear.
    m_fullscreen = false;
    emit fullscreenChanged();
    m_toast.show(QStringLiteral("Pantalla completa no disponible aquí."));
}

void EditorController::openExport() {
    const auto& project = m_editor.project();
    // One dialog at a time, and none for a project without content.
    if (m_exportDialog || !project || empty()) return;
    pause();
    m_exportDialog =
        new exporting::ExportDialog(**project, m_exporting.run, m_exporting.save, this);
    connect(m_exportDialog, &exporting::ExportDialog::closeRequested, this,
            [this, dialog = m_exportDialog] {
                // A late request from a dialog that has already been replaced is ignored, so it
                // cannot close the current one.
                if (dialog == m_exportDialog) closeExport();
            });
    emit sheetChanged();
}

void EditorController::closeExport() {
    // The request comes from inside the dialog's own call.
    std::exchange(m_exportDialog, nullptr)->deleteLater();
    emit sheetChanged();
}

void EditorController::openTextEntry() {
    // No edited id means that finishTextEntry() will add a new item.
    m_editedTextId.reset();
    m_textEntryInitial.clear();
    setTextEntryOpen(true);
}

void EditorController::editText(const QString& itemId) {
    const auto& project = m_editor.project();
    // Only a text item opens the sheet; an id that is unknown or of another type is ignored.
    const auto found = project ? findItem(**project, itemId.toStdString()) : std::nullopt;
    const TextItem* item = found ? std::get_if<TextItem>(found->item) : nullptr;
    if (!item) return;
    m_editedTextId = item->id;
    m_textEntryInitial = QString::fromStdString(item->text);
    setTextEntryOpen(true);
}

void EditorController::closeTextEntry() {
    setTextEntryOpen(false);
}

void EditorController::setTextEntryOpen(bool open) {
    // Reset even if the sheet is already closed, so that no old id can turn the next new text into
    // an edit.
    if (!open) m_editedTextId.reset();
    if (open == m_textEntryOpen) return;
    m_textEntryOpen = open;
    emit sheetChanged();
}

void EditorController::select(const QString& id) {
    m_editor.select(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

void EditorController::seek(double micros) {
    // The end itself is allowed, though the still is then taken one microsecond earlier. Without a
    // project the duration is 0, and so is the result.
    m_editor.setPlayhead(std::clamp<Micros>(micros, 0, durationMicros()));
}

void EditorController::transitionAt(const QString& itemId) {
    pause();
    select(itemId);
    setOpenPanel(QStringLiteral("transition"));
}

// The buttons rest during playback; the keys act then too.
void EditorController::undo() {
    m_editor.undo();
}

void EditorController::redo() {
    m_editor.redo();
}

void EditorController::escape() {
    // In fullscreen the key only leaves it; the panel and the selection are cleared by the next
    // press.
    if (m_fullscreen) return toggleFullscreen();
    setOpenPanel({});
    m_editor.select(std::nullopt);
}

bool EditorController::keyPressed(int key, int modifiers) {
    // False passes the key on to the window, as it does for a key without a command.
    if (!shortcutsEnabled() || !m_editor.project()) return false;
    const auto& project = **m_editor.project();
    // The length of one frame in microseconds: 40,000 at 25 fps. The frame rate must not be zero.
    const Micros frame = kSecond / project.canvas.fps;
    const auto step = [this](Micros by) {
        Micros to = m_editor.playhead() + by;
        // The end limits forward steps only. A playhead left beyond the end, as after a deletion,
        // goes back by the normal step, while 0 limits both directions: a second back from 0.4 s
        // gives 0.
        if (by > 0) to = std::min(to, durationMicros());
        m_editor.setPlayhead(std::max<Micros>(0, to));
    };
    switch (keyCommand(key, Qt::KeyboardModifiers(modifiers), playing())) {
    case KeyCommand::None:
        return false;
    case KeyCommand::TogglePlay:
        togglePlay();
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
        step(-frame);
        break;
    case KeyCommand::StepForward:
        step(frame);
        break;
    case KeyCommand::SecondBack:
        step(-kSecond);
        break;
    case KeyCommand::SecondForward:
        step(kSecond);
        break;
    }
    return true;
}

// Starts the way out, which ends in finishLeaving() once the store replies. A second call before
// that is ignored, as is one without an open project or an autosave.
void EditorController::leave() {
    const auto& project = m_editor.project();
    if (m_leaving || !project || !m_autosave) return;
    m_leaving = true;
    emit leavingChanged();
    if (m_player) m_player->stop();
    m_editor.setPlaying(false);
    // Stopped before the last save, so that the two do not write the same project at once.
    m_autosave->stop();
    // Keeps hold of this version while the store works on it, whatever happens to the editor's
    // own.
    const Snapshot current = *project;
    auto done = [this](const Outcome<std::monostate>& outcome) { finishLeaving(outcome); };
    // A project in which nothing was done is removed, so that opening and leaving does not fill
    // the list with empty ones.
    if (isUntouched(*current)) {
        m_store.remove(current->id, this, done);
    } else {
        m_store.save(current, this, done);
    }
}

void EditorController::finishLeaving(const Outcome<std::monostate>& outcome) {
    // Lowered before the outcome is looked at, so that after a failure the user can try to leave
    // again.
    m_leaving = false;
    emit leavingChanged();
    if (!outcome.ok()) {
        m_toast.showError("No pudimos guardar el proyecto: " +
                          QString::fromStdString(outcome.error));
        // On failure the project stays open with its player and edits, so saving has to go on.
        m_autosave->resume();
        return;
    }
    // The autosave goes before the timer it refers to, and further down the player goes before the
    // media it was built on are disposed of.
    m_autosave.reset();
    m_autosaveTimer.reset();
    if (m_viewer && m_stillRequest) m_viewer->cancelRefresh(std::exchange(m_stillRequest, 0));
    m_player.reset();
    m_media.disposeAllMedia();
    if (m_fullscreenWait) m_fullscreenWait->stop();
    m_awaitingFullscreen = false;
    m_fullscreen = false;
    // Cleared without panelChanged; begin() sends that signal for the next project.
    m_openPanel.clear();
    setTextEntryOpen(false);
    // Closed after its users are gone: the call to onStoreChanged() that this may cause then finds
    // no player to draw with.
    m_editor.close();
    // Sent last, so a slot may begin another project at once without its state being cleared
    // afterwards.
    emit left();
}

} // namespace ruvo
