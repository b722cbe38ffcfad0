#pragma once

// The filmstrips of the open project's videos, made in the background one at
// a time and patched into every snapshot of the store as they arrive, so
// that undo keeps them. Each video is asked for once per opening. Interface
// thread only.

#include "editor_store.h"
#include "media_sources.h"

#include <QSet>
#include <QString>

#include <deque>
#include <string>

namespace ruvo {

class FilmstripQueue {
  public:
    FilmstripQueue(EditorStore& store, MediaSources& media);

    // Queues the videos of the open project without a filmstrip.
    void request();
    // A new project opens: nothing is queued or asked for yet.
    void clear();

  private:
    void next();

    EditorStore& m_store;
    MediaSources& m_media;
    QSet<QString> m_requested;
    std::deque<std::string> m_queue; // asset ids, one at a time
    bool m_running = false;
};

} // namespace ruvo
