/*
 * Turns fractions into whole percentages and prints one only when it differs from the last; finish
 * forgets the last one, so a later job can start again from 0%.
 */
#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace ruvo::cli {

ProgressLine::ProgressLine() : m_terminal(::isatty(STDERR_FILENO) == 1) {}

void ProgressLine::report(double fraction) {
    const int percent = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    if (percent == m_shown) return;
    m_shown = percent;
    std::fprintf(stderr, m_terminal ? "\r%d%%" : "%d%%\n", percent);
    std::fflush(stderr);
}

void ProgressLine::finish() {
    if (m_terminal && m_shown >= 0) std::fputc('\n', stderr);
    m_shown = -1;
}

} // namespace ruvo::cli
