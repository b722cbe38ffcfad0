/*
 * Turns the decoder's cross-attention into word times. jumpTimes normalises and smooths each head,
 * averages them into a cost matrix, and follows the path found by dynamicTimeWarp to see where
 * each token begins. timedWords groups the tokens into words, reads their start and end from those
 * times, and then joins punctuation to its neighbours. It needs one time more than there are text
 * tokens, because the extra one ends the last word.
 */
#include "word_alignment.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

const QString kOpening = QStringLiteral("\"'“¿¡([{-");
const QString kClosing = QStringLiteral("\"'.。,，!！?？:：”)]}、");
// QString puts this character in place of bytes that are not valid UTF-8, which is how
// unicodePieces notices an incomplete character.
constexpr char16_t kReplacement = 0xFFFD;

// Membership as a substring, so an empty text counts too.
const QString kAsciiPunctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

struct Piece {
    QString text;
    std::vector<int> tokens;
};

// Tokens grouped so that each group decodes to whole characters; a
// sequence that stays broken in the full text ends where it breaks.
std::vector<Piece> unicodePieces(const std::vector<int>& tokens, const BpeTokenizer& tokenizer) {
    const QString full = QString::fromStdString(tokenizer.decode(tokens));
    std::vector<Piece> pieces;
    Piece current;
    qsizetype offset = 0;
    for (const int token : tokens) {
        current.tokens.push_back(token);
        // The whole group is decoded again each time. If a character's bytes are split over two
        // tokens, the first decodes to a replacement character and is held back, and the second
        // completes it, so both end up in one piece.
        const QString decoded = QString::fromStdString(tokenizer.decode(current.tokens));
        const qsizetype broken = decoded.indexOf(QChar(kReplacement));
        if (broken < 0 ||
            (offset + broken < full.size() && full[offset + broken] == QChar(kReplacement))) {
            offset += decoded.size();
            current.text = decoded;
            pieces.push_back(std::move(current));
            current = Piece{};
        }
    }
    // Left-over tokens still form a piece, so the token counts of the pieces add up to the whole
    // text.
    if (!current.tokens.empty()) {
        current.text = QString::fromStdString(tokenizer.decode(current.tokens));
        pieces.push_back(std::move(current));
    }
    return pieces;
}

} // namespace

// Finds the cheapest path from the first row and column to the last, moving one step at a time
// down, right or diagonally. Both coordinates therefore never decrease and no row is skipped.
std::vector<std::pair<int, int>> dynamicTimeWarp(const Matrix& cost) {
    const int n = cost.rows, m = cost.cols;
    if (n == 0 || m == 0) return {};
    const float inf = std::numeric_limits<float>::infinity();
    // The extra row and column hold infinity except at the corner, which forces each path to start
    // there.
    std::vector<float> total(static_cast<std::size_t>(n + 1) * (m + 1), inf);
    std::vector<signed char> trace(total.size(), -1);
    const auto idx = [m](int i, int j) { return static_cast<std::size_t>(i) * (m + 1) + j; };
    total[0] = 0;
    for (int j = 1; j <= m; ++j) {
        for (int i = 1; i <= n; ++i) {
            const float diagonal = total[idx(i - 1, j - 1)];
            const float up = total[idx(i - 1, j)];
            const float left = total[idx(i, j - 1)];
            float best;
            // The codes read back by the walk below are 0 for the diagonal, 1 for the previous row
            // and 2 for the previous column.
            signed char step;
            if (diagonal < up && diagonal < left) {
                best = diagonal;
                step = 0;
            } else if (up < diagonal && up < left) {
                best = up;
                step = 1;
            } else {
                best = left;
                step = 2;
            }
            total[idx(i, j)] = cost.at(i - 1, j - 1) + best;
            trace[idx(i, j)] = step;
        }
    }
    // On the borders the walk can go just one way, left along row 0 and up along column 0, so it
    // reaches the corner and ends.
    for (int j = 0; j <= m; ++j)
        trace[idx(0, j)] = 2;
    for (int i = 0; i <= n; ++i)
        trace[idx(i, 0)] = 1;
    std::vector<std::pair<int, int>> path;
    int i = n, j = m;
    while (i > 0 || j > 0) {
        path.emplace_back(i - 1, j - 1);
        const signed char step = trace[idx(i, j)];
        if (step == 0) {
            --i;
            --j;
        } else if (step == 1) {
            --i;
        } else {
            --j;
        }
    }
    // The walk back steps past the corner once at the edges.
    std::erase_if(path, [](const auto& p) { return p.first < 0 || p.second < 0; });
    std::reverse(path.begin(), path.end());
    return path;
}

// Smooths each row in place along the audio axis. The width is expected to be odd, as the loop
// fills 2 * half + 1 slots of the window.
void medianFilter(Matrix& matrix, int width) {
    const int half = width / 2;
    // Rows no longer than half the window are left as they are; beyond that a single reflection
    // brings any index back into range.
    if (half <= 0 || matrix.cols <= half) return;
    std::vector<float> window(width), row(matrix.cols);
    for (int r = 0; r < matrix.rows; ++r) {
        // Filtered values overwrite the matrix, so the window reads from a copy of the original
        // row.
        std::copy_n(&matrix.at(r, 0), matrix.cols, row.begin());
        for (int c = 0; c < matrix.cols; ++c) {
            for (int k = -half; k <= half; ++k) {
                int at = c + k;
                // Edges are mirrored without repeating the edge value: with 5 columns, index -2
                // reads column 2 and index 6 reads 2 * 4 - 6 = 2.
                if (at < 0) at = -at;
                if (at >= matrix.cols) at = 2 * (matrix.cols - 1) - at;
                // Insertion keeps the short window sorted as it fills.
                const float value = row[at];
                int i = k + half;
                for (; i > 0 && window[i - 1] > value; --i)
                    window[i] = window[i - 1];
                window[i] = value;
            }
            matrix.at(r, c) = window[half];
        }
    }
}

