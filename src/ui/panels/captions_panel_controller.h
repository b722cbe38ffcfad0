#pragma once

// The captions panel's hold on the program's captions while it is open:
// the one job, the panel's choices over the open project, whether the
// recogniser can run on this machine, how a running job is shown, and the
// subtitles saved as a subtitle file. Interface thread only.

#include "captions_runtime.h"
#include "captions_types.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>

namespace ruvo {

class EditingController;

// What the program has for the captions panel, handed down by the editor
// session through the editing controller. A panel without them shows
// nothing to do.
struct ProgramCaptions {
    captions::CaptionsJob* job = nullptr;
    const CaptionsRuntime* runtime = nullptr;
    std::filesystem::path saveFolder; // where the save dialog starts
};

// The head line's right side while running: "37%" in the listen phase or
// with a detail, otherwise nothing.
QString runningPercent(const QString& phase, double k, const QString& detail);
// How full the progress bar is, 0 to 1: 4 % while preparing the audio, then
// the progress, never under 4 %.
double runningFill(const QString& phase, double k);

// The style tiles in preset order, each {id, label, size, wordSize, fill,
// word, outline, box, glow}: how its "Hola tú" preview is drawn (sizes in
// px, colours as "#RRGGBB", "" for none).
QVariantList captionStyleTiles();

// The toast after "Quitar silencios": "Quitamos 14 pausas (23 s)."; under
// 10 s the seconds keep one decimal.
QString pausesRemovedMessage(int pauses, double seconds);

class CaptionsPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::EditingController* editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(ruvo::captions::CaptionsJob* job READ job NOTIFY editingChanged)
    // Null until the editing controller is given.
    Q_PROPERTY(ruvo::captions::CaptionsPanelModel* model READ model NOTIFY editingChanged)
    Q_PROPERTY(QString percent READ percent NOTIFY shownChanged)
    Q_PROPERTY(double fill READ fill NOTIFY shownChanged)
    // The line saying the captions cannot run here; "" when they can or
    // while that is being found out.
    Q_PROPERTY(QString unavailable READ unavailable NOTIFY shownChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY shownChanged)
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
  public:
    explicit CaptionsPanelController(QObject* parent = nullptr);
    ~CaptionsPanelController() override;

    EditingController* editing() const { return m_editing; }
    void setEditing(EditingController* editing);
    captions::CaptionsJob* job() const { return m_captions.job; }
    captions::CaptionsPanelModel* model() const { return m_model.get(); }
    QString percent() const;
    double fill() const;
    QString unavailable() const;
    bool canGenerate() const;
    QVariantList tiles() const { return captionStyleTiles(); }

    Q_INVOKABLE void generate();
    // After model files that stayed damaged: deletes them all and generates
    // again, downloading them afresh.
    Q_INVOKABLE void downloadModelAgain();
    // Asks where to save the subtitles as SRT or WebVTT and writes them there.
    Q_INVOKABLE void saveSubtitles();
    // Cuts every pause between the subtitle words longer than `seconds` out
    // of the main lane in one edit, and says how much went.
    Q_INVOKABLE void removePauses(double seconds);

  signals:
    void editingChanged();
    void shownChanged();

  private:
    void takeCaptions(ProgramCaptions captions);

    ProgramCaptions m_captions;
    EditingController* m_editing = nullptr;
    std::unique_ptr<captions::CaptionsPanelModel> m_model;
};

} // namespace ruvo
