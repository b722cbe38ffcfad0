/*
 * Holds the panel's choices of language, style and position and turns its controls into preference
 * writes, project edits and job calls. open fills the choices from the preferences and then from
 * existing subtitles. Choosing a style or position stores it and also changes the subtitles
 * already present, while a language only counts at the next generation. Values read from the
 * project are computed on each call and announced through the store subscription.
 */
#include "captions_panel_model.h"

#include "caption_building.h"
#include "captions_preferences.h"
#include "counted.h"
#include "subtitle_edits.h"

#include <QVariantMap>

namespace ruvo::captions {

CaptionsPanelModel::CaptionsPanelModel(EditorStore& store, CaptionsJob& job, QObject* parent)
    : QObject(parent), m_store(store), m_job(job) {
    m_subscription = m_store.subscribe([this] { emit projectChanged(); });
    open();
}

CaptionsPanelModel::~CaptionsPanelModel() = default;

// A null variant stands for detection here, in the languages list and in chooseLanguage, so the
// value can pass between them unchanged.
QVariant CaptionsPanelModel::language() const {
    return m_language ? QVariant(QString::fromStdString(*m_language)) : QVariant();
}

int CaptionsPanelModel::pressedPositionIndex() const {
    const auto index = pressedPosition(m_y);
    return index ? static_cast<int>(*index) : -1;
}

QVariantList CaptionsPanelModel::languages() const {
    QVariantList list;
    for (const Language& language : captionLanguages)
        list.push_back(QVariantMap{
            {"id", language.id ? QVariant(QString::fromLatin1(language.id)) : QVariant()},
            {"label", QString::fromUtf8(language.label)}});
    return list;
}

QVariantList CaptionsPanelModel::presets() const {
    QVariantList list;
    // Preset ids and labels are string views, so their sizes are passed along instead of relying
    // on a terminating zero.
    for (const CaptionPreset& preset : captionPresets)
        list.push_back(QVariantMap{
            {"id", QString::fromUtf8(preset.id.data(), static_cast<qsizetype>(preset.id.size()))},
            {"label",
             QString::fromUtf8(preset.label.data(), static_cast<qsizetype>(preset.label.size()))}});
    return list;
}

QVariantList CaptionsPanelModel::positions() const {
    QVariantList list;
    for (const Position& position : captionPositions)
        list.push_back(QVariantMap{{"y", position.y},
                                   {"icon", QString::fromLatin1(position.icon)},
                                   {"label", QString::fromUtf8(position.label)}});
    return list;
}

bool CaptionsPanelModel::hasSubtitles() const {
    return m_store.project() && !subtitleItems(**m_store.project()).empty();
}

QString CaptionsPanelModel::countText() const {
    if (!m_store.project()) return {};
    const auto count = static_cast<qsizetype>(subtitleItems(**m_store.project()).size());
    return counted(count, QStringLiteral("subtítulo"), QStringLiteral("subtítulos")) +
           QStringLiteral(" · toca uno en el timeline para corregirlo");
}

// Looks only at the project, not at whether a job is running.
bool CaptionsPanelModel::canGenerate() const {
    return m_store.project() && hasSoundMedia(**m_store.project());
}

QString CaptionsPanelModel::generateLabel() const {
    return hasSubtitles() ? QStringLiteral("Volver a generar")
                          : QStringLiteral("Generar subtítulos");
}

// The first subtitle speaks for all of them in style and height. The language stays the remembered
// one, and nothing read from the subtitles is written back to the preferences.
void CaptionsPanelModel::open() {
    const CaptionsPreferences remembered = readCaptionsPreferences();
    m_language = remembered.language;
    m_style = QString::fromStdString(remembered.style);
    m_y = remembered.y;
    if (m_store.project()) {
        const auto items = subtitleItems(**m_store.project());
        if (!items.empty()) {
            m_style = QString::fromStdString(detectCaptionPreset(items.front()->style));
            m_y = items.front()->transform.y;
        }
    }
    emit choicesChanged();
}

void CaptionsPanelModel::chooseLanguage(const QVariant& language) {
    m_language.reset();
    if (language.isValid() && !language.isNull()) m_language = language.toString().toStdString();
    rememberLanguage(m_language);
    emit choicesChanged();
}

void CaptionsPanelModel::chooseStyle(const QString& style) {
    m_style = style;
    rememberStyle(style.toStdString());
    emit choicesChanged();
    // Without subtitles no edit is made, so the choice is only remembered. The preset is captured
    // as a string of its own, independent of the argument.
    if (hasSubtitles())
        m_store.edit([preset = style.toStdString()](Project& project) {
            restyleSubtitles(project, preset);
        });
}

// Follows the same order as chooseStyle: remember, announce, then move existing subtitles. A
// height that matches no chip is kept as well, and pressedPositionIndex then gives -1.
void CaptionsPanelModel::choosePosition(double y) {
    m_y = y;
    rememberPosition(y);
    emit choicesChanged();
    if (hasSubtitles()) m_store.edit([y](Project& project) { repositionSubtitles(project, y); });
}

void CaptionsPanelModel::generate() {
    if (!canGenerate()) return;
    m_job.startCaptions(language(), m_style, m_y);
}

void CaptionsPanelModel::downloadModelAgain() {
    // Tested before the model is deleted, not just inside generate; otherwise a project without
    // sound would lose the cached files and start no download.
    if (!canGenerate()) return;
    // Has to come before generate, because forgetModel cancels the current job and would cancel
    // the new one too.
    m_job.forgetModel();
    generate();
}

void CaptionsPanelModel::deleteSubtitles() {
    // The namespace is spelled out because the member of the same name hides the free function.
    m_store.edit([](Project& project) { captions::deleteSubtitles(project); });
}

} // namespace ruvo::captions
