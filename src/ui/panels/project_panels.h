#pragma once

// The panels that need no selection: stickers, the audio menu, the frame's
// format and its background. Interface thread only.

#include "media_sources.h"
#include "panel_model.h"

#include <QStringList>

#include <QVariantList>
#include <cstdint>

namespace ruvo {

class StickerPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Roles: label, pressed.
    Q_PROPERTY(ruvo::RowModel* categories READ categoriesRows CONSTANT)
    // The current category's emoji.
    Q_PROPERTY(QStringList stickers READ stickers NOTIFY categoryChanged)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList categories() const;
    RowModel* categoriesRows() {
        return listed(m_categoriesRows, [this] { return categories(); });
    }
    QStringList stickers() const;

    Q_INVOKABLE void setCategory(int index);
    // The editor's add-sticker command.
    Q_INVOKABLE void add(const QString& emoji);

  signals:
    void categoryChanged();
    void stickerChosen(const QString& emoji);

  private:
    int m_category = 0;
    RowModel* m_categoriesRows = nullptr;
};

class AudioPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Roles: id, icon, title, line.
    Q_PROPERTY(ruvo::RowModel* choices READ choicesRows CONSTANT)
    // The project's loudness as the export measures it, "-19 LUFS · se
    // ajustará al exportar"; empty while it is measured and for a silent
    // project.
    Q_PROPERTY(QString loudness READ loudness NOTIFY loudnessChanged)
  public:
    explicit AudioPanel(QObject* parent = nullptr);
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList choices() const;
    RowModel* choicesRows() {
        return listed(m_choicesRows, [this] { return choices(); });
    }
    QString loudness() const { return m_loudness; }
    // "pick", "record" or "extract": the editor's command for it.
    Q_INVOKABLE void choose(const QString& id);
    // For tests that drive a store without an editor screen; the editor's
    // media otherwise.
    void setMedia(MediaSources* media);

  signals:
    void chosen(const QString& invoke, const QString& argument);
    void loudnessChanged();

  private:
    RowModel* m_choicesRows = nullptr;
    // Measures again when the sound of the project changed.
    void measure();
    void setLoudness(const QString& text);

    MediaSources* m_media = nullptr;
    // The audible items of the last measurement, and its generation: a
    // reply of an older one is dropped.
    std::optional<std::vector<MediaItem>> m_measured;
    std::uint64_t m_generation = 0;
    QString m_loudness;
};

class FormatPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Roles: key, label, hint, width, height, pressed.
    Q_PROPERTY(ruvo::RowModel* options READ optionsRows CONSTANT)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList options() const;
    RowModel* optionsRows() {
        return listed(m_optionsRows, [this] { return options(); });
    }
    Q_INVOKABLE void choose(const QString& key);

  private:
    RowModel* m_optionsRows = nullptr;
};

class CanvasPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool plain READ plain NOTIFY changed)
    // Roles: label, amount, pressed.
    Q_PROPERTY(ruvo::RowModel* blurs READ blursRows CONSTANT)
    // Roles: color, pressed.
    Q_PROPERTY(ruvo::RowModel* colors READ colorsRows CONSTANT)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    bool plain() const;
    QVariantList blurs() const;
    RowModel* blursRows() {
        return listed(m_blursRows, [this] { return blurs(); });
    }
    QVariantList colors() const;
    RowModel* colorsRows() {
        return listed(m_colorsRows, [this] { return colors(); });
    }

    // "Ninguno": a colour background, keeping the colour when it is one.
    Q_INVOKABLE void chooseNone();
    Q_INVOKABLE void chooseBlur(double amount);
    Q_INVOKABLE void chooseColor(const QString& hex);

  private:
    void setBackground(Background background);
    RowModel* m_blursRows = nullptr;
    RowModel* m_colorsRows = nullptr;
};

} // namespace ruvo
