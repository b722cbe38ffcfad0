/*
 * Ties a panel to an editor store. The store's notifications become changed(), which refreshes the
 * panel's properties and refills its row models. Reads narrow from the project to the selected
 * item to the subject, the selected item that passes fits(). Writes go through apply(), either as
 * a finished edit or as a live step from the gesture's snapshot, which endGesture() later commits.
 */
#include "panel_model.h"

#include "editing_controller.h"
#include "finders.h"

namespace ruvo {

PanelModel::PanelModel(QObject* parent) : QObject(parent) {}

// The panel deriving from this one is gone by now: its slots on changed()
// must not run, so the store is left without a word.
PanelModel::~PanelModel() {
    m_subscription.reset();
}

void PanelModel::setEditing(EditingController* editing) {
    if (editing == m_editing) return;
    m_editing = editing;
    setStore(editing ? &editing->store() : nullptr);
    emit editingChanged();
}

void PanelModel::setImports(ImportController* imports) {
    if (imports == m_imports) return;
    m_imports = imports;
    emit importsChanged();
}

void PanelModel::setStore(EditorStore* store) {
    m_store = store;
    // A held snapshot belongs to the store being left, so the gesture ends here without a commit.
    m_gesture.reset();
    m_subscription = m_store ? m_store->subscribe([this] { emit changed(); }) : StoreSubscription();
    emit changed();
}

RowModel* PanelModel::listed(RowModel*& model, std::function<QVariantList()> rows) {
    if (model) return model;
    const QVariantList first = rows();
    QByteArrayList roles;
    // The roles are gathered over all the first rows, not just the first one, so a key that only a
    // later row has still gets its role.
    for (const QVariant& row : first)
        for (const QString& key : row.toMap().keys())
            if (!roles.contains(key.toUtf8())) roles.append(key.toUtf8());
    model = new RowModel(std::move(roles), this);
    model->setRows(first);
    connect(this, &PanelModel::changed, model,
            [model, rows = std::move(rows)] { model->setRows(rows()); });
    return model;
}

bool PanelModel::hasSubject() const {
    return subject() != nullptr;
}

const Project* PanelModel::project() const {
    return m_store && m_store->project() ? &**m_store->project() : nullptr;
}

const Item* PanelModel::selected() const {
    const Project* p = project();
    if (!p || !m_store->selectedId()) return nullptr;
    const auto at = findItem(*p, *m_store->selectedId());
    return at ? at->item : nullptr;
}

const Item* PanelModel::subject() const {
    const Item* item = selected();
    return item && fits(*project(), *item) ? item : nullptr;
}

bool PanelModel::fits(const Project&, const Item&) const {
    return true;
}

void PanelModel::beginGesture() {
    // The first snapshot wins: a press followed by value changes keeps the state from before the
    // press, which is what the commit must start from.
    if (!m_gesture && project()) m_gesture = *m_store->project();
}

void PanelModel::endGesture() {
    if (!m_gesture) return;
    const Snapshot before = *m_gesture;
    // The gesture is cleared before the commit, so whatever the commit sets off finds none held
    // and can begin a new one.
    m_gesture.reset();
    if (project()) m_store->commitFrom(before);
}

void PanelModel::apply(Apply how, const Change& change) {
    if (!project()) return;
    if (how == Apply::Edit) {
        m_store->edit(change);
        return;
    }
    // Every step starts again from the gesture's snapshot, so that steps
    // that round (a speed's duration) do not add up their rounding.
    beginGesture();
    m_store->liveFrom(*m_gesture, change);
}

void PanelModel::changeSelected(Apply how, const std::function<void(Project&, Item&)>& change) {
    if (!m_store || !m_store->selectedId()) return;
    const std::string id = *m_store->selectedId();
    apply(how, [&](Project& p) {
        // The item is looked up by id in the project the change runs on. For a live step that is
        // not the current project but one started from the snapshot, so a pointer or index taken
        // from selected() could be wrong there.
        const auto at = findItem(p, id);
        if (!at || !fits(p, *at->item)) return;
        Item& item = p.tracks[at->track].write().items[at->index].write();
        change(p, item);
    });
}

void PanelModel::changeFromSelected(const std::function<void(Project&, const Item&)>& change) {
    if (!m_store || !m_store->selectedId()) return;
    const std::string id = *m_store->selectedId();
    apply(Apply::Edit, [&](Project& p) {
        const auto at = findItem(p, id);
        if (!at || !fits(p, *at->item)) return;
        // The change may write to any item of the project, this one included, so it reads from a
        // copy that its own writes cannot alter.
        const Item copy = *at->item;
        change(p, copy);
    });
}

bool isVisualClip(const Project& project, const Item& item) {
    const auto* media = std::get_if<MediaItem>(&item);
    if (!media) return false;
    const MediaAsset* asset = findMedia(project, media->mediaId);
    return asset && asset->kind != "audio";
}

bool isAnimatable(const Project& project, const Item& item) {
    const auto* media = std::get_if<MediaItem>(&item);
    if (!media) return true;
    const MediaAsset* asset = findMedia(project, media->mediaId);
    return !asset || asset->kind != "audio";
}

} // namespace ruvo
