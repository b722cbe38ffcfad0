/*
 * Turns audio samples into the normalised log-mel picture the encoder takes. The constructor
 * checks the settings and prepares the window and one triangular filter per band; compute pads the
 * audio, transforms its frames two at a time, weighs each power spectrum with the filters, and
 * finally scales the whole result against its peak. The scaling needs every frame, so it comes
 * last.
 */
#include "log_mel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

using Complex = std::complex<float>;

// The Slaney mel scale: linear below 1 kHz, logarithmic above.
constexpr double kLinearStep = 200.0 / 3.0;
constexpr double kLogStartHz = 1000.0;
// 15 mel, where both branches meet.
constexpr double kLogStartMel = kLogStartHz / kLinearStep;
// 27 mel above the 1 kHz joint multiply the frequency by 6.4, so 6400 Hz is 42 mel.
const double kLogStep = std::log(6.4) / 27.0;

double hzToMel(double hz) {
    if (hz < kLogStartHz) return hz / kLinearStep;
    return kLogStartMel + std::log(hz / kLogStartHz) / kLogStep;
}

double melToHz(double mel) {
    if (mel < kLogStartMel) return mel * kLinearStep;
    return kLogStartHz * std::exp(kLogStep * (mel - kLogStartMel));
}

} // namespace

LogMel::LogMel(const MelSettings& settings) : m_settings(settings), m_fft(settings.nFft) {
    const int n = settings.nFft;
    // Every frame must lie inside the padded audio.
    const long last = static_cast<long>(settings.frames - 1) * settings.hop + n;
    // With the defaults the last frame ends at 2999 * 160 + 400 = 480240, inside the 480400 padded
    // samples. Requiring more samples than the window also keeps the reflection in compute within
    // the audio.
    if (n <= 0 || settings.hop <= 0 || settings.bands <= 0 || settings.frames <= 0 ||
        settings.samples <= n || settings.sampleRate <= 0 ||
        last > static_cast<long>(settings.samples) + n)
        throw std::invalid_argument("ajustes de audio del modelo no válidos");
    m_window.resize(n);
    for (int i = 0; i < n; ++i)
        m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));

    const int bins = n / 2 + 1;
    const double top = settings.sampleRate / 2.0;
    // Neighbouring bands share points, evenly spaced in mel: each band rises from point b to b + 1
    // and falls to b + 2.
    std::vector<double> points(settings.bands + 2);
    const double low = hzToMel(0), high = hzToMel(top);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = melToHz(low + (high - low) * static_cast<double>(i) / (settings.bands + 1));
    for (int band = 0; band < settings.bands; ++band) {
        const double left = points[band], centre = points[band + 1], right = points[band + 2];
        // A triangle of height 1 has area (right - left) / 2, so this factor gives each filter
        // unit area in Hz.
        const double norm = 2.0 / (right - left);
        Filter filter;
        filter.first = -1;
        for (int bin = 0; bin < bins; ++bin) {
            // Bins are 40 Hz apart with the defaults: 8000 * bin / 200.
            const double hz = top * bin / (bins - 1);
            const double weight = std::max(
                0.0, std::min((hz - left) / (centre - left), (right - hz) / (right - centre)));
            if (weight <= 0) {
                // A triangle's weights are contiguous, so the first zero after them ends the band.
                if (filter.first >= 0) break;
                continue;
            }
            if (filter.first < 0) filter.first = bin;
            filter.weights.push_back(static_cast<float>(weight * norm));
        }
        // A band too narrow to contain a bin keeps no weights; its sum is 0 and ends at the floor
        // in compute.
        filter.first = std::max(filter.first, 0);
        m_filters.push_back(std::move(filter));
    }
}

std::vector<float> LogMel::compute(const float* audio, std::size_t count) const {
    const MelSettings& s = m_settings;
    const int n = s.nFft;
    const int half = n / 2;
    const int bins = half + 1;
    // The audio padded with zeros to its fixed length, then reflected by
    // half a window at each end, so frame t is centred on sample t * hop.
    const auto length = static_cast<std::size_t>(s.samples);
    std::vector<float> padded(length + 2 * half, 0.0f);
    std::copy_n(audio, std::min(count, length), padded.begin() + half);
    // The edge sample is not repeated: with half = 2, a b c d e becomes c b a b c d e d c.
    for (int i = 1; i <= half; ++i) {
        padded[half - i] = padded[half + i];
        padded[half + length - 1 + i] = padded[half + length - 1 - i];
    }

    std::vector<float> output(static_cast<std::size_t>(s.bands) * s.frames);
    std::vector<Complex> in(n), out(n);
    std::vector<float> powerA(bins), powerB(bins);
    const auto melOf = [&](const std::vector<float>& power, int frame) {
        for (int band = 0; band < s.bands; ++band) {
            const Filter& filter = m_filters[band];
            float sum = 0;
            for (std::size_t i = 0; i < filter.weights.size(); ++i)
                sum += filter.weights[i] * power[filter.first + i];
            // The 1e-10 floor keeps silence at -10 instead of minus infinity.
            output[static_cast<std::size_t>(band) * s.frames + frame] =
                std::log10(std::max(sum, 1e-10f));
        }
    };
    // Two real frames share one complex transform: one as the real part,
    // one as the imaginary part, separated by the spectrum's symmetry.
    for (int frame = 0; frame < s.frames; frame += 2) {
        // With an odd number of frames the last one goes alone, with a zero imaginary part.
        const bool pair = frame + 1 < s.frames;
        const float* a = padded.data() + static_cast<std::size_t>(frame) * s.hop;
        const float* b = a + s.hop;
        for (int i = 0; i < n; ++i)
            in[i] = {a[i] * m_window[i], pair ? b[i] * m_window[i] : 0.0f};
        m_fft.transform(in.data(), out.data());
        for (int k = 0; k < bins; ++k) {
            const Complex x = out[k];
            // For real frames A and B the transform is x = A + iB, and this mirrored conjugate is
            // y = A - iB, so their sum and difference give each spectrum back. The modulo sends k
            // = 0 to bin 0.
            const Complex y = std::conj(out[(n - k) % n]);
            const Complex first = 0.5f * (x + y);
            const Complex difference = x - y;
            const Complex second(0.5f * difference.imag(),
                                 -0.5f * difference.real()); // -i/2 (x - y)
            powerA[k] = std::norm(first);
            powerB[k] = std::norm(second);
        }
        melOf(powerA, frame);
        if (pair) melOf(powerB, frame + 1);
    }
    // The peak is taken over the whole clip, not per frame. A peak of 0 maps to 1 and values at -8
    // or below to -1; complete silence, -10 everywhere, gives -1.5.
    const float peak = *std::max_element(output.begin(), output.end());
    for (float& value : output)
        value = (std::max(value, peak - 8.0f) + 4.0f) / 4.0f;
    return output;
}

} // namespace ruvo::captions::whisper
