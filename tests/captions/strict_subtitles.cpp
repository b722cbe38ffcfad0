/*
 * Reads subtitle files into cues while collecting the rules they break. Each reader splits the
 * file into numbered lines and walks them with a single index, block by block. A fault is recorded
 * and reading goes on, so one pass can report several; a missing WebVTT header alone ends it
 * early. Line ends are judged while splitting for SRT, whereas WebVTT accepts three kinds and has
 * its cue text checked for references and tags instead.
 */
#include "strict_subtitles.h"

#include <fmt/core.h>

#include <optional>
#include <regex>

namespace ruvo::captions::testing {

namespace {

// "HH:MM:SS,mmm" or, for WebVTT, "[HH:]MM:SS.mmm" in milliseconds.
const std::string kSrtTime = R"((\d{2}):([0-5]\d):([0-5]\d),(\d{3}))";
// Both time patterns hold four capture groups, with the optional hours wrapped in a group that
// does not capture. A timing line therefore has its start in groups 1 to 4 and its end in 5 to 8.
const std::string kVttTime = R"((?:(\d{2,}):)?([0-5]\d):([0-5]\d)\.(\d{3}))";

// `first` is the group of the hours, and a group that took no part counts as 0. "01:02:03,004"
// gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
long long millisAt(const std::smatch& match, std::size_t first) {
    const auto number = [&](std::size_t i) {
        return match[i].matched ? std::stoll(match[i].str()) : 0LL;
    };
    return ((number(first) * 60 + number(first + 1)) * 60 + number(first + 2)) * 1000 +
           number(first + 3);
}

struct Line {
    std::string text;
    std::size_t number; // from 1
};

// The lines of an SRT file, which end in CRLF; a bare CR or LF is a fault.
std::vector<Line> crlfLines(const std::string& file, std::vector<std::string>& faults) {
    std::vector<Line> lines;
    std::size_t from = 0;
    while (from < file.size()) {
        const std::size_t end = file.find("\r\n", from);
        const std::string text = file.substr(from, end == std::string::npos ? end : end - from);
        // The text was cut at the first CRLF, so a CR or LF still in it stands alone.
        if (text.find_first_of("\r\n") != std::string::npos)
            faults.push_back(fmt::format("line {}: a line end other than CRLF", lines.size() + 1));
        if (end == std::string::npos)
            faults.push_back(
                fmt::format("line {}: the file does not end in CRLF", lines.size() + 1));
        lines.push_back({text, lines.size() + 1});
        if (end == std::string::npos) break;
        // A CRLF at the very end adds no empty line after it, since the loop stops once `from`
        // reaches the file's size.
        from = end + 2;
    }
    return lines;
}

// The lines of a WebVTT file, which may end in CRLF, LF or CR.
std::vector<Line> anyLines(const std::string& file) {
    // CRLF comes first among the alternatives, so that it counts as one line end and not as two.
    // The -1 below asks for the text between the matches.
    static const std::regex terminator("\r\n|\r|\n");
    std::vector<Line> lines;
    for (std::sregex_token_iterator piece(file.begin(), file.end(), terminator, -1), end;
         piece != end; ++piece)
        lines.push_back({piece->str(), lines.size() + 1});
    return lines;
}

// The kinds of character reference and tag that cue text may hold.
void checkCueText(const Line& line, StrictCue& cue, long long& lastTag,
                  std::vector<std::string>& faults) {
    static const std::regex reference("&(amp|lt|gt|lrm|rlm|nbsp|#[0-9]+|#x[0-9a-fA-F]+);");
    static const std::regex timestamp("<" + kVttTime + ">");
    // After its name a tag may go on only with a dot or white space: "<c.yellow>" and "<v Ann>"
    // pass, "<bold>" does not.
    static const std::regex tag(R"(</?(c|i|b|u|ruby|rt|v|lang)([.\s][^>]*)?>)");
    const std::string& text = line.text;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::smatch match;
        // The patterns are tried on the rest of the line and tied to its first character by
        // match_continuous; otherwise a valid reference further on would excuse a bare '&' here.
        const std::string rest = text.substr(at);
        if (text[at] == '&' &&
            !std::regex_search(rest, match, reference, std::regex_constants::match_continuous))
            faults.push_back(
                fmt::format("line {}: '&' starts no character reference", line.number));
        if (text[at] != '<') continue;
        if (std::regex_search(rest, match, timestamp, std::regex_constants::match_continuous)) {
            const long long tagAt = millisAt(match, 1);
            if (tagAt <= cue.start || tagAt <= lastTag || tagAt >= cue.end)
                faults.push_back(fmt::format(
                    "line {}: timestamp {} not after the cue's start and the one before, and "
                    "before its end",
                    line.number, match.str()));
            cue.tags.push_back(tagAt);
            // A faulty timestamp still becomes the one the next is measured against: in a cue from
            // 1000 to 4000, tags at 2000, 1500 and 1800 give one fault, for 1500.
            lastTag = tagAt;
        } else if (!std::regex_search(rest, match, tag, std::regex_constants::match_continuous)) {
            faults.push_back(fmt::format("line {}: '<' starts no tag", line.number));
        }
    }
}

} // namespace

