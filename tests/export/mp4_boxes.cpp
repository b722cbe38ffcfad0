/*
 * Parses an MP4 file held in memory into plain structs. readMovie walks the top-level boxes, then
 * goes down through moov to each trak, and readSamples joins the separate sample tables into one
 * list with a time, size and file offset per sample. Boxes are found by boxesIn, and numbers are
 * read through be, which checks bounds. Malformed or missing boxes raise exceptions rather than
 * giving partial results.
 */
#include "mp4_boxes.h"

#include <stdexcept>

namespace ruvo::exporting::fixtures {

namespace {

// Reads a big-endian number of up to 8 bytes, most significant first: 00 00 02 58 gives 2 x 256 +
// 88 = 600. A read past the end throws.
std::uint64_t be(const std::vector<std::uint8_t>& file, std::uint64_t at, int bytes) {
    if (at + bytes > file.size()) throw std::out_of_range("box past the end of the file");
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | file[at + i];
    return value;
}

std::uint32_t u32(const std::vector<std::uint8_t>& file, std::uint64_t at) {
    return static_cast<std::uint32_t>(be(file, at, 4));
}

std::string fourcc(const std::vector<std::uint8_t>& file, std::uint64_t at) {
    // Called for its bounds check alone; the iterators below would not notice the end of the file.
    be(file, at, 4);
    return std::string(file.begin() + at, file.begin() + at + 4);
}

// Version-dependent creation, modification, timescale of mvhd and mdhd.
struct Header {
    std::uint64_t creation, modification;
    std::uint32_t timescale;
};

// The body opens with one version byte and three flag bytes, so the fields start at +4. Version 1
// stores the two times in 8 bytes each, which puts the timescale at +16; otherwise they take 4
// bytes each and it is at +8.
Header readHeader(const std::vector<std::uint8_t>& file, const Box& box) {
    const bool wide = file[box.body] == 1;
    const std::uint64_t at = box.body + 4;
    if (wide) return {be(file, at, 8), be(file, at + 8, 8), u32(file, at + 16)};
    return {u32(file, at), u32(file, at + 4), u32(file, at + 8)};
}

// Works out each sample from four tables: stts gives durations, stsz sizes, stco or co64 the chunk
// positions, and stsc the number of samples per chunk. Decode times are running sums of the
// durations, starting at 0.
void readSamples(const std::vector<std::uint8_t>& file, const Box& stbl, TrackInfo& track) {
    const Box stts = child(file, stbl, "stts");
    std::vector<std::int64_t> durations;
    for (std::uint32_t i = 0, n = u32(file, stts.body + 4); i < n; ++i) {
        const std::uint32_t count = u32(file, stts.body + 8 + i * 8);
        const std::uint32_t delta = u32(file, stts.body + 12 + i * 8);
        // The table is run-length coded: a count of 3 with a delta of 512 adds three durations of
        // 512.
        durations.insert(durations.end(), count, delta);
    }
    const Box stsz = child(file, stbl, "stsz");
    // A nonzero value is the size of all samples, and no size table follows. Zero means that each
    // sample has its own entry from +12 on.
    const std::uint32_t fixed = u32(file, stsz.body + 4);
    const std::uint32_t count = u32(file, stsz.body + 8);
    track.wideOffsets = hasChild(file, stbl, "co64");
    const Box offsets = child(file, stbl, track.wideOffsets ? "co64" : "stco");
    std::vector<std::uint64_t> chunkOffsets;
    for (std::uint32_t i = 0, n = u32(file, offsets.body + 4); i < n; ++i)
        chunkOffsets.push_back(track.wideOffsets ? be(file, offsets.body + 8 + i * 8, 8)
                                                 : u32(file, offsets.body + 8 + i * 4));
    const Box stsc = child(file, stbl, "stsc");
    struct Run {
        std::uint32_t firstChunk, perChunk;
    };
    std::vector<Run> runs;
    for (std::uint32_t i = 0, n = u32(file, stsc.body + 4); i < n; ++i)
        runs.push_back({u32(file, stsc.body + 8 + i * 12), u32(file, stsc.body + 12 + i * 12)});

    std::uint32_t sample = 0;
    std::int64_t time = 0;
    for (std::uint32_t chunk = 0; chunk < chunkOffsets.size(); ++chunk) {
        std::uint32_t perChunk = 0;
        // Chunks are numbered from 1 in the table and a run holds until the next one starts, so
        // the last run that fits wins. With runs {1, 5} and {3, 2}, the first two chunks hold 5
        // samples and later ones 2.
        for (const Run& run : runs)
            if (run.firstChunk <= chunk + 1) perChunk = run.perChunk;
        // Samples lie back to back inside a chunk, so each offset is the previous one plus its
        // size. The next chunk starts again from its own stored offset.
        std::uint64_t offset = chunkOffsets[chunk];
        for (std::uint32_t i = 0; i < perChunk && sample < count; ++i, ++sample) {
            const std::uint32_t size = fixed ? fixed : u32(file, stsz.body + 12 + sample * 4);
            // A sample that stts does not cover gets duration 0, so the times after it stand
            // still.
            const std::int64_t duration = sample < durations.size() ? durations[sample] : 0;
            track.samples.push_back({time, duration, offset, size, chunk});
            offset += size;
            time += duration;
        }
    }
    // By the standard, a track without this table has sync samples throughout. The flag tells that
    // case from a table that is present but empty.
    track.hasSyncTable = hasChild(file, stbl, "stss");
    if (track.hasSyncTable) {
        const Box stss = child(file, stbl, "stss");
        for (std::uint32_t i = 0, n = u32(file, stss.body + 4); i < n; ++i)
            track.syncSamples.push_back(u32(file, stss.body + 8 + i * 4));
    }
    const Box stsd = child(file, stbl, "stsd");
    // The entries follow the version, flags and entry count, 8 bytes in all, and are boxes
    // themselves. Just the first is read; at throws when there is none.
    const Box entry = boxesIn(file, stsd.body + 8, stsd.offset + stsd.size).at(0);
    track.sampleEntry = entry.type;
    track.sampleEntryBytes.assign(file.begin() + entry.offset,
                                  file.begin() + entry.offset + entry.size);
}

TrackInfo readTrack(const std::vector<std::uint8_t>& file, const Box& trak) {
    TrackInfo track;
    const Box mdia = child(file, trak, "mdia");
    const Header header = readHeader(file, child(file, mdia, "mdhd"));
    track.timescale = header.timescale;
    track.creationTime = header.creation;
    track.modificationTime = header.modification;
    // The handler type comes after the version, flags and one reserved field of 4 bytes each.
    track.handler = fourcc(file, child(file, mdia, "hdlr").body + 8);
    if (hasChild(file, trak, "edts")) {
        const Box elst = child(file, child(file, trak, "edts"), "elst");
        const bool wide = file[elst.body] == 1;
        // A wide entry is 8 + 8 + 4 bytes and a narrow one 4 + 4 + 4. The last four bytes are the
        // playback rate, which is not read.
        const std::uint64_t step = wide ? 20 : 12;
        for (std::uint32_t i = 0, n = u32(file, elst.body + 4); i < n; ++i) {
            const std::uint64_t at = elst.body + 8 + i * step;
            // The media time is signed. In the narrow form it passes through int32_t, so a stored
            // FFFFFFFF becomes -1, the mark of an empty edit, and not 4294967295.
            if (wide)
                track.edits.push_back({static_cast<std::int64_t>(be(file, at, 8)),
                                       static_cast<std::int64_t>(be(file, at + 8, 8))});
            else
                track.edits.push_back(
                    {u32(file, at), static_cast<std::int32_t>(u32(file, at + 4))});
        }
    }
    readSamples(file, child(file, child(file, mdia, "minf"), "stbl"), track);
    return track;
}

} // namespace

std::vector<Box> boxesIn(const std::vector<std::uint8_t>& file, std::uint64_t begin,
                         std::uint64_t end) {
    std::vector<Box> boxes;
    for (std::uint64_t at = begin; at + 8 <= end;) {
        Box box{fourcc(file, at + 4), at, u32(file, at), at + 8};
        // A size of 1 means that the real size follows the type as 8 bytes, which moves the
        // content to +16. A size of 0 means that the box runs to the end of the range.
        if (box.size == 1) {
            box.size = be(file, at + 8, 8);
            box.body = at + 16;
        } else if (box.size == 0) {
            box.size = end - at;
        }
        // A size below 8 could not even hold the header, and the loop might not move on; a box
        // that reaches past its range is refused too.
        if (box.size < 8 || at + box.size > end) throw std::runtime_error("bad box " + box.type);
        boxes.push_back(box);
        at += box.size;
    }
    return boxes;
}

std::vector<Box> topBoxes(const std::vector<std::uint8_t>& file) {
    return boxesIn(file, 0, file.size());
}

bool hasChild(const std::vector<std::uint8_t>& file, const Box& parent, const std::string& type) {
    for (const Box& box : boxesIn(file, parent.body, parent.offset + parent.size))
        if (box.type == type) return true;
    return false;
}

Box child(const std::vector<std::uint8_t>& file, const Box& parent, const std::string& type) {
    // Looks at direct children only, so the parent's body must begin with a box, as it does in
    // moov, trak or stbl.
    for (const Box& box : boxesIn(file, parent.body, parent.offset + parent.size))
        if (box.type == type) return box;
    throw std::runtime_error("no " + type + " in " + parent.type);
}

MovieInfo readMovie(const std::vector<std::uint8_t>& file) {
    MovieInfo movie;
    Box moov;
    // Goes through the whole top level before opening moov, so moov may lie before or after the
    // media data. Without one, moov stays an empty range and the search for mvhd below throws.
    for (const Box& box : topBoxes(file)) {
        movie.topLevel.push_back(box.type);
        if (box.type == "moov") moov = box;
        if (box.type != "ftyp") continue;
        movie.ftyp.major = fourcc(file, box.body);
        movie.ftyp.minor = u32(file, box.body + 4);
        // Compatible brands fill the rest of the box, 4 bytes each: a 32-byte ftyp with an 8-byte
        // header has (32 - 16) / 4 = 4 of them.
        for (std::uint64_t at = box.body + 8; at < box.offset + box.size; at += 4)
            movie.ftyp.compatible.push_back(fourcc(file, at));
    }
    const Header header = readHeader(file, child(file, moov, "mvhd"));
    movie.timescale = header.timescale;
    movie.creationTime = header.creation;
    movie.modificationTime = header.modification;
    for (const Box& box : boxesIn(file, moov.body, moov.offset + moov.size))
        if (box.type == "trak") movie.tracks.push_back(readTrack(file, box));
    return movie;
}

} // namespace ruvo::exporting::fixtures
