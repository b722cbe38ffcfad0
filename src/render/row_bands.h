#pragma once

// Pixel work split into bands of rows run side by side on a small pool of
// threads that lives as long as the program. The bands depend only on the
// amount of work, never on which thread takes which, so a picture comes out
// the same every time.

#include <functional>

namespace ruvo::render {

// Runs fn(firstRow, endRow) over [0, rows) on several threads when the work
// is large enough to gain from it; returns when every band is done. A call
// made while the pool is busy (from inside a band, or from a second thread)
// runs its bands on the calling thread.
void forRowBands(int rows, long long pixels, const std::function<void(int, int)>& fn);

// The processors this program may run on, fewer than the machine's under an
// affinity mask or a container's limit: threads beyond them would only take
// time from the decoders and the encoder.
int usableCores();

} // namespace ruvo::render
