/*
 * Computes a mixed-radix Fourier transform from a plan made in advance. The constructor factors
 * the length and stores one stage per factor, with its tables of complex roots; run then recurses
 * through the stages, one level per factor, and combines the smaller transforms in place in the
 * output. Transforming only reads the plan.
 */
#include "fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

Fft::Complex root(long numerator, long denominator) {
    // The minus sign makes this the forward transform. The angle is worked out in double and
    // rounded to float only at the end.
    const double angle =
        -2 * std::numbers::pi * static_cast<double>(numerator) / static_cast<double>(denominator);
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

// Without the checks for infinite parts that std::complex's operator*
// makes (a library call per product), which the transform never needs.
inline Fft::Complex times(Fft::Complex a, Fft::Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Needs n > 0, as 0 would divide forever. Taking 4 before 2 leaves at most one factor of 2: 400
// gives 4, 4, 5, 5.
std::vector<int> factorsOf(int n) {
    std::vector<int> factors;
    for (int p : {4, 2, 3, 5}) {
        for (; n % p == 0; n /= p)
            factors.push_back(p);
    }
    // Composite candidates such as 9 never divide, because their prime factors have already been
    // taken out.
    for (int p = 7; n > 1; p += 2) {
        for (; n % p == 0; n /= p)
            factors.push_back(p);
    }
    return factors;
}

} // namespace

Fft::Fft(int size) : m_size(size) {
    if (size <= 0) throw std::invalid_argument("longitud de FFT no válida");
    int n = size;
    for (const int p : factorsOf(size)) {
        // Each stage splits what the previous one left. For 400 the radix and span pairs are 4 x
        // 100, 4 x 25, 5 x 5 and 5 x 1.
        Stage stage{p, n / p, {}, {}};
        for (int j = 0; j < p; ++j)
            for (int k = 0; k < stage.span; ++k)
                stage.twiddles.push_back(root(static_cast<long>(j) * k, n));
        for (int j = 0; j < p; ++j)
            for (int q = 0; q < p; ++q)
                stage.roots.push_back(root(static_cast<long>(j) * q % p, p));
        m_stages.push_back(std::move(stage));
        n /= p;
    }
}

void Fft::transform(const Complex* in, Complex* out) const {
    // Length 1 has no factors, and its transform is the value itself.
    if (m_stages.empty()) {
        out[0] = in[0];
        return;
    }
    run(out, in, 1, 0);
}

// Decimation in time: the sub-transforms of every radix-th input, then one
// butterfly per output column.
void Fft::run(Complex* out, const Complex* in, std::size_t stride, std::size_t level) const {
    const Stage& stage = m_stages[level];
    const int p = stage.radix;
    const int m = stage.span;
    if (m == 1) {
        for (int j = 0; j < p; ++j)
            out[j] = in[j * stride];
    } else {
        // For length 8 (radix 4, span 2), j = 1 takes in[1] and in[5] and leaves their transform
        // in out[2] and out[3].
        for (int j = 0; j < p; ++j)
            run(out + j * m, in + j * stride, stride * p, level + 1);
    }
    // Column k is copied here before its results overwrite the same slots of `out`. Radices above
    // 8 need the vector.
    Complex a[8];
    std::vector<Complex> wide(p > 8 ? p : 0);
    Complex* values = p > 8 ? wide.data() : a;
    for (int k = 0; k < m; ++k) {
        values[0] = out[k];
        for (int j = 1; j < p; ++j)
            values[j] = times(out[j * m + k], stage.twiddles[j * m + k]);
        if (p == 2) {
            out[k] = values[0] + values[1];
            out[m + k] = values[0] - values[1];
        } else if (p == 4) {
            // Radix 4 needs only additions and a swap of parts, since its roots are 1, -1, i and
            // -i.
            const Complex s02 = values[0] + values[2], d02 = values[0] - values[2];
            const Complex s13 = values[1] + values[3], d13 = values[1] - values[3];
            const Complex turned(d13.imag(), -d13.real()); // -i * d13
            out[k] = s02 + s13;
            out[m + k] = d02 + turned;
            out[2 * m + k] = s02 - s13;
            out[3 * m + k] = d02 - turned;
        } else {
            // Other radices are summed directly, about p * p products per column, which is why
            // large prime factors are slow.
            for (int q = 0; q < p; ++q) {
                Complex sum = values[0];
                for (int j = 1; j < p; ++j)
                    sum += times(values[j], stage.roots[j * p + q]);
                out[q * m + k] = sum;
            }
        }
    }
}

} // namespace ruvo::captions::whisper
