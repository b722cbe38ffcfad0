/*
 * Reads a whole file of raw floats in the machine's own byte order, taking the count from its
 * size.
 */
#include "whisper_fixtures.h"

#include <fstream>

std::vector<float> readFloats(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> values(std::filesystem::file_size(file) / sizeof(float));
    in.read(reinterpret_cast<char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
    return values;
}
