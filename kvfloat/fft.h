// The floating-point benchmark's transform: an in-place radix-2 fast
// Fourier transform that works out every factor with the run-time
// library's cosine and sine, so that its time follows the machine's
// floating-point speed.
#pragma once
#include <cstdint>

// One complex sample: real part first, then imaginary part, 16 bytes.
struct Sample {
    double re;
    double im;
};
static_assert(sizeof(Sample) == 16);

// The benchmark's value of a full turn. Deliberately not the exact 2 pi:
// figures stay comparable with the machines already measured.
inline constexpr double KV_TWO_PI = 6.283185;

// Transforms samples[0..n-1] in place, n = 2^nbits, without scaling:
// X[k] = sum of x[j] e^(-i 2pi jk/n), 2pi being KV_TWO_PI. Applying it twice
// gives n x[(n - j) mod n] at position j.
void fft(Sample* samples, uint16_t n, int16_t nbits);

// The same transform with another value for a full turn (the exact one, for
// comparing the algorithm with a direct sum).
void fft_full_turn(Sample* samples, uint16_t n, int16_t nbits, double full_turn);

// The lowest nbits bits of value in reverse order.
uint16_t bit_reverse(uint16_t value, int16_t nbits);

// How often value can be halved while it is above 1 (0 for 0 and 1).
uint16_t log2_floor(uint16_t value);
