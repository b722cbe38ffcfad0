#include "subtitle_files.h"

#include "subtitle_edits.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace ruvo::captions {

namespace {

struct Cue {
    Micros start;
    Micros end;
    const TextItem* item;
};

// "00:01:02,345" for SRT, "00:01:02.345" for WebVTT.
std::string timestamp(Micros us, char separator) {
    const auto ms = static_cast<long long>(roundHalfUp(std::max<Micros>(0, us) / 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, separator, ms % 1000);
    return text;
}

// The text's lines without the blank ones, which would end a cue early.
QStringList linesOf(const std::string& text) {
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.push_back(trimmed);
    }
    return lines;
}

QString escaped(QString text) {
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// The cue text with a timestamp tag before every word but the first, when
// the words still match the text one to one (as the highlight requires).
QString vttText(const Cue& cue) {
    const TextItem& item = *cue.item;
    const QString text = QString::fromStdString(item.text);
    const QStringList pieces = text.split(QChar(' '), Qt::SkipEmptyParts);
    const bool timed = item.words && !text.contains(u'\n') &&
                       pieces.size() == static_cast<qsizetype>(item.words->size());
    if (!timed) return escaped(linesOf(item.text).join(u'\n'));
    QString out;
    Micros last = cue.start;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // Tags must lie inside the cue and never go back.
            const Micros at = std::clamp(cue.start + (*item.words)[i].start, last, cue.end);
            last = at;
            out += u' ' + QStringLiteral("<%1>").arg(QString::fromStdString(timestamp(at, '.')));
        }
        out += escaped(pieces[i]);
    }
    return out;
}

} // namespace

std::string subtitleFile(const Project& project, SubtitleFormat format) {
    std::vector<Cue> cues;
    for (const TextItem* item : subtitleItems(project))
        if (!linesOf(item->text).isEmpty())
            cues.push_back({item->start, item->start + item->duration, item});
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });

    std::string out;
    if (format == SubtitleFormat::Srt) {
        int number = 1;
        for (const Cue& cue : cues) {
            out += std::to_string(number++) + "\r\n";
            out += timestamp(cue.start, ',') + " --> " + timestamp(cue.end, ',') + "\r\n";
            out += linesOf(cue.item->text).join(QStringLiteral("\r\n")).toStdString() + "\r\n\r\n";
        }
        return out;
    }
    out = "WEBVTT\n\n";
    for (const Cue& cue : cues) {
        out += timestamp(cue.start, '.') + " --> " + timestamp(cue.end, '.') + "\n";
        out += vttText(cue).toStdString() + "\n\n";
    }
    return out;
}

std::string subtitleFileName(const Project& project, SubtitleFormat format) {
    QString name = QString::fromStdString(project.name).trimmed();
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (refused.contains(c) || c.unicode() < 32) c = u'_';
    if (name.isEmpty() || name.startsWith(u'.')) name = QStringLiteral("subtitulos");
    return name.toStdString() + (format == SubtitleFormat::Srt ? ".srt" : ".vtt");
}

} // namespace ruvo::captions
