/*
 * Holds the visible clips as rows and merges each new list into them by clip id. sync() removes,
 * then updates, then appends, and tells the views about each change; they read the values back
 * through data(). Rows therefore stand in the order in which clips came into view, not in the
 * order of the list passed in.
 */
#include "clip_list_model.h"

#include "stored_image.h"

#include <QVariantMap>

namespace ruvo {

using timeline::ClipKind;
using timeline::ClipView;

// A flat list: a valid parent is a row, and rows have no children.
int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_clips.size());
}

// Delegates bind to these names, so a name changed here must change there too. An Item already has
// x, width and height, which the names starting with clip do not collide with.
QHash<int, QByteArray> ClipListModel::roleNames() const {
    return {{IdRole, "clipId"},
            {LookRole, "look"},
            {KindRole, "kind"},
            {XRole, "clipX"},
            {TopRole, "clipTop"},
            {WidthRole, "clipWidth"},
            {HeightRole, "clipHeight"},
            {LabelRole, "label"},
            {NameRole, "name"},
            {IconRole, "icon"},
            {StickerRole, "sticker"},
            {LabelShownRole, "labelShown"},
            {BadgesShownRole, "badgesShown"},
            {EffectsRole, "effects"},
            {RateRole, "rate"},
            {MutedRole, "muted"},
            {DurationRole, "duration"},
            {SelectedRole, "selected"},
            {OutlinedRole, "outlined"},
            {DraggingRole, "dragging"},
            {TileOpacityRole, "tileOpacity"},
            {TilesRole, "tiles"},
            {FramesRole, "frames"},
            {LevelsRole, "levels"},
            {LevelsXRole, "levelsX"}};
}

// A clip with a thumb shows that one image and skips the cache; one with neither thumb nor frames
// gives an empty list.
QStringList ClipListModel::framesOf(const ClipView& clip) const {
    if (clip.thumb) return {storedImageSource(*clip.thumb)};
    if (!clip.frames) return {};
    auto& cached = m_frames[clip.frames];
    // The key is only an address, and another strip may come to live there, so the stored copy of
    // the frames is compared as well before the converted list is reused.
    if (cached.first != *clip.frames || cached.second.size() != static_cast<int>(clip.frames->size())) {
        cached.first = *clip.frames;
        cached.second.clear();
        for (const auto& frame : *clip.frames)
            cached.second.append(storedImageSource(frame));
    }
    return cached.second;
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ClipView& clip = m_clips[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(clip.id);
    case LookRole: return QString::fromStdString(clip.look);
    case KindRole:
        // Translated to the model's own enum, which Q_ENUM makes known to QML; whatever is neither
        // text nor audio counts as media.
        return QVariant::fromValue(clip.kind == ClipKind::Text    ? Kind::Text
                                   : clip.kind == ClipKind::Audio ? Kind::Audio
                                                                  : Kind::Media);
    case XRole: return clip.x;
    case TopRole: return clip.top;
    case WidthRole: return clip.width;
    case HeightRole: return clip.height;
    case LabelRole: return QString::fromStdString(clip.label);
    case NameRole: return QString::fromStdString(clip.accessibleName);
    case IconRole: return QString::fromStdString(clip.icon);
    case StickerRole: return QString::fromStdString(clip.sticker);
    case LabelShownRole:
        return clip.labelShown;
    case BadgesShownRole:
        return clip.badgesShown;
    case EffectsRole: {
        QStringList effects;
        for (const auto& effect : clip.effects)
            effects.append(QString::fromStdString(effect));
        return effects;
    }
    case RateRole: return QString::fromStdString(clip.rate);
    case MutedRole: return clip.muted;
    case DurationRole: return QString::fromStdString(clip.duration);
    case SelectedRole: return clip.selected;
    case OutlinedRole: return clip.outlined;
    case DraggingRole: return clip.dragging;
    case TileOpacityRole: return clip.tileOpacity;
    case TilesRole: {
        QVariantList tiles;
        for (const auto& tile : clip.tiles)
            tiles.append(QVariantMap{{"x", tile.x}, {"width", tile.width}, {"frame", tile.frame}});
        return tiles;
    }
    case FramesRole: return framesOf(clip);
    case LevelsRole: {
        // Widened to a list of qreal, a sequence type that QML can index like an array.
        QList<qreal> levels;
        levels.reserve(static_cast<qsizetype>(clip.levels.size()));
        for (float level : clip.levels)
            levels.append(level);
        return QVariant::fromValue(levels);
    }
    case LevelsXRole: return clip.levelsX;
    default: return {};
    }
}

// With rows A, B, C and incoming C, D, A, row B is removed, A and C stay where they are and D is
// appended, which gives A, C, D.
void ClipListModel::sync(std::vector<ClipView> clips) {
    std::map<std::string, std::size_t> incoming;
    for (std::size_t i = 0; i < clips.size(); ++i)
        incoming.emplace(clips[i].id, i);
    // Goes from the last row up, so that an erase does not shift rows still to be checked. Rows
    // leave one at a time because those that go need not be neighbours.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (incoming.count(m_clips[static_cast<std::size_t>(row)].id)) continue;
        beginRemoveRows({}, row, row);
        m_clips.erase(m_clips.begin() + row);
        endRemoveRows();
    }
    std::vector<bool> kept(clips.size(), false);
    for (int row = 0; row < rowCount(); ++row) {
        ClipView& current = m_clips[static_cast<std::size_t>(row)];
        // Every row whose id is not incoming has just been removed, so at() finds an entry.
        const std::size_t from = incoming.at(current.id);
        kept[from] = true;
        ClipView& next = clips[from];
        // An unchanged clip sends no signal, which spares its delegate a re-read. The signal below
        // names no roles, so views take all of them as changed.
        if (current == next) continue;
        current = std::move(next);
        emit dataChanged(index(row), index(row));
    }
    std::vector<ClipView> added;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (!kept[i]) added.push_back(std::move(clips[i]));
    // An empty insertion would announce a last row before the first.
    if (added.empty()) return;
    // Strips that left the view keep their cache entries, so the cache is emptied once it has
    // grown past 64. framesOf() fills it again on demand.
    if (m_frames.size() > 64) m_frames.clear();
    // The last row is inclusive: two clips added to three rows announce rows 3 to 4.
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(added.size()) - 1);
    for (auto& clip : added)
        m_clips.push_back(std::move(clip));
    endInsertRows();
}

} // namespace ruvo
