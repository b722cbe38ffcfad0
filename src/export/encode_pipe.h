#pragma once

// Encodes drawn frames on a thread of its own, so that the next frame is
// decoded and drawn while the last one is converted and encoded. Two
// surfaces take turns: the drawing side waits only when both are still
// with the encoder.
//
// One thread draws (surface, submit, finish); the pipe's own thread calls
// the encoding. A failure of the encoding is thrown by the next call.

#include "mp4_encoding.h"

#include <QImage>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace ruvo::exporting {

class EncodePipe {
  public:
    // Both surfaces are opaque pictures of the output size.
    EncodePipe(Mp4Encoding& encoding, OutputSize size);
    // Stops the thread; frames not yet encoded are dropped.
    ~EncodePipe();
    EncodePipe(const EncodePipe&) = delete;
    EncodePipe& operator=(const EncodePipe&) = delete;

    // The surface to draw the next frame on; waits until the encoder has
    // let go of it.
    QImage& surface();
    // Hands the surface last given by surface() to the encoder as frame n.
    void submit(std::int64_t n);
    // Waits until every submitted frame is encoded.
    void finish();

  private:
    void run();
    void rethrow();

    Mp4Encoding& m_encoding;
    std::array<QImage, 2> m_surfaces;
    int m_next = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<std::optional<std::int64_t>, 2> m_queued; // frame number per surface
    int m_encodeNext = 0;
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace ruvo::exporting
