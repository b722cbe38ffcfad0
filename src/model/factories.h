#pragma once

// New documents, items and identifiers. Factories write fields in the order
// the file form lists them, which is the order project.json gets.

#include "document.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>

namespace ruvo {

// A random UUID version 4, lower case, 36 characters. Any thread.
std::string newId();

// While one lives, newId on its thread draws from a generator seeded with
// `seed`, so a test gets the same ids on every run; the previous source is
// back when it ends. Scoped to one thread, and nested ones stack.
class SeededIds {
  public:
    explicit SeededIds(std::uint64_t seed);
    ~SeededIds();
    SeededIds(const SeededIds&) = delete;
    SeededIds& operator=(const SeededIds&) = delete;

  private:
    std::mt19937_64 m_generator;
    std::mt19937_64* m_previous;
};

// "2026-12-20T15:07:00.000Z": UTC with milliseconds, 24 characters.
std::string isoTimestamp(std::chrono::system_clock::time_point at);

struct AspectPreset {
    std::string_view key;
    int width;
    int height;
};

// In detection order.
inline constexpr AspectPreset aspectPresets[] = {
    {"9:16", 1080, 1920}, {"16:9", 1920, 1080}, {"1:1", 1080, 1080}, {"4:5", 1080, 1350}};

// The first preset of the canvas's exact size; "9:16" when none matches.
std::string_view detectAspect(const Project& project);

Project createProject(std::string name, std::string_view aspectKey = "9:16",
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
MediaItem createMediaItem(const MediaAsset& media);
TextItem createTextItem(std::string text, Micros start, Micros duration = 3 * kSecond);
Track createTrack(std::string kind);

} // namespace ruvo
