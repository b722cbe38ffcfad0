#pragma once

// The animation, transition and transform panels. Interface thread only.

#include "panel_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace ruvo {

class AnimPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    // "in" or "out": the slot the panel edits.
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY changed)
    Q_PROPERTY(bool hasExit READ hasExit NOTIFY changed)
    // The slot's animation id, "" when it is empty.
    Q_PROPERTY(QString current READ current NOTIFY changed)
    // Roles: id, label; the tab's catalog, "type" only for texts.
    Q_PROPERTY(ruvo::RowModel* animations READ animationsRows CONSTANT)
    Q_PROPERTY(double duration READ duration NOTIFY changed) // seconds
    Q_PROPERTY(double longest READ longest NOTIFY changed)   // seconds
  public:
    using PanelModel::PanelModel;
    QString tab() const { return m_exit ? QStringLiteral("out") : QStringLiteral("in"); }
    void setTab(const QString& tab);
    bool hasEntry() const;
    bool hasExit() const;
    QString current() const;
    QVariantList animations() const;
    RowModel* animationsRows() {
        return listed(m_animationsRows, [this] { return animations(); });
    }
    double duration() const;
    double longest() const;

    Q_INVOKABLE QString formatDuration(double seconds) const;
    // A tile preview's pose at a point of its loop (0 to 1): dx, dy (half
    // the tile), s, r, a; the exit tab plays the motion backwards.
    Q_INVOKABLE QVariantMap preview(const QString& id, double loop) const;
    // "" empties the slot.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void setDuration(double seconds);

  protected:
    bool fits(const Project& project, const Item& item) const override;

  private:
    const std::optional<TimedLook>* slot() const;
    bool m_exit = false;
    RowModel* m_animationsRows = nullptr;
};

class TransitionPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current NOTIFY changed)
    // Roles: id, label.
    Q_PROPERTY(ruvo::RowModel* transitions READ transitionsRows CONSTANT)
    Q_PROPERTY(double duration READ duration NOTIFY changed) // seconds
    Q_PROPERTY(double longest READ longest NOTIFY changed)   // seconds
  public:
    using PanelModel::PanelModel;
    QString current() const;
    QVariantList transitions() const;
    RowModel* transitionsRows() {
        return listed(m_transitionsRows, [this] { return transitions(); });
    }
    double duration() const;
    double longest() const;

    Q_INVOKABLE QString formatDuration(double seconds) const;
    // A tile preview's upper layer at a point of its loop (0 to 1): x, y
    // (fractions of the tile), opacity, scale, rotation, and flash (the
    // black or white over both).
    Q_INVOKABLE QVariantMap preview(const QString& id, double loop) const;
    // "" removes the transition.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void setDuration(double seconds);
    Q_INVOKABLE void applyToAll();

  protected:
    // A main-track item with a next one: the junction it starts.
    bool fits(const Project& project, const Item& item) const override;

  private:
    RowModel* m_transitionsRows = nullptr;
};

class TransformPanel : public PanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)   // percent
    Q_PROPERTY(double size READ size NOTIFY changed)         // percent
    Q_PROPERTY(double rotation READ rotation NOTIFY changed) // degrees
    Q_PROPERTY(bool isMedia READ isMedia NOTIFY changed)
    Q_PROPERTY(bool flipped READ flipped NOTIFY changed)
  public:
    using PanelModel::PanelModel;
    double opacity() const;
    double size() const;
    double rotation() const;
    bool isMedia() const;
    bool flipped() const;

    Q_INVOKABLE QString formatOpacity(double position) const;
    Q_INVOKABLE QString formatSize(double position) const;
    Q_INVOKABLE QString formatRotation(double position) const;
    Q_INVOKABLE void setOpacity(double position);
    Q_INVOKABLE void setSize(double position);
    Q_INVOKABLE void setRotation(double position);
    Q_INVOKABLE void turnQuarter();
    Q_INVOKABLE void toggleFlip();
    Q_INVOKABLE void reset();

  protected:
    bool fits(const Project& project, const Item& item) const override;

  private:
    const Transform* transform() const;
    void changeTransform(Apply how, const std::function<void(Transform&)>& change);
};

} // namespace ruvo
