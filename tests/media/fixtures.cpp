/*
 * Runs ffmpeg through the shell and scores how closely two pictures match.
 */
#include "fixtures.h"

#include <cmath>
#include <cstdlib>

bool runFfmpeg(const std::string& arguments) {
    // The shell parses the arguments, so paths with spaces need quotes from the caller.
    return std::system(("ffmpeg -hide_banner -loglevel error -y " + arguments).c_str()) == 0;
}

double psnr(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            for (const int shift : {0, 8, 16}) {
                // The channels are unsigned; without the casts a negative difference would wrap
                // around.
                const double d = static_cast<int>((p[column] >> shift) & 0xff) -
                                 static_cast<int>((q[column] >> shift) & 0xff);
                squares += d * d;
            }
    }
    const double mean = squares / (3.0 * x.width() * x.height());
    // Equal pictures would divide by zero, so they score 99. A difference of 1 in every channel
    // gives a mean of 1, about 48.1 dB.
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}
