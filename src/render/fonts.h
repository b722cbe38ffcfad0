#pragma once

// The faces frame drawing uses: Archivo 600 and 900, upright and italic,
// carried in this library's resources (registered by ensureFonts), and Noto
// Color Emoji from the system (fonts-noto-color-emoji) for emoji, also inside
// texts. Call ensureFonts on the interface thread once the QGuiApplication
// exists, before any drawing thread starts; calling it again does nothing.

#include <QFont>

namespace ruvo::render {

void ensureFonts();

// Archivo at `pixelSize`, weight 900 when bold else 600.
QFont textFont(int pixelSize, bool bold, bool italic);
// The emoji family list of stickers, with a generic fallback.
QFont stickerFont(int pixelSize);

} // namespace ruvo::render
