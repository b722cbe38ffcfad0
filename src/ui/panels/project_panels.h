#pragma once

// The panels that need no selection: stickers, the audio menu, the frame's
// format and its background. Interface thread only.

#include "panel_model.h"

#include <QStringList>
#include <QVariantList>

namespace ruvo {

class StickerPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: label, pressed.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoryChanged)
    // The current category's emoji.
    Q_PROPERTY(QStringList stickers READ stickers NOTIFY categoryChanged)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList categories() const;
    QStringList stickers() const;

    Q_INVOKABLE void setCategory(int index);
    // The editor's add-sticker command.
    Q_INVOKABLE void add(const QString& emoji);

  signals:
    void categoryChanged();
    void stickerChosen(const QString& emoji);

  private:
    int m_category = 0;
};

class AudioPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: id, icon, title, line.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList choices() const;
    // "pick", "record" or "extract": the editor's command for it.
    Q_INVOKABLE void choose(const QString& id);

  signals:
    void chosen(const QString& invoke, const QString& argument);
};

class FormatPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: key, label, hint, width, height, pressed.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    QVariantList options() const;
    Q_INVOKABLE void choose(const QString& key);
};

class CanvasPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool plain READ plain NOTIFY changed)
    // Each entry: label, amount, pressed.
    Q_PROPERTY(QVariantList blurs READ blurs NOTIFY changed)
    // Each entry: color, pressed.
    Q_PROPERTY(QVariantList colors READ colors NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    bool hasSubject() const override { return project() != nullptr; }
    bool plain() const;
    QVariantList blurs() const;
    QVariantList colors() const;

    // "Ninguno": a colour background, keeping the colour when it is one.
    Q_INVOKABLE void chooseNone();
    Q_INVOKABLE void chooseBlur(double amount);
    Q_INVOKABLE void chooseColor(const QString& hex);

  private:
    void setBackground(Background background);
};

} // namespace ruvo