std::vector<double> jumpTimes(std::vector<Matrix> heads, int skipRows, int filterWidth,
                              double secondsPerPosition) {
    if (heads.empty()) throw std::invalid_argument("sin cabezas de alineación");
    const int tokens = heads.front().rows, positions = heads.front().cols;
    // At least one row must remain once the skipped rows and the last one are gone.
    if (tokens <= skipRows + 1 || positions == 0) return {};
    Matrix mean{tokens - skipRows - 1, positions, {}};
    mean.values.assign(static_cast<std::size_t>(mean.rows) * positions, 0.0f);
    for (Matrix& head : heads) {
        // Each audio position normalised over the tokens, in row order for
        // the cache's sake.
        std::vector<double> sum(positions, 0.0), squares(positions, 0.0);
        for (int r = 0; r < tokens; ++r)
            for (int c = 0; c < positions; ++c) {
                const double value = head.at(r, c);
                sum[c] += value;
                squares[c] += value * value;
            }
        std::vector<float> average(positions), scale(positions);
        for (int c = 0; c < positions; ++c) {
            const double mean = sum[c] / tokens;
            // Rounding can push the variance slightly below zero, which would make the root NaN.
            const double deviation = std::sqrt(std::max(0.0, squares[c] / tokens - mean * mean));
            average[c] = static_cast<float>(mean);
            // A column with the same value in all rows becomes zero instead of being divided by
            // zero.
            scale[c] = deviation > 0 ? static_cast<float>(1 / deviation) : 0.0f;
        }
        for (int r = 0; r < tokens; ++r)
            for (int c = 0; c < positions; ++c)
                head.at(r, c) = (head.at(r, c) - average[c]) * scale[c];
        medianFilter(head, filterWidth);
        // Subtracted because the warp looks for the lowest cost while strong attention should
        // attract the path. The skipped rows took part in the normalisation and are left out from
        // here on.
        for (int r = 0; r < mean.rows; ++r)
            for (int c = 0; c < positions; ++c)
                mean.at(r, c) -= head.at(r + skipRows, c) / static_cast<float>(heads.size());
    }
    std::vector<double> times;
    int row = -1;
    // The first column of each row is the time its token begins. A path (0,0), (0,1), (0,2),
    // (1,3), (2,3) at 0.02 s per position gives 0, 0.06 and 0.06.
    for (const auto& [r, c] : dynamicTimeWarp(mean)) {
        if (r == row) continue;
        row = r;
        times.push_back(c * secondsPerPosition);
    }
    return times;
}

std::vector<TimedWord> timedWords(const std::vector<int>& textTokens,
                                  const std::vector<double>& times, const BpeTokenizer& tokenizer) {
    if (textTokens.empty() || times.size() < textTokens.size() + 1) return {};
    // Words as runs of pieces, with the token count that ends each.
    std::vector<TimedWord> words;
    std::vector<std::size_t> ends;
    std::size_t count = 0;
    for (const Piece& piece : unicodePieces(textTokens, tokenizer)) {
        // A piece without a leading space continues the current word, except for ASCII
        // punctuation, which first stands alone and may be joined again below.
        const bool startsWord = words.empty() || piece.text.startsWith(u' ') ||
                                kAsciiPunctuation.contains(piece.text.trimmed());
        count += piece.tokens.size();
        if (startsWord) {
            words.push_back({piece.text.toStdString(), 0, 0});
            ends.push_back(count);
        } else {
            words.back().text += piece.text.toStdString();
            ends.back() = count;
        }
    }
    // A word ends where the next one starts. With ends of 2 and 3, the first word runs from
    // times[0] to times[2] and the second from times[2] to times[3].
    std::size_t first = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].start = times[first];
        words[i].end = times[ends[i]];
        first = ends[i];
    }
    // Opening marks join the word after them, closing marks the one
    // before; the word taking them keeps its times.
    for (std::size_t i = words.size() - 1, following = words.size() - 1; i-- > 0;) {
        // Going backwards, " (" followed by "hola" gives " (hola". The emptied entry does not
        // become the new target, so another mark before it joins the same word.
        const QString text = QString::fromStdString(words[i].text);
        if (text.startsWith(u' ') && kOpening.contains(text.trimmed())) {
            words[following].text = words[i].text + words[following].text;
            words[i].text.clear();
        } else {
            following = i;
        }
    }
    for (std::size_t i = 0, following = 1; following < words.size(); ++following) {
        const QString text = QString::fromStdString(words[following].text);
        // Entries emptied by the first pass are stepped over, so a closing mark can still reach
        // the word before them.
        if (text.isEmpty()) continue;
        // The target stays put after a join, so "hola", ")" and "." become "hola).".
        if (!words[i].text.empty() && words[i].text.back() != ' ' && kClosing.contains(text)) {
            words[i].text += words[following].text;
            words[following].text.clear();
            continue;
        }
        i = following;
    }
    // Removed at the end, because both passes work with indices into the vector.
    std::erase_if(words, [](const TimedWord& word) { return word.text.empty(); });
    return words;
}

} // namespace ruvo::captions::whisper
