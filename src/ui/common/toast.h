#pragma once

// At most one transient message on screen. Showing one replaces the current
// one and starts its hide timer (8000 ms for errors, 4000 ms otherwise); a
// timer hides only the toast it was started for. Interface thread only.

#include "restartable_timer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace ruvo {

class Toast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(ruvo::Toast::Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
  public:
    enum class Kind { Info, Error };
    Q_ENUM(Kind)
    struct Action {
        QString label;
        std::function<void()> run;
    };

    explicit Toast(std::unique_ptr<RestartableTimer> timer = std::make_unique<QtRestartableTimer>(),
                   QObject* parent = nullptr);

    void show(const QString& text, Kind kind = Kind::Info, std::optional<Action> action = {});
    void showError(const QString& text) { show(text, Kind::Error); }

    Q_INVOKABLE void hide();
    // Runs the action's command, then hides the toast.
    Q_INVOKABLE void runAction();

    bool visible() const { return m_visible; }
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    QString actionLabel() const { return m_action ? m_action->label : QString(); }
    // The action button shows only for a toast with an action.
    bool hasAction() const { return m_action.has_value(); }

    // The pill's widths in a layer `available` wide (negative when there is none):
    // at most 92 % of it and never over 520, hugging its text and button
    // with 16 px either side; the text wraps within what the button leaves.
    Q_INVOKABLE double maxWidth(double available) const;
    Q_INVOKABLE double pillWidth(double available, double contentWidth) const;
    Q_INVOKABLE double textWidth(double available, double textWidth, double actionWidth) const;

  signals:
    void changed();

  private:
    std::unique_ptr<RestartableTimer> m_timer;
    bool m_visible = false;
    QString m_text;
    Kind m_kind = Kind::Info;
    std::optional<Action> m_action;
    unsigned m_generation = 0;
};

} // namespace ruvo
