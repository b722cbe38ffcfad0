/*
 * Turns recognised words into timed subtitle lines and gives them their looks. groupWords folds
 * the words into tokens, then walks them once, closing the growing line before a token that breaks
 * a limit or after one that ends a sentence or a long enough clause. buildSubtitleItems turns the
 * groups' seconds into microseconds and styles each item through applyCaptionPreset.
 * detectCaptionPreset reads a look back from the style fields, so the two preset functions have to
 * be changed together.
 */
#include "caption_building.h"

#include "factories.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace ruvo::captions {

namespace {

// Times are sums and differences of decimal seconds; a pause of exactly
// 0.5 s must not count as longer than 0.5 s.
constexpr double kSlack = 1e-9;
constexpr double kSentenceExtraDuration = 0.8;
constexpr int kSentenceExtraLength = 9;
constexpr double kMinGroup = 0.4;
constexpr double kShortGap = 0.3;
constexpr double kMinAfterCut = 0.2;
constexpr double kMinWord = 0.05;

// Goes by code point, not UTF-16 unit, so an emoji stored as a surrogate pair is judged by its
// real category. An empty text would give true; tokensOf drops those before asking.
bool isPunctuationOrSymbol(const QString& text) {
    for (const char32_t code : text.toUcs4()) {
        const auto category = QChar::category(code);
        const bool punctuation =
            category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
        const bool symbol = category >= QChar::Symbol_Math && category <= QChar::Symbol_Other;
        if (!punctuation && !symbol) return false;
    }
    return true;
}

// Looks past one closing quote, so a full stop inside the quotation still ends the sentence.
bool endsSentence(const QString& text) {
    QString rest = text;
    if (rest.endsWith(u'"') || rest.endsWith(QChar(0x00BB)) || rest.endsWith(QChar(0x201D)))
        rest.chop(1);
    return rest.endsWith(u'.') || rest.endsWith(u'?') || rest.endsWith(u'!') ||
           rest.endsWith(QChar(0x2026));
}

bool endsClause(const QString& text) {
    return text.endsWith(u',') || text.endsWith(u';') || text.endsWith(u':');
}

qsizetype utf16Length(const std::string& text) {
    return QString::fromStdString(text).size();
}

// A word of nothing but punctuation or symbols joins the token before it without moving that
// token's end: "hola" and "!" become "hola!". With no token before it, it stands alone. A word
// with no duration still gets 0.05 s.
std::vector<CaptionToken> tokensOf(const std::vector<RecognizedWord>& words) {
    std::vector<CaptionToken> tokens;
    for (const RecognizedWord& word : words) {
        const QString text = QString::fromStdString(word.text).trimmed();
        if (text.isEmpty()) continue;
        if (!tokens.empty() && isPunctuationOrSymbol(text)) {
            tokens.back().text += text.toStdString();
            continue;
        }
        tokens.push_back(
            {text.toStdString(), word.start, std::max(word.end, word.start + kMinWord)});
    }
    return tokens;
}

struct Line {
    std::vector<CaptionToken> tokens;
    qsizetype length = 0; // of the texts joined by single spaces, in UTF-16 units

    qsizetype lengthWith(const CaptionToken& token) const {
        return tokens.empty() ? utf16Length(token.text) : length + 1 + utf16Length(token.text);
    }
    std::string textWith(const CaptionToken& token) const {
        std::string text;
        for (const CaptionToken& t : tokens)
            text += t.text + ' ';
        return text + token.text;
    }
};

// The line must already hold a token, so a single word over the budget still gets a line of its
// own. A token ending a sentence has looser limits: with a budget of 30 and 2.8 s, it may bring
// the line to 39 characters and 3.6 s. The drawn width has no such allowance, and is measured
// last, only when the cheaper tests pass.
bool closesBefore(const Line& line, const CaptionToken& token, const LineRule& rule,
                  double maxDuration, double maxPause) {
    const bool sentence = endsSentence(QString::fromStdString(token.text));
    const double pause = token.start - line.tokens.back().end;
    const qsizetype lengthLimit = sentence ? rule.budget + kSentenceExtraLength : rule.budget;
    const double durationLimit = sentence ? maxDuration + kSentenceExtraDuration : maxDuration;
    return pause > maxPause + kSlack || line.lengthWith(token) > lengthLimit ||
           token.end - line.tokens.front().start > durationLimit + kSlack ||
           (rule.fits && !rule.fits(line.textWith(token)));
}

// Needs at least one token. A lone word from 1.0 to 1.1 s gives a group ending at 1.4, while the
// word keeps its own times.
CaptionGroup groupOf(std::vector<CaptionToken> tokens) {
    CaptionGroup group;
    group.start = tokens.front().start;
    group.end = std::max(tokens.back().end, group.start + kMinGroup);
    for (const CaptionToken& token : tokens) {
        if (!group.text.empty()) group.text += ' ';
        group.text += token.text;
    }
    group.words = std::move(tokens);
    return group;
}

void setStroke(TextStyle& style, double width) {
    style.stroke = Stroke{"#000000", width, {}};
}

} // namespace

