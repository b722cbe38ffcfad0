#pragma once

// SRT and WebVTT read as strictly as their formats allow, for checking the
// files the program writes: every rule a file breaks is a fault naming the
// line where it shows. SRT: numbered blocks from 1 with CRLF line ends, a
// timing line "HH:MM:SS,mmm --> HH:MM:SS,mmm" that ends after it starts and
// not before the previous cue has ended, and at least one line of text.
// WebVTT (the W3C format's rules for files): the "WEBVTT" header, cues that
// end after they start and start no earlier than the cue before, no "-->"
// in cue text, character references and tags only of the format's kinds,
// and inline timestamps each later than the cue's start and the one before
// and earlier than the cue's end.

#include <string>
#include <vector>

namespace ruvo::captions::testing {

struct StrictCue {
    long long start = 0; // milliseconds
    long long end = 0;
    std::vector<std::string> lines;
    std::vector<long long> tags; // the inline timestamps, in order
};

struct StrictReading {
    std::vector<StrictCue> cues;
    std::vector<std::string> faults;
};

StrictReading readSrtStrictly(const std::string& file);
StrictReading readWebVttStrictly(const std::string& file);

} // namespace ruvo::captions::testing
