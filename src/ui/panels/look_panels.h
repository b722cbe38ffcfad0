#pragma once

// The filter, adjust and effects panels of a visual clip. Interface thread
// only.

#include "panel_model.h"

#include <QVariantList>

namespace ruvo {

class FilterPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // The clip's filter id, "" for none.
    Q_PROPERTY(QString current READ current NOTIFY changed)
    // Intensity in percent, 0 to 100.
    Q_PROPERTY(double intensity READ intensity NOTIFY changed)
    // The clip's asset, whose thumbnail the tiles show.
    Q_PROPERTY(QString assetId READ assetId NOTIFY changed)
    Q_PROPERTY(QString thumb READ thumb NOTIFY changed)
    // Roles: id, label (the presets in table order).
    Q_PROPERTY(ruvo::RowModel* filters READ filtersRows CONSTANT)
  public:
    using PanelModel::PanelModel;
    QString current() const;
    double intensity() const;
    QString assetId() const;
    QString thumb() const;
    QVariantList filters() const;
    RowModel* filtersRows() {
        return listed(m_filtersRows, [this] { return filters(); });
    }

    Q_INVOKABLE QString formatIntensity(double position) const;
    // "" removes the filter.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void setIntensity(double position);
    Q_INVOKABLE void applyToAll();

  protected:
    bool fits(const Project& project, const Item& item) const override;

  private:
    RowModel* m_filtersRows = nullptr;
};

class AdjustPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // Roles: key, label, dot (a non-zero value), pressed.
    Q_PROPERTY(ruvo::RowModel* keys READ keysRows CONSTANT)
    Q_PROPERTY(QString currentKey READ currentKey NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(double minimum READ minimum NOTIFY changed)
    Q_PROPERTY(bool canReset READ canReset NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    QVariantList keys() const;
    RowModel* keysRows() {
        return listed(m_keysRows, [this] { return keys(); });
    }
    QString currentKey() const { return m_key; }
    double position() const;
    double minimum() const;
    bool canReset() const;

    Q_INVOKABLE QString format(double position) const;
    Q_INVOKABLE void selectKey(const QString& key);
    Q_INVOKABLE void setPosition(double position);
    Q_INVOKABLE void reset();

  protected:
    bool fits(const Project& project, const Item& item) const override;

  private:
    QString m_key = QStringLiteral("brightness");
    RowModel* m_keysRows = nullptr;
};

class EffectPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // The first effect's id, "" when there is none.
    Q_PROPERTY(QString current READ current NOTIFY changed)
    // Roles: id, label, glyph.
    Q_PROPERTY(ruvo::RowModel* effects READ effectsRows CONSTANT)
  public:
    using PanelModel::PanelModel;
    QString current() const;
    QVariantList effects() const;
    RowModel* effectsRows() {
        return listed(m_effectsRows, [this] { return effects(); });
    }

    // "" empties the list.
    Q_INVOKABLE void choose(const QString& id);

  protected:
    bool fits(const Project& project, const Item& item) const override;

  private:
    RowModel* m_effectsRows = nullptr;
};

} // namespace ruvo
