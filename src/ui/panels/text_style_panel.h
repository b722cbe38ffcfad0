#pragma once

// The text style panel: a text item's look presets, colour, position on the
// frame, bold and size; and the presets' own rules. Interface thread only.

#include "panel_model.h"

#include <QVariantList>

#include <string>
#include <string_view>

namespace ruvo {

// Writes a preset (outline, box, label, plain, shadow, neon, pop) into a style.
void applyTextPreset(TextStyle& style, std::string_view preset);
// The preset a style shows as.
std::string textPresetOf(const TextStyle& style);

class TextStylePanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: id, label, pressed.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)
    // Each entry: color, pressed.
    Q_PROPERTY(QVariantList colors READ colors NOTIFY changed)
    // Each entry: label, icon, y, pressed.
    Q_PROPERTY(QVariantList positions READ positions NOTIFY changed)
    Q_PROPERTY(bool bold READ bold NOTIFY changed)
    Q_PROPERTY(double size READ size NOTIFY changed) // thousandths of the frame
  public:
    using PanelModel::PanelModel;
    QVariantList presets() const;
    QVariantList colors() const;
    QVariantList positions() const;
    bool bold() const;
    double size() const;

    Q_INVOKABLE QString formatSize(double position) const;
    Q_INVOKABLE void choosePreset(const QString& id);
    Q_INVOKABLE void chooseColor(const QString& hex);
    Q_INVOKABLE void choosePosition(double y);
    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void setSize(double position);

  protected:
    bool fits(const Project& project, const Item& item) const override;
};

} // namespace ruvo
