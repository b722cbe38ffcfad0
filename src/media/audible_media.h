#pragma once

// The media a project's sound needs, opened for a mixdown in the background:
// the media of its audible items, one after the other in order of first use,
// through the shared media sources. Serves the speech recognition and the
// loudness shown in the audio menu.

#include "media_sources.h"
#include "outcome.h"

#include <QObject>

#include <map>

namespace ruvo {

using OpenedMap = std::map<std::string, OpenedPtr>;

// Interface thread; the reply comes there too, unless `context` is gone by
// then. The first media that cannot be opened is replied as the error.
void openAudibleMedia(MediaSources& sources, const Project& project, QObject* context,
                      Reply<OpenedMap> reply);

} // namespace ruvo
