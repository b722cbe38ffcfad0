#pragma once

// A complex FFT of one fixed length (any length; fast for lengths made of
// 2, 3, 4 and 5, such as the front end's 400), planned once. Immutable after
// construction: any thread may transform with it.

#include <complex>
#include <vector>

namespace ruvo::captions::whisper {

class Fft {
  public:
    using Complex = std::complex<float>;

    explicit Fft(int size);

    // out[k] = sum over t of in[t] e^(-2πikt/size); `in` and `out` hold
    // size values each and do not overlap.
    void transform(const Complex* in, Complex* out) const;
    int size() const { return m_size; }

  private:
    struct Stage {
        int radix;
        int span;                      // the length of each sub-transform
        std::vector<Complex> twiddles; // radix x span: e^(-2πijk/(radix·span))
        std::vector<Complex> roots;    // radix x radix: e^(-2πijq/radix)
    };

    void run(Complex* out, const Complex* in, std::size_t stride, std::size_t level) const;

    int m_size;
    std::vector<Stage> m_stages;
};

} // namespace ruvo::captions::whisper
