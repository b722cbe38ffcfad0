/*
 * Brings together the open project, the captions job and the check of the recogniser for the
 * captions panel. setEditing takes them from the editing controller and builds m_model anew;
 * changes in the model, job or runtime are passed on as shownChanged, which makes the panel read
 * percent, fill, unavailable and canGenerate again. Generating goes through m_model, while
 * removing pauses edits the store directly and saving subtitles works on a snapshot. The free
 * functions hold the wording and rounding and need no controller.
 */
#include "captions_panel_controller.h"

#include "caption_building.h"
#include "counted.h"
#include "edit_pauses.h"
#include "editing_controller.h"
#include "file_service.h"
#include "save_dialog.h"
#include "subtitle_files.h"

#include <QFile>
#include <QVariantMap>

#include <cmath>

namespace ruvo {

namespace {

// Reads the path's bytes in the encoding Qt uses for file names, so accented names show correctly.
QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

} // namespace

// k is a fraction: 0.374 in the listen phase gives "37%".
QString runningPercent(const QString& phase, double k, const QString& detail) {
    if (phase != QLatin1String("listen") && detail.isEmpty()) return {};
    return QString::number(std::lround(k * 100)) + u'%';
}

double runningFill(const QString& phase, double k) {
    if (phase == QLatin1String("audio")) return 0.04;
    // Rounded to whole percents like the text, so bar and number agree: 0.374 fills 0.37, and 0.02
    // is lifted to 0.04. Only the lower end is bounded here.
    return std::max(4.0, static_cast<double>(std::lround(k * 100))) / 100;
}

QVariantList captionStyleTiles() {
    struct Look {
        std::string_view id;
        int size;
        int wordSize;
        const char* fill;
        const char* word;
        bool outline;
        const char* box;
        const char* glow;
    };
    // Matched to the presets by id, so the order of these rows does not matter. A preset without a
    // row here gets no tile.
    static constexpr Look looks[] = {
        {"karaoke", 15, 15, "#FFFFFF", "#FFE14D", true, "", ""},
        {"highlight", 15, 15, "#FFFFFF", "#FFFFFF", true, "#2F6BFF", ""},
        {"pop", 17, 20, "#FFFFFF", "#22D3FF", true, "", ""},
        {"classic", 15, 15, "#FFFFFF", "#FFFFFF", true, "", ""},
        {"box", 15, 15, "#FFFFFF", "#22D3FF", false, "", ""},
        {"neon", 15, 15, "#E8FDFF", "#22D3FF", false, "", "#22D3FF"},
    };
    QVariantList tiles;
    for (const captions::CaptionPreset& preset : captions::captionPresets)
        for (const Look& look : looks)
            if (look.id == preset.id)
                tiles.push_back(QVariantMap{
                    {"id", QString::fromUtf8(preset.id.data(), qsizetype(preset.id.size()))},
                    {"label",
                     QString::fromUtf8(preset.label.data(), qsizetype(preset.label.size()))},
                    {"size", look.size},
                    {"wordSize", look.wordSize},
                    {"fill", QString::fromLatin1(look.fill)},
                    {"word", QString::fromLatin1(look.word)},
                    {"outline", look.outline},
                    {"box", QString::fromLatin1(look.box)},
                    {"glow", QString::fromLatin1(look.glow)}});
    return tiles;
}

QString pausesRemovedMessage(int pauses, double seconds) {
    // The rounded value, not the given one, decides on the decimal: 3.24 shows as "3,2" and 12.4
    // as "12", while 9.96 rounds to 10 and shows as "10", without ",0".
    const double shown = seconds < 10 ? std::round(seconds * 10) / 10 : std::round(seconds);
    const QString amount =
        QString::number(shown, 'f', shown == std::floor(shown) ? 0 : 1).replace(u'.', u',');
    return QStringLiteral("Quitamos %1 (%2 s).")
        .arg(counted(pauses, QStringLiteral("pausa"), QStringLiteral("pausas")), amount);
}

CaptionsPanelController::CaptionsPanelController(QObject* parent) : QObject(parent) {}

CaptionsPanelController::~CaptionsPanelController() = default;

void CaptionsPanelController::setEditing(EditingController* editing) {
    if (editing == m_editing) return;
    m_editing = editing;
    // The model was built on the previous store and job, so it goes before they are replaced.
    m_model.reset();
    takeCaptions(editing && editing->captions() ? *editing->captions() : ProgramCaptions{});
    // Without both a project and a job there is no model, and canGenerate is then false.
    if (m_editing && m_captions.job) {
        m_model =
            std::make_unique<captions::CaptionsPanelModel>(m_editing->store(), *m_captions.job);
        connect(m_model.get(), &captions::CaptionsPanelModel::projectChanged, this,
                &CaptionsPanelController::shownChanged);
    }
    // job and model notify through editingChanged and the derived values through shownChanged, so
    // both are needed.
    emit editingChanged();
    emit shownChanged();
}

// Drops the connections to the old job and runtime before storing the new ones. Otherwise the old
// ones would go on signalling here, and a job handed over a second time would be connected twice.
void CaptionsPanelController::takeCaptions(ProgramCaptions captions) {
    if (m_captions.job) disconnect(m_captions.job, nullptr, this, nullptr);
    if (m_captions.runtime) disconnect(m_captions.runtime, nullptr, this, nullptr);
    m_captions = std::move(captions);
    if (m_captions.job)
        connect(m_captions.job, &captions::CaptionsJob::stateChanged, this,
                &CaptionsPanelController::shownChanged);
    if (m_captions.runtime)
        connect(m_captions.runtime, &CaptionsRuntime::checkedChanged, this,
                &CaptionsPanelController::shownChanged);
}

QString CaptionsPanelController::percent() const {
    if (!job()) return {};
    return runningPercent(job()->phase(), job()->k(), job()->detail());
}

double CaptionsPanelController::fill() const {
    return job() ? runningFill(job()->phase(), job()->k()) : 0;
}

QString CaptionsPanelController::unavailable() const {
    const CaptionsRuntime* runtime = m_captions.runtime;
    // A check that has not finished counts as no failure, so canGenerate does not wait for it.
    if (!runtime || !runtime->checked() || runtime->failure().isEmpty()) return {};
    return QStringLiteral("Los subtítulos automáticos no funcionan en este equipo: ") +
           runtime->failure();
}

bool CaptionsPanelController::canGenerate() const {
    return m_model && m_model->canGenerate() && unavailable().isEmpty();
}

void CaptionsPanelController::generate() {
    // The check also covers a null m_model, so a call from QML with no project open does nothing.
    if (canGenerate()) m_model->generate();
}

void CaptionsPanelController::downloadModelAgain() {
    if (canGenerate()) m_model->downloadModelAgain();
}

// The ruvo:: picks the free function, which this member's name hides. `result` is filled inside
// the edit and read right after it, so this relies on edit running the function before it returns.
void CaptionsPanelController::removePauses(double seconds) {
    if (!m_editing) return;
    PauseCuts result;
    m_editing->store().edit(
        [&](Project& project) { result = ruvo::removePauses(project, toMicros(seconds)); });
    if (result.cuts.empty()) {
        m_editing->toast().show(QStringLiteral("No hay pausas tan largas entre las palabras."));
        return;
    }
    m_editing->toast().show(
        pausesRemovedMessage(static_cast<int>(result.cuts.size()), result.removed / kSecond));
}

void CaptionsPanelController::saveSubtitles() {
    if (!m_editing || !m_editing->store().project()) return;
    // Holds the project as it is now: edits made while the dialog is open do not reach the file.
    const Snapshot project = *m_editing->store().project();
    const std::filesystem::path start =
        m_captions.saveFolder / captions::subtitleFileName(*project, captions::SubtitleFormat::Srt);
    // The callback keeps only a reference, so the toast must outlive the dialog.
    Toast& toast = m_editing->toast();
    host::SaveDialog::ask(
        nullptr, QStringLiteral("Guardar subtítulos"), start,
        {{QStringLiteral("Subtítulos SRT"), {QStringLiteral("*.srt")}},
         {QStringLiteral("Subtítulos WebVTT"), {QStringLiteral("*.vtt")}}},
        [project, &toast](std::optional<std::filesystem::path> chosen) {
            // No path means that nothing was chosen, so nothing is written or said.
            if (!chosen) return;
            // The chosen name decides the format, not the dialog's filter: ".vtt" gives WebVTT,
            // and another extension or none gives SRT.
            const auto format = chosen->extension() == ".vtt" ? captions::SubtitleFormat::WebVtt
                                                              : captions::SubtitleFormat::Srt;
            const std::string text = captions::subtitleFile(*project, format);
            try {
                // The user picked this file: it is written wherever it lies,
                // whole or not at all, and a failure says which file and why.
                host::FileService({chosen->parent_path()}).writeTextFile(*chosen, text);
            } catch (const std::exception& e) {
                toast.showError(QStringLiteral("No se pudieron guardar los subtítulos: ") +
                                QString::fromUtf8(e.what()));
                // Leaves before the toast below, so a failed write is not also announced as saved.
                return;
            }
            toast.show(QStringLiteral("Subtítulos guardados: ") + qtPath(chosen->filename()));
        });
}

} // namespace ruvo
