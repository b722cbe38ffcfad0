/*
 * Builds project, track, media and text records with fresh ids, plus the id and timestamp strings
 * they carry. The create functions take their ids from newId, which draws two 64-bit numbers from
 * idGenerator. That picks the thread's seeded generator while a SeededIds lives and the thread's
 * own random one otherwise, so the thread-local pointer is the state they share. Under a seed, the
 * order of newId calls decides which record gets which id.
 */
#include "factories.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

namespace ruvo {

namespace {

thread_local std::mt19937_64* t_seeded = nullptr;

std::mt19937_64& idGenerator() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return t_seeded ? *t_seeded : random;
}

} // namespace

// The object registers the address of its own member, so it must stay in place and end on the
// thread that made it, inner ones before outer ones.
SeededIds::SeededIds(std::uint64_t seed)
    : m_generator(seed), m_previous(std::exchange(t_seeded, &m_generator)) {}

SeededIds::~SeededIds() {
    t_seeded = m_previous;
}

std::string newId() {
    std::mt19937_64& generator = idGenerator();
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    unsigned char bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<unsigned char>(low >> (56 - 8 * i));
    }
    // Only the top bits change: 0xFF in byte 6 becomes 0x4F, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string isoTimestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // Seconds and milliseconds both come from this one floored value, so they agree: 1.9996 s
    // gives second 1 and 999 ms.
    const auto ms = floor<milliseconds>(at);
    const std::time_t seconds = system_clock::to_time_t(floor<std::chrono::seconds>(ms));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>((ms.time_since_epoch() % 1000).count()));
    return text;
}

std::string_view detectAspect(const Project& project) {
    for (const auto& preset : aspectPresets)
        if (preset.width == project.canvas.width && preset.height == project.canvas.height)
            return preset.key;
    return aspectPresets[0].key;
}

Track createTrack(std::string kind) {
    Track track;
    track.id = newId();
    track.kind = std::move(kind);
    return track;
}

Project createProject(std::string name, std::string_view aspectKey,
                      std::chrono::system_clock::time_point now) {
    Project project;
    project.id = newId();
    project.name = std::move(name);
    const AspectPreset* preset = &aspectPresets[0];
    // An unknown key leaves the first preset, 1080 by 1920, in place.
    for (const auto& candidate : aspectPresets)
        if (candidate.key == aspectKey) preset = &candidate;
    project.canvas.width = preset->width;
    project.canvas.height = preset->height;
    project.tracks = {createTrack("main"), createTrack("text")};
    project.createdAt = project.updatedAt = isoTimestamp(now);
    return project;
}

MediaItem createMediaItem(const MediaAsset& media) {
    MediaItem item;
    item.id = newId();
    item.mediaId = media.id;
    // An image gets 3,000,000 microseconds even if durationUs is set; other media fall back to
    // that only when it is empty.
    item.duration = media.kind == "image" ? 3 * kSecond : media.durationUs.value_or(3 * kSecond);
    return item;
}

TextItem createTextItem(std::string text, Micros start, Micros duration) {
    TextItem item;
    item.id = newId();
    item.text = std::move(text);
    item.start = start;
    item.duration = duration;
    return item;
}

} // namespace ruvo
