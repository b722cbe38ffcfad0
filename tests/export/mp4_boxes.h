#pragma once

// A small reader of ISO base media boxes, enough to check the layout of the
// files the export writes: box order, brands, timescales, times, edit lists
// and the sample tables.

#include <cstdint>
#include <string>
#include <vector>

namespace ruvo::exporting::fixtures {

struct Box {
    std::string type;
    std::uint64_t offset = 0; // of the header
    std::uint64_t size = 0;   // header included
    std::uint64_t body = 0;   // offset of the content
};

// The boxes between begin and end, in file order.
std::vector<Box> boxesIn(const std::vector<std::uint8_t>& file, std::uint64_t begin,
                         std::uint64_t end);
std::vector<Box> topBoxes(const std::vector<std::uint8_t>& file);
// The first child of parent with that type; throws when there is none.
Box child(const std::vector<std::uint8_t>& file, const Box& parent, const std::string& type);
bool hasChild(const std::vector<std::uint8_t>& file, const Box& parent, const std::string& type);

struct Ftyp {
    std::string major;
    std::uint32_t minor = 0;
    std::vector<std::string> compatible;
};

struct EditEntry {
    std::int64_t duration = 0; // movie timescale
    std::int64_t mediaTime = 0;
};

// One sample's place: the track's decode time in its timescale, and where
// its bytes lie.
struct Sample {
    std::int64_t decodeTime = 0;
    std::int64_t duration = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t chunk = 0; // zero-based
};

struct TrackInfo {
    std::string handler; // "vide" or "soun"
    std::uint32_t timescale = 0;
    std::uint64_t creationTime = 0; // seconds since 1904
    std::uint64_t modificationTime = 0;
    std::vector<EditEntry> edits;
    std::vector<Sample> samples;
    std::vector<std::uint32_t> syncSamples; // one-based, as stored
    bool hasSyncTable = false;
    bool wideOffsets = false; // co64 rather than stco
    std::string sampleEntry;  // "avc1", "vp09", "mp4a", "Opus"
    std::vector<std::uint8_t> sampleEntryBytes;
};

struct MovieInfo {
    Ftyp ftyp;
    std::vector<std::string> topLevel;
    std::uint32_t timescale = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t modificationTime = 0;
    std::vector<TrackInfo> tracks;
};

MovieInfo readMovie(const std::vector<std::uint8_t>& file);

// Seconds between 1904-01-01 and 1970-01-01, the offset of MP4 times.
inline constexpr std::uint64_t mp4EpochOffset = 2082844800;

} // namespace ruvo::exporting::fixtures
