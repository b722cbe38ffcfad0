#pragma once

// The clips the timeline instantiates, as a list model that keeps each
// clip's row (and so its delegate) for as long as the clip stays in view:
// a clip being dragged or trimmed is updated in place and never loses the
// pointer to a rebuilt delegate. Interface thread only.

#include "timeline_layout.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace ruvo {

class ClipListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the timeline controller")
  public:
    // What a clip is drawn as: a media strip, a text or a sound.
    enum class Kind { Media, Text, Audio };
    Q_ENUM(Kind)

    enum Role {
        IdRole = Qt::UserRole + 1,
        LookRole,
        KindRole,
        XRole,
        TopRole,
        WidthRole,
        HeightRole,
        LabelRole,
        NameRole,
        IconRole,
        StickerRole,
        LabelShownRole,
        BadgesShownRole,
        EffectsRole,
        RateRole,
        MutedRole,
        DurationRole,
        SelectedRole,
        OutlinedRole,
        DraggingRole,
        TileOpacityRole,
        TilesRole,
        FramesRole,
        LevelsRole,
        LevelsXRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows of clips that left are removed, rows of clips that stayed are
    // changed where they differ, new clips are appended.
    void sync(std::vector<timeline::ClipView> clips);
    const std::vector<timeline::ClipView>& clips() const { return m_clips; }

  private:
    QStringList framesOf(const timeline::ClipView& clip) const;

    std::vector<timeline::ClipView> m_clips;
    // Image sources of the strips in view, converted once per strip.
    mutable std::map<const void*, std::pair<std::vector<std::string>, QStringList>> m_frames;
};

} // namespace ruvo
