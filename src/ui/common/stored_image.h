#pragma once

// Pictures kept inside a project file (project thumbs, media thumbs and
// filmstrips) reach image elements only through here. A project may come
// from anyone: an address of any other kind would make an Image fetch from
// the network or read a file outside the program's folders, so only the two
// kinds of data URL this program writes pass. Pure, any thread.

#include <QString>

#include <string_view>

namespace ruvo {

// The stored text unchanged when it is a base64 JPEG or PNG data URL; an
// empty source (no picture) for anything else.
QString storedImageSource(std::string_view stored);

} // namespace ruvo
