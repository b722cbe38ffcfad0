/*
 * Lists a project's kept versions as a Qt model and restores the chosen one through the store.
 * show opens the sheet with no rows and asks for the list; the answer fills m_versions and
 * m_listedAt within one model reset, and data works out each role from those two on demand.
 * restore names the chosen version to the store by its time, and on success closes the sheet
 * before calling m_restored. m_chosen is an index into m_versions, so show clears it when it drops
 * the rows.
 */
#include "versions_controller.h"

#include "finders.h"
#include "item_time.h"
#include "project_card.h"
#include "relative_time.h"
#include "stored_image.h"

#include <QtDebug>

#include <algorithm>

namespace ruvo {

// Compares start times and does not rely on the order of the items: with starts 4 and 0 the second
// wins. On a tie the item met first stays. Items other than media are passed over.
std::optional<std::string> firstFrameThumb(const Project& project) {
    const MediaItem* first = nullptr;
    for (const auto& track : project.tracks) {
        if (!isMainTrack(*track)) continue;
        for (const auto& item : track->items)
            if (const auto* media = std::get_if<MediaItem>(&*item);
                media && (!first || media->start < first->start))
                first = media;
    }
    // With no media on a main track, no record for it or no thumb in the record, the search falls
    // back to cardThumb.
    const MediaAsset* media = first ? findMedia(project, first->mediaId) : nullptr;
    if (media && media->thumb) return media->thumb;
    return cardThumb(project);
}

VersionsController::VersionsController(DesktopProjectStore& store, Toast& toast, Clock clock,
                                       std::function<void()> restored, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_toast(toast), m_clock(std::move(clock)),
      m_restored(std::move(restored)) {}

int VersionsController::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_versions.size());
}

QHash<int, QByteArray> VersionsController::roleNames() const {
    return {{LabelRole, "label"},
            {DurationRole, "duration"},
            {ThumbRole, "thumb"},
            {HasThumbRole, "hasThumb"},
            {NameRole, "accessibleName"}};
}

QVariant VersionsController::data(const QModelIndex& index, int role) const {
    // Turns away an index that is invalid, belongs to another model or lies past the last row, so
    // the access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const ProjectVersion& version = m_versions[std::size_t(index.row())];
    // The count is handed to Qt as milliseconds, so the version's time must tick in them. The
    // label is measured from m_listedAt, so it does not change while the list is shown.
    const QString label = versionTimeLabel(
        QDateTime::fromMSecsSinceEpoch(version.at.time_since_epoch().count()), m_listedAt);
    const QString duration =
        QString::fromStdString(formatDuration(projectDuration(*version.project)));
    const QString thumb =
        storedImageSource(firstFrameThumb(*version.project).value_or(std::string()));
    switch (role) {
    case LabelRole:
        return label;
    case DurationRole:
        return duration;
    case ThumbRole:
        return thumb;
    case HasThumbRole:
        return !thumb.isEmpty();
    case NameRole:
        return label + QStringLiteral(", ") + duration;
    default:
        return {};
    }
}

void VersionsController::show(const QString& projectId) {
    // Set before the request, because the answer is compared with it.
    m_projectId = projectId;
    // The old rows go at once, so that one project's versions are not seen under another while the
    // list is being read.
    beginResetModel();
    m_versions.clear();
    m_loaded = false;
    endResetModel();
    setChosen(-1);
    m_open = true;
    emit openChanged();
    emit listChanged();
    m_store.listVersions(projectId.toStdString(), this,
                         [this, projectId](Outcome<std::vector<ProjectVersion>> outcome) {
                             // An answer that comes after the sheet was closed or moved to another
                             // project is dropped.
                             if (projectId != m_projectId || !m_open) return;
                             if (!outcome.ok())
                                 m_toast.showError("No pudimos leer las versiones: " +
                                                   QString::fromStdString(outcome.error));
                             beginResetModel();
                             m_versions = outcome.value.value_or(std::vector<ProjectVersion>{});
                             // Set inside the reset, so views that read the new rows get labels
                             // measured from the new time.
                             m_listedAt = m_clock();
                             m_loaded = true;
                             endResetModel();
                             emit listChanged();
                         });
}

void VersionsController::choose(int row) {
    if (row < 0 || row >= rowCount()) return;
    setChosen(row);
}

void VersionsController::restore() {
    if (!canRestore()) return;
    // Makes canRestore false until the store answers, so a second press does nothing. canRestore
    // notifies through chosenChanged, hence the signal though the row stays the same.
    m_restoring = true;
    emit chosenChanged();
    const VersionTime at = m_versions[std::size_t(m_chosen)].at;
    m_store.restoreVersion(m_projectId.toStdString(), at, this,
                           [this](const Outcome<Snapshot>& outcome) {
                               m_restoring = false;
                               emit chosenChanged();
                               if (!outcome.ok()) {
                                   m_toast.showError("No pudimos restaurar la versión: " +
                                                     QString::fromStdString(outcome.error));
                                   // The sheet stays open with its row still chosen, so the
                                   // restore can be tried again.
                                   return;
                               }
                               close();
                               m_toast.show(QStringLiteral("Versión restaurada"));
                               m_restored();
                           });
}

// Rows and choice are left in place; the next show clears them.
void VersionsController::close() {
    if (!m_open) return;
    m_open = false;
    emit openChanged();
}

void VersionsController::setChosen(int row) {
    if (row == m_chosen) return;
    m_chosen = row;
    emit chosenChanged();
}

} // namespace ruvo
