#pragma once

// The decisions of the captions panel: the choices it opens with, which
// chip is pressed, what the generate button says and allows, and the
// edits its controls make. The panel's QML binds to these properties and
// calls these intents only.
//
// Interface thread only.

#include "captions_job.h"
#include "editor_store.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace ruvo::captions {

class CaptionsPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant language READ language NOTIFY choicesChanged) // an id, or null: detect
    Q_PROPERTY(QString style READ style NOTIFY choicesChanged)
    Q_PROPERTY(double y READ y NOTIFY choicesChanged)
    // Index into positions of the pressed chip; -1 when none is.
    Q_PROPERTY(int pressedPosition READ pressedPositionIndex NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT) // {id, label}
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)     // {id, label}
    Q_PROPERTY(QVariantList positions READ positions CONSTANT) // {y, icon, label}
    Q_PROPERTY(bool hasSubtitles READ hasSubtitles NOTIFY projectChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY projectChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY projectChanged)
    Q_PROPERTY(QString generateLabel READ generateLabel NOTIFY projectChanged)

  public:
    CaptionsPanelModel(EditorStore& store, CaptionsJob& job, QObject* parent = nullptr);
    ~CaptionsPanelModel() override;

    QVariant language() const;
    QString style() const { return m_style; }
    double y() const { return m_y; }
    int pressedPositionIndex() const;
    QVariantList languages() const;
    QVariantList presets() const;
    QVariantList positions() const;
    bool hasSubtitles() const;
    QString countText() const;
    bool canGenerate() const;
    QString generateLabel() const;

    // The choices of a panel being opened: remembered ones, or those of the
    // existing subtitles for style and position.
    Q_INVOKABLE void open();
    Q_INVOKABLE void chooseLanguage(const QVariant& language);
    Q_INVOKABLE void chooseStyle(const QString& style);
    Q_INVOKABLE void choosePosition(double y);
    Q_INVOKABLE void generate();
    // Deletes the cached model files and generates again, which downloads
    // them afresh.
    Q_INVOKABLE void downloadModelAgain();
    Q_INVOKABLE void deleteSubtitles();

  signals:
    void choicesChanged();
    void projectChanged();

  private:
    EditorStore& m_store;
    CaptionsJob& m_job;
    StoreSubscription m_subscription;
    std::optional<std::string> m_language;
    QString m_style;
    double m_y = 0.5;
};

} // namespace ruvo::captions
