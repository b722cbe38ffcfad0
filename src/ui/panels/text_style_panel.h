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
    // Roles: id, label, pressed.
    Q_PROPERTY(ruvo::RowModel* presets READ presetsRows CONSTANT)
    // Roles: color, pressed.
    Q_PROPERTY(ruvo::RowModel* colors READ colorsRows CONSTANT)
    // Roles: label, icon, y, pressed.
    Q_PROPERTY(ruvo::RowModel* positions READ positionsRows CONSTANT)
    Q_PROPERTY(bool bold READ bold NOTIFY changed)
    Q_PROPERTY(double size READ size NOTIFY changed) // thousandths of the frame
  public:
    using PanelModel::PanelModel;
    QVariantList presets() const;
    RowModel* presetsRows() {
        return listed(m_presetsRows, [this] { return presets(); });
    }
    QVariantList colors() const;
    RowModel* colorsRows() {
        return listed(m_colorsRows, [this] { return colors(); });
    }
    QVariantList positions() const;
    RowModel* positionsRows() {
        return listed(m_positionsRows, [this] { return positions(); });
    }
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

  private:
    RowModel* m_presetsRows = nullptr;
    RowModel* m_colorsRows = nullptr;
    RowModel* m_positionsRows = nullptr;
};

} // namespace ruvo
