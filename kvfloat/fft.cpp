#include "fft.h"

#include <cmath>

uint16_t bit_reverse(uint16_t value, int16_t nbits)
{
    uint16_t result = 0;
    for (int16_t i = 0; i < nbits; ++i) {
        result = static_cast<uint16_t>((result << 1) | (value & 1u));
        value = static_cast<uint16_t>(value >> 1);
    }
    return result;
}

uint16_t log2_floor(uint16_t value)
{
    uint16_t count = 0;
    while (value > 1) {
        value = static_cast<uint16_t>(value >> 1);
        ++count;
    }
    return count;
}

void fft_full_turn(Sample* x, uint16_t n, int16_t nbits, double full_turn)
{
    // Decimation in time on data in natural order, the factors taken in
    // bit-reversed order, the result put back in order at the end.
    unsigned half = n / 2u;
    int shift = nbits - 1;
    for (int16_t pass = 0; pass < nbits; ++pass) {
        for (unsigned block = 0; block < n; block += 2 * half) {
            for (unsigned k = block; k < block + half; ++k) {
                // A fresh cosine and sine for every butterfly: this is the
                // work the benchmark means to time.
                const uint16_t p = bit_reverse(static_cast<uint16_t>(k >> shift), nbits);
                const double angle = p * full_turn / n;
                const double c = std::cos(angle), s = std::sin(angle);
                Sample& lo = x[k];
                Sample& hi = x[k + half];
                const double t_re = hi.re * c + hi.im * s;
                const double t_im = hi.im * c - hi.re * s;
                hi.re = lo.re - t_re;
                hi.im = lo.im - t_im;
                lo.re += t_re;
                lo.im += t_im;
            }
        }
        --shift;
        half /= 2u;
    }
    for (unsigned k = 0; k < n; ++k) {
        const unsigned r = bit_reverse(static_cast<uint16_t>(k), nbits);
        if (r > k) {
            const Sample keep = x[k];
            x[k] = x[r];
            x[r] = keep;
        }
    }
}

void fft(Sample* samples, uint16_t n, int16_t nbits) { fft_full_turn(samples, n, nbits, KV_TWO_PI); }
