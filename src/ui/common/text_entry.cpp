/*
 * Finds what an edit inserted by comparing the old and new text from both ends, and cuts only that
 * run. TextEntry passes each proposal through this and stores the text and caret together before
 * signalling.
 */
#include "text_entry.h"

#include <algorithm>

namespace ruvo {

LimitedEdit limitEdit(const QString& before, const QString& after, int limit) {
    if (after.size() <= limit) return {after, int(after.size())};
    // The inserted run is what lies between the common start and end.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stopping at shorter - prefix keeps the two ends from overlapping: from aa to aaa the prefix
    // is 2 and the suffix 0.
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype kept = before.size() - prefix - suffix; // of `before`, between them
    // Here kept counts the replaced units of the old text. With a limit of 6, abcd becoming
    // abXYZcd leaves room for 2, giving abXYcd with the caret at 4.
    const qsizetype room = std::max<qsizetype>(0, limit - (before.size() - kept));
    QString inserted = after.mid(prefix, after.size() - prefix - suffix).left(room);
    if (!inserted.isEmpty() && inserted.back().isHighSurrogate()) inserted.chop(1);
    const QString text = after.left(prefix) + inserted + after.right(suffix);
    if (text.size() > limit) return {before, int(prefix)}; // the text was too long already
    return {text, int(prefix + inserted.size())};
}

QString trimEntry(const QString& text) {
    return text.trimmed();
}

void TextEntry::setInitialText(const QString& text) {
    m_initialText = text;
    m_text = text.left(kTextEntryLimit);
    // The cut may have split a surrogate pair, so a high half left at the end is dropped.
    if (m_text.size() == kTextEntryLimit && m_text.back().isHighSurrogate()) m_text.chop(1);
    m_cursor = int(m_text.size());
    emit initialTextChanged();
    emit textChanged();
}

QString TextEntry::title() const {
    return m_initialText.isEmpty() ? QStringLiteral("Agregar texto")
                                   : QStringLiteral("Editar texto");
}

void TextEntry::propose(const QString& next) {
    const LimitedEdit edit = limitEdit(m_text, next);
    m_text = edit.text;
    m_cursor = edit.cursor;
    emit textChanged();
}

} // namespace ruvo