std::vector<CaptionGroup> groupWords(const std::vector<RecognizedWord>& words, const LineRule& rule,
                                     double maxDuration, double maxPause) {
    std::vector<CaptionGroup> groups;
    Line line;
    const auto close = [&] {
        if (line.tokens.empty()) return;
        groups.push_back(groupOf(std::move(line.tokens)));
        line = Line{};
    };
    for (CaptionToken& token : tokensOf(words)) {
        if (!line.tokens.empty() && closesBefore(line, token, rule, maxDuration, maxPause)) close();
        // Comes before the push, because lengthWith adds no space only while the line is still
        // empty.
        line.length = line.lengthWith(token);
        const QString text = QString::fromStdString(token.text);
        line.tokens.push_back(std::move(token));
        // With a budget of 30, a comma closes the line at 15 characters but not at 14, so short
        // clauses stay together.
        if (endsSentence(text) || (endsClause(text) && line.length >= rule.budget * 0.5)) close();
    }
    close();
    // A group ending at 2.0 with the next starting at 2.2 is stretched to 2.2, so the caption does
    // not blink off; a gap of 0.3 s or more stays. A group running past the next start, as the 0.4
    // s minimum can make it, is cut back to it.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        CaptionGroup& group = groups[i];
        const double next = groups[i + 1].start;
        if (next - group.end < kShortGap - kSlack)
            group.end = std::max(group.start + kMinAfterCut, next);
        if (group.end > next) group.end = next;
    }
    return groups;
}

std::vector<TextItem> buildSubtitleItems(const std::vector<CaptionGroup>& groups,
                                         std::string_view preset, double y) {
    std::vector<TextItem> items;
    for (const CaptionGroup& group : groups) {
        const Micros start = toMicros(group.start);
        // Lasts at least 0.2 s, even where the next group's start cut the group shorter.
        const Micros duration = std::max<Micros>(200000, toMicros(group.end) - start);
        TextItem item = createTextItem(group.text, start, duration);
        item.isSubtitle = true;
        std::vector<Word> words;
        for (const CaptionToken& token : group.words)
            words.push_back({token.text,
                             std::max<Micros>(0, toMicros(token.start) - start),
                             std::max<Micros>(0, toMicros(token.end) - start),
                             {}});
        item.words = std::move(words);
        item.transform.y = y;
        applyCaptionPreset(item, preset);
        items.push_back(std::move(item));
    }
    return items;
}

void applyCaptionPreset(TextItem& item, std::string_view preset) {
    TextStyle& style = item.style;
    style.font = "Archivo";
    style.bold = true;
    style.italic = false;
    style.align = "center";
    style.size = 0.05;
    style.color = "#FFFFFF";
    // Clears what another preset may have set: a background left over from box would make
    // detectCaptionPreset answer box for a karaoke item.
    style.background.reset();
    style.shadow.reset();
    style.highlight.reset();
    setStroke(style, 0.12);
    if (preset == "karaoke") {
        style.highlight = Highlight{"#FFE14D", "color", {}};
    } else if (preset == "highlight") {
        style.highlight = Highlight{"#2F6BFF", "box", {}};
        setStroke(style, 0.08);
    } else if (preset == "pop") {
        style.size = 0.058;
        setStroke(style, 0.16);
        style.highlight = Highlight{"#22D3FF", "pop", {}};
    } else if (preset == "box") {
        style.stroke.reset();
        style.background = TextBox{"rgba(0,0,0,0.72)", 0.25, 0.3, {}};
        style.highlight = Highlight{"#22D3FF", "color", {}};
    } else if (preset == "neon") {
        style.stroke.reset();
        style.color = "#E8FDFF";
        style.shadow = TextShadow{"#22D3FF", 0.5, 0, 0, {}};
        style.highlight = Highlight{"#22D3FF", "color", {}};
    }
}

// The order matters: box and neon also carry a "color" highlight, so background and shadow are
// tested before the highlight. The highlight mode "box" belongs to the preset called highlight.
std::string detectCaptionPreset(const TextStyle& style) {
    if (style.background) return "box";
    if (style.shadow) return "neon";
    if (!style.highlight) return "classic";
    if (style.highlight->mode == "box") return "highlight";
    if (style.highlight->mode == "pop") return "pop";
    return "karaoke";
}

} // namespace ruvo::captions
