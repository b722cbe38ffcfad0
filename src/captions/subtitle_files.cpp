#include "subtitle_files.h"

#include "subtitle_edits.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace ruvo::captions {

namespace {

using Millis = long long;

// Cue times are whole milliseconds, the files' own unit: two times are
// apart only when their milliseconds differ.
Millis millisOf(Micros us) {
    return static_cast<Millis>(roundHalfUp(std::max<Micros>(0, us) / 1000));
}

struct Cue {
    Millis start;
    Millis end;
    QStringList lines;
    const TextItem* item; // the timed words' owner; null for a merged cue
};

// "00:01:02,345" for SRT, "00:01:02.345" for WebVTT.
std::string timestamp(Millis ms, char separator) {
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

// One frame of the project, so that an item of no length still shows.
Millis frameMillis(const Project& project) {
    const double fps = project.canvas.fps > 0 ? project.canvas.fps : 30;
    return std::max<Millis>(1, static_cast<Millis>(roundHalfUp(1000 / fps)));
}

// The subtitles with text as cues in time order, each lasting at least one
// frame: a cue must end after it starts.
std::vector<Cue> cuesOf(const Project& project) {
    std::vector<Cue> cues;
    const Millis frame = frameMillis(project);
    for (const TextItem* item : subtitleItems(project)) {
        QStringList lines = linesOf(item->text);
        if (lines.isEmpty()) continue;
        const Millis start = millisOf(item->start);
        const Millis end = std::max(millisOf(item->start + item->duration), start + frame);
        cues.push_back({start, end, std::move(lines), item});
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return cues;
}

// SRT has no overlapping cues: subtitles that start together become one cue
// with both texts, and every cue ends where the next one starts.
std::vector<Cue> withoutOverlaps(std::vector<Cue> cues) {
    std::vector<Cue> out;
    for (Cue& cue : cues) {
        if (!out.empty() && out.back().start == cue.start) {
            out.back().lines += cue.lines;
            out.back().end = std::max(out.back().end, cue.end);
            out.back().item = nullptr;
            continue;
        }
        if (!out.empty()) out.back().end = std::min(out.back().end, cue.start);
        out.push_back(std::move(cue));
    }
    return out;
}

// The cue text with a timestamp tag before every word but the first, when
// the words still match the text one to one (as the highlight requires). A
// tag must come after the cue's start and the tag before it, and before the
// cue's end: a word whose tag would not is shown with the word before it.
QString vttText(const Cue& cue) {
    if (!cue.item || !cue.item->words || cue.lines.size() != 1)
        return escaped(cue.lines.join(u'\n'));
    const std::vector<Word>& words = *cue.item->words;
    const QStringList pieces = cue.lines.front().split(QChar(' '), Qt::SkipEmptyParts);
    if (pieces.size() != static_cast<qsizetype>(words.size())) return escaped(cue.lines.front());
    QString out = escaped(pieces.front());
    Millis last = cue.start;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const Millis at = millisOf(cue.item->start + words[static_cast<std::size_t>(i)].start);
        out += u' ';
        if (at > last && at < cue.end) {
            out += QStringLiteral("<%1>").arg(QString::fromStdString(timestamp(at, '.')));
            last = at;
        }
        out += escaped(pieces[i]);
    }
    return out;
}

} // namespace

std::string subtitleFile(const Project& project, SubtitleFormat format) {
    std::string out;
    if (format == SubtitleFormat::Srt) {
        int number = 1;
        for (const Cue& cue : withoutOverlaps(cuesOf(project))) {
            out += std::to_string(number++) + "\r\n";
            out += timestamp(cue.start, ',') + " --> " + timestamp(cue.end, ',') + "\r\n";
            out += cue.lines.join(QStringLiteral("\r\n")).toStdString() + "\r\n\r\n";
        }
        return out;
    }
    out = "WEBVTT\n\n";
    for (const Cue& cue : cuesOf(project)) {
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