StrictReading readSrtStrictly(const std::string& file) {
    static const std::regex timing(kSrtTime + " --> " + kSrtTime);
    StrictReading reading;
    auto& faults = reading.faults;
    const std::vector<Line> lines = crlfLines(file, faults);
    long long lastEnd = 0;
    for (std::size_t i = 0; i < lines.size();) {
        // The blank line that closes a cue is consumed with it below, so one met here is surplus.
        if (lines[i].text.empty()) {
            faults.push_back(fmt::format("line {}: a blank line between cues", lines[i].number));
            ++i;
            continue;
        }
        // Counted from the cues kept so far, so a block dropped for want of a timing line does not
        // use up its number.
        const std::string number = std::to_string(reading.cues.size() + 1);
        if (lines[i].text != number)
            faults.push_back(fmt::format("line {}: '{}' where the cue number {} belongs",
                                         lines[i].number, lines[i].text, number));
        std::smatch match;
        if (++i >= lines.size() || !std::regex_match(lines[i].text, match, timing)) {
            // The index counts from 0, hence i + 1 for the line, which also works when the file
            // has ended. The line that failed is not skipped; it is read next as the start of a
            // block.
            faults.push_back(fmt::format("line {}: no timing line", i + 1));
            continue;
        }
        StrictCue cue{millisAt(match, 1), millisAt(match, 5), {}, {}};
        if (cue.end <= cue.start)
            faults.push_back(fmt::format("line {}: the cue does not end after it starts", i + 1));
        // Cues may touch: one ending at 2000 and the next starting at 2000 is no fault.
        if (cue.start < lastEnd)
            faults.push_back(
                fmt::format("line {}: the cue starts before the one before ends", i + 1));
        lastEnd = cue.end;
        for (++i; i < lines.size() && !lines[i].text.empty(); ++i) {
            if (lines[i].text.find("-->") != std::string::npos)
                faults.push_back(fmt::format("line {}: '-->' in cue text", lines[i].number));
            cue.lines.push_back(lines[i].text);
        }
        if (cue.lines.empty()) faults.push_back(fmt::format("line {}: a cue without text", i + 1));
        reading.cues.push_back(std::move(cue));
        ++i; // the blank line that ends the cue
    }
    return reading;
}

StrictReading readWebVttStrictly(const std::string& file) {
    // "WEBVTT" must stand alone or be followed by a space or tab, so "WEBVTTX" is refused.
    static const std::regex header("WEBVTT([ \t].*)?");
    static const std::regex timing(kVttTime + "[ \t]+-->[ \t]+" + kVttTime + "([ \t].*)?");
    StrictReading reading;
    auto& faults = reading.faults;
    const std::vector<Line> lines = anyLines(file);
    if (lines.empty() || !std::regex_match(lines[0].text, header)) {
        faults.push_back("line 1: no WEBVTT header");
        return reading;
    }
    std::size_t i = 1;
    while (i < lines.size() && !lines[i].text.empty())
        ++i; // header lines
    // Empty until a cue has been read, as the first has no earlier start to be compared with.
    std::optional<long long> lastStart;
    while (i < lines.size()) {
        if (lines[i].text.empty()) {
            ++i;
            continue;
        }
        if (lines[i].text.starts_with("NOTE")) {
            while (i < lines.size() && !lines[i].text.empty())
                ++i;
            continue;
        }
        // An identifier may come first.
        if (lines[i].text.find("-->") == std::string::npos) ++i;
        std::smatch match;
        if (i >= lines.size() || !std::regex_match(lines[i].text, match, timing)) {
            faults.push_back(fmt::format("line {}: no timing line", i + 1));
            // Skips to the next blank line, so that a broken block is reported once and its text
            // is not taken for further blocks.
            while (i < lines.size() && !lines[i].text.empty())
                ++i;
            continue;
        }
        StrictCue cue{millisAt(match, 1), millisAt(match, 5), {}, {}};
        if (cue.end <= cue.start)
            faults.push_back(
                fmt::format("line {}: the cue does not end after it starts", lines[i].number));
        // Unlike in SRT, cues may overlap or start together; only a step backwards is a fault.
        if (lastStart && cue.start < *lastStart)
            faults.push_back(
                fmt::format("line {}: the cue starts before the one before it", lines[i].number));
        lastStart = cue.start;
        // Set once per cue and carried across its lines, so inline timestamps must keep rising
        // from one line to the next.
        long long lastTag = cue.start;
        for (++i; i < lines.size() && !lines[i].text.empty(); ++i) {
            if (lines[i].text.find("-->") != std::string::npos)
                faults.push_back(fmt::format("line {}: '-->' in cue text", lines[i].number));
            checkCueText(lines[i], cue, lastTag, faults);
            cue.lines.push_back(lines[i].text);
        }
        reading.cues.push_back(std::move(cue));
    }
    return reading;
}

} // namespace ruvo::captions::testing
