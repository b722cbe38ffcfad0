/*
 * Passes frames from the drawing thread to an encoding thread through two surfaces used in strict
 * turn. submit() marks the slot at m_next with a frame number; run() encodes the slot at
 * m_encodeNext and clears its mark, so frames are encoded in the order submitted. The mutex guards
 * the marks, the stop flag and the failure, and one condition variable wakes both sides.
 */
#include "encode_pipe.h"

namespace ruvo::exporting {

EncodePipe::EncodePipe(Mp4Encoding& encoding, OutputSize size) : m_encoding(encoding) {
    for (QImage& surface : m_surfaces) {
        surface = QImage(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
        if (surface.isNull()) throw ExportError("No hay memoria para el cuadro del video");
    }
    // Started after the surfaces exist: a throw above with the thread running would destroy a
    // joinable std::thread, which terminates the program.
    m_thread = std::thread([this] { run(); });
}

EncodePipe::~EncodePipe() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void EncodePipe::rethrow() {
    if (m_failure) std::rethrow_exception(m_failure);
}

QImage& EncodePipe::surface() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_queued[m_next] || m_failure; });
    rethrow();
    return m_surfaces[m_next];
}

void EncodePipe::submit(std::int64_t n) {
    {
        std::lock_guard lock(m_mutex);
        rethrow();
        m_queued[m_next] = n;
        m_next = 1 - m_next;
    }
    m_changed.notify_all();
}

void EncodePipe::finish() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return (!m_queued[0] && !m_queued[1]) || m_failure; });
    rethrow();
}

void EncodePipe::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_stop || m_queued[m_encodeNext]; });
        if (m_stop) return;
        const std::int64_t n = *m_queued[m_encodeNext];
        // Unlocked so that drawing goes on meanwhile; the mark stays set, which keeps surface()
        // from giving this image out.
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_encoding.addFrame(m_surfaces[m_encodeNext], n);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            // Kept for good: the thread ends here, and later calls find the failure instead of
            // waiting for a mark that nobody will clear.
            m_failure = failure;
            m_changed.notify_all();
            return;
        }
        m_queued[m_encodeNext].reset();
        m_encodeNext = 1 - m_encodeNext;
        m_changed.notify_all();
    }
}

} // namespace ruvo::exporting
