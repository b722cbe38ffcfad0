/*
 * Walks the project's videos through a queue of asset ids, with one filmstrip being made at a
 * time. request() fills the queue and starts it, and each reply starts the next entry through
 * next(), so the chain runs until the queue is empty.
 */
#include "filmstrip_queue.h"

#include "finders.h"

namespace ruvo {

FilmstripQueue::FilmstripQueue(EditorStore& store, MediaSources& media)
    : m_store(store), m_media(media) {}

void FilmstripQueue::clear() {
    // A job already under way is not stopped, and m_running stays set; its reply then goes on with
    // whatever has been queued since.
    m_requested.clear();
    m_queue.clear();
}

void FilmstripQueue::request() {
    const auto& project = m_store.project();
    if (!project) return;
    for (const auto& [id, asset] : *(*project)->media) {
        const QString key = QString::fromStdString(id);
        // An id stays in m_requested even when its filmstrip fails or comes back empty, so later
        // calls don't try it again until clear().
        if (asset->kind != "video" || asset->strip || m_requested.contains(key)) continue;
        m_requested.insert(key);
        m_queue.push_back(id);
    }
    next();
}

void FilmstripQueue::next() {
    const auto& project = m_store.project();
    if (m_running || m_queue.empty() || !project) return;
    const std::string mediaId = m_queue.front();
    m_queue.pop_front();
    const MediaAsset* asset = findMedia(**project, mediaId);
    // The asset may have left the project while its id waited; go on to the following one.
    if (!asset) return next();
    m_running = true;
    const std::string projectId = (*project)->id;
    m_media.filmstripFor(projectId, *asset, [this, projectId, mediaId](Filmstrip strip) {
        // Must be reset before next() below, which returns at once while a job is running.
        m_running = false;
        const auto& current = m_store.project();
        // The reply may arrive after another project has opened, and its strip must not be patched
        // into that one.
        if (strip && !strip->empty() && current && (*current)->id == projectId) {
            m_store.patchAllSnapshots([&](Project& project) {
                auto& media = project.media.write();
                for (auto& [id, asset] : media)
                    if (id == mediaId) asset.write().strip = *strip;
            });
        }
        next();
    });
}

} // namespace ruvo
