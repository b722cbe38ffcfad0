#pragma once

// The speed and volume panels: a media item's constant rate, its volume and
// its fades. Interface thread only.

#include "panel_model.h"

#include <QVariantList>

namespace ruvo {

class SpeedPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // log2 of the rate, -2 to 2.
    Q_PROPERTY(double position READ position NOTIFY changed)
    // Each entry: label, rate, pressed.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    double position() const;
    QVariantList presets() const;

    Q_INVOKABLE QString format(double position) const;
    Q_INVOKABLE void setPosition(double position);
    Q_INVOKABLE void choose(double rate);

  protected:
    bool fits(const Project& project, const Item& item) const override;
};

class VolumePanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double volume READ volume NOTIFY changed)   // percent, 0 to 200
    Q_PROPERTY(double fadeIn READ fadeIn NOTIFY changed)   // seconds
    Q_PROPERTY(double fadeOut READ fadeOut NOTIFY changed) // seconds
    // The longest fade the item takes, in seconds.
    Q_PROPERTY(double fadeLimit READ fadeLimit NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    double volume() const;
    double fadeIn() const;
    double fadeOut() const;
    double fadeLimit() const;

    Q_INVOKABLE QString formatVolume(double position) const;
    Q_INVOKABLE QString formatFadeIn(double seconds) const;
    Q_INVOKABLE QString formatFadeOut(double seconds) const;
    Q_INVOKABLE void setVolume(double position);
    Q_INVOKABLE void setFadeIn(double seconds);
    Q_INVOKABLE void setFadeOut(double seconds);

  protected:
    bool fits(const Project& project, const Item& item) const override;
};

} // namespace ruvo
