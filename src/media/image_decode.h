#pragma once

#include <QImage>

#include <filesystem>

namespace ruvo {

// The whole image file as a bitmap: HEIC through libheif, every other
// format through Qt's readers (JPEG, PNG, WebP, GIF, ...). Any thread.
// Throws MediaError with the decoder's message.
QImage decodeImage(const std::filesystem::path& path);

} // namespace ruvo
