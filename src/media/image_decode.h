#pragma once

#include <QImage>

#include <filesystem>

namespace ruvo {

// The longest side a decoded photo keeps: enough for the 4K canvas.
constexpr int kLongestSide = 4096;

// The size a picture of `size` is decoded at: scaled down, keeping its
// shape, so that no side exceeds kLongestSide.
QSize cappedSize(QSize size);

// The image file as a bitmap at cappedSize: HEIC through libheif, every
// other format through Qt's readers (JPEG, PNG, WebP, GIF, ...). Any
// thread. Throws MediaError with the decoder's message.
QImage decodeImage(const std::filesystem::path& path);

} // namespace ruvo
